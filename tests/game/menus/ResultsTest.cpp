// Both results scenes: experience, level and total from the play, the grade table and its
// letters, the score count-up, the labels, the buttons, the retry and the back key.
#include "Classes/Game/app/SelectionGlobals.h"
#include "Classes/Game/app/StartScene.h"
#include "Classes/Game/menus/GameMainScene.h"
#include "Classes/Game/menus/LifeShopLayer.h"
#include "Classes/Game/play/Game4KeyLayer.h"
#include "Classes/Game/play/GameScene.h"
#include "Classes/Game/play/PlayDetail.h"
#include "Classes/Game/record/PlayHistory.h"
#include "Classes/Game/record/UserData.h"
#include "Classes/Game/results/GameOverScoreScene.h"
#include "Classes/Game/results/GameWinScoreScene.h"
#include "Classes/Game/results/OffsetHistogram.h"
#include "Classes/Lumo/Lumo_KeyFocus.h"
#include "engine/files/FileUtils.h"
#include "engine/storage/UserDefault.h"
#include "engine/ui/nodes/Sprite.h"
#include "engine/ui/textures/SpriteFrameCache.h"
#include "tests/game/menus/MenuFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace engine;
using menus_test::MenuFixture;

namespace {

// The counts of one play as the play field saves them.
struct Play {
    int score = 0;
    int chartSize = 0;
    int perfect = 0;
    int nice = 0;
    int great = 0;
    int misses = 0;
    int storms = 0;
};

class ResultsTest : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        loadSheets();
        createRecord();
        songURL = "res/music/Gut_Check.mp3";
        builtinIndex = 2;
        PlayHistory::lastPlay() = PlaySummary();
    }
    static void save(const Play& play) {
        UserData* record = UserData::getInstance();
        record->setScore(play.score);
        record->setPixNum(play.chartSize);
        record->setPerfectNum(play.perfect);
        record->setNiceNum(play.nice);
        record->setGreatNum(play.great);
        record->setMissKeyNum(play.misses);
        record->setStormNum(play.storms);
    }
    // The grade letters stamped on the running scene: frame name and position.
    struct Letter {
        std::string frame;
        Vec2 position;
    };
    std::vector<Letter> letters() const {
        std::vector<Letter> found;
        SpriteFrameCache* cache = SpriteFrameCache::getInstance();
        for (Node* child : app.director().getRunningScene()->getChildren()) {
            auto* sprite = dynamic_cast<Sprite*>(child);
            if (sprite == nullptr) {
                continue;
            }
            for (const char* frame : {"d.png", "c.png", "b.png", "a.png", "s.png"}) {
                if (sprite->getSpriteFrame() == cache->getSpriteFrameByName(frame)) {
                    found.push_back({frame, sprite->getPosition()});
                }
            }
        }
        return found;
    }
    bool shopOpen() const {
        for (Node* child : app.director().getRunningScene()->getChildren()) {
            if (dynamic_cast<LifeShopLayer*>(child) != nullptr) {
                return true;
            }
        }
        return false;
    }
    // What the keyboard's focus of the running scene highlights.
    Node* focused() const {
        for (Node* child : app.director().getRunningScene()->getChildren()) {
            if (auto* focus = dynamic_cast<Lumo_KeyFocus*>(child)) {
                return focus->getFocused();
            }
        }
        return nullptr;
    }
    std::vector<int> leaderboardCalls() const {
        std::vector<int> totals;
        for (const auto& call : host.callsOf("UpdateLeaderboards")) {
            totals.push_back(call.arguments.at(0).toInt());
        }
        return totals;
    }
};

struct LevelCase {
    const char* what;
    int level, exp, total;
    int score, misses;
    int expectedLevel, expectedExp, expectedTotal;
};

