// The music folder's index: a scan through it lists what a full scan lists, whatever changed
// between scans, opens only new or changed files, and survives a damaged, foreign or locked
// index file.
#include "platform/desktop/host/LibraryIndex.h"
#include "tests/media/AudioFiles.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using desktop::LibraryIndex;
using desktop::MusicLibrary;
using media::test::TempDir;

bool writeTagged(const std::string& path, double seconds, const char* title, const char* artist) {
    return media::test::writeTaggedFlac(path, media::test::sine(22050, 1, seconds, 440.0), 22050, 1,
                                        title, artist);
}

std::string joined(const testing_support::LogCapture& log) {
    std::string out;
    for (const std::string& t : log.texts()) {
        out += t + "\n";
    }
    return out;
}

// No settle window: the tests move every changed file's or folder's time on by whole seconds
// themselves, so no change can fall in the clock tick of the scan before it.
class LibraryIndexTest : public ::testing::Test {
protected:
    // The index is kept in a folder of its own, outside the music folder, so scans never meet it.
    LibraryIndexTest() : index(data.file("fallbeat"), 0.0) {}

    std::string file(const std::string& rel) const { return music.file(rel); }
    void wav(const std::string& rel, double seconds = 1.0) {
        fs::create_directories(fs::path(file(rel)).parent_path());
        ASSERT_TRUE(media::test::writeAudio(file(rel), media::test::sine(22050, 1, seconds, 440.0),
                                            22050, 1));
        // Touched only after the write, which sets the times itself. Adding a name also changes
        // the folder, so that gets a new time too; for a song at the top the parent path is empty
        // and means the music folder.
        touch(rel);
        touch(fs::path(rel).parent_path().string());
    }
    // Gives `rel` (a file or folder) a modification time of its own, in the past (a time not
    // yet past would be unsettled and make the next scan look again anyway).
    void touch(const std::string& rel) {
        // Each call moves ten seconds on from the last, so no time is given twice within a test.
        // Starting 24 hours back, a test has 8640 calls before the times reach the moment it
        // began.
        tick += 10;
        fs::last_write_time(file(rel), m_past + std::chrono::seconds(tick));
    }
    // A scan through the index, checked against a full scan of the folder.
    LibraryIndex::Scan scan(const std::string& dir = {}) {
        const std::string root = dir.empty() ? music.file("") : dir;
        LibraryIndex::Scan s = index.scan(root);
        // Compared as lists, so the order counts too. Tests whose scan is cut short call
        // index.scan directly, since this check would fail for them.
        EXPECT_EQ(s.tracks, MusicLibrary::scan(root));
        return s;
    }

    TempDir music;
    // Must stay above index: members are built in this order, and index takes its path from data.
    TempDir data;
    LibraryIndex index;
    int tick = 0;

private:
    const fs::file_time_type m_past = fs::file_time_type::clock::now() - std::chrono::hours(24);
};

