// The player's music: audio files found under a folder, with titles from their tags.
#pragma once

#include <cstdint>
#include <optional>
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

        bool operator==(const Track&) const = default;
    };
    // One file read: its track, or why it is left out ("not an audio file", "unreadable
    // audio", "truncated").
    struct FileResult {
        std::optional<Track> track;
        std::string skipped;
    };
    static constexpr const char* kNotAudio = "not an audio file";

    // Extensions taken as audio (lower case, with the dot).
    static bool isAudioExtension(const std::string& path);

    // Walks `dir` recursively (following no symlinked folders twice) and lists the audio files
    // TagLib can open as audio, sorted by title (case-insensitive), then path. The title is
    // the file's title tag, else its file name without the extension. Files that are not audio
    // or cannot be read are left out with a log line; a missing folder gives an empty list.
    static std::vector<Track> scan(const std::string& dir);
    // The track of the file at `path` of `size` bytes, as `scan` lists it (a file without an
    // audio extension is not opened).
    static FileResult readFile(const std::string& path, std::uint64_t size);
    // The order `scan` lists tracks in.
    static void sortTracks(std::vector<Track>& tracks);
    // The title `scan` gives the file at `path` (its file name when it has no readable tag).
    static std::string titleOf(const std::string& path);
};

} // namespace desktop