class CheckLevelTest : public ResultsTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(CheckLevelTest, TurnsTheScoreIntoExperienceLevelAndTotal) {
    const LevelCase& c = GetParam();
    UserData* record = UserData::getInstance();
    record->setLevel(c.level);
    record->setEXP(c.exp);
    record->setTotalScore(c.total);
    save({.score = c.score, .misses = c.misses});
    GameWinScoreScene::checkLevel();
    EXPECT_EQ(record->getLevel(), c.expectedLevel);
    EXPECT_EQ(record->getEXP(), c.expectedExp);
    EXPECT_EQ(record->getTotalScore(), c.expectedTotal);
    EXPECT_EQ(leaderboardCalls(), std::vector<int>{c.expectedTotal});
}

INSTANTIATE_TEST_SUITE_P(
    Plays, CheckLevelTest,
    ::testing::Values(LevelCase{"LevelUp", 1, 0, 0, 60000, 0, 2, 20, 300},
                      LevelCase{"LossRaisedToZero", 1, 30, 100, 10000, 20, 1, 0, 50},
                      LevelCase{"LossWithinTheLevel", 1, 250, 100, 10000, 20, 1, 200, 50},
                      LevelCase{"LevelDown", 3, 10, 100, 10000, 20, 2, 600, 50},
                      LevelCase{"TotalNeverBelowZero", 1, 0, 100, 0, 50, 1, 0, 0},
                      LevelCase{"OneLevelAtMost", 1, 0, 0, 200000, 0, 2, 720, 1000},
                      LevelCase{"NeedGrowsWithTheLevel", 3, 1000, 0, 16000, 0, 4, 0, 80}),
    [](const auto& info) { return std::string(info.param.what); });

// The play field's score and the results scenes count up by the same steps.
TEST(ChangeDigitTest, ClosesATenthOfTheGapThenCountsByOneThenSnaps) {
    struct Case {
        int shown, target;
        const char* expected;
    };
    for (const Case& c : std::vector<Case>{{0, 1000, "100"},
                                           {100, 1000, "190"},
                                           {190, 1000, "271"},
                                           {989, 1000, "990"},
                                           {990, 1000, "991"},
                                           {997, 1000, "998"},
                                           {998, 1000, "1000"},
                                           {0, 0, "0"},
                                           {1000, 0, "900"},
                                           {5, 0, "4"},
                                           {2, 0, "0"}}) {
        EXPECT_EQ(GameWinScoreScene::changeDigit(c.shown, c.target), c.expected)
            << c.shown << " -> " << c.target;
        EXPECT_EQ(Game4KeyLayer::changeDigit(c.shown, c.target), c.expected)
            << c.shown << " -> " << c.target;
    }
}

TEST_F(ResultsTest, WinResultsShowThePlayAndCountTheScoreUp) {
    UserDefault::getInstance()->setIntegerForKey(songURL, 4321);
    save({.score = 1000, .chartSize = 10, .perfect = 10, .misses = 3, .storms = 2});
    show(GameWinScoreScene::create());
    EXPECT_EQ(text(node("highscore")), "4321");
    EXPECT_EQ(text(node("misskey")), "3");
    EXPECT_EQ(text(node("storm")), "2");
    EXPECT_EQ(text(node("leveline_bg/level")), "1");
    EXPECT_EQ(text(node("buybg_diamond/diamondnum")), "100");
    EXPECT_EQ(text(node("score")), "0");
    EXPECT_EQ(leaderboardCalls(), std::vector<int>{0}); // (1000 - 3000) / 200 < 0

    std::vector<std::string> shownScores;
    for (int i = 0; i < 200 && text(node("score")) != "1000"; ++i) {
        app.frames(1);
        shownScores.push_back(text(node("score")));
    }
    ASSERT_GE(shownScores.size(), 4u);
    EXPECT_EQ((std::vector<std::string>(shownScores.begin(), shownScores.begin() + 3)),
              (std::vector<std::string>{"100", "190", "271"}));
    EXPECT_EQ(shownScores.back(), "1000");
    // The update stops with the count-up: lives and gold are no longer refreshed.
    UserData::getInstance()->setGoldCount(5);
    UserData::getInstance()->setLifeCount(1);
    app.frames(2);
    EXPECT_EQ(text(node("buybg_diamond/diamondnum")), "100");
    EXPECT_TRUE(node("leveline_bg/lifeblack_4/lifegray_4")->isVisible());
}

