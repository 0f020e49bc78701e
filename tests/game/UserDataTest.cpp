// The player record: first-run values, every key and accessor, flush rules, score clamp and the
// pause flag's boolean-as-integer reading.
#include "Classes/Game/record/UserData.h"

#include "Classes/Game/app/SelectionGlobals.h"
#include "engine/storage/UserDefault.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using engine::UserDefault;

namespace {

class UserDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "fallbeat-userdata-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        relaunch();
    }
    void TearDown() override {
        UserDefault::destroyInstance();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    // Reopens the store from its file, as a new launch would: only flushed values survive.
    UserDefault* relaunch() {
        UserDefault::destroyInstance();
        UserDefault::getInstance()->setStorePath((m_dir / UserDefault::kDefaultFileName).string());
        return UserDefault::getInstance();
    }

    UserData* record = UserData::getInstance();
    fs::path m_dir;
};

TEST_F(UserDataTest, BeforeTheFirstRunEveryKeyReadsItsDefault) {
    EXPECT_EQ(record->getLifeCount(), 0);
    EXPECT_EQ(record->getLevel(), 0);
    EXPECT_EQ(record->getGold(), 0);
    EXPECT_FALSE(record->getPause());
}

TEST_F(UserDataTest, FirstRunCreatesTheRecordOnceAndFlushesIt) {
    EXPECT_FALSE(record->isHaveSaveFile());
    UserDefault* store = relaunch(); // everything was flushed
    EXPECT_TRUE(store->getBoolForKey("isHaveSaveFileXml"));
    struct Expected {
        const char* key;
        int value;
    };
    for (const Expected& e : std::vector<Expected>{{"lifeCount", 5},
                                                   {"level", 1},
                                                   {"goldCount", 100},
                                                   {"totalScore", 0},
                                                   {"year", 0},
                                                   {"month", 0},
                                                   {"day", 0},
                                                   {"hour", 0},
                                                   {"minute", 0},
                                                   {"second", 0},
                                                   {"PixNum", 0},
                                                   {"MissKeyNum", 0},
                                                   {"PerfectNum", 0},
                                                   {"NiceNum", 0},
                                                   {"GreatNum", 0},
                                                   {"exp", 0},
                                                   {"score", 0}}) {
        EXPECT_TRUE(store->hasKey(e.key)) << e.key;
        EXPECT_EQ(store->getIntegerForKey(e.key, -1), e.value) << e.key;
    }
    EXPECT_TRUE(store->hasKey("isPause"));
    EXPECT_FALSE(store->getBoolForKey("isPause", true));
    EXPECT_FALSE(store->hasKey("StormNum")) << "not written on the first run";
    EXPECT_EQ(record->getStormNum(), 0);
    EXPECT_EQ(record->getLifeCount(), 5);
    EXPECT_EQ(record->getGold(), 100);
    EXPECT_EQ(record->getLevel(), 1);

    record->setLifeCount(2);
    record->setGoldCount(7);
    EXPECT_TRUE(record->isHaveSaveFile());
    EXPECT_EQ(record->getLifeCount(), 2) << "a second call writes nothing";
    EXPECT_EQ(record->getGold(), 7);
}

struct IntField {
    const char* key;
    void (*set)(UserData&, int);
    int (*get)(const UserData&);
};

#define FIELD(key, setter, getter)                                                                 \
    IntField {                                                                                     \
        key, [](UserData& u, int v) { u.setter(v); }, [](const UserData& u) { return u.getter(); } \
    }

class UserDataFieldTest : public UserDataTest, public ::testing::WithParamInterface<IntField> {};

