// The play's rules without the play field: windows, bookkeeping, storm, hold steps and the hash.
#include "Classes/Game/play/model/PlayRules.h"
#include "media/Timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr float kTop = 140;

// FNV-1a over the given bytes, written out here so that the byte layout of the hash is pinned.
std::uint64_t fnv(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint8_t b : bytes) {
        h = (h ^ b) * 1099511628211ull;
    }
    return h;
}

} // namespace

TEST(PlayRulesTest, TheWindowsAreTheBandsPixelWindowsInMsAtTheirExactEdges) {
    // A key falls 812.18 points in 1100 ms: the band (y 80..140, centre 110) and the key's height
    // (60) give perfect +-30 points, nice +-60 and the early-only great 60..70 points, in ms.
    EXPECT_DOUBLE_EQ(play::kPerfectWindowMs, 30 * 1100.0 / 812.18);
    EXPECT_DOUBLE_EQ(play::kNiceWindowMs, 60 * 1100.0 / 812.18);
    EXPECT_DOUBLE_EQ(play::kGreatEarlyMs, 70 * 1100.0 / 812.18);
    EXPECT_NEAR(play::kPerfectWindowMs, 40.631, 0.001);
    EXPECT_NEAR(play::kNiceWindowMs, 81.263, 0.001);
    EXPECT_NEAR(play::kGreatEarlyMs, 94.807, 0.001);
    // The moment the analysis aligns keys to stays where it was: 189.89 ms before the chart time.
    EXPECT_NEAR(play::kHitLeadMs, 189.894, 0.001);
    EXPECT_DOUBLE_EQ(play::kHitLeadMs, media::timing::kHitLeadMs);
    const double perfect = play::kPerfectWindowMs;
    const double nice = play::kNiceWindowMs;
    const double great = play::kGreatEarlyMs;
    struct Case {
        double offsetMs; // press minus moment: negative early
        Judgement judgement;
        bool past;
    };
    for (const Case& c :
         {Case{0, Judgement::Perfect, false}, Case{-perfect, Judgement::Perfect, false},
          Case{perfect, Judgement::Perfect, false},
          Case{std::nextafter(perfect, 1e9), Judgement::Nice, false},
          Case{-nice, Judgement::Nice, false}, Case{nice, Judgement::Nice, false},
          Case{std::nextafter(-nice, -1e9), Judgement::Great, false},
          Case{-great, Judgement::Great, false},
          Case{std::nextafter(-great, -1e9), Judgement::None, false},
          Case{std::nextafter(nice, 1e9), Judgement::None, true},
          Case{-500, Judgement::None, false}, Case{200, Judgement::None, true}}) {
        EXPECT_EQ(PlayRules::judge(c.offsetMs), c.judgement) << c.offsetMs;
        EXPECT_EQ(PlayRules::pastWindows(c.offsetMs), c.past) << c.offsetMs;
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

TEST(PlayRulesTest, TheLongestStreakIsTheLongestRunOfKeyHitsBetweenMisses) {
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

    // The ticks of a held hold are not keys: three keys with a hold's ten ticks between them
    // are a streak of three; the hold let go too early ends it like a key that fell through.
    using S = PlayRules::Source;
    PlayRules holds;
    holds.record(J::Perfect, 0, S::Key);
    holds.record(J::Perfect, 0, S::Key); // the hold's head
    for (int i = 0; i < 10; ++i) {
        holds.record(J::Perfect, 0, S::HoldTick);
    }
    holds.record(J::Nice, 0, S::Key);
    EXPECT_EQ(holds.longestStreak, 3);
    holds.record(J::Miss, 0, S::HoldBreak);
    holds.record(J::Perfect, 0, S::Key);
    holds.record(J::Perfect, 0, S::HoldTick);
    EXPECT_EQ(holds.longestStreak, 3);
    EXPECT_EQ(holds.perfectStreak, 2) << "the field's own streak still counts the tick";
}

// The grade of a play follows its accuracy over the key judgements: a tick of a held hold is
// no key, a hold let go too early is a miss.
TEST(PlayRulesTest, APlaysAccuracyAndGradeAreOverItsKeysWithBrokenHoldsAsMisses) {
    using J = Judgement;
    using S = PlayRules::Source;
    PlayRules rules;
    for (int i = 0; i < 9; ++i) {
        rules.record(J::Perfect, 0, S::Key);
    }
    for (int i = 0; i < 200; ++i) {
        rules.record(J::Perfect, 0, S::HoldTick);
    }
    rules.record(J::Miss, 0, S::HoldBreak);
    EXPECT_DOUBLE_EQ(rules.keyAccuracy(), 90.0);
    EXPECT_EQ(rules.keyGrade(), 3) << "A: nine keys of ten, however many ticks";
    EXPECT_EQ(PlayRules::grade(rules.perfectCount, 0, 0, rules.missCount), 5)
        << "the ticks counted as perfects would have made it S S";
}

TEST(PlayRulesTest, GradesStepAtTheirAccuracyAndOnlyNothingButPerfectsIsSSS) {
    struct Case {
        int perfect, nice, great, miss;
        int rank;
    };
    for (const Case& c :
         std::vector<Case>{{100, 0, 0, 0, 6},
                           {0, 0, 0, 0, 6},    // a chart without keys
                           {9999, 1, 0, 0, 5}, // 100.00 % shown, one nice: not S S S
                           {97, 3, 0, 0, 5},   // 99.00 %
                           {98, 0, 0, 1, 4},   // 98.99 %
                           {85, 15, 0, 0, 4},  // 95.00 %
                           {94, 0, 0, 5, 3},   // 94.95 %
                           {70, 30, 0, 0, 3},  // 90.00 %
                           {89, 0, 0, 10, 2},  // 89.90 %
                           {40, 60, 0, 0, 2},  // 80.00 %
                           {0, 100, 0, 1, 0},  // 66.01 %
                           {20, 100, 0, 0, 1}, // 72.22 %
                           {7, 3, 0, 0, 3},    // 93.33 %: ten keys
                           {7, 0, 0, 3, 1},    // 70.00 %
                           {0, 0, 100, 0, 0},  // 33.33 %
                           {0, 0, 0, 5, 0}}) {
        EXPECT_EQ(PlayRules::grade(c.perfect, c.nice, c.great, c.miss), c.rank)
            << c.perfect << " " << c.nice << " " << c.great << " " << c.miss << ": "
            << PlayRules::accuracy(c.perfect, c.nice, c.great, c.miss) << " %";
    }
}

// A better play never gets a lower grade: over every count table of up to 36 judgements and
// many larger ones, the grade never falls as the accuracy rises, and turning one judgement into
// a better one never lowers it.
TEST(PlayRulesTest, ABetterPlayNeverGetsALowerGrade) {
    struct Table {
        int perfect, nice, great, miss;
        std::int64_t points() const { return 3LL * perfect + 2LL * nice + great; }
        std::int64_t judged() const { return std::int64_t(perfect) + nice + great + miss; }
        int grade() const { return PlayRules::grade(perfect, nice, great, miss); }
    };
    std::vector<Table> tables;
    constexpr int kSmall = 36;
    for (int p = 0; p <= kSmall; ++p) {
        for (int n = 0; p + n <= kSmall; ++n) {
            for (int g = 0; p + n + g <= kSmall; ++g) {
                for (int m = 0; p + n + g + m <= kSmall; ++m) {
                    tables.push_back({p, n, g, m});
                }
            }
        }
    }
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state](int bound) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(bound));
    };
    for (int i = 0; i < 20000; ++i) {
        // Mostly good plays, where the grades change: many perfects, a few of the rest.
        tables.push_back({next(3000), next(1 + next(200)), next(1 + next(40)), next(1 + next(40))});
    }
    // Higher accuracy first compared exactly (points / 3 judged; no judgement is 100 %).
    auto accuracyBelow = [](const Table& a, const Table& b) {
        const std::int64_t aj = a.judged() > 0 ? a.judged() : 1,
                           bj = b.judged() > 0 ? b.judged() : 1;
        const std::int64_t ap = a.judged() > 0 ? a.points() : 3,
                           bp = b.judged() > 0 ? b.points() : 3;
        return ap * bj < bp * aj;
    };
    std::vector<Table> byAccuracy = tables;
    std::stable_sort(byAccuracy.begin(), byAccuracy.end(), accuracyBelow);
    for (std::size_t i = 1; i < byAccuracy.size(); ++i) {
        const Table& lower = byAccuracy[i - 1];
        const Table& higher = byAccuracy[i];
        ASSERT_LE(lower.grade(), higher.grade())
            << lower.perfect << "/" << lower.nice << "/" << lower.great << "/" << lower.miss
            << " vs " << higher.perfect << "/" << higher.nice << "/" << higher.great << "/"
            << higher.miss;
    }
    for (const Table& t : tables) {
        ASSERT_EQ(t.grade() == 6, t.nice == 0 && t.great == 0 && t.miss == 0);
        const Table better[] = {{t.perfect + 1, t.nice - 1, t.great, t.miss},
                                {t.perfect, t.nice + 1, t.great - 1, t.miss},
                                {t.perfect, t.nice, t.great + 1, t.miss - 1}};
        const int have[] = {t.nice, t.great, t.miss};
        for (int k = 0; k < 3; ++k) {
            if (have[k] > 0) {
                ASSERT_GE(better[k].grade(), t.grade())
                    << t.perfect << "/" << t.nice << "/" << t.great << "/" << t.miss;
            }
        }
    }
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