TEST_F(ResultsTest, BestIsTheBestOfTheDifficultyPlayed) {
    UserData* record = UserData::getInstance();
    record->saveBestScore(songURL, kLevelNormal, 4000);
    record->saveBestScore(songURL, kLevelHard, 9000);
    save({.score = 1000, .chartSize = 10, .perfect = 10});
    for (const auto& [level, best] : std::vector<std::pair<int32_t, const char*>>{
             {kLevelNormal, "4000"}, {kLevelHard, "9000"}, {kLevelEasy, "0"}}) {
        songLevel = level;
        show(GameWinScoreScene::create());
        EXPECT_EQ(text(node("highscore")), best) << songLevelName(level);
        show(GameOverScoreScene::create());
        EXPECT_EQ(text(node("highscore")), best) << songLevelName(level);
    }
    songLevel = kLevelNormal;
}

TEST_F(ResultsTest, AScoreOfZeroStaysZeroAndStopsAtOnce) {
    save({.score = 0, .chartSize = 10});
    show(GameWinScoreScene::create());
    app.frames(1);
    EXPECT_EQ(text(node("score")), "0");
    UserData::getInstance()->setGoldCount(5);
    app.frames(1);
    EXPECT_EQ(text(node("buybg_diamond/diamondnum")), "100");
}

TEST_F(ResultsTest, ThreeSLettersAreStampedOneAfterAnother) {
    save({.score = 500, .chartSize = 100, .perfect = 100});
    show(GameWinScoreScene::create());
    app.advance(1.95);
    EXPECT_TRUE(letters().empty());
    app.advance(0.15); // 2.1 s
    ASSERT_EQ(letters().size(), 1u);
    const float w =
        SpriteFrameCache::getInstance()->getSpriteFrameByName("s.png")->getOriginalSize().width;
    EXPECT_FLOAT_EQ(letters()[0].position.x, 665.0f - w);
    EXPECT_FLOAT_EQ(letters()[0].position.y, 423.0f);
    app.advance(0.65); // 2.75 s
    ASSERT_EQ(letters().size(), 2u);
    EXPECT_FLOAT_EQ(letters()[1].position.x, 665.0f);
    app.advance(0.7); // 3.45 s
    ASSERT_EQ(letters().size(), 3u);
    EXPECT_FLOAT_EQ(letters()[2].position.x, 665.0f + w);
    EXPECT_FLOAT_EQ(letters()[2].position.y, 423.0f);
    app.advance(2.0);
    EXPECT_EQ(letters().size(), 3u);
    for (const Letter& letter : letters()) {
        EXPECT_EQ(letter.frame, "s.png");
    }
}

TEST_F(ResultsTest, ALetterIsStampedFromLargeAndClearWithAnEasedDrop) {
    save({.chartSize = 100, .perfect = 80, .nice = 20}); // A: 93.33 %
    show(GameWinScoreScene::create());
    app.advance(1.95);
    Sprite* letter = nullptr;
    for (int i = 0; i < 40 && letter == nullptr; ++i) {
        app.frames(1, 0.005f);
        for (Node* child : app.director().getRunningScene()->getChildren()) {
            auto* sprite = dynamic_cast<Sprite*>(child);
            if (sprite != nullptr &&
                sprite->getSpriteFrame() ==
                    SpriteFrameCache::getInstance()->getSpriteFrameByName("a.png")) {
                letter = sprite;
            }
        }
    }
    ASSERT_NE(letter, nullptr);
    // Put at (665, 453), clear and at 2.5 times its size.
    EXPECT_FLOAT_EQ(letter->getPositionX(), 665.0f);
    EXPECT_GT(letter->getPositionY(), 450.0f);
    EXPECT_GT(letter->getScale(), 2.3f);
    EXPECT_LT(letter->getOpacity(), 30);
    // Part-way through, the sine-eased drop is ahead of the linear shrink.
    app.frames(1, 0.03f);
    const float dropped = (453.0f - letter->getPositionY()) / 30.0f;
    const float shrunk = (2.5f - letter->getScale()) / 1.5f;
    EXPECT_GT(shrunk, 0.2f);
    EXPECT_LT(shrunk, 0.8f);
    EXPECT_GT(dropped, shrunk + 0.1f);
    // All three end together 0.08 s after the stamp began.
    app.frames(1, 0.05f);
    EXPECT_FLOAT_EQ(letter->getPositionY(), 423.0f);
    EXPECT_FLOAT_EQ(letter->getScale(), 1.0f);
    EXPECT_EQ(letter->getOpacity(), 255);
}

