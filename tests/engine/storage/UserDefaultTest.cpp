// The settings store: typed round-trips under hostile keys, flush rules, atomic replacement and
// keeping an unreadable file aside.
#include "engine/storage/UserDefault.h"

#include "engine/base/Lifetime.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using engine::UserDefault;

namespace {

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeText(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "fallbeat-store-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        m_file = m_dir / UserDefault::kDefaultFileName;
        UserDefault::destroyInstance();
    }
    void TearDown() override {
        UserDefault::destroyInstance();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // A fresh store on the test's file, as after a relaunch.
    UserDefault* reopen() {
        UserDefault::destroyInstance();
        UserDefault* store = UserDefault::getInstance();
        store->setStorePath(m_file.string());
        return store;
    }

    std::vector<std::string> folderNames() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_dir;
    fs::path m_file;
};

TEST_F(UserDefaultTest, MissingFileGivesAnEmptyStoreWithoutError) {
    testing_support::LogCapture log;
    UserDefault* store = reopen();
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(store->getIntegerForKey("lifeCount"), 0);
    EXPECT_EQ(store->getIntegerForKey("lifeCount", 7), 7);
    EXPECT_FALSE(store->getBoolForKey("isPause"));
    EXPECT_TRUE(store->getBoolForKey("isPause", true));
    EXPECT_EQ(store->getStringForKey("name", "none"), "none");
    EXPECT_FALSE(fs::exists(m_file));
}

TEST_F(UserDefaultTest, HostileKeysRoundTrip) {
    const std::vector<std::string> keys = {
        "res/music/Don_t_Hate_Me.mp3",
        "/storage/emulated/0/Music/My \"Best\" <Song> & 'Co' > 1.mp3",
        "/sdcard/Музыка/曲 名/Café – 🎵.flac",
        "",
        "  spaces around  ",
        "tab\there\nnewline\r\ncrlf",
        "]]><!-- --><?xml ?>&amp;&#38;",
        "\x01\x02\x1f controls",
        "lifeCount",
        "LIFECOUNT",
    };
    {
        UserDefault* store = reopen();
        int v = -1000;
        for (const std::string& k : keys) {
            store->setIntegerForKey(k, v);
            v += 337;
        }
        ASSERT_TRUE(store->flush());
    }
    UserDefault* store = reopen();
    int v = -1000;
    for (const std::string& k : keys) {
        EXPECT_TRUE(store->hasKey(k)) << "key [" << k << "]";
        EXPECT_EQ(store->getIntegerForKey(k, 424242), v) << "key [" << k << "]";
        v += 337;
    }
    EXPECT_FALSE(store->hasKey("res/music/Don_t_Hate_Me"));
}

TEST_F(UserDefaultTest, TypedValuesRoundTripExactly) {
    const std::string hostile = "line 1\nline 2\t\"quoted\" <b>&amp; é 🎵\r\n  ";
    {
        UserDefault* store = reopen();
        store->setIntegerForKey("min", INT_MIN);
        store->setIntegerForKey("max", INT_MAX);
        store->setBoolForKey("yes", true);
        store->setBoolForKey("no", false);
        store->setFloatForKey("f", 0.1f);
        store->setDoubleForKey("d", 0.1);
        store->setDoubleForKey("tiny", 5e-324);
        store->setStringForKey("s", hostile);
        store->setStringForKey("empty", "");
        ASSERT_TRUE(store->flush());
    }
    UserDefault* store = reopen();
    EXPECT_EQ(store->getIntegerForKey("min"), INT_MIN);
    EXPECT_EQ(store->getIntegerForKey("max"), INT_MAX);
    EXPECT_TRUE(store->getBoolForKey("yes"));
    EXPECT_FALSE(store->getBoolForKey("no", true));
    EXPECT_EQ(store->getFloatForKey("f"), 0.1f);
    EXPECT_EQ(store->getDoubleForKey("d"), 0.1);
    EXPECT_EQ(store->getDoubleForKey("tiny"), 5e-324);
    EXPECT_EQ(store->getStringForKey("s"), hostile);
    EXPECT_EQ(store->getStringForKey("empty", "default"), "");
}

TEST_F(UserDefaultTest, BooleansAndIntegersReadAsEachOther) {
    {
        UserDefault* store = reopen();
        store->setBoolForKey("isPause", true);
        store->setBoolForKey("off", false);
        store->setIntegerForKey("count", 5);
        store->setIntegerForKey("zero", 0);
        store->setStringForKey("text", "12");
        EXPECT_EQ(store->getIntegerForKey("isPause"), 1) << "before flush";
        ASSERT_TRUE(store->flush());
    }
    UserDefault* store = reopen();
    EXPECT_EQ(store->getIntegerForKey("isPause"), 1);
    EXPECT_EQ(store->getIntegerForKey("off", 9), 0);
    EXPECT_TRUE(store->getBoolForKey("count"));
    EXPECT_FALSE(store->getBoolForKey("zero", true));
    EXPECT_EQ(store->getDoubleForKey("count"), 5.0);
    EXPECT_EQ(store->getIntegerForKey("text", -1), -1) << "a string is not an integer";
    EXPECT_EQ(store->getStringForKey("count", "x"), "x");
    store->setIntegerForKey("isPause", 0); // a new type replaces the old one
    EXPECT_FALSE(store->getBoolForKey("isPause", true));
}

TEST_F(UserDefaultTest, WritesOnlyOnFlush) {
    UserDefault* store = reopen();
    store->setIntegerForKey("goldCount", 100);
    EXPECT_FALSE(fs::exists(m_file));
    store = reopen();
    EXPECT_FALSE(store->hasKey("goldCount")) << "unflushed values are not kept";

    store->setIntegerForKey("goldCount", 100);
    ASSERT_TRUE(store->flush());
    const auto written = fs::last_write_time(m_file);
    const std::string text = readText(m_file);
    fs::last_write_time(m_file, written - std::chrono::hours(1));
    store->setIntegerForKey("goldCount", 100); // same value: nothing to write
    ASSERT_TRUE(store->flush());
    EXPECT_EQ(fs::last_write_time(m_file), written - std::chrono::hours(1));

    store->deleteValueForKey("goldCount");
    ASSERT_TRUE(store->flush());
    EXPECT_FALSE(reopen()->hasKey("goldCount"));
    EXPECT_NE(text.find("<int key=\"goldCount\" value=\"100\""), std::string::npos) << text;
}

TEST_F(UserDefaultTest, FlushReplacesTheFileAndLeavesNoTemporaryFile) {
    UserDefault* store = reopen();
    store->setIntegerForKey("a", 1);
    ASSERT_TRUE(store->flush());
    store->setIntegerForKey("a", 2);
    ASSERT_TRUE(store->flush());
    EXPECT_EQ(folderNames(), std::vector<std::string>{UserDefault::kDefaultFileName});
    EXPECT_EQ(reopen()->getIntegerForKey("a"), 2);
}

// A crash in the middle of a flush must leave the old store whole: the new file is written
// beside it and renamed over it, never written into it.
TEST_F(UserDefaultTest, AReaderOfTheOldFileStillSeesItWholeAfterAFlush) {
    UserDefault* store = reopen();
    store->setIntegerForKey("lifeCount", 5);
    ASSERT_TRUE(store->flush());
    const std::string before = readText(m_file);
    std::ifstream reader(m_file, std::ios::binary);

    store->setIntegerForKey("lifeCount", 4);
    store->setStringForKey("long", std::string(100000, 'x'));
    ASSERT_TRUE(store->flush());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}), before);
    EXPECT_EQ(reopen()->getIntegerForKey("lifeCount"), 4);
}

