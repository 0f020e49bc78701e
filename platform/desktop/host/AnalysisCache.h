// Analysis frames of device songs kept in the data folder, so a song is analysed only once.
#pragma once

#include "media/SongAnalyzer.h"

#include <optional>
#include <string>

namespace desktop {

// One JSON file per song in `<dataDir>/analysis/`, named by a hash of the song's path, size and
// modification time and holding that key too (a changed file or a hash collision is a miss),
// and the analysis version (an entry made by another version of the analysis is a miss).
// Unreadable or corrupt entries are misses, logged, and overwritten by the next store.
class AnalysisCache {
public:
    explicit AnalysisCache(std::string dataDir);

    // The cache key of a file: its absolute path, size and mtime; empty when it has none.
    static std::string keyFor(const std::string& path);

    std::optional<media::AnalysisFrames> find(const std::string& path) const;
    // Written to a temporary file and renamed, so a crash never leaves half an entry.
    bool store(const std::string& path, const media::AnalysisFrames& frames) const;

    std::string folder() const { return m_dataDir + "/analysis"; }

private:
    std::string entryFile(const std::string& key) const;

    std::string m_dataDir;
};

} // namespace desktop