TEST_P(UserDataFieldTest, SetterWritesItsKeyAndFlushes) {
    const IntField& f = GetParam();
    f.set(*record, 1234);
    EXPECT_EQ(f.get(*record), 1234);
    UserDefault* store = relaunch();
    EXPECT_EQ(store->getIntegerForKey(f.key, -1), 1234) << f.key;
    store->setIntegerForKey(f.key, -56); // getters read the store afresh
    EXPECT_EQ(f.get(*record), -56);
    if (std::string(f.key) != "score") {
        f.set(*record, -3);
        EXPECT_EQ(f.get(*record), -3) << "only setScore checks its value";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, UserDataFieldTest,
    ::testing::Values(
        FIELD("lifeCount", setLifeCount, getLifeCount), FIELD("goldCount", setGoldCount, getGold),
        FIELD("level", setLevel, getLevel), FIELD("exp", setEXP, getEXP),
        FIELD("totalScore", setTotalScore, getTotalScore), FIELD("score", setScore, getScore),
        FIELD("PixNum", setPixNum, getPixNum), FIELD("MissKeyNum", setMissKeyNum, getMissKeyNum),
        FIELD("PerfectNum", setPerfectNum, getPerfectNum),
        FIELD("GreatNum", setGreatNum, getGreatNum), FIELD("NiceNum", setNiceNum, getNiceNum),
        FIELD("StormNum", setStormNum, getStormNum)),
    [](const ::testing::TestParamInfo<IntField>& info) { return std::string(info.param.key); });

TEST_F(UserDataTest, SetScoreClampsNegativesToZero) {
    for (const auto& [in, stored] : std::vector<std::pair<int, int>>{
             {-7, 0}, {0, 0}, {1, 1}, {-2147483647 - 1, 0}, {987654, 987654}}) {
        record->setScore(in);
        EXPECT_EQ(relaunch()->getIntegerForKey("score", -1), stored) << in;
    }
}

TEST_F(UserDataTest, EachDifficultyKeepsItsOwnBestScore) {
    const std::string song = "/home/me/Music/Song.mp3";
    // Normal's best stays under the path itself; Easy's and Hard's keys can be neither a path
    // nor a record key.
    EXPECT_EQ(UserData::bestScoreKey(song, kLevelNormal), song);
    for (int32_t level : {kLevelEasy, kLevelHard}) {
        const std::string key = UserData::bestScoreKey(song, level);
        EXPECT_EQ(key.front(), '#') << key;
        EXPECT_NE(key.find(song), std::string::npos) << key;
    }
    EXPECT_NE(UserData::bestScoreKey(song, kLevelEasy), UserData::bestScoreKey(song, kLevelHard));
    EXPECT_EQ(UserData::bestScoreKey(song, 7), song) << "an unknown level reads as Normal";

    EXPECT_TRUE(record->saveBestScore(song, kLevelHard, 9000));
    EXPECT_TRUE(record->saveBestScore(song, kLevelNormal, 4000));
    EXPECT_FALSE(record->saveBestScore(song, kLevelNormal, 4000)) << "only a better score";
    EXPECT_FALSE(record->saveBestScore(song, kLevelHard, 100));
    relaunch(); // each was flushed
    EXPECT_EQ(record->getBestScore(song, kLevelNormal), 4000);
    EXPECT_EQ(record->getBestScore(song, kLevelHard), 9000);
    EXPECT_EQ(record->getBestScore(song, kLevelEasy), 0);
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey(song), 4000);
}

TEST_F(UserDataTest, PauseIsWrittenAsABooleanAndReadAsAnInteger) {
    record->setPause(true);
    EXPECT_TRUE(record->getPause());
    UserDefault* store = relaunch();
    EXPECT_EQ(store->getIntegerForKey("isPause"), 1);
    EXPECT_TRUE(store->getBoolForKey("isPause"));
    record->setPause(false);
    EXPECT_FALSE(record->getPause());
    EXPECT_EQ(relaunch()->getIntegerForKey("isPause", -1), 0);
    UserDefault::getInstance()->setIntegerForKey("isPause", 2);
    EXPECT_TRUE(record->getPause()) << "any non-zero value is true";
}

} // namespace
