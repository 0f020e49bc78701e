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
// The longest song an entry may describe: the decoder's limit, with a minute to spare.
constexpr std::int64_t kMaxSongMs =
    std::int64_t(media::DecodeOptions{}.maxSeconds * 1000.0) + 60000;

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

// The spikes field: [frame, height] pairs, frames rising within 0..frames - 1, heights within
// 1..713; "" or the problem.
std::string readSpikes(const nlohmann::json& j, std::int64_t frames,
                       std::vector<media::Spike>& out) {
    const auto it = j.find("spikes");
    if (it == j.end() || !it->is_array()) {
        return "\"spikes\" is not a list";
    }
    out.reserve(it->size());
    for (const nlohmann::json& pair : *it) {
        if (!pair.is_array() || pair.size() != 2) {
            return "\"spikes\" holds an entry that is not a [frame, height] pair";
        }
        const std::optional<std::int64_t> frame = wholeNumber(pair[0], 0, frames - 1);
        const std::optional<std::int64_t> height =
            wholeNumber(pair[1], 1, media::SongAnalyzer::kCeiling);
        if (!frame || !height) {
            return "\"spikes\" holds a frame outside the song or a height outside 1.." +
                   std::to_string(media::SongAnalyzer::kCeiling);
        }
        if (!out.empty() && *frame <= out.back().frame) {
            return "\"spikes\" do not rise at frame " + std::to_string(*frame);
        }
        out.push_back({std::int32_t(*frame), std::int32_t(*height)});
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
    // No longer than the longest song the decoder takes (and the frame times fit in 32 bits).
    const std::int64_t maxFrames = kMaxSongMs / *stepMs;
    const auto count = j.find("frames");
    const std::optional<std::int64_t> frameCount =
        count == j.end() ? std::nullopt : wholeNumber(*count, 1, maxFrames);
    if (!frameCount) {
        p.problem = "\"frames\" is not a whole number from 1 to " + std::to_string(maxFrames);
        return p;
    }
    media::AnalysisFrames frames;
    frames.stepMs = int(*stepMs);
    frames.frameCount = int(*frameCount);
    p.problem = readSpikes(j, *frameCount, frames.spikes);
    if (!p.problem.empty()) {
        return p;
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
    nlohmann::json spikes = nlohmann::json::array();
    for (const media::Spike& spike : frames.spikes) {
        spikes.push_back({spike.frame, spike.height});
    }
    const nlohmann::json j = {{"key", key},
                              {"analysis", media::SongAnalyzer::versionOf(level)},
                              {"stepMs", frames.stepMs},
                              {"frames", frames.frameCount},
                              {"spikes", std::move(spikes)}};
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
