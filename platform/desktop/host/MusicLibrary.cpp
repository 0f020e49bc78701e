// Music folder scan with TagLib.
#include "platform/desktop/host/MusicLibrary.h"

#include "engine/base/Log.h"
#include "engine/base/PrintableText.h"

#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace desktop {

namespace fs = std::filesystem;

namespace {

// The file's title tag, else its file name without the extension; shown on one line, so a
// newline or bytes of no text are replaced.
std::string titleFrom(const TagLib::FileRef& file, const std::string& path) {
    std::string title;
    if (!file.isNull() && file.tag() != nullptr) {
        // toCString, not to8Bit: a std::string handed across from TagLib's C++ library would
        // not be ours in a libc++ build (the return type is not in the symbol name).
        const TagLib::String tagTitle = file.tag()->title();
        title = tagTitle.toCString(true);
    }
    if (title.empty()) {
        title = std::filesystem::path(path).stem().string();
    }
    return engine::printableText(title);
}

std::string artistFrom(const TagLib::FileRef& file) {
    if (file.isNull() || file.tag() == nullptr) {
        return "";
    }
    const TagLib::String artist = file.tag()->artist();
    return engine::printableText(artist.toCString(true));
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

} // namespace

bool MusicLibrary::isAudioExtension(const std::string& path) {
    const std::string ext = lower(fs::path(path).extension().string());
    return ext == ".mp3" || ext == ".ogg" || ext == ".oga" || ext == ".flac" || ext == ".wav";
}

std::string MusicLibrary::titleOf(const std::string& path) {
    TagLib::FileRef file(path.c_str(), false);
    return titleFrom(file, path);
}

MusicLibrary::FileResult MusicLibrary::readFile(const std::string& path, std::uint64_t size) {
    FileResult result;
    if (!isAudioExtension(path)) {
        result.skipped = kNotAudio;
        return result;
    }
    TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Fast);
    if (file.isNull() || file.audioProperties() == nullptr ||
        file.audioProperties()->lengthInMilliseconds() <= 0) {
        result.skipped = "unreadable audio";
        return result;
    }
    // A file cut short (an interrupted copy or download) still opens, but its stream is shorter
    // than its header declares and it would fail to play: MP3 and WAV headers give the whole
    // stream's length and bit rate, so the bytes it needs can be checked.
    const std::string ext = lower(fs::path(path).extension().string());
    if (ext == ".mp3" || ext == ".wav") {
        const double needed = file.audioProperties()->lengthInMilliseconds() / 1000.0 *
                              file.audioProperties()->bitrate() * 1000.0 / 8.0;
        if (double(size) < 0.9 * needed) {
            result.skipped = "truncated";
            return result;
        }
    }
    result.track = Track{titleFrom(file, path), path, artistFrom(file),
                         int32_t(file.audioProperties()->lengthInMilliseconds() / 1000)};
    return result;
}

void MusicLibrary::sortTracks(std::vector<Track>& tracks) {
    // Each key lowered once, not on every comparison.
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        keys.emplace_back(lower(tracks[i].title), i);
    }
    std::sort(keys.begin(), keys.end(), [&tracks](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first
                                  : tracks[a.second].path < tracks[b.second].path;
    });
    std::vector<Track> sorted;
    sorted.reserve(tracks.size());
    for (const auto& key : keys) {
        sorted.push_back(std::move(tracks[key.second]));
    }
    tracks = std::move(sorted);
}

std::vector<MusicLibrary::Track> MusicLibrary::scan(const std::string& dir) {
    std::vector<Track> tracks;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        engine::log("desktop host: music folder %s not found, no device songs", dir.c_str());
        return tracks;
    }
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::error_code fileEc;
        if (!entry.is_regular_file(fileEc)) {
            continue;
        }
        const std::string path = entry.path().string();
        FileResult file = readFile(path, isAudioExtension(path) ? entry.file_size(fileEc) : 0);
        if (file.track) {
            tracks.push_back(std::move(*file.track));
        } else {
            engine::log("desktop host: skipped %s: %s", path.c_str(), file.skipped.c_str());
        }
    }
    if (ec) {
        engine::logWarning("desktop host: music scan of %s stopped: %s", dir.c_str(),
                           ec.message().c_str());
    }
    sortTracks(tracks);
    return tracks;
}

} // namespace desktop
