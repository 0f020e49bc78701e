// One row of the song catalogue: the title shown in the song list and the path the row selects.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

// A plain value.
struct Music {
    Music() = default;
    Music(std::string title, std::string path) : title(std::move(title)), path(std::move(path)) {}

    // Text shown in the song list.
    std::string title;
    // What songURL becomes when the row is chosen: a package path for a built-in song, the host's
    // path or URL for a device song.
    std::string path;
    // The song's artist and length in seconds ("" and 0 when unknown).
    std::string artist;
    int32_t seconds = 0;
    // A built-in song's table index (its row before any sort or filter); -1 for a device song.
    int32_t builtinIndex = -1;
    // Carried along with the record; nothing reads it.
    int32_t spare = 0;
};
