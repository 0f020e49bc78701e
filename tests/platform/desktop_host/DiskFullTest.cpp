// A full disk under the data folder: a play, its settings flush and history write, and a music
// scan with an index write, each at several amounts of space left. No store is torn or kept
// aside as damaged, nothing is left half written, the results still show, and the player is
// told that they were not saved. The data folder is a small tmpfs mounted in a mount namespace
// of this test's own process (it goes with the process); mounting needs root.
#include "engine/base/AtomicFile.h"
#include "engine/storage/UserDefault.h"
#include "platform/desktop/host/LibraryIndex.h"
#include "platform/desktop/host/MusicLibrary.h"
#include "platform/history/ScoreHistory.h"
#include "tests/media/AudioFiles.h"
#include "tests/platform/desktop_host/CommandRun.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using desktop_test::CommandRun;
using desktop_test::kExe;
using desktop_test::run;

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// SQLite's whole check of a file, and the number of rows of `table` ("" and -1 when unreadable).
std::pair<std::string, long> checked(const std::string& file, const char* table) {
    sqlite3* db = nullptr;
    std::string verdict;
    long rows = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW) {
            verdict = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        }
        sqlite3_finalize(s);
        const std::string sql = std::string("SELECT count(*) FROM ") + table;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW) {
            rows = sqlite3_column_int64(s, 0);
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return {verdict, rows};
}

// Fills the file system of `dir` to the last byte with `filler`, then gives `left` bytes back.
void fillLeaving(const std::string& filler, off_t left) {
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const std::vector<char> block(1 << 16, 'f');
    off_t size = 0;
    for (;;) {
        const ssize_t n = ::write(fd, block.data(), block.size());
        if (n <= 0) {
            break;
        }
        size += n;
    }
    for (;;) { // the last pages, byte by byte in blocks of 512
        const ssize_t n = ::write(fd, block.data(), 512);
        if (n <= 0) {
            break;
        }
        size += n;
    }
    ASSERT_EQ(errno, ENOSPC);
    ASSERT_EQ(::ftruncate(fd, size > left ? size - left : 0), 0);
    ::close(fd);
}

class DiskFull : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string(kExe).empty()) {
            GTEST_SKIP() << "the fallbeat executable is not part of this build";
        }
        if (::geteuid() != 0) {
            GTEST_SKIP() << "mounting a tmpfs for a full disk needs root";
        }
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            GTEST_SKIP() << "no mount namespace of our own: " << std::strerror(errno);
        }
        data = tmp.file("data");
        fs::create_directories(data);
        if (::mount("tmpfs", data.c_str(), "tmpfs", 0, "size=2m,mode=0755") != 0) {
            GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
        }
        mounted = true;
        music = tmp.file("music");
        fs::create_directories(music);
        for (int i = 0; i < 3; ++i) {
            addSong(i);
        }
        script = tmp.file("to-my-music.txt");
        std::ofstream(script) << "3000 key down Down\n3050 key up Down\n"
                                 "3500 key down Return\n3550 key up Return\n";
    }
    void TearDown() override {
        if (mounted) {
            ::umount2(data.c_str(), MNT_DETACH);
        }
    }
    void addSong(int i) {
        ASSERT_TRUE(media::test::writeAudio(music + "/song " + std::to_string(i) + ".wav",
                                            media::test::sine(8000, 1, 0.3, 440.0), 8000, 1));
    }
    // A play of a short click track of its own (a new song: its analysis is stored too).
    CommandRun play(const std::string& err) {
        const std::string song = tmp.file("beat " + std::to_string(songsPlayed++) + ".wav");
        std::vector<double> clicks;
        for (int i = 0; i < 12; ++i) {
            clicks.push_back(500.0 + 400.0 * i);
        }
        EXPECT_TRUE(
            media::test::writeAudio(song, media::test::clicks(22050, 6.0, clicks), 22050, 1));
        return run(std::string(kExe) + " --verbose --headless --autoplay --data-dir " + data +
                       " play \"" + song + "\" --json",
                   err);
    }
    CommandRun scan(const std::string& err) {
        return run(std::string(kExe) + " --verbose --headless --data-dir " + data +
                       " --music-dir " + music + " --input " + script + " --frames 300",
                   err);
    }
    std::vector<std::string> leftovers() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(data)) {
            const std::string name = e.path().filename().string();
            if (name.find(".tmp-") != std::string::npos ||
                name.find(".corrupt-") != std::string::npos ||
                name.find("-journal") != std::string::npos) {
                out.push_back(name);
            }
        }
        return out;
    }

    media::test::TempDir tmp;
    std::string data;
    std::string music;
    std::string script;
    bool mounted = false;
    int songsPlayed = 0;
};