TEST_F(ResultsTest, OneLetterForTheLowerRanksAndAsManySAsTheRank) {
    struct Case {
        Play play;
        std::vector<std::string> frames;
    };
    for (const Case& c :
         std::vector<Case>{{{.chartSize = 100, .perfect = 80, .nice = 20}, {"a.png"}},
                           {{.chartSize = 100, .perfect = 50, .nice = 50}, {"b.png"}},
                           {{.chartSize = 100, .perfect = 30, .nice = 60, .great = 10}, {"c.png"}},
                           {{.chartSize = 100, .perfect = 10, .misses = 90}, {"d.png"}},
                           {{.chartSize = 100, .perfect = 90, .nice = 10}, {"s.png"}},
                           {{.chartSize = 100, .perfect = 99, .misses = 1}, {"s.png", "s.png"}},
                           {{.chartSize = 0}, {"s.png", "s.png", "s.png"}}}) {
        save(c.play);
        show(GameWinScoreScene::create());
        app.advance(5.0);
        std::vector<std::string> frames;
        for (const Letter& letter : letters()) {
            frames.push_back(letter.frame);
            EXPECT_FLOAT_EQ(letter.position.y, 423.0f);
        }
        EXPECT_EQ(frames, c.frames) << c.frames.size() << " x " << c.frames[0];
        if (c.frames.size() == 1 && c.frames[0] != "s.png") {
            EXPECT_FLOAT_EQ(letters()[0].position.x, 665.0f);
        }
    }
}

TEST_F(ResultsTest, WinResultsButtonsAndBackKey) {
    save({.score = 10});
    show(GameWinScoreScene::create());
    tapNode(node("Button_exit"));
    tapNode(node("Button_list"));
    EXPECT_EQ(hostCalls("KeyBackClick"), 1);
    EXPECT_EQ(hostCalls("ShowLeaderboards"), 1);
    tapNode(node("leveline_bg/buylife")); // 5 lives: nothing but the click
    EXPECT_FALSE(shopOpen());
    EXPECT_EQ(clickCount(), 3);
    app.frames(1);
    ASSERT_NE(running<GameWinScoreScene>(), nullptr);

    tapNode(node("Button_back"));
    EXPECT_NE(advanceUntilRunning<GameMainScene>(0.4), nullptr);

    show(GameWinScoreScene::create());
    app.pressKey(EventKeyboard::KeyCode::KEY_BACK);
    app.frames(1);
    EXPECT_FALSE(app.director().isInTransition());
    EXPECT_NE(running<StartScene>(), nullptr);
}

TEST_F(ResultsTest, ResultsOpenTheShopBelowFiveLives) {
    UserData::getInstance()->saveGameTime();
    UserData::getInstance()->setLifeCount(4);
    show(GameWinScoreScene::create());
    tapNode(node("leveline_bg/buylife"));
    EXPECT_TRUE(shopOpen());
    show(GameOverScoreScene::create());
    tapNode(node("leveline_bg/buylife"));
    EXPECT_TRUE(shopOpen());
}

