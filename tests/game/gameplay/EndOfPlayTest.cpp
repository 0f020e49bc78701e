// Whole plays: an autoplayed win through the song-cleared banner to the win results, and a
// "miss all" loss through the game-over banner to the over results.
#include "GameplayHarness.h"

#include "Classes/Game/charts/BuiltinTables.h"
#include "Classes/Game/charts/DataGrouped.h"
#include "Classes/Game/play/AutoPlayer.h"
#include "Classes/Game/play/GameOverLayer.h"
#include "Classes/Game/play/GameWinLayer.h"
#include "Classes/Game/record/PlayHistory.h"
#include "Classes/Game/results/GameOverScoreScene.h"
#include "Classes/Game/results/GameWinScoreScene.h"
#include "Classes/Game/settings/GameSettings.h"
#include "engine/storage/UserDefault.h"

#include <set>
#include <vector>

using namespace gameplay_test;
using engine::Node;

namespace {

template <class T>
T* childOf(Node* parent) {
    for (Node* child : parent->getChildren()) {
        if (auto* found = dynamic_cast<T*>(child)) {
            return found;
        }
    }
    return nullptr;
}

// The keys seen during a play, each counted once. Every key seen is held, so that its address
// cannot be given to a later key while it is counted (a plain build reuses freed addresses at
// once).
class SeenKeys {
public:
    void add(Node* key) {
        if (m_addresses.insert(key).second) {
            m_held.emplace_back(key);
        }
    }
    std::size_t size() const { return m_held.size(); }

private:
    std::set<Node*> m_addresses;
    std::vector<engine::RefPtr<Node>> m_held;
};

} // namespace

TEST_F(GameplayTest, MissingEverythingLosesOnTheFirstFrameStepAfterTheTenthMiss) {
    MusicKeyVec chart;
    for (int i = 0; i < 14; ++i) {
        chart.push_back(tapAt(1500 + 300 * i));
    }
    Game4KeyLayer* field = startPlay(chart);
    AutoPlayer bot(AutoPlayer::Mode::MissAll);
    fx.setAutoPlayer(&bot);
    ASSERT_TRUE(fx.advanceUntil([&] { return field->missCount == 9; }, 10.0));
    EXPECT_EQ(field->life, 10);
    EXPECT_EQ(childOf<GameOverLayer>(field), nullptr) << "nine misses leave a tenth of the life";
    // A key reaching its lane end is a miss in the frame's action step; the per-frame step of
    // that same frame reads the empty life bar and ends the play.
    ASSERT_TRUE(fx.advanceUntil([&] { return field->missCount == 10; }, 10.0));
    EXPECT_EQ(field->life, 0);
    GameOverLayer* banner = childOf<GameOverLayer>(field);
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->getLocalZOrder(), 999);
    UserData* record = UserData::getInstance();
    EXPECT_EQ(record->getLifeCount(), 4);
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("hour"), 10)
        << "4 lives left start the refill clock";
    EXPECT_EQ(record->getMissKeyNum(), 10);
    EXPECT_EQ(record->getPixNum(), 14);
    EXPECT_EQ(record->getScore(), 0);
    EXPECT_EQ(fx.host().callCount("stopMusic"), 1);
    for (int lane = 1; lane <= 4; ++lane) {
        for (const auto& key : field->laneKeys[lane]) {
            EXPECT_EQ(key->getParent(), nullptr) << "falling keys are taken away";
        }
    }
    // The banner holds the field for 1.9 s, swallowing touches, then hands over.
    const int missed = field->missCount;
    fx.advance(1.0);
    fx.app().tap({175, 100}, 2);
    EXPECT_EQ(field->getChildByTag(1002), nullptr);
    EXPECT_EQ(field->missCount, missed) << "nothing falls any more";
    // The banner stays, dimming the field, through the 1.0 s fade to the results.
    ASSERT_TRUE(fx.advanceUntil(
        [] {
            return dynamic_cast<GameOverScoreScene*>(
                       engine::Director::getInstance()->getRunningScene()) != nullptr;
        },
        2.5));
}

TEST_F(GameplayTest, ASecondLossWithFewerLivesLeavesTheRefillStampAlone) {
    UserData::getInstance()->setLifeCount(3);
    Game4KeyLayer* field = startPlay({tapAt(60000)});
    untilBegun(field);
    fx.frames(1);
    field->life = 10;
    field->showCombo(4); // a miss between frames (a touch handler's)
    EXPECT_NE(childOf<GameOverLayer>(field), nullptr) << "lost at the miss itself";
    EXPECT_EQ(UserData::getInstance()->getLifeCount(), 2);
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("year"), 0);
}

