// The choice of each level's onsets: the beat grid a device song's levels are chosen on, what
// each level keeps of it, and the built-in tables' own choice (beats of a dynamic programme).
#include "media/SongAnalyzer.h"

#include "AudioFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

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

bool near(const std::vector<double>& times, double t, double within) {
    return std::any_of(times.begin(), times.end(),
                       [&](double x) { return std::abs(x - t) <= within; });
}

// A steady song at 11.025 kHz: equal clicks on every eighth of a 460 ms beat, over a held chord
// (two sines) that moves to the next of four chords at `changeOffsetMs` past each beat (none
// when negative).
PcmBuffer eighthsOverChords(double seconds, double changeOffsetMs) {
    constexpr double kBeatMs = 460.0;
    PcmBuffer pcm;
    pcm.sampleRate = 11025;
    pcm.channels = 1;
    std::vector<double> eighths;
    for (double t = 1000.0; t < seconds * 1000.0 - 500.0; t += kBeatMs / 2.0) {
        eighths.push_back(t);
    }
    pcm.samples = test::clicks(pcm.sampleRate, seconds, eighths);
    if (changeOffsetMs >= 0.0) {
        const double roots[4] = {220.0, 174.6, 261.6, 196.0};
        double phase[2] = {0.0, 0.0};
        for (std::size_t i = 0; i < pcm.samples.size(); ++i) {
            const double ms = 1000.0 * double(i) / pcm.sampleRate;
            const auto chord =
                std::size_t(std::max(0.0, std::floor((ms - 1000.0 - changeOffsetMs) / kBeatMs))) %
                4;
            const double hz[2] = {roots[chord], roots[chord] * 1.5};
            for (int k = 0; k < 2; ++k) {
                phase[k] += 2.0 * M_PI * hz[k] / pcm.sampleRate;
                pcm.samples[i] += float(0.12 * std::sin(phase[k]));
            }
        }
    }
    return pcm;
}

// The beat grid of a steady song is found: its beat length, a lattice through every eighth, and
// which half of the lattice is the beat where the music tells it (the chord changes), whichever
// half the chords move on; equal clicks alone leave the half open.
TEST(BeatGrid, FindsTheBeatTheEighthsAndWhichOfThemAreTheBeats) {
    struct Case {
        double changeOffsetMs; // negative: no chords
        double beatsAtMs;      // where the beats should be (mod 460), or negative: either half
    };
    for (const Case c : {Case{0.0, 1000.0}, Case{230.0, 1230.0}, Case{-1.0, -1.0}}) {
        SCOPED_TRACE(c.changeOffsetMs);
        const PcmBuffer pcm = eighthsOverChords(40.0, c.changeOffsetMs);
        const AnalysisOptions options;
        const OnsetFunction f = SongAnalyzer::onsetFunction(pcm, options);
        const BeatGrid grid = SongAnalyzer::beatGrid(f, SongAnalyzer::candidates(f, options));
        ASSERT_TRUE(grid.valid());
        EXPECT_NEAR(grid.beatMs, 460.0, 2.0);
        // Every eighth of the song is a whole lattice position.
        for (double t = 2150.0; t < 38000.0; t += 230.0) {
            const double g = grid.position(t);
            EXPECT_NEAR(g, std::round(g), 0.04) << t; // 5 ms
        }
        const std::vector<double> beats = grid.beats(2000.0, 38000.0);
        ASSERT_GT(beats.size(), 70u);
        if (c.beatsAtMs < 0.0) {
            EXPECT_EQ(grid.beatParity, 0) << "nothing tells the beat from the eighth between";
            continue;
        }
        EXPECT_NE(grid.beatParity, 0);
        for (double b : beats) {
            const double phase = std::fmod(b - c.beatsAtMs + 4600.0, 460.0);
            EXPECT_LT(std::min(phase, 460.0 - phase), 6.0) << "beat at " << b;
        }
    }
}

