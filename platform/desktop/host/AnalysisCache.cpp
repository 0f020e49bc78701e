// JSON entries of analysis frames keyed by path, size and mtime.
#include "platform/desktop/host/AnalysisCache.h"

#include "engine/base/AtomicFile.h"
#include "engine/base/Log.h"
#include "platform/desktop/host/DataPaths.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

namespace desktop {

namespace fs = std::filesystem;

AnalysisCache::AnalysisCache(std::string dataDir) : m_dataDir(std::move(dataDir)) {}

std::string AnalysisCache::keyFor(const std::string& path, media::Level level) {
    std::string key = fileKey(path);
    if (!key.empty() && level != media::Level::Normal) {
        key += std::string("|") + media::levelName(level);
    }
    return key;
}

std::string AnalysisCache::fileKey(const std::string& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    if (ec) {
        return {};
    }
    const auto size = fs::file_size(absolute, ec);
    if (ec) {
        return {};
    }
    const auto mtime = fs::last_write_time(absolute, ec);
    if (ec) {
        return {};
    }
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(mtime.time_since_epoch());
    return absolute.lexically_normal().string() + "|" + std::to_string(size) + "|" +
           std::to_string(ns.count());
}

std::string AnalysisCache::entryFile(const std::string& key) const {
    char name[32];
    std::snprintf(name, sizeof name, "%016zx.json", std::hash<std::string>{}(key));
    return folder() + "/" + name;
}

namespace {

constexpr std::int64_t kMaxStepMs = 10000;

// A JSON whole number within [lo, hi], without any lossy conversion on the way.
std::optional<std::int64_t> wholeNumber(const nlohmann::json& v, std::int64_t lo, std::int64_t hi) {
    std::int64_t n = 0;
    if (v.is_number_unsigned()) {
        const std::uint64_t u = v.get<std::uint64_t>();
        if (u > std::uint64_t(hi)) {
            return std::nullopt;
        }
        n = std::int64_t(u);
    } else if (v.is_number_integer()) {
        n = v.get<std::int64_t>();
    } else {
        return std::nullopt;
    }
    if (n < lo || n > hi) {
        return std::nullopt;
    }
    return n;
}

// An array field of whole numbers within [lo, hi]; "" or the problem.
std::string readInts(const nlohmann::json& j, const char* name, std::int64_t lo, std::int64_t hi,
                     std::vector<std::int32_t>& out) {
    const auto it = j.find(name);
    if (it == j.end() || !it->is_array()) {
        return std::string("\"") + name + "\" is not a list";
    }
    out.reserve(it->size());
    for (const nlohmann::json& v : *it) {
        const std::optional<std::int64_t> n = wholeNumber(v, lo, hi);
        if (!n) {
            return std::string("\"") + name + "\" holds a value that is not a whole number from " +
                   std::to_string(lo) + " to " + std::to_string(hi);
        }
        out.push_back(std::int32_t(*n));
    }
    return {};
}

} // namespace

AnalysisCache::Parsed AnalysisCache::parseEntry(std::string_view text, const std::string& key,
                                                media::Level level) {
    Parsed p;
    const nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        p.problem = "not a JSON object";
        return p;
    }
    const auto k = j.find("key");
    if (k == j.end() || !k->is_string()) {
        p.problem = "\"key\" is not a text";
        return p;
    }
    const auto version = j.find("analysis");
    const std::optional<std::int64_t> v =
        version == j.end() ? std::nullopt : wholeNumber(*version, INT64_MIN, INT64_MAX);
    if (!v) {
        p.problem = "\"analysis\" is not a whole number";
        return p;
    }
    if (k->get_ref<const std::string&>() != key) {
        p.stale = true;
        p.problem = "made for another file";
        return p;
    }
    if (*v != media::SongAnalyzer::versionOf(level)) {
        p.stale = true;
        p.problem = "made by another version of the analysis";
        return p;
    }
    const auto step = j.find("stepMs");
    const std::optional<std::int64_t> stepMs =
        step == j.end() ? std::nullopt : wholeNumber(*step, 1, kMaxStepMs);
    if (!stepMs) {
        p.problem = "\"stepMs\" is not a whole number from 1 to " + std::to_string(kMaxStepMs);
        return p;
    }
    media::AnalysisFrames frames;
    frames.stepMs = int(*stepMs);
    p.problem = readInts(j, "heights", 0, media::SongAnalyzer::kCeiling, frames.heights);
    if (p.problem.empty()) {
        p.problem = readInts(j, "times", 0, INT32_MAX, frames.times);
    }
    if (!p.problem.empty()) {
        return p;
    }
    if (frames.heights.empty() || frames.heights.size() != frames.times.size()) {
        p.problem = "\"heights\" and \"times\" are empty or of different lengths";
        return p;
    }
    for (std::size_t i = 1; i < frames.times.size(); ++i) {
        if (frames.times[i] <= frames.times[i - 1]) {
            p.problem = "\"times\" do not rise at frame " + std::to_string(i);
            return p;
        }
    }
    p.frames = std::move(frames);
    return p;
}

std::optional<media::AnalysisFrames> AnalysisCache::find(const std::string& path,
                                                         media::Level level) const {
    const std::string key = keyFor(path, level);
    if (key.empty()) {
        return std::nullopt;
    }
    const std::string file = entryFile(key);
    std::string text;
    const int err = engine::readWholeFile(file, text);
    if (err == ENOENT) {
        return std::nullopt;
    }
    Parsed parsed;
    if (err != 0) {
        parsed.problem = std::string("cannot read it: ") + std::strerror(err);
    } else {
        parsed = parseEntry(text, key, level);
    }
    if (parsed.frames) {
        return std::move(parsed.frames);
    }
    if (parsed.stale) {
        engine::log("desktop host: analysis store entry %s for %s was %s; analysing again",
                    file.c_str(), path.c_str(), parsed.problem.c_str());
        return std::nullopt;
    }
    std::error_code ec;
    fs::remove(file, ec);
    engine::logWarning("desktop host: analysis store entry %s for %s is unusable (%s); removed, "
                       "analysing again",
                       file.c_str(), path.c_str(), parsed.problem.c_str());
    return std::nullopt;
}

bool AnalysisCache::store(const std::string& path, const media::AnalysisFrames& frames,
                          media::Level level) const {
    const std::string key = keyFor(path, level);
    if (key.empty() || !DataPaths::ensureDir(folder())) {
        return false;
    }
    const nlohmann::json j = {{"key", key},
                              {"analysis", media::SongAnalyzer::versionOf(level)},
                              {"stepMs", frames.stepMs},
                              {"heights", frames.heights},
                              {"times", frames.times}};
    const std::string file = entryFile(key);
    std::string error;
    const std::string text = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!engine::writeFileAtomically(file, text, &error)) {
        engine::logError("desktop host: cannot store the analysis of %s in %s (%s)", path.c_str(),
                         file.c_str(), error.c_str());
        return false;
    }
    return true;
}

} // namespace desktop