TEST_F(GameplayTest, AnAutoplayedChartIsWonWithEveryKeyJudgedAndTheBestScoreKept) {
    MusicKeyVec chart;
    for (int i = 0; i < 30; ++i) {
        chart.push_back(i % 5 == 4 ? holdAt(1500 + 200 * i, 250) : tapAt(1500 + 200 * i));
    }
    fx.song().length = 9.0;
    engine::UserDefault::getInstance()->setIntegerForKey(songURL, 100);
    Game4KeyLayer* field = startPlay(chart);
    AutoPlayer bot;
    fx.setAutoPlayer(&bot);
    SeenKeys seen;
    ASSERT_TRUE(fx.advanceUntil(
        [&] {
            for (Node* child : field->getChildren()) {
                if (child->getTag() >= 110 && child->getTag() <= 240 && child->getTag() % 100) {
                    seen.add(child);
                }
            }
            return childOf<GameWinLayer>(field) != nullptr;
        },
        12.0));
    EXPECT_EQ(field->missCount, 0);
    EXPECT_EQ(bot.taps(), static_cast<int>(seen.size())) << "every spawned key was touched";
    EXPECT_GE(field->perfectCount, bot.taps()) << "autoplay touches in the middle of the band";
    UserData* record = UserData::getInstance();
    EXPECT_EQ(record->getPerfectNum(), field->perfectCount);
    EXPECT_EQ(record->getNiceNum(), field->niceCount);
    EXPECT_EQ(record->getGreatNum(), field->greatCount);
    EXPECT_EQ(record->getMissKeyNum(), 0);
    EXPECT_EQ(record->getPixNum(), 30);
    EXPECT_EQ(record->getScore(), field->score);
    EXPECT_EQ(record->getLifeCount(), 5) << "a won play costs no life";
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey(songURL), field->score);
    EXPECT_GT(field->score, 100);
    ASSERT_TRUE(fx.advanceUntil(
        [] {
            return dynamic_cast<GameWinScoreScene*>(
                       engine::Director::getInstance()->getRunningScene()) != nullptr;
        },
        3.5));
}

TEST_F(GameplayTest, BuiltInSongZeroIsAutoplayedToTheWinResultsWithNoMiss) {
    const MusicKeyVec chart =
        DataGrouped::parse(builtinHeights[0], builtinTimes[0], builtinFrameCounts[0], 0.0f);
    ASSERT_FALSE(chart.empty());
    fx.song().length = builtinTimes[0][builtinFrameCounts[0] - 1] / 1000.0 + 1.0;
    // The field's own set-up takes the chart of built-in song 0 from the analysis source.
    gameMode = 0;
    builtinIndex = 0;
    GameScene* scene = GameScene::create();
    Game4KeyLayer* field = fieldOf(scene);
    ASSERT_EQ(field->chartSize, static_cast<int>(chart.size()));
    fx.app().runScene(scene);
    AutoPlayer bot;
    fx.setAutoPlayer(&bot);
    SeenKeys seen;
    int spawnable = 0;
    for (const MusicTimeKey& entry : chart) {
        spawnable += entry.time > 1100 ? 1 : 0;
    }
    ASSERT_TRUE(fx.advanceUntil(
        [&] {
            for (Node* child : field->getChildren()) {
                const int tag = child->getTag();
                if ((tag >= 110 && tag <= 140) || (tag >= 210 && tag <= 240)) {
                    seen.add(child);
                }
            }
            return childOf<GameWinLayer>(field) != nullptr;
        },
        fx.song().length + 2));
    EXPECT_EQ(field->missCount, 0);
    EXPECT_EQ(bot.taps(), static_cast<int>(seen.size()));
    EXPECT_TRUE(log.contains("proces begin......"));
    EXPECT_GE(static_cast<int>(seen.size()), spawnable * 9 / 10) << "few entries are dropped";
    EXPECT_LE(static_cast<int>(seen.size()), spawnable);
    UserData* record = UserData::getInstance();
    EXPECT_EQ(record->getPixNum(), static_cast<int>(chart.size()));
    EXPECT_EQ(record->getPerfectNum(), field->perfectCount);
    EXPECT_EQ(record->getMissKeyNum(), 0);
    EXPECT_EQ(record->getScore(), field->score);
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey(songURL), field->score);
    ASSERT_TRUE(fx.advanceUntil(
        [] {
            return dynamic_cast<GameWinScoreScene*>(
                       engine::Director::getInstance()->getRunningScene()) != nullptr;
        },
        3.5));
}