// Equal clicks on every eighth over chords that change on the beats: the clicks that bring a new
// chord change the spectrum more, and the clicks in digital silence, which change nothing
// around them, all count alike.
TEST(BeatGrid, CandidatesThatBringANewChordChangeTheSpectrumMore) {
    const PcmBuffer pcm = eighthsOverChords(40.0, 0.0);
    const AnalysisOptions options;
    const std::vector<Onset> c =
        SongAnalyzer::candidates(SongAnalyzer::onsetFunction(pcm, options), options);
    double sums[2] = {};
    int counts[2] = {};
    for (const Onset& o : c) {
        const double phase = std::fmod(o.timeMs - 1000.0 + 4600.0, 460.0);
        const int kind = phase < 10.0 || phase > 450.0    ? 0
                         : std::abs(phase - 230.0) < 10.0 ? 1
                                                          : -1;
        EXPECT_GE(o.change, 0.5f);
        EXPECT_LE(o.change, 2.0f);
        if (kind >= 0) {
            sums[kind] += o.change;
            ++counts[kind];
        }
    }
    ASSERT_GT(counts[0], 70);
    ASSERT_GT(counts[1], 70);
    EXPECT_GT(sums[0] / counts[0], 1.5 * sums[1] / counts[1]);

    PcmBuffer silent;
    silent.sampleRate = 11025;
    silent.channels = 1;
    silent.samples.assign(std::size_t(20 * silent.sampleRate), 0.0f);
    for (int k = 0; k < 30; ++k) {
        silent.samples[std::size_t(silent.sampleRate * (2.0 + 0.5 * k))] = 0.8f;
    }
    for (const Onset& o :
         SongAnalyzer::candidates(SongAnalyzer::onsetFunction(silent, options), options)) {
        EXPECT_EQ(o.change, 1.0f) << o.timeMs;
    }
}

// Onsets at random moments line up on no lattice: no grid, and Normal keys every one of them.
TEST(BeatGrid, RandomMomentsHaveNoGridAndKeepTheirKeys) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> gap(420.0, 1400.0);
    std::vector<double> times;
    for (double t = 1500.0; t < 58000.0; t += gap(rng)) {
        times.push_back(t);
    }
    PcmBuffer pcm;
    pcm.sampleRate = 11025;
    pcm.channels = 1;
    pcm.samples = test::clicks(pcm.sampleRate, 60.0, times);
    const AnalysisOptions options;
    const OnsetFunction f = SongAnalyzer::onsetFunction(pcm, options);
    EXPECT_FALSE(SongAnalyzer::beatGrid(f, SongAnalyzer::candidates(f, options)).valid());
    const AnalysisFrames frames = SongAnalyzer::levelFrames(f, pcm.durationMs(), options);
    // The generator never appends the last four keys.
    EXPECT_EQ(SongAnalyzer::chartKeys(frames), int(times.size()) - 4);
}

// Places on a grid: a whole position is a beat or an eighth, a half one a sixteenth, the rest
// lies off the grid; where the beats' half is open, every eighth counts as a beat.
TEST(BeatGrid, PlacesOnTheLattice) {
    BeatGrid grid;
    grid.beatMs = 600.0;
    grid.anchorMs = {0.0, 10000.0};
    grid.phase = {0.0, 0.0};
    grid.beatParity = 1;
    struct Case {
        double timeMs;
        int place;
    };
    // 600 ms beats: eighths 300 ms apart, sixteenths 150; tolerance 35 ms at most (600 / 16 =
    // 37.5 allows all of it).
    for (const Case c : {Case{1200.0, 0}, Case{1230.0, 0}, Case{1500.0, 1}, Case{1650.0, 2},
                         Case{1300.0, 3}, Case{1236.0, 3}, Case{-300.0, 1}, Case{12000.0, 0}}) {
        EXPECT_EQ(grid.place(c.timeMs, 35.0f), c.place) << c.timeMs;
    }
    grid.beatParity = -1;
    EXPECT_EQ(grid.place(1500.0, 35.0f), 0);
    EXPECT_EQ(grid.place(1200.0, 35.0f), 1);
    grid.beatParity = 0;
    EXPECT_EQ(grid.place(1500.0, 35.0f), 0);
    // At 200 ms beats the places shrink to a quarter of a sixteenth (12.5 ms).
    grid.beatMs = 200.0;
    EXPECT_EQ(grid.place(15.0, 35.0f), 3);
    EXPECT_EQ(grid.place(60.0, 35.0f), 2);
    // The phase carries the lattice: a quarter eighth later, the lattice is 75 ms later at 600 ms.
    grid.beatMs = 600.0;
    grid.phase = {0.25, 0.25};
    EXPECT_EQ(grid.place(1275.0, 35.0f), 0);
    EXPECT_NEAR(grid.timeOf(grid.position(4321.0)), 4321.0, 1e-6);
    EXPECT_EQ(BeatGrid{}.place(1000.0, 35.0f), 3) << "no grid";
}

