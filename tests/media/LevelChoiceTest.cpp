// The Easy and Hard choice of onsets: the beat grid it is made on, where an onset lies on that
// grid, and what each level keeps of the same onset function.
#include "media/SongAnalyzer.h"

#include "AudioFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace media {
namespace {

constexpr double kHopMs = 11.6;

// An onset function with a spike of `value` at each time (ms), silence elsewhere, loud
// throughout.
OnsetFunction spikes(double seconds, const std::vector<std::pair<double, float>>& at) {
    OnsetFunction f;
    f.hopMs = kHopMs;
    f.firstMs = 0.0;
    const auto n = std::size_t(seconds * 1000.0 / kHopMs);
    f.values.assign(n, 0.0f);
    f.levels.assign(n, 0.1f);
    for (const auto& [t, v] : at) {
        const auto i = std::size_t(std::lround(t / kHopMs));
        if (i < n) {
            f.values[i] = v;
        }
    }
    return f;
}

TEST(LevelChoice, BeatsFollowASteadyClickTrack) {
    // Each tempo on its own, and 150 a minute with every other beat left out of a bar's end
    // (the tempo is still found, not half of it).
    for (const double period : {430.0, 520.0, 640.0}) {
        SCOPED_TRACE(period);
        std::vector<double> clicks;
        for (double t = 1000.0; t < 29000.0; t += period) {
            clicks.push_back(t);
        }
        PcmBuffer pcm;
        pcm.sampleRate = 11025;
        pcm.channels = 1;
        pcm.samples = test::clicks(pcm.sampleRate, 30.0, clicks);
        const std::vector<double> beats =
            SongAnalyzer::beatTimes(SongAnalyzer::onsetFunction(pcm, AnalysisOptions{}));
        ASSERT_GT(beats.size(), clicks.size() / 2);
        int onClick = 0;
        for (std::size_t k = 1; k < beats.size(); ++k) {
            EXPECT_NEAR(beats[k] - beats[k - 1], period, 25.0) << "beat " << k;
            const double nearest =
                *std::min_element(clicks.begin(), clicks.end(), [&](double a, double b) {
                    return std::abs(a - beats[k]) < std::abs(b - beats[k]);
                });
            // The detector reports a click the attack allowance early.
            onClick += std::abs(beats[k] - nearest) <= 15.0 ? 1 : 0;
        }
        EXPECT_GE(onClick, int(beats.size()) - 2) << "beats lie on the clicks";
    }
    EXPECT_TRUE(SongAnalyzer::beatTimes(spikes(2.0, {{500.0, 1.0f}})).empty()) << "too short";
    EXPECT_TRUE(SongAnalyzer::beatTimes(spikes(20.0, {})).empty()) << "nothing to follow";
}

TEST(LevelChoice, PlacesOnTheBeatGrid) {
    const std::vector<double> beats = {1000.0, 1600.0, 2200.0};
    struct Case {
        double timeMs;
        int place;
    };
    // 600 ms beats: tolerance 35 ms; eighths 300 ms, sixteenths 150 ms apart.
    for (const Case c : {Case{1000.0, 0}, Case{1630.0, 0}, Case{1900.0, 1}, Case{1450.0, 2},
                         Case{1750.0, 2}, Case{1380.0, 3}, Case{1036.0, 3}, Case{700.0, 1},
                         Case{2500.0, 1}, Case{3100.0, 1}, Case{2840.0, 3}}) {
        EXPECT_EQ(SongAnalyzer::gridPlace(beats, c.timeMs, 35.0f), c.place) << c.timeMs;
    }
    // At 200 ms beats the places shrink to a quarter of a sixteenth (12.5 ms).
    EXPECT_EQ(SongAnalyzer::gridPlace({0.0, 200.0}, 75.0, 35.0f), 3);
    EXPECT_EQ(SongAnalyzer::gridPlace({0.0, 200.0}, 55.0, 35.0f), 2);
    EXPECT_EQ(SongAnalyzer::gridPlace({1000.0}, 1000.0, 35.0f), 3) << "no grid";
}

// Beats every 600 ms and half as many onsets of the same strength between the grid's places:
// Easy, which may keep only part of them, keeps the onsets on the beats; Hard keeps them all;
// Normal is the plain peak picking.
TEST(LevelChoice, EasyKeepsTheOnsetsOnTheBeatsWithinItsShareOfNormal) {
    std::vector<std::pair<double, float>> at;
    std::vector<double> onBeat;
    for (int k = 0; k < 50; ++k) {
        const double beat = 1500.0 + 600.0 * k;
        at.push_back({beat, 1.0f});
        onBeat.push_back(beat);
        if (k % 2 == 0) {
            // Off the grid, and far enough from the next beat for Easy's smallest gap.
            at.push_back({beat + 370.0 + (k % 4 == 0 ? 0.0 : 20.0), 1.0f});
        }
    }
    const OnsetFunction f = spikes(32.0, at);
    const double duration = 32000.0;

    const AnalysisOptions normal;
    EXPECT_EQ(SongAnalyzer::chooseOnsets(f, duration, normal).size(),
              SongAnalyzer::pickOnsets(f, normal).size());
    const int normalKeys = SongAnalyzer::chartKeys(SongAnalyzer::levelFrames(f, duration, normal));

    const AnalysisOptions easy = AnalysisOptions::forLevel(Level::Easy);
    const std::vector<Onset> chosen = SongAnalyzer::chooseOnsets(f, duration, easy);
    ASSERT_FALSE(chosen.empty());
    for (const Onset& o : chosen) {
        const bool beat = std::any_of(onBeat.begin(), onBeat.end(),
                                      [&](double b) { return std::abs(o.timeMs - b) < 15.0; });
        EXPECT_TRUE(beat) << "Easy kept the onset at " << o.timeMs << " ms, off the beat";
    }
    const int easyKeys = SongAnalyzer::chartKeys(SongAnalyzer::levelFrames(f, duration, easy));
    EXPECT_LE(easyKeys, int(easy.easyKeyShare * float(normalKeys)));
    EXPECT_GT(easyKeys, normalKeys / 3);

    const AnalysisOptions hard = AnalysisOptions::forLevel(Level::Hard);
    EXPECT_EQ(SongAnalyzer::chooseOnsets(f, duration, hard).size(), at.size());
}

// Beats every 800 ms, and between them weak onsets on the eighths and as weak ones off the grid:
// Normal keeps the beats, Hard adds the eighths, whose score clears its threshold, and not the
// others, whose score (half their strength) does not.
TEST(LevelChoice, HardAddsWeakOnsetsOnTheGridOnly) {
    std::vector<std::pair<double, float>> at;
    for (int k = 0; k < 36; ++k) {
        const double beat = 1500.0 + 800.0 * k;
        at.push_back({beat, 1.0f});
        at.push_back({beat + 400.0, 0.02f});
        at.push_back({beat + 560.0, 0.02f});
    }
    const OnsetFunction f = spikes(31.0, at);
    const std::vector<Onset> normal = SongAnalyzer::chooseOnsets(f, 31000.0, AnalysisOptions{});
    const std::vector<Onset> hard =
        SongAnalyzer::chooseOnsets(f, 31000.0, AnalysisOptions::forLevel(Level::Hard));
    EXPECT_EQ(normal.size(), 36u);
    ASSERT_EQ(hard.size(), 72u);
    for (const Onset& o : hard) {
        const double phase = std::fmod(o.timeMs - 1500.0 + 800.0, 800.0);
        EXPECT_TRUE(phase < 15.0 || phase > 785.0 || std::abs(phase - 400.0) < 15.0)
            << "Hard kept the onset at " << o.timeMs << " ms";
    }
    // Three seconds hold no grid: nothing is off it, and Hard keeps every onset that clears its
    // threshold.
    const std::vector<std::pair<double, float>> first(at.begin(), at.begin() + 6);
    const OnsetFunction shortSong = spikes(3.0, first);
    ASSERT_TRUE(SongAnalyzer::beatTimes(shortSong).empty());
    EXPECT_EQ(SongAnalyzer::chooseOnsets(shortSong, 3000.0, AnalysisOptions::forLevel(Level::Hard))
                  .size(),
              first.size());
}

// A stream of eighths that Normal keys as rolls of hold keys (each covering four onsets): Hard,
// with more onsets, still has more keys, its keys under hold bodies worth less where needed.
TEST(LevelChoice, HardHasMoreKeysThanNormalWhereStreamsBecomeHolds) {
    std::vector<std::pair<double, float>> at;
    for (int k = 0; k < 150; ++k) {
        at.push_back({1500.0 + 110.0 * k, k % 2 == 0 ? 1.0f : 0.25f});
    }
    const OnsetFunction f = spikes(20.0, at);
    const AnalysisOptions normal;
    const AnalysisOptions hard = AnalysisOptions::forLevel(Level::Hard);
    const int normalKeys = SongAnalyzer::chartKeys(SongAnalyzer::levelFrames(f, 20000.0, normal));
    EXPECT_GT(SongAnalyzer::chartKeys(SongAnalyzer::levelFrames(f, 20000.0, hard)), normalKeys);
}

} // namespace
} // namespace media
