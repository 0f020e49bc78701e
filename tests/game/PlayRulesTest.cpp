// The play's rules without the play field: windows, bookkeeping, storm, hold steps and the hash.
#include "Classes/Game/play/model/PlayRules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr float kBottom = 80;
constexpr float kTop = 140;
constexpr double kKeyHeight = 60;

// FNV-1a over the given bytes, written out here so that the byte layout of the hash is pinned.
std::uint64_t fnv(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint8_t b : bytes) {
        h = (h ^ b) * 1099511628211ull;
    }
    return h;
}

} // namespace

TEST(PlayRulesTest, KeysAreJudgedByTheirWindowAndPassTheirLastWindowBelowTheBand) {
    struct Case {
        float y;
        Judgement judgement;
        bool past;
    };
    for (const Case& c : {Case{140, Judgement::Perfect, false}, Case{80, Judgement::Perfect, false},
                          Case{170, Judgement::Nice, false}, Case{170.01f, Judgement::Great, false},
                          Case{180, Judgement::Great, false}, Case{180.01f, Judgement::None, false},
                          Case{50, Judgement::Nice, false}, Case{49.99f, Judgement::None, true},
                          Case{-24.1f, Judgement::None, true}}) {
        EXPECT_EQ(PlayRules::judge(c.y, kKeyHeight, kBottom, kTop), c.judgement) << c.y;
        EXPECT_EQ(PlayRules::pastWindows(c.y, kKeyHeight, kBottom), c.past) << c.y;
    }
}

TEST(PlayRulesTest, EachJudgementChangesCountersStreaksScorePowerAndLife) {
    struct Case {
        bool storm;
        Judgement judgement;
        int score;
        float power;
    };
    for (const Case& c :
         {Case{false, Judgement::Perfect, 150, 0.3f}, Case{false, Judgement::Nice, 0, 0.2f},
          Case{false, Judgement::Great, 0, 0.1f}, Case{true, Judgement::Perfect, 300, 0},
          Case{true, Judgement::Nice, 200, 0}, Case{true, Judgement::Great, 100, 0}}) {
        PlayRules rules;
        rules.stormActive = c.storm;
        rules.record(c.judgement);
        rules.record(c.judgement);
        EXPECT_EQ(rules.score, 2 * c.score) << codeOf(c.judgement) << c.storm;
        EXPECT_FLOAT_EQ(rules.power, 2 * c.power) << codeOf(c.judgement) << c.storm;
        EXPECT_EQ(rules.streak(c.judgement), 2);
        EXPECT_EQ(rules.perfectCount + rules.niceCount + rules.greatCount, 2);
        EXPECT_EQ(rules.life, 100);
    }

    PlayRules rules;
    rules.record(Judgement::Perfect);
    rules.record(Judgement::Nice);
    rules.record(Judgement::Great);
    rules.life = 5;
    rules.record(Judgement::Miss);
    EXPECT_EQ(rules.missCount, 1);
    EXPECT_EQ(rules.life, 0) << "raised to 0";
    for (Judgement j : {Judgement::Perfect, Judgement::Nice, Judgement::Great, Judgement::Miss}) {
        EXPECT_EQ(rules.streak(j), 0) << codeOf(j);
    }
    const PlayRules before = rules;
    rules.record(Judgement::None);
    rules.record(judgementOfCode(7));
    EXPECT_EQ(rules.score, before.score);
    EXPECT_EQ(rules.hash(), before.hash()) << "no judgement is not part of the play";
    EXPECT_TRUE(PlayRules::lifeRunsOut(0));
    EXPECT_TRUE(PlayRules::lifeRunsOut(-3));
    EXPECT_FALSE(PlayRules::lifeRunsOut(0.001f));
}

TEST(PlayRulesTest, TheLongestStreakIsTheLongestRunOfHitsBetweenMisses) {
    using J = Judgement;
    PlayRules rules;
    for (J j : {J::Perfect, J::Nice, J::Great, J::Miss, J::Great, J::Great, J::Nice, J::Perfect,
                J::Perfect, J::Miss, J::None, J::Perfect}) {
        rules.record(j);
    }
    EXPECT_EQ(rules.longestStreak, 5) << "mixed judgements make one run; a miss ends it";
    PlayRules none;
    none.record(J::Miss);
    EXPECT_EQ(none.longestStreak, 0);
}