// Beats every 520 ms, strong; eighths between them a little weaker; sixteenths weaker still; and
// as many noise peaks at random moments off the grid, as strong as the eighths. Easy keeps beats,
// Normal beats and eighths, Hard adds sixteenths; none keys the noise; keys rise Easy < Normal <
// Hard.
TEST(LevelChoice, EachLevelKeepsItsPlacesAndNoneKeysTheNoiseOffTheGrid) {
    constexpr double kBeat = 520.0;
    std::vector<std::pair<double, float>> at;
    std::vector<double> beats, eighths, sixteenths, noise;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> offGrid(0.2, 0.3); // of an eighth from a lattice point
    for (int k = 0; k < 70; ++k) {
        const double beat = 1500.0 + kBeat * k;
        beats.push_back(beat);
        eighths.push_back(beat + kBeat / 2.0);
        if (k % 2 == 0) {
            sixteenths.push_back(beat + kBeat / 4.0);
        }
        noise.push_back(beat + kBeat / 2.0 * (k % 2 == 0 ? 1.0 + offGrid(rng) : -offGrid(rng)));
    }
    for (double t : beats) {
        at.push_back({t, 1.0f});
    }
    for (double t : eighths) {
        at.push_back({t, 0.8f});
    }
    for (double t : sixteenths) {
        at.push_back({t, 0.6f});
    }
    for (double t : noise) {
        at.push_back({t, 0.8f});
    }
    const double duration = 40000.0;
    const OnsetFunction f = spikes(duration / 1000.0, at);
    const AnalysisOptions normal;
    ASSERT_TRUE(SongAnalyzer::beatGrid(f, SongAnalyzer::candidates(f, normal)).valid());

    int keys[3] = {};
    for (const Level level : {Level::Easy, Level::Normal, Level::Hard}) {
        SCOPED_TRACE(levelName(level));
        const AnalysisOptions options = AnalysisOptions::forLevel(level);
        const std::vector<Onset> chosen = SongAnalyzer::chooseOnsets(f, duration, options);
        int counts[4] = {}; // beats, eighths, sixteenths, noise
        for (const Onset& o : chosen) {
            const int kind = near(beats, o.timeMs, 8.0)        ? 0
                             : near(eighths, o.timeMs, 8.0)    ? 1
                             : near(sixteenths, o.timeMs, 8.0) ? 2
                                                               : 3;
            ++counts[kind];
        }
        EXPECT_EQ(counts[3], 0) << "noise keyed";
        int chosenCount = 0;
        const AnalysisFrames frames = SongAnalyzer::levelFrames(f, duration, options, &chosenCount);
        EXPECT_EQ(chosenCount, int(chosen.size()));
        keys[int(level)] = SongAnalyzer::chartKeys(frames);
        switch (level) {
        case Level::Easy:
            EXPECT_GE(counts[0], 4 * (counts[1] + counts[2])) << "Easy is mostly beats";
            break;
        case Level::Normal:
            EXPECT_GE(counts[0], int(beats.size()) - 2);
            EXPECT_GE(counts[1], int(eighths.size()) - 2);
            EXPECT_EQ(counts[2], 0);
            break;
        case Level::Hard:
            EXPECT_GT(counts[2], int(sixteenths.size()) / 2);
            break;
        }
    }
    EXPECT_LT(keys[0], keys[1]);
    EXPECT_LT(keys[1], keys[2]);
    EXPECT_LE(keys[0], int(0.7 * keys[1])) << "Easy within its share of Normal's keys";
}

