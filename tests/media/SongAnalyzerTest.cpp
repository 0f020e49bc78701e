// The song analysis: onset timing on a click track, the frames the chart generator reads, the
// frame-step rule and the whole-file path.
#include "media/SongAnalyzer.h"

#include "media/Timing.h"

#include "AudioFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace media {
namespace {

// Clicks placed so that each lands in the middle of a frame's window: the key of frame i
// (time (i - 1) * 52) is centred in the band at (i - 1) * 52 - kHitLeadMs.
std::vector<double> clickTimes(std::vector<int>& frames) {
    std::vector<double> times;
    for (int k = 0; k < 20; ++k) {
        const int frame = 24 + 9 * k + (k % 3); // irregular gaps of 9 to 11 frames
        frames.push_back(frame);
        times.push_back((frame - 1) * 52.0 - timing::kHitLeadMs);
    }
    return times;
}

PcmBuffer clickBuffer(const std::vector<double>& times, double seconds) {
    PcmBuffer pcm;
    pcm.sampleRate = 11025;
    pcm.channels = 1;
    pcm.samples = test::clicks(pcm.sampleRate, seconds, times);
    return pcm;
}

// The spectral measures (the energy baseline is not precise enough to be held to this).
class ClickTrack : public ::testing::TestWithParam<OnsetMeasure> {};

TEST_P(ClickTrack, FindsEachClickOnTime) {
    std::vector<int> frames;
    const std::vector<double> times = clickTimes(frames);
    AnalysisOptions options;
    options.measure = GetParam();
    const std::vector<Onset> onsets = SongAnalyzer::detectOnsets(clickBuffer(times, 14.0), options);
    ASSERT_EQ(onsets.size(), times.size());
    double sum = 0.0;
    for (std::size_t k = 0; k < times.size(); ++k) {
        // A click has the sharpest attack there is: it is found the attack allowance early.
        const double expected = times[k] - SongAnalyzer::kAttackAllowanceMs;
        EXPECT_NEAR(onsets[k].timeMs, expected, 6.0) << "click " << k;
        sum += onsets[k].timeMs - expected;
    }
    EXPECT_NEAR(sum / double(times.size()), 0.0, 3.0) << "mean error";
}

INSTANTIATE_TEST_SUITE_P(Measures, ClickTrack,
                         ::testing::Values(OnsetMeasure::SpectralFlux, OnsetMeasure::LogFlux,
                                           OnsetMeasure::SuperFlux),
                         [](const auto& info) {
                             return std::string(onsetMeasureName(info.param));
                         });

// Detection does not depend on the level while the sound is audible; nothing audible (clicks
// at -70 dBFS, 16-bit dither, a passage 65 dB below the rest of the song) gives no onset.
TEST(SongAnalyzer, OnsetsComeOnlyFromAudibleSound) {
    std::vector<int> frames;
    const std::vector<double> times = clickTimes(frames);
    struct Case {
        const char* name;
        float gain;
        std::size_t onsets;
    };
    for (const Case c : {Case{"full scale", 1.0f, times.size()},
                         Case{"-40 dB", 0.01f, times.size()}, Case{"-70 dB", 3.2e-4f, 0}}) {
        PcmBuffer pcm = clickBuffer(times, 14.0);
        for (float& v : pcm.samples) {
            v *= c.gain;
        }
        EXPECT_EQ(SongAnalyzer::detectOnsets(pcm, {}).size(), c.onsets) << c.name;
    }

    PcmBuffer dither;
    dither.sampleRate = 44100;
    dither.channels = 2;
    std::uint32_t seed = 1;
    for (int i = 0; i < 44100 * 2 * 10; ++i) {
        seed = seed * 1664525u + 1013904223u;
        dither.samples.push_back(float(int(seed >> 30) - 1) / 32768.0f); // -1, 0, 1 or 2 LSB
    }
    EXPECT_TRUE(SongAnalyzer::detectOnsets(dither, {}).empty());

    // The second half 65 dB below the first: only the first half's clicks are onsets.
    PcmBuffer quietEnd = clickBuffer(times, 14.0);
    const std::size_t half = std::size_t(6.0 * quietEnd.sampleRate);
    for (std::size_t i = half; i < quietEnd.samples.size(); ++i) {
        quietEnd.samples[i] *= 5.6e-4f;
    }
    const std::vector<Onset> onsets = SongAnalyzer::detectOnsets(quietEnd, {});
    const auto loud =
        std::size_t(std::count_if(times.begin(), times.end(), [](double t) { return t < 6000.0; }));
    ASSERT_EQ(onsets.size(), loud);
    EXPECT_LT(onsets.back().timeMs, 6000.0);
}

TEST(SongAnalyzer, EveryClickIsAOneFrameRiseAtItsAlignedFrame) {
    std::vector<int> frames;
    const std::vector<double> times = clickTimes(frames);
    const AnalysisFrames f = SongAnalyzer::analyze(clickBuffer(times, 14.0));
    ASSERT_EQ(f.stepMs, 52);
    ASSERT_EQ(f.count(), int(std::lround(14000.0 / 52.0)));
    for (int i = 0; i < f.count(); ++i) {
        EXPECT_EQ(f.times[std::size_t(i)], (i + 1) * 52);
    }
    std::vector<int> spikes;
    for (int i = 0; i < f.count(); ++i) {
        const int h = f.heights[std::size_t(i)];
        EXPECT_GE(h, 0);
        EXPECT_LE(h, SongAnalyzer::kCeiling);
        if (h > 0) {
            spikes.push_back(i);
            // A sudden rise above the generator's threshold, and back down right after.
            EXPECT_GT(h - f.heights[std::size_t(i - 1)], 50) << "frame " << i;
            EXPECT_EQ(f.heights[std::size_t(i + 1)], 0) << "frame " << i;
        }
    }
    EXPECT_EQ(spikes, frames);
    EXPECT_EQ(*std::max_element(f.heights.begin(), f.heights.end()), SongAnalyzer::kCeiling);
}

TEST(SongAnalyzer, SteadyToneAndSilenceGiveNoRise) {
    PcmBuffer pcm;
    pcm.sampleRate = 11025;
    pcm.channels = 1;
    pcm.samples.assign(11025 * 3, 0.0f);
    AnalysisFrames f = SongAnalyzer::analyze(pcm);
    EXPECT_EQ(f.count(), int(std::lround(3000.0 / 52.0)));
    EXPECT_TRUE(std::all_of(f.heights.begin(), f.heights.end(), [](int h) { return h == 0; }));

    // A tone that starts once and then holds: one onset at most, nothing while it holds.
    pcm.samples = test::sine(11025, 1, 3.0, 330.0);
    f = SongAnalyzer::analyze(pcm);
    const auto rises =
        std::count_if(f.heights.begin(), f.heights.end(), [](int h) { return h > 0; });
    EXPECT_LE(rises, 1);
}

// The generator turns five keys that each follow the last within 399 ms into one hold and drops
// three of them: only a roll (gaps below 120 ms on average) may form such a run; a slower stream
// keeps at most four close keys in a row.
TEST(SongAnalyzer, OnlyRollsFormRunsOfFiveCloseKeys) {
    struct Case {
        int framesApart;
        int keptOfTwenty;
        bool runOfFive;
    };
    for (const Case c :
         {Case{2, 20, true}, Case{3, 14, false}, Case{4, 16, false}, Case{8, 20, false}}) {
        std::vector<Onset> onsets;
        for (int k = 0; k < 20; ++k) {
            const int frame = 30 + k * c.framesApart;
            onsets.push_back({(frame - 1) * 52.0 - timing::kHitLeadMs, 1.0f});
        }
        const AnalysisFrames f = SongAnalyzer::framesFromOnsets(onsets, 20000.0, AnalysisOptions{});
        std::vector<int> keyTimes; // as the generator times them
        for (int i = 1; i < f.count(); ++i) {
            if (f.heights[std::size_t(i)] > 0) {
                keyTimes.push_back((i - 1) * 52);
            }
        }
        EXPECT_EQ(int(keyTimes.size()), c.keptOfTwenty) << c.framesApart << " frames apart";
        bool run = false;
        for (std::size_t k = 0; k + 4 < keyTimes.size() && !run; ++k) {
            bool close = true;
            for (std::size_t j = k; j < k + 4; ++j) {
                close = close && keyTimes[j + 1] - keyTimes[j] <= 399;
            }
            run = close;
        }
        EXPECT_EQ(run, c.runOfFive) << c.framesApart << " frames apart";
    }
}

// Six close onsets that are no roll can keep only four keys: the weak one is among those left
// out, whatever its place in the run.
TEST(SongAnalyzer, ARunKeepsItsStrongestOnsets) {
    for (int weak = 0; weak < 6; ++weak) {
        std::vector<Onset> onsets;
        for (int k = 0; k < 6; ++k) {
            const int frame = 30 + 3 * k; // 156 ms apart
            onsets.push_back({(frame - 1) * 52.0 - timing::kHitLeadMs, k == weak ? 0.2f : 1.0f});
        }
        const AnalysisFrames f = SongAnalyzer::framesFromOnsets(onsets, 20000.0, AnalysisOptions{});
        const auto kept =
            std::count_if(f.heights.begin(), f.heights.end(), [](int h) { return h > 0; });
        EXPECT_EQ(kept, 4) << "weak onset " << weak;
        EXPECT_EQ(f.heights[std::size_t(30 + 3 * weak)], 0) << "weak onset " << weak;
    }
}

// A key whose time is at most the fall time would have to spawn before the music starts: the
// play field passes it over, so the analysis gives the first 0.9 s of a song no key.
TEST(SongAnalyzer, OnsetsTooEarlyToSpawnGetNoKey) {
    const double first = timing::hitTimeMs(timing::kFirstKeyTimeMs);
    const std::vector<Onset> onsets = {{300.0, 1.0f}, {first - 20.0, 1.0f}, {first + 40.0, 1.0f}};
    const AnalysisFrames f = SongAnalyzer::framesFromOnsets(onsets, 5000.0, AnalysisOptions{});
    std::vector<int> keyTimes;
    for (int i = 1; i < f.count(); ++i) {
        if (f.heights[std::size_t(i)] > 0) {
            keyTimes.push_back((i - 1) * f.stepMs);
        }
    }
    ASSERT_EQ(keyTimes.size(), 1u);
    EXPECT_GT(keyTimes[0], timing::kFirstKeyTimeMs);
}

// With a 55 ms step (songs of about 222 s and more) frame 21 keys exactly the fall time: it is
// the last frame without a key, and frame 22 the first with one.
TEST(SongAnalyzer, TheFirstKeyBoundaryFallsBetweenFrames21And22At55Ms) {
    AnalysisOptions options;
    options.stepMs = 55;
    for (const int frame : {21, 22}) {
        const double onset = timing::hitTimeMs((frame - 1) * 55.0);
        const AnalysisFrames f = SongAnalyzer::framesFromOnsets({{onset, 1.0f}}, 5000.0, options);
        std::vector<int> keyed;
        for (int i = 1; i < f.count(); ++i) {
            if (f.heights[std::size_t(i)] > 0) {
                keyed.push_back(i);
            }
        }
        EXPECT_EQ(keyed, frame == 21 ? std::vector<int>{} : std::vector<int>{22}) << frame;
    }
}

TEST(SongAnalyzer, StepGrowsOnlyWhereTheFramesWouldNotFit) {
    EXPECT_EQ(SongAnalyzer::stepForDuration(110500.0), 52);
    EXPECT_EQ(SongAnalyzer::stepForDuration(4096 * 52.0), 52);
    EXPECT_EQ(SongAnalyzer::stepForDuration(4097 * 52.0), 53);
    EXPECT_EQ(SongAnalyzer::stepForDuration(222456.0), 55);
    EXPECT_EQ(SongAnalyzer::stepForDuration(4097 * 104.0), 105);
    EXPECT_EQ(SongAnalyzer::stepForDuration(4096.4 * 70.0), 70); // 4096 frames, rounded
    for (const double ms : {213000.0, 288003.0, 300000.0, 3600000.0}) {
        const AnalysisFrames f = SongAnalyzer::framesFromOnsets({}, ms, AnalysisOptions{});
        EXPECT_EQ(f.stepMs, SongAnalyzer::stepForDuration(ms));
        EXPECT_LE(f.count(), timing::kMaxFrames) << ms;
        EXPECT_GT(std::lround(ms / (f.stepMs - 1)), timing::kMaxFrames) << ms;
    }
}

// On a 104 ms grid a key can sit up to 52 ms from its onset: only onsets that land within the
// snap bound of a frame get a key; at 52 ms every onset does.
TEST(SongAnalyzer, OnsetsFarFromTheFrameGridGetNoKey) {
    struct Case {
        int step;
        double offGridMs;
        bool keyed;
    };
    for (const Case c : {Case{104, 0.0, true}, Case{104, 29.0, true}, Case{104, -29.0, true},
                         Case{104, 31.0, false}, Case{104, -45.0, false}, Case{52, 25.9, true},
                         Case{52, -25.9, true}}) {
        AnalysisOptions options;
        options.stepMs = c.step;
        const int frame = 40;
        const double onset = (frame - 1) * double(c.step) - timing::kHitLeadMs + c.offGridMs;
        const AnalysisFrames f = SongAnalyzer::framesFromOnsets({{onset, 1.0f}}, 20000.0, options);
        const auto keys =
            std::count_if(f.heights.begin(), f.heights.end(), [](int h) { return h > 0; });
        EXPECT_EQ(keys, c.keyed ? 1 : 0) << c.step << " ms step, " << c.offGridMs << " ms off";
        if (c.keyed) {
            EXPECT_GT(f.heights[std::size_t(frame)], 0) << c.step << " ms, " << c.offGridMs;
        }
    }
    // In a roll the three keys after the first are covered by the hold body: they may be off.
    AnalysisOptions long104;
    long104.stepMs = 104;
    std::vector<Onset> roll;
    for (int k = 0; k < 5; ++k) {
        const double off = k >= 1 && k <= 3 ? 40.0 : 0.0;
        roll.push_back({(40 + 2 * k - 1) * 104.0 - timing::kHitLeadMs + off, 1.0f});
    }
    roll.push_back({(70 - 1) * 104.0 - timing::kHitLeadMs + 40.0, 1.0f}); // a lone off tap
    const AnalysisFrames rolled = SongAnalyzer::framesFromOnsets(roll, 20000.0, long104);
    std::vector<int> rolledFrames;
    for (int i = 0; i < rolled.count(); ++i) {
        if (rolled.heights[std::size_t(i)] > 0) {
            rolledFrames.push_back(i);
        }
    }
    EXPECT_EQ(rolledFrames, (std::vector<int>{40, 42, 44, 46, 48}));

    AnalysisOptions keepAll;
    keepAll.stepMs = 104;
    keepAll.maxSnapErrorMs = 0.0f;
    const double farOnset = 39 * 104.0 - timing::kHitLeadMs + 45.0;
    const AnalysisFrames f = SongAnalyzer::framesFromOnsets({{farOnset, 1.0f}}, 20000.0, keepAll);
    EXPECT_EQ(std::count_if(f.heights.begin(), f.heights.end(), [](int h) { return h > 0; }), 1);
}

TEST(SongAnalyzer, AnalyzesAFileAndReportsAnUnreadableOne) {
    test::TempDir dir;
    std::vector<int> frames;
    const std::vector<double> times = clickTimes(frames);
    const std::string path = dir.file("clicks.mp3");
    ASSERT_TRUE(test::writeAudio(path, test::clicks(44100, 14.0, times), 44100, 1));
    const FileAnalysis a = SongAnalyzer::analyzeFile(path);
    ASSERT_TRUE(a.ok()) << a.error;
    std::vector<int> spikes;
    for (int i = 0; i < a.frames.count(); ++i) {
        if (a.frames.heights[std::size_t(i)] > 0) {
            spikes.push_back(i);
        }
    }
    EXPECT_EQ(spikes, frames) << "MP3 decoding keeps the clicks on their frames";

    // The file's analysis makes its onset function while decoding; the same song decoded whole
    // and analysed gives exactly the same frames (the function of uneven blocks equals that of
    // the whole buffer, across the points where the stream drops the audio it is done with).
    for (const char* ext : {".mp3", ".wav", ".ogg"}) {
        const std::string song = dir.file(std::string("song") + ext);
        ASSERT_TRUE(test::writeAudio(song, test::clicks(44100, 14.0, times), 44100, 1));
        const FileAnalysis streamed = SongAnalyzer::analyzeFile(song);
        const DecodeResult whole = AudioDecoder::decodeFile(song, SongAnalyzer::decodeOptions());
        ASSERT_TRUE(streamed.ok() && whole.ok()) << streamed.error << whole.error;
        const AnalysisFrames expected = SongAnalyzer::analyze(whole.pcm);
        EXPECT_EQ(streamed.frames.heights, expected.heights) << ext;
        EXPECT_EQ(streamed.frames.times, expected.times) << ext;
    }

    test::writeText(dir.file("notes.mp3"), "not a song");
    const FileAnalysis bad = SongAnalyzer::analyzeFile(dir.file("notes.mp3"));
    EXPECT_FALSE(bad.ok());
    EXPECT_EQ(bad.frames.count(), 0);
}

} // namespace
} // namespace media