TEST_F(ResultsTest, OverResultsShowTheCountsAndKeepRefreshing) {
    UserDefault::getInstance()->setIntegerForKey(songURL, 777);
    save({.score = 300,
          .chartSize = 50,
          .perfect = 11,
          .nice = 12,
          .great = 13,
          .misses = 10,
          .storms = 1});
    UserData::getInstance()->setLevel(2);
    UserData::getInstance()->setEXP(0);
    show(GameOverScoreScene::create());
    EXPECT_EQ(text(node("perfectnum")), "11");
    EXPECT_EQ(text(node("nicenum")), "12");
    EXPECT_EQ(text(node("greatnum")), "13");
    EXPECT_EQ(text(node("misskey")), "10");
    EXPECT_EQ(text(node("storm")), "1");
    EXPECT_EQ(text(node("highscore")), "777");
    // (300 - 10000) / 200 = -48: a failed play can lower the level.
    EXPECT_EQ(text(node("leveline_bg/level")), "1");
    EXPECT_EQ(UserData::getInstance()->getEXP(), 280 - 48);
    EXPECT_TRUE(log.contains(FileUtils::getInstance()->getWritablePath()));
    app.advance(1.0);
    EXPECT_EQ(text(node("score")), "300");
    app.advance(60.0);
    UserData::getInstance()->setGoldCount(9);
    app.frames(1);
    EXPECT_EQ(text(node("buybg_diamond/diamondnum")), "9");
    EXPECT_EQ(text(node("score")), "300");
}

TEST_F(ResultsTest, RetryOnBothScreensReplaysTheSameSongOrWithNoLifeOpensTheShop) {
    struct Case {
        bool win;
        const char* button;
        const char* light;
    };
    for (const Case& c : {Case{true, "Button_retry", "Button_retry/retryon"},
                          Case{false, "Button_exit", "Button_exit/exiton"}}) {
        SCOPED_TRACE(c.button);
        gameMode = 0;
        UserData::getInstance()->setLifeCount(3);
        show(c.win ? static_cast<Scene*>(GameWinScoreScene::create())
                   : GameOverScoreScene::create());
        Node* retry = node(c.button);
        ASSERT_NE(retry, nullptr);
        const int clicks = clickCount();
        app.touchBegan(0, centreOf(retry));
        EXPECT_TRUE(node(c.light)->isVisible());
        app.touchEnded(0, centreOf(retry));
        EXPECT_FALSE(node(c.light)->isVisible());
        EXPECT_EQ(clickCount(), clicks + 1);
        EXPECT_NE(advanceUntilRunning<GameScene>(0.4), nullptr);
        EXPECT_EQ(songURL, "res/music/Gut_Check.mp3");
        EXPECT_EQ(builtinIndex, 2);
        EXPECT_EQ(gameMode, 0);

        // From the keyboard, and with no life left: the shop.
        UserData::getInstance()->setLifeCount(0);
        show(c.win ? static_cast<Scene*>(GameWinScoreScene::create())
                   : GameOverScoreScene::create());
        app.advance(0.1);
        for (int i = 0; i < 4 && focused() != node(c.button); ++i) {
            app.pressKey(EventKeyboard::KeyCode::KEY_RIGHT_ARROW);
        }
        EXPECT_EQ(focused(), node(c.button));
        app.pressKey(EventKeyboard::KeyCode::KEY_ENTER);
        EXPECT_TRUE(shopOpen());
    }
    // The won screen's EXIT is still the host's back handler.
    UserData::getInstance()->setLifeCount(3);
    show(GameWinScoreScene::create());
    tapNode(node("Button_exit"));
    EXPECT_EQ(hostCalls("KeyBackClick"), 1);
}