TEST_F(DiskFull, NoStoreIsTornAndThePlayerIsToldAtEveryAmountOfSpaceLeft) {
    const std::string err = tmp.file("err.txt");
    const std::string filler = data + "/filler";
    const std::string store = data + "/" + engine::UserDefault::kDefaultFileName;
    const std::string history = data + "/" + history::ScoreHistory::kFileName;
    const std::string index = data + "/" + desktop::LibraryIndex::kFileName;
    // Every store in place, with room to spare.
    ASSERT_EQ(play(err).status, 0) << err;
    ASSERT_EQ(scan(err).status, 0);
    ASSERT_TRUE(fs::exists(index));

    long plays = checked(history, "plays").second;
    ASSERT_EQ(plays, 1);
    int song = 3;
    // From nothing at all to room for every write. Measured with this build: nothing fits in 0
    // and 2 KiB; in 8 KiB the settings and the analysis but not the history's play; in 16 KiB
    // the total too but not the play (lost, and told although later writes work); everything
    // in 48 KiB. Each round plays a new song, so its analysis is written to the full disk too.
    int lost = 0;
    int saved = 0;
    for (const off_t left :
         {off_t(0), off_t(2 << 10), off_t(8 << 10), off_t(16 << 10), off_t(48 << 10)}) {
        SCOPED_TRACE("bytes left: " + std::to_string(left));
        addSong(song++); // something for the scan to write
        std::string storeBefore;
        ASSERT_EQ(engine::readWholeFile(store, storeBefore), 0);
        fillLeaving(filler, left);

        const CommandRun r = play(err);
        const nlohmann::json results = nlohmann::json::parse(r.out, nullptr, false);
        ASSERT_TRUE(results.is_object()) << "the results show:\n" << r.out << r.err;
        EXPECT_TRUE(results["won"].get<bool>());
        ASSERT_TRUE(r.status == 0 || r.status == 3) << r.status << "\n" << r.err;
        if (r.status == 3) {
            EXPECT_EQ(count(r.err, "fallbeat: the results could not be saved"), 1) << r.err;
        }
        (r.status == 0 ? saved : lost) += 1;
        const CommandRun s = scan(err);
        EXPECT_EQ(s.status, 0) << s.err;
        EXPECT_EQ(count(s.err, "songs in " + music), 1) << "the list is read all the same";
        ASSERT_EQ(::unlink(filler.c_str()), 0);

        EXPECT_EQ(leftovers(), std::vector<std::string>{}) << "nothing half written or aside";
        const auto [historyCheck, playsNow] = checked(history, "plays");
        EXPECT_EQ(historyCheck, "ok");
        EXPECT_TRUE(playsNow == plays || playsNow == plays + 1) << playsNow;
        EXPECT_EQ(playsNow == plays + 1, r.status == 0) << "a play kept exactly when none is lost";
        plays = playsNow;
        if (left == 0) {
            std::string storeAfter;
            engine::readWholeFile(store, storeAfter);
            EXPECT_EQ(storeAfter, storeBefore) << "no byte of the store changed";
        }
        EXPECT_EQ(checked(index, "files").first, "ok");
        for (const auto& e : fs::directory_iterator(data + "/analysis")) {
            std::string entry;
            engine::readWholeFile(e.path().string(), entry);
            EXPECT_TRUE(nlohmann::json::parse(entry, nullptr, false).is_object())
                << e.path() << " is whole";
            EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos);
        }
        {
            testing_support::LogCapture log;
            engine::UserDefault::destroyInstance();
            engine::UserDefault::getInstance()->setStorePath(store);
            EXPECT_TRUE(log.lines().empty()) << "the store reads whole: " << log.texts()[0];
            EXPECT_TRUE(engine::UserDefault::getInstance()->getBoolForKey("isHaveSaveFileXml"));
            engine::UserDefault::destroyInstance();
            const desktop::LibraryIndex::Scan listed =
                desktop::LibraryIndex(data + "/fresh", 0.0).scan(music);
            EXPECT_EQ(listed.tracks.size(), std::size_t(song));
            const desktop::LibraryIndex::Scan stored = desktop::LibraryIndex(data, 0.0).scan(music);
            EXPECT_TRUE(stored.indexed);
            EXPECT_EQ(stored.tracks, desktop::MusicLibrary::scan(music));
            for (const std::string& line : log.texts()) {
                EXPECT_EQ(line.find("unusable"), std::string::npos) << line;
            }
            fs::remove_all(data + "/fresh");
        }
    }
    EXPECT_GE(lost, 1) << "the rounds still reach the writes they are for";
    EXPECT_GE(saved, 1);
}

} // namespace
