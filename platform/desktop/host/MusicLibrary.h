// The player's music: audio files found under a folder, with titles from their tags.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace desktop {

class MusicLibrary {
public:
    struct Track {
        std::string title;
        std::string path;
        // The artist tag ("" when it has none) and the length in whole seconds.
        std::string artist;
        int32_t seconds = 0;
    };

    // Extensions taken as audio (lower case, with the dot).
    static bool isAudioExtension(const std::string& path);

    // Walks `dir` recursively (following no symlinked folders twice) and lists the audio files
    // TagLib can open as audio, sorted by title (case-insensitive), then path. The title is
    // the file's title tag, else its file name without the extension. Files that are not audio
    // or cannot be read are left out with a log line; a missing folder gives an empty list.
    static std::vector<Track> scan(const std::string& dir);
    // The title `scan` gives the file at `path` (its file name when it has no readable tag).
    static std::string titleOf(const std::string& path);
};

} // namespace desktop