TEST_F(UserDefaultTest, StaleTemporaryFilesOfACrashedFlushAreRemovedButNotAnotherGamesFlush) {
    {
        UserDefault* store = reopen();
        store->setIntegerForKey("a", 1);
        ASSERT_TRUE(store->flush());
    }
    writeText(m_dir / "UserDefault.xml.tmp-99999", "<userDefault><int key=\"a\" va");
    fs::last_write_time(m_dir / "UserDefault.xml.tmp-99999",
                        fs::file_time_type::clock::now() - std::chrono::minutes(2));
    // A second game is between writing its temporary file and renaming it over the store.
    writeText(m_dir / "UserDefault.xml.tmp-aB3dE6", "<userDefault><int key=\"a\" value=\"2\"/>");
    writeText(m_dir / "other.txt", "kept");
    UserDefault* store = reopen();
    EXPECT_EQ(store->getIntegerForKey("a"), 1);
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"UserDefault.xml",
                                                       "UserDefault.xml.tmp-aB3dE6", "other.txt"}));
}

// The store reached through symbolic links: every flush lands in the file at the end of the
// chain, the links stay links, and nothing is left beside the link or the file.
TEST_F(UserDefaultTest, AStoreBehindSymbolicLinksIsWrittenThroughThem) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links; // link, what it points to
        std::string file; // where the values land, from the test's folder
        bool exists;      // the file is there before the first flush
    };
    const std::vector<Case> cases = {
        {"a link to the file",
         {{"UserDefault.xml", "real/settings.xml"}},
         "real/settings.xml",
         true},
        {"a link to a link",
         {{"UserDefault.xml", "hop.xml"}, {"hop.xml", "real/settings.xml"}},
         "real/settings.xml",
         true},
        {"an absolute link",
         {{"UserDefault.xml", "@real/settings.xml"}},
         "real/settings.xml",
         true},
        {"a dangling link", {{"UserDefault.xml", "real/new.xml"}}, "real/new.xml", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "real");
        if (c.exists) {
            writeText(m_dir / c.file,
                      "<userDefault><int key=\"lifeCount\" value=\"3\" /></userDefault>");
        }
        for (const auto& [link, to] : c.links) {
            fs::create_symlink(to[0] == '@' ? (m_dir / to.substr(1)) : fs::path(to), m_dir / link);
        }
        UserDefault* store = reopen();
        EXPECT_EQ(store->getIntegerForKey("lifeCount"), c.exists ? 3 : 0);
        store->setIntegerForKey("lifeCount", 4);
        ASSERT_TRUE(store->flush());
        store->setIntegerForKey("goldCount", 7);
        ASSERT_TRUE(store->flush());
        for (const auto& [link, to] : c.links) {
            EXPECT_TRUE(fs::is_symlink(m_dir / link)) << link << " is still a link";
        }
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(m_dir / c.file)));
        EXPECT_NE(readText(m_dir / c.file).find("goldCount"), std::string::npos);
        std::vector<std::string> real;
        for (const auto& e : fs::directory_iterator(m_dir / "real")) {
            real.push_back(e.path().filename().string());
        }
        EXPECT_EQ(real, std::vector<std::string>{fs::path(c.file).filename().string()})
            << "no temporary file left beside the file";
        EXPECT_EQ(reopen()->getIntegerForKey("goldCount"), 7);
    }

    // A loop of links cannot be written: the flush says so and creates nothing.
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    fs::create_symlink("b.xml", m_file);
    fs::create_symlink("UserDefault.xml", m_dir / "b.xml");
    testing_support::LogCapture log;
    UserDefault* store = reopen();
    store->setIntegerForKey("a", 1);
    EXPECT_FALSE(store->flush());
    EXPECT_TRUE(store->lastFlushFailed());
    ASSERT_EQ(log.lines().size(), 2u) << "one line at the load, one at the flush";
    for (const testing_support::LogCapture::Line& line : log.lines()) {
        EXPECT_NE(line.text.find("symbolic links"), std::string::npos) << line.text;
    }
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"UserDefault.xml", "b.xml"}));
}