TEST_F(ResultsTest, OnlyTheLostScreenIsMarkedFailed) {
    PlayHistory::lastPlay().noFail = false;
    show(GameWinScoreScene::create());
    EXPECT_EQ(node("failed"), nullptr);
    show(GameOverScoreScene::create());
    ASSERT_NE(node("failed"), nullptr);
    EXPECT_EQ(text(node("failed")), "FAILED");
    EXPECT_TRUE(shown(node("failed")));
    EXPECT_EQ(node("nofail"), nullptr);
    // With no fail on, it says so beside the mark, without overlapping it.
    PlayHistory::lastPlay().noFail = true;
    show(GameOverScoreScene::create());
    ASSERT_NE(node("nofail"), nullptr);
    EXPECT_FALSE(node("failed")->getBoundingBox().intersectsRect(node("nofail")->getBoundingBox()));
    for (const char* count : {"score", "accuracy", "highscore", "streak", "perfectnum"}) {
        EXPECT_FALSE(node(count)->getBoundingBox().intersectsRect(node("failed")->getBoundingBox()))
            << count;
    }
    PlayHistory::lastPlay().noFail = false;
}

TEST_F(ResultsTest, RetryWithNoLifeOpensTheShopWhereALifeCanBeBought) {
    UserData* record = UserData::getInstance();
    record->saveGameTime();
    record->setLifeCount(0);
    record->setGoldCount(100);
    show(GameOverScoreScene::create());
    app.frames(1);
    EXPECT_FALSE(node("leveline_bg/lifeblack_0/lifegray_0")->isVisible());
    tapNode(node("Button_exit"));
    ASSERT_TRUE(shopOpen());
    app.advance(0.25); // the panel has popped in
    Node* shop = nullptr;
    for (Node* child : app.director().getRunningScene()->getChildren()) {
        if (dynamic_cast<LifeShopLayer*>(child) != nullptr) {
            shop = child;
        }
    }
    ASSERT_NE(shop, nullptr);
    Node* panel = nullptr;
    for (Node* child : shop->getChildren()) {
        panel = panel != nullptr ? panel : child->getChildByName("s_life_bg_1");
    }
    ASSERT_NE(panel, nullptr);
    tapNode(find(panel, "Button_buy"));
    EXPECT_EQ(record->getLifeCount(), 1);
    app.frames(1);
    EXPECT_TRUE(node("leveline_bg/lifeblack_0/lifegray_0")->isVisible());
    EXPECT_FALSE(node("leveline_bg/lifeblack_1/lifegray_1")->isVisible());
    tapNode(find(panel, "back"));
    app.advance(0.2);
    EXPECT_FALSE(shopOpen());
    tapNode(node("Button_exit"));
    EXPECT_NE(advanceUntilRunning<GameScene>(0.4), nullptr);
}

TEST_F(ResultsTest, BothScenesShowAccuracyAndLongestStreakAndRRetries) {
    for (bool win : {true, false}) {
        SCOPED_TRACE(win ? "win" : "over");
        UserData::getInstance()->setLifeCount(3);
        save({.score = 900, .chartSize = 12, .perfect = 6, .nice = 3, .great = 1, .misses = 2});
        PlayHistory::lastPlay().longestStreak = 7;
        show(win ? static_cast<Scene*>(GameWinScoreScene::create()) : GameOverScoreScene::create());
        EXPECT_EQ(text(node("accuracy")), "69.44%");
        EXPECT_EQ(text(node("streak")), "7");
        app.pressKey(EventKeyboard::KeyCode::KEY_R);
        app.pressKey(EventKeyboard::KeyCode::KEY_R);
        EXPECT_NE(advanceUntilRunning<GameScene>(0.4), nullptr);
        EXPECT_EQ(songURL, "res/music/Gut_Check.mp3");

        UserData::getInstance()->setLifeCount(0);
        show(win ? static_cast<Scene*>(GameWinScoreScene::create()) : GameOverScoreScene::create());
        app.pressKey(EventKeyboard::KeyCode::KEY_R);
        app.pressKey(EventKeyboard::KeyCode::KEY_R);
        EXPECT_TRUE(shopOpen()) << "no life: R opens the shop, once";
        int shops = 0;
        for (Node* child : app.director().getRunningScene()->getChildren()) {
            shops += dynamic_cast<LifeShopLayer*>(child) != nullptr;
        }
        EXPECT_EQ(shops, 1);
    }
}