TEST(PlayRulesTest, AccuracyWeighsPerfectNiceGreatAndMissOverAllJudgements) {
    struct Case {
        int perfect, nice, great, miss;
        double percent;
    };
    for (const Case& c : std::vector<Case>{{10, 0, 0, 0, 100.0},
                                           {0, 10, 0, 0, 66.67},
                                           {0, 0, 10, 0, 33.33},
                                           {0, 0, 0, 10, 0.0},
                                           {6, 3, 1, 2, 69.44}, // 25 / 36
                                           {1, 0, 0, 7, 12.5},
                                           {0, 0, 0, 0, 100.0}, // no keys, as its grade
                                           {2000000000, 2000000000, 2000000000, 1, 66.67}}) {
        EXPECT_DOUBLE_EQ(PlayRules::accuracy(c.perfect, c.nice, c.great, c.miss), c.percent)
            << c.perfect << " " << c.nice << " " << c.great << " " << c.miss;
    }
}

TEST(PlayRulesTest, AStormBeginsAtAFullBarIsCountedOnceAndEndsBelowOne) {
    PlayRules rules;
    bool stormShown = false;
    auto frame = [&](float value) {
        const PlayRules::PowerStep step = rules.powerProgress(value, stormShown);
        stormShown = (stormShown || step.showStorm) && !step.showCalm;
        return step;
    };
    EXPECT_FALSE(frame(99.9f).showStorm);
    EXPECT_FALSE(rules.stormActive) << "99.9 shows 99";
    PlayRules::PowerStep full = frame(130);
    EXPECT_FLOAT_EQ(full.shown, 100);
    EXPECT_TRUE(rules.stormActive);
    EXPECT_FALSE(full.showStorm) << "the markers switch one frame later";
    EXPECT_TRUE(frame(99.5f).showStorm);
    EXPECT_EQ(rules.stormCount, 1);
    EXPECT_FALSE(frame(50).showStorm);
    EXPECT_EQ(rules.stormCount, 1);
    EXPECT_FALSE(frame(0.9f).showCalm);
    EXPECT_FALSE(rules.stormActive);
    EXPECT_TRUE(frame(0.8f).showCalm) << "and back a frame later";
    EXPECT_FALSE(frame(0.7f).showCalm);

    rules.power = 10;
    rules.drainPower();
    EXPECT_FLOAT_EQ(rules.power, 10) << "no drain outside a storm";
    rules.stormActive = true;
    rules.drainPower();
    EXPECT_FLOAT_EQ(rules.power, 9.9f);
}

TEST(PlayRulesTest, AHoldGoesOnWhileHeldAndIsMissedOnlyWhenLetGoBeforeItsTailReachesTheBand) {
    using Step = PlayRules::HoldStep;
    struct Case {
        bool held;
        bool inLane;
        float top;
        Step step;
    };
    for (const Case& c :
         {Case{true, true, 400, Step::GoesOn}, Case{true, true, 0.5f, Step::GoesOn},
          Case{true, true, 0, Step::Ends}, Case{true, false, 400, Step::EndsWithMiss},
          Case{true, false, 140.5f, Step::EndsWithMiss}, Case{true, false, 140, Step::Ends},
          Case{true, false, 60, Step::Ends}, Case{false, true, 400, Step::Ends}}) {
        EXPECT_EQ(PlayRules::holdStep(c.held, c.inLane, c.top, kTop), c.step)
            << c.held << c.inLane << " " << c.top;
    }
}

TEST(PlayRulesTest, TheHashFoldsFrameJudgementAndScoreOfEveryJudgementInOrder) {
    PlayRules rules;
    const std::uint64_t empty = rules.hash();
    EXPECT_EQ(empty, fnv({}));
    rules.nextFrame();
    rules.nextFrame();
    rules.record(Judgement::Perfect); // frame 2, score 150
    rules.nextFrame();
    rules.record(Judgement::Miss); // frame 3, score 150
    EXPECT_EQ(rules.hash(), fnv({2, 0, 0, 0, 1, 150, 0, 0, 0, 3, 0, 0, 0, 4, 150, 0, 0, 0}));

    // The same judgements a frame apart or in the other order give another hash.
    PlayRules later;
    later.nextFrame();
    later.nextFrame();
    later.nextFrame();
    later.record(Judgement::Perfect);
    later.record(Judgement::Miss);
    EXPECT_NE(later.hash(), rules.hash());
}