// A corrupt store behind a link: the file it leads to is kept aside, the link stays and the new
// store is written where the old one was.
TEST_F(UserDefaultTest, ACorruptStoreBehindALinkIsKeptAsideInItsOwnFolder) {
    fs::create_directories(m_dir / "real");
    writeText(m_dir / "real" / "settings.xml", "<<< not a store");
    fs::create_symlink("real/settings.xml", m_file);
    testing_support::LogCapture log;
    UserDefault* store = reopen();
    store->setIntegerForKey("a", 5);
    ASSERT_TRUE(store->flush());
    EXPECT_TRUE(fs::is_symlink(m_file));
    EXPECT_EQ(reopen()->getIntegerForKey("a"), 5);
    int aside = 0;
    for (const auto& e : fs::directory_iterator(m_dir / "real")) {
        const std::string name = e.path().filename().string();
        if (name.rfind("settings.xml.corrupt-", 0) == 0) {
            ++aside;
            EXPECT_EQ(readText(e.path()), "<<< not a store");
        }
    }
    EXPECT_EQ(aside, 1);
}

// The mode bits decide, not access(): root may write any file, and a read-only store is kept as
// the player left it for root too.
TEST_F(UserDefaultTest, AReadOnlyStoreIsLeftAloneAndSaidOnce) {
    {
        UserDefault* store = reopen();
        store->setIntegerForKey("lifeCount", 5);
        ASSERT_TRUE(store->flush());
    }
    ASSERT_EQ(::chmod(m_file.c_str(), 0444), 0);
    struct stat before {};
    ASSERT_EQ(::stat(m_file.c_str(), &before), 0);
    const std::string text = readText(m_file);

    testing_support::LogCapture log;
    UserDefault* store = reopen();
    store->setIntegerForKey("lifeCount", 4);
    EXPECT_FALSE(store->flush());
    store->setIntegerForKey("goldCount", 90);
    EXPECT_FALSE(store->flush());
    EXPECT_TRUE(store->isReadOnly());
    EXPECT_FALSE(store->lastFlushFailed()) << "the player's choice, not a failure";
    ASSERT_EQ(log.lines().size(), 1u) << "said once";
    EXPECT_EQ(log.lines()[0].level, engine::LogLevel::Warning);
    EXPECT_NE(log.lines()[0].text.find("read-only"), std::string::npos) << log.lines()[0].text;
    struct stat after {};
    ASSERT_EQ(::stat(m_file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";
    EXPECT_EQ(after.st_mode & 07777, 0444u);
    EXPECT_EQ(readText(m_file), text);
    EXPECT_EQ(folderNames(), std::vector<std::string>{UserDefault::kDefaultFileName});

    // Made writable again during the run: the pending values are saved.
    ASSERT_EQ(::chmod(m_file.c_str(), 0600), 0);
    EXPECT_TRUE(store->flush());
    EXPECT_FALSE(store->isReadOnly());
    EXPECT_EQ(reopen()->getIntegerForKey("goldCount"), 90);
    ASSERT_EQ(::stat(m_file.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0600u) << "the file's own mode is kept";
}

// A store owned by another user is never taken from them. Root replaces it keeping its owner;
// another user cannot give it back, so its flush fails and says why. Making a file of another
// owner needs root; the unprivileged case runs in a child that drops to another user.
TEST_F(UserDefaultTest, AStoreOfAnotherUserKeepsItsOwner) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make files of other owners";
    }
    constexpr uid_t kOwner = 4242;
    constexpr uid_t kOther = 4343;
    {
        UserDefault* store = reopen();
        store->setIntegerForKey("lifeCount", 5);
        ASSERT_TRUE(store->flush());
    }
    ASSERT_EQ(::chown(m_file.c_str(), kOwner, kOwner), 0);
    ASSERT_EQ(::chmod(m_file.c_str(), 0640), 0);
    UserDefault* store = reopen();
    store->setIntegerForKey("lifeCount", 4);
    ASSERT_TRUE(store->flush());
    struct stat st {};
    ASSERT_EQ(::stat(m_file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOwner) << "root gives the new file to the old one's owner";
    EXPECT_EQ(st.st_gid, kOwner);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(reopen()->getIntegerForKey("lifeCount"), 4);

    // Another user whose folder holds the file: the folder lets it rename over the file, which
    // would make the file its own.
    ASSERT_EQ(::chown(m_dir.c_str(), kOther, kOther), 0);
    ASSERT_EQ(::chmod(m_file.c_str(), 0644), 0);
    const std::string text = readText(m_file);
    UserDefault::destroyInstance();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int code = 0;
        if (::setgid(kOther) != 0 || ::setuid(kOther) != 0) {
            ::_exit(10);
        }
        testing_support::LogCapture childLog;
        UserDefault* s = UserDefault::getInstance();
        s->setStorePath(m_file.string());
        s->setIntegerForKey("lifeCount", 1);
        code |= s->flush() ? 1 : 0;
        code |= s->lastFlushFailed() ? 0 : 2;
        code |= childLog.lines().size() == 1 &&
                        childLog.lines()[0].text.find("another user") != std::string::npos
                    ? 0
                    : 4;
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: saved, 2: not told as a failure, 4: not logged once";
    ASSERT_EQ(::stat(m_file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOwner) << "the file still belongs to its owner";
    EXPECT_EQ(readText(m_file), text);
}

TEST_F(UserDefaultTest, FailedFlushReportsAndKeepsTheValues) {
    testing_support::LogCapture log;
    const fs::path missing = m_dir / "not-yet" / "UserDefault.xml";
    UserDefault::destroyInstance();
    UserDefault* store = UserDefault::getInstance();
    store->setStorePath(missing.string());
    store->setIntegerForKey("lifeCount", 3);
    EXPECT_FALSE(store->flush());
    store->setIntegerForKey("goldCount", 9);
    EXPECT_FALSE(store->flush());
    EXPECT_TRUE(store->lastFlushFailed());
    ASSERT_EQ(log.lines().size(), 1u) << "told once, not at every flush";
    EXPECT_EQ(log.lines()[0].level, engine::LogLevel::Error);
    EXPECT_NE(log.lines()[0].text.find("cannot save"), std::string::npos) << log.lines()[0].text;

    fs::create_directory(m_dir / "not-yet");
    EXPECT_TRUE(store->flush()) << "the values were kept pending";
    EXPECT_FALSE(store->lastFlushFailed());
    UserDefault::destroyInstance();
    store = UserDefault::getInstance();
    store->setStorePath(missing.string());
    EXPECT_EQ(store->getIntegerForKey("lifeCount"), 3);
}

TEST_F(UserDefaultTest, WithoutAPathFlushFails) {
    testing_support::LogCapture log;
    UserDefault* store = UserDefault::getInstance();
    store->setIntegerForKey("a", 1);
    EXPECT_EQ(store->getIntegerForKey("a"), 1);
    EXPECT_FALSE(store->flush());
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(UserDefaultTest, KeysAndStringsWithNulAreRefused) {
    testing_support::LogCapture log;
    UserDefault* store = reopen();
    store->setIntegerForKey(std::string("a\0b", 3), 1);
    store->setStringForKey("s", std::string("x\0y", 3));
    EXPECT_FALSE(store->hasKey("a"));
    EXPECT_FALSE(store->hasKey(std::string("a\0b", 3)));
    EXPECT_FALSE(store->hasKey("s"));
    EXPECT_EQ(log.lines().size(), 2u);
}

TEST_F(UserDefaultTest, ReadsTheDocumentedFormat) {
    writeText(m_file, R"(<?xml version="1.0" encoding="utf-8"?>
<userDefault version="1">
  <bool key="isHaveSaveFileXml" value="true" />
  <int key="lifeCount" value="4" />
  <int key="res/music/Don_t_Hate_Me.mp3" value="48210" />
  <int key="/sdcard/Music/Tom &amp; Jerry &quot;Live&quot; &lt;2&gt;.mp3" value="-3" />
  <!-- comments are ignored -->
  <float key="volume" value="0.75" />
  <double key="ratio" value="0.1" />
  <string key="lastDevice" value="line 1&#10;line 2" />
</userDefault>
)");
    testing_support::LogCapture log;
    UserDefault* store = reopen();
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(store->getBoolForKey("isHaveSaveFileXml"));
    EXPECT_EQ(store->getIntegerForKey("lifeCount"), 4);
    EXPECT_EQ(store->getIntegerForKey("res/music/Don_t_Hate_Me.mp3"), 48210);
    EXPECT_EQ(store->getIntegerForKey("/sdcard/Music/Tom & Jerry \"Live\" <2>.mp3"), -3);
    EXPECT_EQ(store->getFloatForKey("volume"), 0.75f);
    EXPECT_EQ(store->getDoubleForKey("ratio"), 0.1);
    EXPECT_EQ(store->getStringForKey("lastDevice"), "line 1\nline 2");
}

struct CorruptCase {
    const char* name;
    const char* text;
};

class CorruptStoreTest : public UserDefaultTest,
                         public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptStoreTest, IsKeptAsideAndTheStoreStartsEmpty) {
    const std::string bad = GetParam().text;
    writeText(m_file, bad);
    testing_support::LogCapture log;
    UserDefault* store = reopen();
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, engine::LogLevel::Error);
    EXPECT_NE(log.lines()[0].text.find("kept aside as"), std::string::npos) << log.lines()[0].text;
    EXPECT_FALSE(store->hasKey("a"));
    EXPECT_FALSE(fs::exists(m_file));

    const std::vector<std::string> names = folderNames();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind("UserDefault.xml.corrupt-", 0), 0u) << names[0];
    EXPECT_EQ(readText(m_dir / names[0]), bad) << "kept byte for byte";

    store->setIntegerForKey("a", 2);
    ASSERT_TRUE(store->flush());
    EXPECT_EQ(readText(m_dir / names[0]), bad) << "never overwritten";
    EXPECT_EQ(reopen()->getIntegerForKey("a"), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CorruptStoreTest,
    ::testing::Values(
        CorruptCase{"Garbage", "\x89PNG not xml at all <<<"}, CorruptCase{"Empty", ""},
        CorruptCase{"Truncated", "<?xml version=\"1.0\"?>\n<userDefault>\n  <int key=\"a\" val"},
        CorruptCase{"UnclosedRoot", "<userDefault><int key=\"a\" value=\"1\" />"},
        CorruptCase{"WrongRoot", "<settings><int key=\"a\" value=\"1\" /></settings>"},
        CorruptCase{"BadInteger", "<userDefault><int key=\"a\" value=\"12x\" /></userDefault>"},
        CorruptCase{"IntegerOutOfRange",
                    "<userDefault><int key=\"a\" value=\"4294967296\" /></userDefault>"},
        CorruptCase{"BadBoolean", "<userDefault><bool key=\"a\" value=\"yes\" /></userDefault>"},
        CorruptCase{"UnknownType", "<userDefault><long key=\"a\" value=\"1\" /></userDefault>"},
        CorruptCase{"MissingKey", "<userDefault><int value=\"1\" /></userDefault>"}),
    [](const ::testing::TestParamInfo<CorruptCase>& info) { return std::string(info.param.name); });

TEST_F(UserDefaultTest, TwoCorruptFilesInOneSecondAreBothKept) {
    testing_support::LogCapture log;
    writeText(m_file, "first <<<");
    reopen();
    writeText(m_file, "second <<<");
    reopen();
    const std::vector<std::string> names = folderNames();
    ASSERT_EQ(names.size(), 2u);
    std::vector<std::string> contents = {readText(m_dir / names[0]), readText(m_dir / names[1])};
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first <<<", "second <<<"}));
}

TEST_F(UserDefaultTest, TheEnginesShutdownWritesPendingValuesAndEndsTheStore) {
    UserDefault* store = reopen();
    store->setIntegerForKey("lifeCount", 4);
    ASSERT_EQ(engine::Lifetime::live(), (std::vector<std::string>{"UserDefault"}));
    engine::Lifetime::tearDownAll();
    EXPECT_TRUE(engine::Lifetime::live().empty());
    EXPECT_EQ(UserDefault::getInstance()->getStorePath(), "") << "a fresh, path-less store";
    EXPECT_EQ(reopen()->getIntegerForKey("lifeCount"), 4) << "nothing lost";

    // A store that was never given a path has nothing to write and goes quietly.
    testing_support::LogCapture log;
    UserDefault::destroyInstance();
    UserDefault::getInstance()->setIntegerForKey("a", 1);
    engine::Lifetime::tearDownAll();
    EXPECT_TRUE(log.lines().empty());
}

} // namespace