TEST(PlayRulesTest, TheHashFoldsTimeJudgementAndScoreOfEveryJudgementInOrder) {
    PlayRules rules;
    const std::uint64_t empty = rules.hash();
    EXPECT_EQ(empty, fnv({}));
    rules.record(Judgement::Perfect, 0x0102); // 258 us, score 150
    rules.record(Judgement::Miss, 0x1000000003);
    EXPECT_EQ(rules.hash(), fnv({0x02, 0x01, 0, 0, 0,    0, 0, 0, 1, 150, 0, 0, 0, //
                                 0x03, 0,    0, 0, 0x10, 0, 0, 0, 4, 150, 0, 0, 0}));

    // The same judgements a microsecond apart or in the other order give another hash.
    PlayRules later;
    later.record(Judgement::Perfect, 0x0103);
    later.record(Judgement::Miss, 0x1000000003);
    EXPECT_NE(later.hash(), rules.hash());
}

TEST(PlayRulesTest, KeysHoldTicksAndHoldBreaksAreCountedApartAndTogether) {
    PlayRules rules;
    rules.record(Judgement::Perfect, 1, PlayRules::Source::Key);
    rules.record(Judgement::Nice, 2, PlayRules::Source::Key);
    rules.record(Judgement::Perfect, 3, PlayRules::Source::HoldTick);
    rules.record(Judgement::Perfect, 4, PlayRules::Source::HoldTick);
    rules.record(Judgement::Miss, 5, PlayRules::Source::HoldBreak);
    rules.record(Judgement::Miss, 6, PlayRules::Source::Key);
    EXPECT_EQ(rules.perfectCount, 3) << "the record's counters count ticks as perfects";
    EXPECT_EQ(rules.missCount, 2);
    EXPECT_EQ(rules.keys.perfect, 1);
    EXPECT_EQ(rules.keys.nice, 1);
    EXPECT_EQ(rules.keys.miss, 1);
    EXPECT_EQ(rules.holdTicks, 2);
    EXPECT_EQ(rules.holdBreaks, 1);
}