// A song that moves to another tempo halfway: the grid follows one half and does not reach the
// other, whose onsets Normal keeps as if each were on a beat rather than leaving them out as off
// the grid.
TEST(LevelChoice, MusicTheGridDoesNotReachKeepsItsKeys) {
    std::vector<std::pair<double, float>> at;
    std::vector<double> halves[2];
    for (double t = 1500.0; t < 31000.0; t += 250.0) {
        at.push_back({t, std::fmod(t - 1500.0, 500.0) < 1.0 ? 1.0f : 0.8f});
        halves[0].push_back(t);
    }
    for (double t = 31000.0; t < 61000.0; t += 465.0 / 2.0) {
        at.push_back({t, 0.9f});
        halves[1].push_back(t);
    }
    const OnsetFunction f = spikes(62.0, at);
    const AnalysisOptions normal;
    const BeatGrid grid = SongAnalyzer::beatGrid(f, SongAnalyzer::candidates(f, normal));
    ASSERT_TRUE(grid.valid());
    const int followed = std::abs(grid.beatMs - 500.0) < 3.0 ? 0 : 1;
    EXPECT_NEAR(grid.beatMs, followed == 0 ? 500.0 : 465.0, 3.0);
    EXPECT_TRUE(grid.covers(followed == 0 ? 10000.0 : 50000.0));
    EXPECT_FALSE(grid.covers(followed == 0 ? 50000.0 : 10000.0));
    const std::vector<Onset> chosen = SongAnalyzer::chooseOnsets(f, 62000.0, normal);
    for (const std::vector<double>& half : halves) {
        const auto kept = std::count_if(chosen.begin(), chosen.end(),
                                        [&](const Onset& o) { return near(half, o.timeMs, 8.0); });
        EXPECT_GE(kept, std::ptrdiff_t(half.size()) * 9 / 10);
    }
}

// Without a grid (a short song) every place is worth a beat's: the levels differ by their
// thresholds alone.
TEST(LevelChoice, WithoutAGridEveryOnsetCountsAsOnTheBeat) {
    const OnsetFunction f = spikes(
        3.0, {{1200.0, 1.0f}, {1530.0, 0.25f}, {1880.0, 1.0f}, {2250.0, 1.0f}, {2600.0, 0.25f}});
    EXPECT_FALSE(SongAnalyzer::beatGrid(f, SongAnalyzer::candidates(f, AnalysisOptions{})).valid());
    EXPECT_EQ(SongAnalyzer::chooseOnsets(f, 3000.0, AnalysisOptions{}).size(), 3u);
    EXPECT_EQ(SongAnalyzer::chooseOnsets(f, 3000.0, AnalysisOptions::forLevel(Level::Hard)).size(),
              5u);
}

// The built-in tables' choice (peak picking by the level, beats of a dynamic programme), with
// frames at the device step so that onsets untimed in the signal count.
AnalysisOptions tableChoice(Level level) {
    AnalysisOptions options = AnalysisOptions::forTable(level, 0, 0);
    options.untimedOnsets = true;
    return options;
}

TEST(TableChoice, BeatsFollowASteadyClickTrack) {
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
            // The detector reports a click the attack allowance early, and the chain's gaps are
            // whole hops (5.8 ms here): it drifts up to a few hops before it meets a click again.
            onClick += std::abs(beats[k] - nearest) <= 20.0 ? 1 : 0;
        }
        EXPECT_GE(onClick, int(beats.size()) - 2) << "beats lie on the clicks";
    }
    EXPECT_TRUE(SongAnalyzer::beatTimes(spikes(2.0, {{500.0, 1.0f}})).empty()) << "too short";
    EXPECT_TRUE(SongAnalyzer::beatTimes(spikes(20.0, {})).empty()) << "nothing to follow";
}