TEST_F(GameplayTest, ATenthMissOnTheLastKeyAfterTheSongEndedLosesOnlyOnce) {
    MusicKeyVec chart;
    for (int i = 0; i < 10; ++i) {
        chart.push_back(tapAt(1500 + 250 * i));
    }
    fx.song().length = 3.0; // ended before the last keys reach their lane end
    Game4KeyLayer* field = startPlay(chart);
    ASSERT_TRUE(fx.advanceUntil([&] { return field->missCount == 10; }, 10.0));
    EXPECT_TRUE(fx.song().ended);
    fx.frames(2);
    EXPECT_NE(childOf<GameOverLayer>(field), nullptr);
    EXPECT_EQ(childOf<GameWinLayer>(field), nullptr) << "a lost play is not also won";
    EXPECT_EQ(fx.host().callCount("stopMusic"), 1);
    EXPECT_EQ(UserData::getInstance()->getLifeCount(), 4);
}

TEST_F(GameplayTest, ADeviceSongIsChartedFromTheHostAnalysisOfSongURL) {
    gameMode = 1;
    songURL = "/sdcard/Music/song.ogg";
    std::vector<int32_t> heights(200, 0), times(200);
    for (int i = 0; i < 200; ++i) {
        times[i] = (i + 1) * 52;
        heights[i] = i % 20 == 10 ? 700 : 0;
    }
    fx.host().define("getPixHeight", "()[I", engine::HostValue::ofIntArray(heights));
    fx.host().define("getPixHeightMillTimes", "()[I", engine::HostValue::ofIntArray(times));
    fx.host().define("getPixNumFrames", "()I", engine::HostValue::ofInt(200));
    GameScene* scene = GameScene::create();
    Game4KeyLayer* field = fieldOf(scene);
    ASSERT_EQ(fx.host().callsOf("processMusicFile").size(), 1u);
    EXPECT_EQ(fx.host().callsOf("processMusicFile")[0].arguments.at(0),
              engine::HostValue::ofString("/sdcard/Music/song.ogg"));
    const MusicKeyVec expected = DataGrouped::parse(heights.data(), times.data(), 200, 0.0f);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(field->chart.size(), expected.size());
    EXPECT_EQ(field->chartSize, static_cast<int>(expected.size()));
    fx.app().runScene(scene);
    untilBegun(field);
    EXPECT_EQ(fx.song().url, "/sdcard/Music/song.ogg");
}

TEST_F(GameplayTest, APlayIsWonOnlyOnceTheSongHasEndedAndNoKeyIsLeft) {
    fx.song().length = 1.5;
    Game4KeyLayer* field = startPlay({tapAt(2000)});
    untilBegun(field);
    ASSERT_TRUE(fx.advanceUntil([&] { return fx.song().ended; }, 2.0));
    ASSERT_EQ(field->laneKeys[1].size() + field->laneKeys[2].size() + field->laneKeys[3].size() +
                  field->laneKeys[4].size(),
              1u);
    fx.frames(2);
    EXPECT_EQ(childOf<GameWinLayer>(field), nullptr) << "a key is still falling";
    ASSERT_TRUE(fx.advanceUntil([&] { return field->missCount == 1; }, 1.0));
    fx.frames(1);
    EXPECT_NE(childOf<GameWinLayer>(field), nullptr);
    EXPECT_EQ(UserData::getInstance()->getLifeCount(), 5);
    EXPECT_EQ(fx.host().callCount("stopMusic"), 1);
}

namespace {

// An installed history that keeps what the play field reports.
class RecordedHistory : public PlayHistory {
public:
    RecordedHistory() { PlayHistory::install(this); }
    ~RecordedHistory() override { PlayHistory::install(nullptr); }
    void recordPlay(const PlaySummary& play) override { plays.push_back(play); }
    std::vector<PlayedSong> playedSongs() override { return {}; }
    std::vector<RankedPlay> bestPlays(const SongId&, std::size_t, int) override { return {}; }
    int bestGrade(const SongId&, int) override { return -1; }
    std::vector<RankedTotal> bestTotals(std::size_t) override { return {}; }
    std::vector<PlaySummary> plays;
};

} // namespace