// A play of 100 keys with 40 hold ticks: the record holds the sums the play field saves, the
// summary the keys and ticks apart, and each key with its offset.
PlaySummary playWithTicks(int perfect, int nice, int great, int keyMisses, int ticks, int breaks) {
    PlaySummary play;
    play.keyCounts = {perfect, nice, great, keyMisses};
    play.holdTicks = ticks;
    play.holdBreaks = breaks;
    play.perfect = perfect + ticks;
    play.nice = nice;
    play.great = great;
    play.miss = keyMisses + breaks;
    play.chartSize = perfect + nice + great + keyMisses;
    play.score = 150 * play.perfect;
    play.storms = 1;
    play.longestStreak = perfect;
    auto detail = std::make_shared<PlayDetail>();
    using Status = play::PlaySession::KeyState::Status;
    auto key = [&detail](Status status, Judgement judgement, double offsetMs) {
        play::PlaySession::KeyState k;
        k.status = status;
        k.judgement = judgement;
        k.offsetMs = offsetMs;
        detail->keys.push_back(k);
    };
    // Perfects either side of their moment (not early or late), nice hits early and late, great
    // hits (always early), the misses.
    for (int i = 0; i < perfect; ++i) {
        key(Status::Judged, Judgement::Perfect, i % 2 == 0 ? -30.0 : 30.0);
    }
    for (int i = 0; i < nice; ++i) {
        key(Status::Judged, Judgement::Nice, i < nice / 3 ? -70.0 : 60.0);
    }
    for (int i = 0; i < great; ++i) {
        key(Status::Judged, Judgement::Great, -90.0);
    }
    for (int i = 0; i < keyMisses; ++i) {
        key(Status::Missed, Judgement::Miss, 0.0);
    }
    play.detail = std::move(detail);
    return play;
}

TEST_F(ResultsTest, BothScreensShowTheKeyJudgementsApartFromTheHoldTicksWithEarlyAndLate) {
    for (bool win : {true, false}) {
        SCOPED_TRACE(win ? "win" : "over");
        const PlaySummary play = playWithTicks(86, 9, 2, 3, 40, 1);
        PlayHistory::lastPlay() = play;
        save({.score = play.score,
              .chartSize = play.chartSize,
              .perfect = play.perfect,
              .nice = play.nice,
              .great = play.great,
              .misses = play.miss,
              .storms = play.storms});
        show(win ? static_cast<Scene*>(GameWinScoreScene::create()) : GameOverScoreScene::create());
        EXPECT_EQ(text(node("perfectnum")), "86");
        EXPECT_EQ(text(node("nicenum")), "9");
        EXPECT_EQ(text(node("greatnum")), "2");
        EXPECT_EQ(text(node("misskey")), "4") << "the keys that fell through and the hold let go";
        EXPECT_EQ(text(node("ticknum")), "40");
        EXPECT_EQ(text(node("breaknum")), "1");
        EXPECT_EQ(text(node("earlynum")), "5") << "three nice and two great hits early";
        EXPECT_EQ(text(node("latenum")), "6");
        EXPECT_EQ(text(node("storm")), "1");
        EXPECT_EQ(text(node("streak")), "86");
        // (3 x 86 + 2 x 9 + 2) / (3 x 101): the ticks are no keys, the broken hold a miss.
        EXPECT_EQ(text(node("accuracy")), "91.75%");
        EXPECT_EQ(GameWinScoreScene::checkScore(), 3);
        // Every count is shown whole, none over another.
        const char* labels[] = {"perfectnum", "nicenum",  "greatnum", "misskey",
                                "earlynum",   "latenum",  "ticknum",  "breaknum",
                                "storm",      "accuracy", "streak",   "highscore"};
        for (const char* a : labels) {
            EXPECT_TRUE(shown(node(a))) << a;
            for (const char* b : labels) {
                if (a != b) {
                    EXPECT_FALSE(
                        node(a)->getBoundingBox().intersectsRect(node(b)->getBoundingBox()))
                        << a << " and " << b;
                }
            }
        }
    }
}

