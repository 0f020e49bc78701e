// JSON entries of analysis frames keyed by path, size and mtime.
#include "platform/desktop/host/AnalysisCache.h"

#include "engine/base/Log.h"
#include "platform/desktop/host/DataPaths.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

namespace desktop {

namespace fs = std::filesystem;

AnalysisCache::AnalysisCache(std::string dataDir) : m_dataDir(std::move(dataDir)) {}

std::string AnalysisCache::keyFor(const std::string& path) {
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

std::optional<media::AnalysisFrames> AnalysisCache::find(const std::string& path) const {
    const std::string key = keyFor(path);
    if (key.empty()) {
        return std::nullopt;
    }
    std::ifstream in(entryFile(key));
    if (!in) {
        return std::nullopt;
    }
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object() || j.value("key", "") != key ||
        j.value("analysis", 0) != media::SongAnalyzer::kVersion) {
        if (j.is_discarded() || !j.is_object()) {
            engine::logWarning("desktop host: analysis cache entry for %s is corrupt, analysing "
                               "again",
                               path.c_str());
        }
        return std::nullopt;
    }
    media::AnalysisFrames frames;
    try {
        frames.stepMs = j.at("stepMs").get<int>();
        frames.heights = j.at("heights").get<std::vector<std::int32_t>>();
        frames.times = j.at("times").get<std::vector<std::int32_t>>();
    } catch (const nlohmann::json::exception&) {
        engine::logWarning("desktop host: analysis cache entry for %s is corrupt, analysing again",
                           path.c_str());
        return std::nullopt;
    }
    if (frames.heights.size() != frames.times.size() || frames.heights.empty()) {
        return std::nullopt;
    }
    return frames;
}

bool AnalysisCache::store(const std::string& path, const media::AnalysisFrames& frames) const {
    const std::string key = keyFor(path);
    if (key.empty() || !DataPaths::ensureDir(folder())) {
        return false;
    }
    const nlohmann::json j = {{"key", key},
                              {"analysis", media::SongAnalyzer::kVersion},
                              {"stepMs", frames.stepMs},
                              {"heights", frames.heights},
                              {"times", frames.times}};
    const std::string file = entryFile(key);
    const std::string temp = file + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << j.dump();
        if (!out.flush()) {
            engine::logError("desktop host: cannot write %s", temp.c_str());
            std::error_code ec;
            fs::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, file, ec);
    if (ec) {
        engine::logError("desktop host: cannot write %s: %s", file.c_str(), ec.message().c_str());
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

} // namespace desktop