TEST_F(GameplayTest, AWonOrLostPlayIsReportedOnceWithItsCountsStreakAndGrade) {
    for (bool win : {true, false}) {
        SCOPED_TRACE(win ? "won" : "lost");
        RecordedHistory history;
        MusicKeyVec chart;
        for (int i = 0; i < 12; ++i) {
            chart.push_back(tapAt(1500 + 250 * i));
        }
        fx.song().length = 6.0;
        Game4KeyLayer* field = startPlay(chart);
        AutoPlayer bot(win ? AutoPlayer::Mode::Play : AutoPlayer::Mode::MissAll);
        fx.setAutoPlayer(&bot);
        ASSERT_TRUE(fx.advanceUntil([&] { return field->hasEnded(); }, 10.0));
        fx.advance(0.5);
        fx.setAutoPlayer(nullptr);
        ASSERT_EQ(history.plays.size(), 1u);
        const PlaySummary& play = history.plays[0];
        EXPECT_EQ(play.won, win);
        EXPECT_EQ(play.song.builtinIndex, 0);
        EXPECT_EQ(play.title, "Battleground");
        EXPECT_EQ(play.perfect, field->perfectCount);
        EXPECT_EQ(play.miss, field->missCount);
        EXPECT_EQ(play.chartSize, 12);
        EXPECT_EQ(play.score, field->score);
        EXPECT_EQ(play.longestStreak,
                  win ? field->perfectCount + field->niceCount + field->greatCount : 0);
        EXPECT_EQ(play.grade, win ? 6 : -1) << "every key perfect: S S S";
        EXPECT_DOUBLE_EQ(play.accuracy, win ? 100.0 : 0.0);
        EXPECT_EQ(PlayHistory::lastPlay().longestStreak, play.longestStreak);
    }
}

TEST_F(GameplayTest, WithFreePlayALostPlayCostsNoLife) {
    GameSettings::setFreePlay(true);
    MusicKeyVec chart;
    for (int i = 0; i < 12; ++i) {
        chart.push_back(tapAt(1500 + 250 * i));
    }
    Game4KeyLayer* field = startPlay(chart);
    AutoPlayer bot(AutoPlayer::Mode::MissAll);
    fx.setAutoPlayer(&bot);
    ASSERT_TRUE(fx.advanceUntil([&] { return field->hasEnded(); }, 10.0));
    fx.setAutoPlayer(nullptr);
    EXPECT_NE(childOf<GameOverLayer>(field), nullptr) << "the play is lost all the same";
    EXPECT_EQ(UserData::getInstance()->getLifeCount(), 5);
    EXPECT_EQ(UserData::getInstance()->getMissKeyNum(), 10);
    GameSettings::setFreePlay(false);
}

TEST_F(GameplayTest, WithNoFailAnEmptyLifeBarPlaysOnToTheEndAndIsThenLostAndMarked) {
    GameSettings::setNoFail(true);
    MusicKeyVec chart;
    for (int i = 0; i < 14; ++i) {
        chart.push_back(tapAt(1500 + 250 * i));
    }
    fx.song().length = 6.0;
    Game4KeyLayer* field = startPlay(chart);
    AutoPlayer bot(AutoPlayer::Mode::MissAll);
    fx.setAutoPlayer(&bot);
    ASSERT_TRUE(fx.advanceUntil([&] { return field->missCount == 10; }, 10.0));
    fx.advance(0.1);
    EXPECT_TRUE(field->hasNoFailed());
    EXPECT_FALSE(field->hasEnded()) << "the play goes on";
    EXPECT_EQ(childOf<GameOverLayer>(field), nullptr);
    ASSERT_TRUE(fx.advanceUntil([&] { return field->hasEnded(); }, 10.0));
    fx.setAutoPlayer(nullptr);
    EXPECT_EQ(field->missCount, 14) << "every key fell";
    EXPECT_NE(childOf<GameOverLayer>(field), nullptr) << "lost at the end";
    EXPECT_EQ(childOf<GameWinLayer>(field), nullptr);
    EXPECT_EQ(UserData::getInstance()->getLifeCount(), 4);
    EXPECT_TRUE(PlayHistory::lastPlay().noFail);
    EXPECT_FALSE(PlayHistory::lastPlay().won);
    ASSERT_TRUE(fx.advanceUntil(
        [] {
            return dynamic_cast<GameOverScoreScene*>(
                       engine::Director::getInstance()->getRunningScene()) != nullptr;
        },
        3.5));
    GameSettings::setNoFail(false);
}
