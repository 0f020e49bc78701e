// Analysis frames of device songs kept in the data folder, so a song is analysed only once.
#pragma once

#include "media/SongAnalyzer.h"

#include <optional>
#include <string>
#include <string_view>

namespace desktop {

// One JSON file per song in `<dataDir>/analysis/`, named by a hash of the song's path, size and
// modification time and holding that key too (a changed file or a hash collision is a miss),
// and the analysis version (an entry made by another version of the analysis is a miss). An
// entry keeps the frames in their compact form, which rebuilds them exactly: the step, the
// frame count and the spikes as [frame, height] pairs (a few kB for any length of song, where
// the dense frames take 8 bytes a step). An entry that does not validate (not JSON, a field of
// the wrong type, a number out of range, a song longer than the decoder takes, spikes outside
// the song or not rising, heights outside 1..713) is logged, removed and a miss, so the song is
// analysed and stored again.
class AnalysisCache {
public:
    explicit AnalysisCache(std::string dataDir);

    // The cache key of a file's analysis at a level: its absolute path, size and mtime, and for
    // Easy and Hard the level's name ("|easy", "|hard"; Normal's key has none, as before levels
    // existed); empty when the file has none.
    static std::string keyFor(const std::string& path, media::Level level = media::Level::Normal);

    std::optional<media::AnalysisFrames> find(const std::string& path,
                                              media::Level level = media::Level::Normal) const;

    // One entry's text read against the key it must hold. `frames` is set for a usable entry;
    // otherwise `problem` says in plain words what is wrong, and `stale` marks an entry that is
    // sound but of another song or analysis version (the version of the key's level).
    struct Parsed {
        std::optional<media::AnalysisFrames> frames;
        std::string problem;
        bool stale = false;
    };
    static Parsed parseEntry(std::string_view text, const std::string& key,
                             media::Level level = media::Level::Normal);

    // Written atomically (a unique temporary file, synced and renamed), so a crash never leaves
    // half an entry. False, logged, when it cannot be written.
    bool store(const std::string& path, const media::AnalysisFrames& frames,
               media::Level level = media::Level::Normal) const;

    std::string folder() const { return m_dataDir + "/analysis"; }

private:
    static std::string fileKey(const std::string& path);
    std::string entryFile(const std::string& key) const;

    std::string m_dataDir;
};

} // namespace desktop
