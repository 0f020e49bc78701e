// MY MUSIC's scan of a synthetic library of 5,000 and 20,000 small tagged songs (WAV and MP3 in
// artist and album folders, a cover beside each album's songs): the full scan with no index
// (every file opened), the first scan through the index (every file opened and the index
// written), the second (nothing changed) and one after a file was added to one folder.
#include "engine/base/Log.h"
#include "platform/desktop/host/LibraryIndex.h"
#include "platform/desktop/host/MusicLibrary.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kAlbumsPerArtist = 5;
// Stands in the templates' title and artist tags; each copy writes its own number over it.
constexpr const char* kMark = "#######";

// A short tagged song made by libsndfile, read back whole.
std::string templateSong(int format, int rate, double seconds, const char* ext) {
    const std::string path =
        (fs::temp_directory_path() / ("fallbeat-bench-template" + std::string(ext))).string();
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (f == nullptr) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
        std::exit(1);
    }
    const std::string title = std::string("Song ") + kMark;
    const std::string artist = std::string("Artist ") + kMark;
    sf_set_string(f, SF_STR_TITLE, title.c_str());
    sf_set_string(f, SF_STR_ARTIST, artist.c_str());
    std::vector<float> pcm(std::size_t(seconds * rate));
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        pcm[i] = float(0.3 * std::sin(2 * M_PI * 440.0 * double(i) / rate));
    }
    sf_writef_float(f, pcm.data(), sf_count_t(pcm.size()));
    sf_close(f);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(path);
    return bytes;
}

// Writes `bytes` with every mark replaced by `number` (as wide as the mark), so each copy has a
// title and artist of its own at the template's length.
void writeCopy(const std::string& path, std::string bytes, int number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%07d", number % 10000000);
    for (std::size_t at = bytes.find(kMark); at != std::string::npos;
         at = bytes.find(kMark, at + 7)) {
        bytes.replace(at, 7, digits);
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

struct Library {
    std::string dir;
    int songs = 0;
    int folders = 0;
    std::string changed; // a folder whose song the one-folder benchmark adds and removes
    std::string templ;
};

std::string dataDir(int songs) {
    return (fs::temp_directory_path() / ("fallbeat-bench-library-data-" + std::to_string(songs)))
        .string();
}

// The libraries made by this run, removed when it ends.
struct Libraries {
    std::map<int, Library> made;
    ~Libraries() {
        for (const auto& [songs, lib] : made) {
            std::error_code ec;
            fs::remove_all(lib.dir, ec);
            fs::remove_all(dataDir(songs), ec);
        }
    }
};

const Library& library(int songs) {
    static Libraries libraries;
    std::map<int, Library>& made = libraries.made;
    if (const auto it = made.find(songs); it != made.end()) {
        return it->second;
    }
    Library lib;
    lib.songs = songs;
    lib.dir =
        (fs::temp_directory_path() / ("fallbeat-bench-library-" + std::to_string(songs))).string();
    const std::vector<std::pair<std::string, std::string>> templates = {
        {".wav", templateSong(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 0.5, ".wav")},
        {".mp3", templateSong(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 22050, 1.0, ".mp3")},
    };
    lib.templ = templates[0].second;
    // 20 songs an album for 5,000 songs (250 albums), 40 for 20,000 (500 albums).
    const int perAlbum = songs <= 5000 ? 20 : 40;
    const int albums = (songs + perAlbum - 1) / perAlbum;
    fs::remove_all(lib.dir);
    int n = 0;
    for (int album = 0; album < albums; ++album) {
        const fs::path folder = fs::path(lib.dir) /
                                ("Artist " + std::to_string(album / kAlbumsPerArtist)) /
                                ("Album " + std::to_string(album % kAlbumsPerArtist));
        fs::create_directories(folder);
        std::ofstream(folder / "cover.jpg") << "not a song";
        for (int k = 0; k < perAlbum && n < songs; ++k, ++n) {
            const auto& [ext, bytes] = templates[std::size_t(n % 2)];
            char name[32];
            std::snprintf(name, sizeof name, "%02d track%s", k + 1, ext.c_str());
            writeCopy((folder / name).string(), bytes, n);
        }
        lib.changed = folder.string();
    }
    lib.folders = albums + albums / kAlbumsPerArtist + 1;
    // Times newer than the index's settle window are looked at again by every scan: let them
    // settle, as they have in a library copied before today.
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    return made.emplace(songs, std::move(lib)).first->second;
}

void report(benchmark::State& state, const desktop::LibraryIndex::Scan& scan) {
    state.counters["songs"] = double(scan.tracks.size());
    state.counters["read"] = double(scan.read);
    state.counters["listed"] = double(scan.foldersListed);
}

void BM_FullScanWithoutIndex(benchmark::State& state) {
    engine::setLogLevel(engine::LogLevel::Warning);
    const Library& lib = library(int(state.range(0)));
    std::size_t songs = 0;
    for (auto _ : state) {
        songs = desktop::MusicLibrary::scan(lib.dir).size();
    }
    state.counters["songs"] = double(songs);
}

void BM_FirstScan(benchmark::State& state) {
    engine::setLogLevel(engine::LogLevel::Warning);
    const Library& lib = library(int(state.range(0)));
    const std::string data = dataDir(lib.songs);
    desktop::LibraryIndex::Scan scan;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(data);
        desktop::LibraryIndex index(data);
        state.ResumeTiming();
        scan = index.scan(lib.dir);
    }
    report(state, scan);
}

void BM_SecondScan(benchmark::State& state) {
    engine::setLogLevel(engine::LogLevel::Warning);
    const Library& lib = library(int(state.range(0)));
    const std::string data = dataDir(lib.songs);
    fs::remove_all(data);
    desktop::LibraryIndex(data).scan(lib.dir);
    desktop::LibraryIndex::Scan scan;
    for (auto _ : state) {
        // A new object each time, as a new run of the game has.
        desktop::LibraryIndex index(data);
        scan = index.scan(lib.dir);
    }
    report(state, scan);
}

void BM_ScanAfterOneFolderChanged(benchmark::State& state) {
    engine::setLogLevel(engine::LogLevel::Warning);
    const Library& lib = library(int(state.range(0)));
    const std::string data = dataDir(lib.songs);
    fs::remove_all(data);
    desktop::LibraryIndex(data).scan(lib.dir);
    desktop::LibraryIndex::Scan scan;
    std::string added;
    for (auto _ : state) {
        state.PauseTiming();
        // One song goes and another comes in the same folder: that folder is listed and the new
        // song opened, the rest comes from the index.
        if (!added.empty()) {
            fs::remove(added);
        }
        added = lib.changed + "/added " + std::to_string(state.iterations()) + ".wav";
        writeCopy(added, lib.templ, 9000000 + int(state.iterations()));
        desktop::LibraryIndex index(data);
        state.ResumeTiming();
        scan = index.scan(lib.dir);
    }
    fs::remove(added);
    report(state, scan);
}

} // namespace

BENCHMARK(BM_FullScanWithoutIndex)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_FirstScan)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SecondScan)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanAfterOneFolderChanged)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