TEST_F(LibraryIndexTest, ListsWhatAFullScanListsAndReadsOnlyWhatChanged) {
    wav("a.wav");
    wav("album/b.wav", 2.0);
    wav("album/disc 1/c.wav");
    wav("album/disc 2/d.wav");
    ASSERT_TRUE(writeTagged(file("album/tagged.flac"), 3.0, "Anthem", "The Band"));
    media::test::writeText(file("album/cover.txt"), "not a song");
    media::test::writeText(file("fake.mp3"), "not a song either");
    wav("cut.wav", 4.0);
    media::test::truncateFile(file("cut.wav"), 0.5);
    fs::create_symlink(file("a.wav"), file("album/link to a.wav"));
    fs::create_directory_symlink(file("album"), file("linked album")); // not followed

    const LibraryIndex::Scan first = scan();
    EXPECT_TRUE(first.indexed);
    ASSERT_EQ(first.tracks.size(), 6u);
    EXPECT_EQ(first.read, first.files);
    EXPECT_EQ(first.fromIndex, 0);

    // Each change, then what the next scan must open and list again (the rest from the index).
    const struct {
        // The steps share one folder and one index, and each starts from what the last left
        // behind, so they cannot be reordered or run alone.
        const char* change;
        std::function<void()> make;
        // Files opened. The last step expects 2 after one edit: a.wav itself and the link to it in
        // album, which is judged by its target.
        int read;
        // Folders whose entries are read again. A folder is listed when its own time has moved or
        // its path is new, so editing a file in place costs 0.
        int listed;
    } steps[] = {
        {"nothing", [] {}, 0, 0},
        {"a file added deep down", [&] { wav("album/disc 2/e.wav"); }, 1, 1},
        {"a tag edited in place",
         [&] {
             ASSERT_TRUE(writeTagged(file("album/tagged.flac"), 3.0, "Anthem (Live)", "Band"));
             touch("album/tagged.flac");
         },
         1, 0},
        {"a file removed",
         [&] {
             fs::remove(file("album/disc 1/c.wav"));
             // Only the folder can tell that a file is gone: its new time makes the scan list it,
             // find c.wav missing and open nothing.
             touch("album/disc 1");
         },
         0, 1},
        {"a song cut short",
         [&] {
             media::test::truncateFile(file("album/b.wav"), 0.3);
             touch("album/b.wav");
         },
         1, 0},
        {"a bad file mended", [&] { wav("fake.mp3"); }, 1, 1},
        {"a folder renamed: its files are known by their names and times",
         [&] {
             // The scan lists two folders, album for its new time and disc two for its unknown
             // path, yet d.wav and e.wav are not opened.
             fs::rename(file("album/disc 2"), file("album/disc two"));
             touch("album");
         },
         0, 2},
        {"nothing since the rename: its files are stored under the new name", [] {}, 0, 0},
        {"a folder removed",
         [&] {
             fs::remove_all(file("album/disc two"));
             touch("album");
         },
         0, 1},
        {"the linked file's target edited", [&] { wav("a.wav", 2.0); }, 2, 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        step.make();
        const LibraryIndex::Scan s = scan();
        EXPECT_EQ(s.read, step.read);
        EXPECT_EQ(s.fromIndex, s.files - step.read);
        EXPECT_EQ(s.foldersListed, step.listed);
    }
    // A fresh object over the same file knows it all.
    LibraryIndex again(data.file("fallbeat"), 0.0);
    const LibraryIndex::Scan last = again.scan(music.file(""));
    EXPECT_EQ(last.read, 0);
    EXPECT_EQ(last.foldersListed, 0);
    EXPECT_EQ(last.tracks, MusicLibrary::scan(music.file("")));
}

// A scan in which a folder's listing fails part-way stores no folder as listed: a parent stored
// as listed would not lead the next scan to a new folder that has no row of its own, and that
// folder's songs would vanish.
TEST_F(LibraryIndexTest, AFolderListingThatFailsPartWayIsListedAgainNextTime) {
    wav("single.wav");
    ASSERT_EQ(scan().tracks.size(), 1u);
    for (int i = 0; i < 5; ++i) {
        wav("album/song " + std::to_string(i) + ".wav");
    }
    // Making album changed the music folder's time, and wav sets only the time of album itself. A
    // new time of its own gets the music folder listed, which is how the scan comes to album.
    touch("");
    const std::string album = fs::path(file("album")).lexically_normal().string();
    LibraryIndex::setListFaultForTests([&](const std::string& folder, int entry) {
        // The album's listing breaks at entry 2; an empty error code lets each other entry
        // through.
        return fs::path(folder).lexically_normal() == album && entry == 2
                   ? std::make_error_code(std::errc::io_error)
                   : std::error_code();
    });
    testing_support::LogCapture log;
    const LibraryIndex::Scan failed = index.scan(music.file(""));
    // The fault is set for the class, not for one index, and refers to the local album, so it has
    // to be cleared before the next scan and before this test returns.
    LibraryIndex::setListFaultForTests(nullptr);
    EXPECT_LT(failed.tracks.size(), 6u) << "the listing ended early";
    EXPECT_NE(joined(log).find("cannot list the music folder"), std::string::npos) << joined(log);

    const LibraryIndex::Scan next = scan();
    EXPECT_EQ(next.tracks.size(), 6u) << "every song of the album is back";
    EXPECT_GE(next.foldersListed, 1) << "the album is listed again";
}

TEST_F(LibraryIndexTest, ASkippedFileIsLoggedWhenFirstSeenAndWhenItChanges) {
    wav("good.wav");
    media::test::writeText(file("notes.txt"), "text");
    media::test::writeText(file("bad.ogg"), "not audio");
    touch("bad.ogg");
    touch("");
    const std::string root = music.file("");
    {
        testing_support::LogCapture log;
        index.scan(root);
        EXPECT_NE(joined(log).find("notes.txt: not an audio file"), std::string::npos);
        EXPECT_NE(joined(log).find("bad.ogg: unreadable audio"), std::string::npos);
        EXPECT_NE(joined(log).find("1 songs in "), std::string::npos) << joined(log);
    }
    {
        testing_support::LogCapture log;
        // The index remembers skipped files too, so neither is opened or logged again.
        EXPECT_EQ(index.scan(root).read, 0);
        EXPECT_EQ(joined(log).find("skipped"), std::string::npos) << joined(log);
    }
    media::test::writeText(file("bad.ogg"), "still not audio, and longer");
    touch("bad.ogg");
    testing_support::LogCapture log;
    index.scan(root);
    EXPECT_NE(joined(log).find("bad.ogg: unreadable audio"), std::string::npos) << joined(log);
    EXPECT_EQ(joined(log).find("notes.txt"), std::string::npos) << joined(log);
}

TEST_F(LibraryIndexTest, AnUnusableIndexFileIsLoggedAndMadeAgain) {
    wav("a.wav");
    wav("sub/b.wav");
    scan();
    const std::string indexFile = index.file();
    std::string good;
    {
        std::ifstream in(indexFile, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(good.size(), 1000u);
    auto sql = [&](const char* statements) {
        // Opening creates the file when it is missing; cases that first remove it therefore start
        // from an empty database. An ASSERT in here leaves only the lambda, not the test.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(indexFile.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, statements, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    };
    auto bytes = [&](const std::string& text) {
        // A new file instead of an overwritten one, with ordinary permissions and nothing left of
        // the case before. The unnamed stream closes at the end of its statement, so all bytes are
        // written before the scan.
        fs::remove(indexFile);
        std::ofstream(indexFile, std::ios::binary) << text;
    };
    const struct {
        const char* damage;
        std::function<void()> make;
    } cases[] = {
        {"not a database", [&] { bytes("garbage, not SQLite at all"); }},
        {"cut in half", [&] { bytes(good.substr(0, good.size() / 2)); }},
        {"pages overwritten",
         [&] { bytes(good.substr(0, 100) + std::string(good.size() - 100, 'x')); }},
        {"another program's",
         [&] {
             fs::remove(indexFile);
             sql("CREATE TABLE songs (name TEXT); INSERT INTO songs VALUES (1);");
         }},
        {"another version",
         [&] {
             bytes(good);
             sql("PRAGMA user_version = 7;");
         }},
        // SQLite opens a file of a later write version read-only: no scan could update it.
        {"a format SQLite will not write",
         [&] {
             std::string unwritable = good;
             // Byte 18 of an SQLite header is the write version; 3 is above what the library
             // writes.
             unwritable[18] = 3;
             bytes(unwritable);
         }},
        {"tables missing",
         [&] {
             fs::remove(indexFile);
             // Id and version are right but nothing else is there, so a check of those two alone
             // would accept the file.
             sql("PRAGMA application_id = 1178750025; PRAGMA user_version = 1;");
         }},
        // Our id and version over tables of another shape: the root's id is no row id, so no
        // scan could ever write to it.
        {"tables of another shape",
         [&] {
             fs::remove(indexFile);
             // A plain INTEGER column stays NULL when no id is given, where INTEGER PRIMARY KEY
             // would take the row's number.
             sql("CREATE TABLE roots (id INTEGER, path TEXT NOT NULL UNIQUE);"
                 "CREATE TABLE folders (root INTEGER NOT NULL, path TEXT NOT NULL, mtime INTEGER "
                 "NOT NULL, ctime INTEGER NOT NULL, PRIMARY KEY (root, path)) WITHOUT ROWID;"
                 "CREATE TABLE files (root INTEGER NOT NULL, folder TEXT NOT NULL, name TEXT NOT "
                 "NULL, size INTEGER NOT NULL, mtime INTEGER NOT NULL, ctime INTEGER NOT NULL, "
                 "skipped TEXT, title TEXT, artist TEXT, seconds INTEGER, PRIMARY KEY (root, "
                 "folder, name)) WITHOUT ROWID;"
                 "INSERT INTO roots VALUES (NULL, '/elsewhere');"
                 "PRAGMA application_id = 1178750025; PRAGMA user_version = 1;");
         }},
        {"unreadable",
         [&] {
             bytes(good);
             fs::permissions(indexFile, fs::perms::none);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        c.make();
        testing_support::LogCapture log;
        const LibraryIndex::Scan s = scan();
        EXPECT_EQ(s.tracks.size(), 2u);
        // Root may read a file whatever its permissions, so for root the last case is no damage
        // and no message is asked for.
        if (::geteuid() != 0 || std::string(c.damage) != "unreadable") {
            EXPECT_NE(joined(log).find("is unusable"), std::string::npos) << joined(log);
        }
        // The damaged file is replaced within the same scan, which therefore already stores what
        // it read; the next one opens nothing.
        EXPECT_TRUE(s.indexed);
        const LibraryIndex::Scan next = scan();
        EXPECT_EQ(next.read, 0) << "made again";
    }

    // A folder in the file's place cannot be replaced: every file is read, every time.
    fs::remove(indexFile);
    // The folder inside makes this one non-empty, and a plain remove fails on such a folder.
    fs::create_directories(indexFile + "/keep");
    for (int i = 0; i < 2; ++i) {
        testing_support::LogCapture log;
        const LibraryIndex::Scan s = scan();
        EXPECT_FALSE(s.indexed);
        EXPECT_EQ(s.read, 2);
        EXPECT_NE(joined(log).find("cannot make the music index"), std::string::npos)
            << joined(log);
    }
}

TEST_F(LibraryIndexTest, ALockedIndexIsLeftAloneAndEveryFileRead) {
    wav("a.wav");
    scan();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(index.file().c_str(), &other), SQLITE_OK);
    // EXCLUSIVE takes the lock at once and holds it until the ROLLBACK, so the scan in between
    // meets it for certain.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        testing_support::LogCapture log;
        const LibraryIndex::Scan s = scan();
        EXPECT_FALSE(s.indexed);
        EXPECT_EQ(s.read, 1);
        EXPECT_NE(joined(log).find("is locked"), std::string::npos) << joined(log);
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(scan().read, 0) << "the index was kept";
}

TEST_F(LibraryIndexTest, EachMusicFolderHasItsOwnEntries) {
    wav("one/a.wav");
    wav("two/b.wav");
    wav("two/c.wav");
    const std::string one = file("one");
    const std::string two = file("two");
    EXPECT_EQ(scan(one).read, 1);
    EXPECT_EQ(scan(two).read, 2);
    const LibraryIndex::Scan back = scan(one);
    EXPECT_EQ(back.read, 0);
    EXPECT_EQ(back.tracks.size(), 1u);
    // The same folder spelled another way is the same entry; the paths are as spelled.
    const LibraryIndex::Scan spelled = scan(file("two/../two/./"));
    // The entry is found whatever the spelling of the folder, while the track paths are built on
    // the spelling given.
    EXPECT_EQ(spelled.read, 0);
    ASSERT_EQ(spelled.tracks.size(), 2u);
    EXPECT_EQ(spelled.tracks[0].path, (fs::path(file("two/../two/./")) / "b.wav").string());
    // A folder that is gone lists nothing and keeps its entries for when it is back.
    fs::rename(one, file("away"));
    // An empty result here must not be taken for a folder whose songs were deleted, or the last
    // scan would read a.wav again.
    EXPECT_TRUE(scan(one).tracks.empty());
    fs::rename(file("away"), one);
    EXPECT_EQ(scan(one).read, 0);
}

TEST_F(LibraryIndexTest, AStoppedScanKeepsTheFilesItReadForTheNext) {
    wav("album 0/song.wav", 0.2);
    // With the first song this makes 600 files, 30 in each of 20 albums; the songs are copies, so
    // just one tone is made.
    for (int i = 1; i < 600; ++i) {
        const std::string rel =
            "album " + std::to_string(i % 20) + "/song " + std::to_string(i) + ".wav";
        fs::create_directories(fs::path(file(rel)).parent_path());
        fs::copy_file(file("album 0/song.wav"), file(rel));
    }
    std::atomic<int> examined{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::thread stopper([&] {
        // done ends the wait if the scan finishes before 50 files are examined; without it the
        // join below would hang.
        while (!done && examined < 50) {
            std::this_thread::yield();
        }
        stop = true;
    });
    const LibraryIndex::Scan first = index.scan(music.file(""), &examined, &stop);
    done = true;
    // Joined before the first ASSERT, which may return from the test: destroying a thread not yet
    // joined would end the program.
    stopper.join();
    ASSERT_TRUE(first.stopped) << "stopped after " << first.files << " files";
    EXPECT_EQ(examined, first.files);
    EXPECT_LT(first.files, 600);
    const LibraryIndex::Scan next = scan();
    EXPECT_EQ(next.tracks.size(), 600u);
    EXPECT_EQ(next.fromIndex, first.read) << "what the stopped scan read is not read again";
    // If the stop came after 60 files were read, the next scan takes 60 from the index and opens
    // 540.
    EXPECT_EQ(next.read, 600 - first.read);
}

TEST(LibraryIndex, TimesWithinTheSettleWindowAreCheckedAgainNextTime) {
    TempDir music;
    TempDir data;
    ASSERT_TRUE(media::test::writeAudio(music.file("a.wav"),
                                        media::test::sine(22050, 1, 1.0, 440.0), 22050, 1));
    // With an hour's window the file and folder just made are still unsettled at the second scan,
    // so both are looked at again.
    LibraryIndex index(data.file("fallbeat"), 3600.0);
    index.scan(music.file(""));
    const LibraryIndex::Scan second = index.scan(music.file(""));
    EXPECT_EQ(second.read, 1) << "a file changed within the window may change again unseen";
    EXPECT_EQ(second.foldersListed, 1);
}

} // namespace