// The grade is the play's: its key judgements, not the record's sums with the ticks as
// perfects (97.50 %, which would have made this 90 % play an S).
TEST_F(ResultsTest, TheGradeStampedIsOfTheKeysNotOfTheTicks) {
    const PlaySummary play = playWithTicks(90, 0, 0, 10, 300, 0);
    PlayHistory::lastPlay() = play;
    save({.score = play.score,
          .chartSize = play.chartSize,
          .perfect = play.perfect,
          .misses = play.miss,
          .storms = play.storms});
    show(GameWinScoreScene::create());
    app.advance(5.0);
    ASSERT_EQ(letters().size(), 1u);
    EXPECT_EQ(letters()[0].frame, "a.png");
    EXPECT_EQ(text(node("accuracy")), "90.00%");
    PlayHistory::lastPlay() = PlaySummary();
}

TEST_F(ResultsTest, OverResultsBackButtonAndBackKey) {
    show(GameOverScoreScene::create());
    tapNode(node("Button_list"));
    EXPECT_EQ(hostCalls("ShowLeaderboards"), 1);
    tapNode(node("Button_back"));
    EXPECT_NE(advanceUntilRunning<GameMainScene>(0.4), nullptr);
    show(GameOverScoreScene::create());
    app.pressKey(EventKeyboard::KeyCode::KEY_BACKSPACE);
    app.frames(1);
    EXPECT_FALSE(app.director().isInTransition());
    EXPECT_NE(running<StartScene>(), nullptr);
}

} // namespace

// The results' picture of the timing: the judged presses' offsets by 5 ms bins from 100 ms early
// to 100 ms late (those beyond in the end bins), their mean and spread; nothing without presses.
TEST_F(ResultsTest, TheTimingOfThePlayIsAHistogramWithItsMeanAndSpread) {
    const std::vector<double> offsets = {-12.0, -3.0, 0.0, 4.0, 4.5, 21.0, -140.0};
    const std::vector<int> bins = OffsetHistogram::binsOf(offsets);
    ASSERT_EQ(bins.size(), 40u);
    EXPECT_EQ(bins[0], 1) << "-140 ms: in the first bin";
    EXPECT_EQ(bins[17], 1) << "-12 in -15..-10";
    EXPECT_EQ(bins[19], 1) << "-3 in -5..0";
    EXPECT_EQ(bins[20], 3) << "0, 4 and 4.5 in 0..5";
    EXPECT_EQ(bins[24], 1) << "21 in 20..25";
    const OffsetStats stats = OffsetHistogram::statsOf({-10.0, 10.0, 30.0});
    EXPECT_EQ(stats.count, 3);
    EXPECT_DOUBLE_EQ(stats.mean, 10.0);
    EXPECT_NEAR(stats.spread, 16.33, 0.01);

    PlaySummary& last = PlayHistory::lastPlay();
    auto detail = std::make_shared<PlayDetail>();
    for (double o : {-8.0, 2.0, 12.0}) {
        play::PlaySession::KeyState key;
        key.status = play::PlaySession::KeyState::Status::Judged;
        key.offsetMs = o;
        detail->keys.push_back(key);
    }
    detail->keys.push_back({}); // a key never judged counts nothing
    last.detail = detail;
    save({.score = 300, .chartSize = 4, .perfect = 3, .misses = 1});
    show(GameWinScoreScene::create());
    auto* histogram = dynamic_cast<OffsetHistogram*>(node(OffsetHistogram::kName));
    ASSERT_NE(histogram, nullptr);
    EXPECT_EQ(histogram->stats().count, 3);
    EXPECT_NEAR(histogram->stats().mean, 2.0, 1e-9);

    last.detail.reset();
    show(GameOverScoreScene::create());
    EXPECT_EQ(node(OffsetHistogram::kName), nullptr) << "no presses, no picture";
}