TEST(TableChoice, PlacesOnTheBeats) {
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
TEST(TableChoice, EasyKeepsTheOnsetsOnTheBeatsWithinItsShareOfNormal) {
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

    const AnalysisOptions normal = tableChoice(Level::Normal);
    EXPECT_EQ(SongAnalyzer::chooseOnsets(f, duration, normal).size(),
              SongAnalyzer::pickOnsets(f, normal).size());
    const int normalKeys = SongAnalyzer::chartKeys(SongAnalyzer::levelFrames(f, duration, normal));

    const AnalysisOptions easy = tableChoice(Level::Easy);
    const std::vector<Onset> chosen = SongAnalyzer::chooseOnsets(f, duration, easy);
    ASSERT_FALSE(chosen.empty());
    for (const Onset& o : chosen) {
        EXPECT_TRUE(near(onBeat, o.timeMs, 15.0))
            << "Easy kept the onset at " << o.timeMs << " ms, off the beat";
    }
    const int easyKeys = SongAnalyzer::chartKeys(SongAnalyzer::levelFrames(f, duration, easy));
    EXPECT_LE(easyKeys, int(easy.easyKeyShare * float(normalKeys)));
    EXPECT_GT(easyKeys, normalKeys / 3);

    EXPECT_EQ(SongAnalyzer::chooseOnsets(f, duration, tableChoice(Level::Hard)).size(), at.size());
}

// Beats every 800 ms, and between them weak onsets on the eighths and as weak ones off the grid:
// Normal keeps the beats, Hard adds the eighths, whose score clears its threshold, and not the
// others, whose score (half their strength) does not.
TEST(TableChoice, HardAddsWeakOnsetsOnTheGridOnly) {
    std::vector<std::pair<double, float>> at;
    for (int k = 0; k < 36; ++k) {
        const double beat = 1500.0 + 800.0 * k;
        at.push_back({beat, 1.0f});
        at.push_back({beat + 400.0, 0.02f});
        at.push_back({beat + 560.0, 0.02f});
    }
    const OnsetFunction f = spikes(31.0, at);
    const std::vector<Onset> normal =
        SongAnalyzer::chooseOnsets(f, 31000.0, tableChoice(Level::Normal));
    const std::vector<Onset> hard =
        SongAnalyzer::chooseOnsets(f, 31000.0, tableChoice(Level::Hard));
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
    EXPECT_EQ(SongAnalyzer::chooseOnsets(shortSong, 3000.0, tableChoice(Level::Hard)).size(),
              first.size());
}

// A stream of eighths that Normal keys as rolls of hold keys (each covering four onsets): Hard,
// with more onsets, still has more keys, its keys under hold bodies worth less where needed. The
// same for the beat grid's choice.
TEST(LevelChoice, HardHasMoreKeysThanNormalWhereStreamsBecomeHolds) {
    std::vector<std::pair<double, float>> at;
    for (int k = 0; k < 150; ++k) {
        at.push_back({1500.0 + 110.0 * k, k % 2 == 0 ? 1.0f : 0.25f});
    }
    const OnsetFunction f = spikes(20.0, at);
    for (const bool table : {true, false}) {
        SCOPED_TRACE(table ? "tables" : "beat grid");
        const AnalysisOptions normal = table ? tableChoice(Level::Normal) : AnalysisOptions{};
        const AnalysisOptions hard =
            table ? tableChoice(Level::Hard) : AnalysisOptions::forLevel(Level::Hard);
        const int normalKeys =
            SongAnalyzer::chartKeys(SongAnalyzer::levelFrames(f, 20000.0, normal));
        EXPECT_GT(SongAnalyzer::chartKeys(SongAnalyzer::levelFrames(f, 20000.0, hard)), normalKeys);
    }
}

} // namespace
} // namespace media
