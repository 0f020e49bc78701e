// The music folder's index on any file: a scan of a fixed music folder through it must list what
// a scan that opens every file lists, and so must the next scans, which must soon need the index
// alone (nothing read again once the folder's times have settled).
#include "platform/desktop/host/LibraryIndex.h"
#include "platform/desktop/host/MusicLibrary.h"
#include "tests/fuzz/FuzzSupport.h"

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using desktop::MusicLibrary;

// The fixture's place is fixed, so stored rows of the seed corpus name it.
constexpr const char* kMusic = "/tmp/fallbeat-fuzz-music";

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "library index: %s\n", what);
    std::abort();
}

void writeAudio(const fs::path& path, int format, double seconds, const char* title,
                const char* artist) {
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (f == nullptr) {
        fail(sf_strerror(nullptr));
    }
    if (title != nullptr) {
        sf_set_string(f, SF_STR_TITLE, title);
    }
    if (artist != nullptr) {
        sf_set_string(f, SF_STR_ARTIST, artist);
    }
    std::vector<short> samples(std::size_t(seconds * info.samplerate));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = short(8000 * std::sin(double(i) * 0.3));
    }
    sf_write_short(f, samples.data(), sf_count_t(samples.size()));
    sf_close(f);
}

// Songs with and without tags, a file that is not audio, one named as audio that is not, an
// empty folder and a nested one; made once per machine (beside any copy another fuzzing
// process made, then moved into place) with times long past, so they settle at once.
void makeFixture() {
    if (fs::is_directory(kMusic)) {
        return;
    }
    char tmpl[] = "/tmp/fallbeat-fuzz-music-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) {
        fail("cannot make the music fixture");
    }
    const fs::path dir = tmpl;
    fs::create_directories(dir / "album" / "disc 2");
    fs::create_directories(dir / "empty");
    writeAudio(dir / "one.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1.0, "One", "Artist");
    writeAudio(dir / "album" / "two.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2.0, "Two", nullptr);
    writeAudio(dir / "album" / "disc 2" / "three.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1.5,
               nullptr, nullptr);
    std::ofstream(dir / "notes.txt") << "not a song";
    std::ofstream(dir / "album" / "fake.mp3") << "not a song either";
    const timespec old[2] = {{1700000000, 0}, {1700000000, 0}};
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        ::utimensat(AT_FDCWD, e.path().c_str(), old, 0);
    }
    ::utimensat(AT_FDCWD, dir.c_str(), old, 0);
    std::error_code ec;
    fs::rename(dir, kMusic, ec);
    if (ec) {
        fs::remove_all(dir, ec); // another process's copy is in place
    }
}

struct Fixture {
    std::vector<MusicLibrary::Track> tracks;
    std::chrono::steady_clock::time_point made;
};

const Fixture& fixture() {
    static const Fixture f = [] {
        makeFixture();
        Fixture out{MusicLibrary::scan(kMusic), std::chrono::steady_clock::now()};
        if (out.tracks.size() != 3) {
            fail("the fixture does not list its three songs");
        }
        return out;
    }();
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    const Fixture& f = fixture();
    const std::string dir = fuzz::path("data");
    fs::create_directories(dir);
    desktop::LibraryIndex first(dir);
    fuzz::writeFile(first.file(), data, size);
    if (first.scan(kMusic).tracks != f.tracks) {
        fail("a scan through the index lists other songs than a full scan");
    }
    desktop::LibraryIndex second(dir);
    const desktop::LibraryIndex::Scan again = second.scan(kMusic);
    if (again.tracks != f.tracks) {
        fail("the scan after it lists other songs than a full scan");
    }
    if (!again.indexed) {
        fail("the index is not usable after a scan made it again");
    }
    // Times within the settle window of a scan are read again by the next one. A damaged index
    // that the first scan could still use may be found out and made again by the second: the
    // third needs the index alone.
    const bool settled = std::chrono::steady_clock::now() - f.made > std::chrono::seconds(3);
    if (settled && again.read != 0) {
        desktop::LibraryIndex third(dir);
        const desktop::LibraryIndex::Scan last = third.scan(kMusic);
        if (last.tracks != f.tracks) {
            fail("the third scan lists other songs than a full scan");
        }
        if (last.read != 0) {
            fail("the third scan read files the index holds");
        }
    }
    fuzz::clearFolder();
    return 0;
}
