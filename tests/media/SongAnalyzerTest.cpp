// The song analysis: onset timing on a click track, the frames the chart generator reads, the
// frame step of device songs and the whole-file path.
#include "media/SongAnalyzer.h"

#include "media/Timing.h"

#include "AudioFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace media {
namespace {

// Clicks at irregular moments 470 to 570 ms apart, none on a whole millisecond.
std::vector<double> clickTimes() {
    std::vector<double> times;
    for (int k = 0; k < 20; ++k) {
        times.push_back(1200.0 + 520.0 * k + 37.3 * (k % 3) + 0.41 * k);
    }
    return times;
}

// Clicks of a sharp attack (a quarter of a millisecond).
constexpr double kClickAttackMs = 0.25;

PcmBuffer clickBuffer(const std::vector<double>& times, double seconds, int rate = 11025) {
    PcmBuffer pcm;
    pcm.sampleRate = rate;
    pcm.channels = 1;
    pcm.samples = test::clicks(pcm.sampleRate, seconds, times, kClickAttackMs);
    return pcm;
}

// Where the clicks' sounds begin: the sample they are written from.
double firstSampleMs(double timeMs, int rate) {
    return std::floor(timeMs / 1000.0 * rate) * 1000.0 / rate;
}

// The key time the generator makes of a spike (frame 0 counts as 0 ms).
int keyTime(const AnalysisFrames& f, const Spike& s) {
    return (s.frame - 1) * f.stepMs;
}

// The spectral measures (the energy baseline is not precise enough to be held to this).
class ClickTrack : public ::testing::TestWithParam<OnsetMeasure> {};

// Each onset is timed in the signal itself: at the first sample of its click, whatever the
// measure that found it.
TEST_P(ClickTrack, FindsEachClickToTheSample) {
    const std::vector<double> times = clickTimes();
    AnalysisOptions options;
    options.measure = GetParam();
    const std::vector<Onset> onsets = SongAnalyzer::detectOnsets(clickBuffer(times, 12.5), options);
    ASSERT_EQ(onsets.size(), times.size());
    double sum = 0.0;
    for (std::size_t k = 0; k < times.size(); ++k) {
        const double error = onsets[k].timeMs - firstSampleMs(times[k], 11025);
        EXPECT_NEAR(error, 0.0, 0.6) << "click " << k;
        sum += error;
    }
    EXPECT_NEAR(sum / double(times.size()), 0.0, 0.3) << "mean error";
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
    const std::vector<double> times = clickTimes();
    struct Case {
        const char* name;
        float gain;
        std::size_t onsets;
    };
    for (const Case c : {Case{"full scale", 1.0f, times.size()},
                         Case{"-40 dB", 0.01f, times.size()}, Case{"-70 dB", 3.2e-4f, 0}}) {
        PcmBuffer pcm = clickBuffer(times, 12.5);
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
    PcmBuffer quietEnd = clickBuffer(times, 12.5);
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

// Every click is one spike of 2 ms frames, whose key is centred in the band within half a step
// of where the analysis timed the click; the dense frames are zero elsewhere.
TEST(SongAnalyzer, EveryClickIsAOneFrameRiseKeyedOnItsClick) {
    const std::vector<double> times = clickTimes();
    const AnalysisFrames f = SongAnalyzer::analyze(clickBuffer(times, 12.5));
    ASSERT_EQ(f.stepMs, timing::kDeviceStepMs);
    ASSERT_EQ(f.count(), 12500 / 2);
    ASSERT_EQ(f.spikes.size(), times.size());
    for (std::size_t k = 0; k < times.size(); ++k) {
        const Spike& s = f.spikes[k];
        EXPECT_GE(s.height, 51) << "above the generator's threshold";
        EXPECT_LE(s.height, SongAnalyzer::kCeiling);
        // Half a step of rounding and a fraction of a millisecond of the click's attack.
        EXPECT_NEAR(timing::hitTimeMs(keyTime(f, s)), firstSampleMs(times[k], 11025), 1.5)
            << "click " << k;
    }
    EXPECT_EQ(std::max_element(f.spikes.begin(), f.spikes.end(),
                               [](const Spike& a, const Spike& b) { return a.height < b.height; })
                  ->height,
              SongAnalyzer::kCeiling);
    const std::vector<std::int32_t> heights = f.heights();
    const std::vector<std::int32_t> frameTimes = f.times();
    ASSERT_EQ(heights.size(), std::size_t(f.count()));
    ASSERT_EQ(frameTimes.size(), std::size_t(f.count()));
    EXPECT_EQ(frameTimes.front(), 2);
    EXPECT_EQ(frameTimes.back(), 12500);
    EXPECT_EQ(std::count_if(heights.begin(), heights.end(), [](std::int32_t h) { return h > 0; }),
              std::ptrdiff_t(times.size()));
    for (const Spike& s : f.spikes) {
        EXPECT_EQ(heights[std::size_t(s.frame)], s.height);
        EXPECT_EQ(heights[std::size_t(s.frame - 1)], 0);
        EXPECT_EQ(heights[std::size_t(s.frame + 1)], 0);
    }
}

TEST(SongAnalyzer, SteadyToneAndSilenceGiveNoRise) {
    PcmBuffer pcm;
    pcm.sampleRate = 11025;
    pcm.channels = 1;
    pcm.samples.assign(11025 * 3, 0.0f);
    AnalysisFrames f = SongAnalyzer::analyze(pcm);
    EXPECT_EQ(f.count(), 1500);
    EXPECT_TRUE(f.spikes.empty());

    // A tone that starts once and then holds: one onset at most, nothing while it holds.
    pcm.samples = test::sine(11025, 1, 3.0, 330.0);
    f = SongAnalyzer::analyze(pcm);
    EXPECT_LE(f.spikes.size(), 1u);
}

// Device songs have 2 ms frames at every length: a 30-minute song keys its onsets as closely
// and as densely as a 3-minute one (no frame limit, no longer steps, no onset left out for
// being far from the grid), and its frames take no memory beyond the spikes.
TEST(SongAnalyzer, DeviceSongsHaveTwoMillisecondFramesAtEveryLength) {
    auto periodic = [](double minutes) {
        std::vector<Onset> onsets;
        for (double t = 1000.0; t < minutes * 60000.0 - 1000.0; t += 537.31) {
            onsets.push_back({t, 1.0f});
        }
        return onsets;
    };
    double perSecond[2] = {};
    const double lengths[2] = {3.0, 30.0};
    for (int l = 0; l < 2; ++l) {
        const std::vector<Onset> onsets = periodic(lengths[l]);
        const AnalysisFrames f =
            SongAnalyzer::framesFromOnsets(onsets, lengths[l] * 60000.0, AnalysisOptions{});
        EXPECT_EQ(f.stepMs, 2);
        EXPECT_EQ(f.count(), int(lengths[l] * 30000.0));
        ASSERT_EQ(f.spikes.size(), onsets.size()) << "every onset keyed";
        EXPECT_LE(f.spikes.capacity(), 2 * onsets.size());
        double worst = 0.0;
        for (std::size_t k = 0; k < onsets.size(); ++k) {
            worst = std::max(
                worst, std::abs(timing::hitTimeMs(keyTime(f, f.spikes[k])) - onsets[k].timeMs));
        }
        EXPECT_LE(worst, 1.0 + 1e-9) << lengths[l] << " minutes";
        // No hold (the onsets are 537 ms apart): every onset is a key but the last four.
        const int keys = SongAnalyzer::chartKeys(f);
        EXPECT_EQ(keys, int(onsets.size()) - 4) << lengths[l] << " minutes";
        perSecond[l] = (keys + 4) / (lengths[l] * 60.0 - 2.0);
    }
    EXPECT_NEAR(perSecond[1], perSecond[0], 0.002 * perSecond[0]);
    // The longest song the decoder takes, an hour, still fits the generator's times.
    const AnalysisFrames hour = SongAnalyzer::framesFromOnsets({}, 3600000.0, AnalysisOptions{});
    EXPECT_EQ(hour.count(), 1800000);
    EXPECT_EQ(hour.times().back(), 3600000);
}

// The generator turns five keys that each follow the last within 399 ms into one hold and drops
// three of them: only a roll (gaps below 120 ms on average) may form such a run; a slower stream
// keeps at most four close keys in a row.
TEST(SongAnalyzer, OnlyRollsFormRunsOfFiveCloseKeys) {
    struct Case {
        int gapMs;
        int keptOfTwenty;
        bool runOfFive;
    };
    for (const Case c :
         {Case{104, 20, true}, Case{156, 14, false}, Case{208, 16, false}, Case{416, 20, false}}) {
        std::vector<Onset> onsets;
        for (int k = 0; k < 20; ++k) {
            onsets.push_back({1500.0 + k * c.gapMs, 1.0f});
        }
        const AnalysisFrames f = SongAnalyzer::framesFromOnsets(onsets, 20000.0, AnalysisOptions{});
        std::vector<int> keyTimes; // as the generator times them
        for (const Spike& s : f.spikes) {
            keyTimes.push_back(keyTime(f, s));
        }
        EXPECT_EQ(int(keyTimes.size()), c.keptOfTwenty) << c.gapMs << " ms apart";
        bool run = false;
        for (std::size_t k = 0; k + 4 < keyTimes.size() && !run; ++k) {
            bool close = true;
            for (std::size_t j = k; j < k + 4; ++j) {
                close = close && keyTimes[j + 1] - keyTimes[j] <= 399;
            }
            run = close;
        }
        EXPECT_EQ(run, c.runOfFive) << c.gapMs << " ms apart";
    }
}

// Six close onsets that are no roll can keep only four keys: the weak one is among those left
// out, whatever its place in the run.
TEST(SongAnalyzer, ARunKeepsItsStrongestOnsets) {
    for (int weak = 0; weak < 6; ++weak) {
        std::vector<Onset> onsets;
        for (int k = 0; k < 6; ++k) {
            onsets.push_back({1500.0 + 156.0 * k, k == weak ? 0.2f : 1.0f});
        }
        const AnalysisFrames f = SongAnalyzer::framesFromOnsets(onsets, 20000.0, AnalysisOptions{});
        ASSERT_EQ(f.spikes.size(), 4u) << "weak onset " << weak;
        for (const Spike& s : f.spikes) {
            EXPECT_GT(std::abs(timing::hitTimeMs(keyTime(f, s)) - onsets[std::size_t(weak)].timeMs),
                      2.0)
                << "weak onset " << weak;
        }
    }
}

// A key whose time is at most the fall time would have to spawn before the music starts: the
// play field passes it over, so the analysis gives the first 0.9 s of a song no key.
TEST(SongAnalyzer, OnsetsTooEarlyToSpawnGetNoKey) {
    const double first = timing::hitTimeMs(timing::kFirstKeyTimeMs);
    const std::vector<Onset> onsets = {{300.0, 1.0f}, {first - 20.0, 1.0f}, {first + 40.0, 1.0f}};
    const AnalysisFrames f = SongAnalyzer::framesFromOnsets(onsets, 5000.0, AnalysisOptions{});
    ASSERT_EQ(f.spikes.size(), 1u);
    EXPECT_GT(keyTime(f, f.spikes[0]), timing::kFirstKeyTimeMs);
    // The boundary: the last frame keyed at the fall time gets no key, the next one does.
    struct Case {
        int step;
        int lastWithout;
    };
    for (const Case c : {Case{2, 551}, Case{52, 22}}) {
        AnalysisOptions options;
        options.stepMs = c.step;
        for (const int frame : {c.lastWithout, c.lastWithout + 1}) {
            const double onset = timing::hitTimeMs((frame - 1) * double(c.step));
            const AnalysisFrames g =
                SongAnalyzer::framesFromOnsets({{onset, 1.0f}}, 5000.0, options);
            EXPECT_EQ(g.spikes.size(), frame == c.lastWithout ? 0u : 1u) << c.step << " " << frame;
        }
    }
}

// On the built-in tables' 104 ms grid a key can sit up to 52 ms from its onset: only onsets
// that land within the snap bound of a frame get a key; at 52 ms every onset does.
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
        ASSERT_EQ(f.spikes.size(), c.keyed ? 1u : 0u)
            << c.step << " ms step, " << c.offGridMs << " ms off";
        if (c.keyed) {
            EXPECT_EQ(f.spikes[0].frame, frame) << c.step << " ms, " << c.offGridMs;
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
    for (const Spike& s : rolled.spikes) {
        rolledFrames.push_back(s.frame);
    }
    EXPECT_EQ(rolledFrames, (std::vector<int>{40, 42, 44, 46, 48}));

    // A built-in table's row keys only onsets within 6 ms of its grid.
    for (const double off : {-5.5, 5.5, -6.5, 6.5, 26.0}) {
        const double onset = 39 * 52.0 - timing::kHitLeadMs + off;
        const AnalysisFrames f = SongAnalyzer::framesFromOnsets(
            {{onset, 1.0f}}, 20000.0, AnalysisOptions::forTable(Level::Normal, 52, 384));
        EXPECT_EQ(f.spikes.size(), std::abs(off) < 6.0 ? 1u : 0u) << off << " ms off";
    }

    AnalysisOptions keepAll;
    keepAll.stepMs = 104;
    keepAll.maxSnapErrorMs = 0.0f;
    const double farOnset = 39 * 104.0 - timing::kHitLeadMs + 45.0;
    EXPECT_EQ(SongAnalyzer::framesFromOnsets({{farOnset, 1.0f}}, 20000.0, keepAll).spikes.size(),
              1u);
}

TEST(SongAnalyzer, AnalyzesAFileAndReportsAnUnreadableOne) {
    test::TempDir dir;
    const std::vector<double> times = clickTimes();
    // The file's analysis makes its onset function while decoding; the same song decoded whole
    // and analysed gives exactly the same frames (the function of uneven blocks equals that of
    // the whole buffer, across the points where the stream drops the audio it is done with).
    for (const char* ext : {".mp3", ".wav", ".ogg"}) {
        const std::string song = dir.file(std::string("song") + ext);
        ASSERT_TRUE(test::writeAudio(song, test::clicks(44100, 12.5, times), 44100, 1));
        const FileAnalysis streamed = SongAnalyzer::analyzeFile(song);
        const DecodeResult whole = AudioDecoder::decodeFile(song, SongAnalyzer::decodeOptions());
        ASSERT_TRUE(streamed.ok() && whole.ok()) << streamed.error << whole.error;
        const AnalysisFrames expected = SongAnalyzer::analyze(whole.pcm);
        EXPECT_EQ(streamed.frames.spikes, expected.spikes) << ext;
        EXPECT_EQ(streamed.frames.count(), expected.count()) << ext;
        ASSERT_EQ(streamed.frames.spikes.size(), times.size()) << ext;
    }

    test::writeText(dir.file("notes.mp3"), "not a song");
    const FileAnalysis bad = SongAnalyzer::analyzeFile(dir.file("notes.mp3"));
    EXPECT_FALSE(bad.ok());
    EXPECT_EQ(bad.frames.count(), 0);
}

// Whatever the format, the rate and the codec's delay (an MP3 without its Info tag keeps the
// encoder's and the decoder's delay in the stream), every key is centred in the band within
// 1.5 ms of its click's first sample.
TEST(SongAnalyzer, KeysSitOnTheirClicksInEveryFormat) {
    test::TempDir dir;
    const std::vector<double> times = {1300.3, 1880.7, 2514.1, 3090.9, 3702.5, 4266.6, 4890.2};
    struct Case {
        const char* ext;
        int rate;
        bool untagged;
    };
    for (const Case c :
         {Case{".wav", 44100, false}, Case{".flac", 48000, false}, Case{".ogg", 44100, false},
          Case{".ogg", 48000, false}, Case{".mp3", 44100, false}, Case{".mp3", 48000, true},
          Case{".mp3", 22050, true}, Case{".mp3", 16000, false}, Case{".mp3", 16000, true}}) {
        const std::string name = std::string(c.ext + 1) + " at " + std::to_string(c.rate) +
                                 (c.untagged ? " Hz, untagged" : " Hz");
        const std::string path = dir.file("clicks" + std::to_string(c.rate) + c.ext);
        ASSERT_TRUE(
            test::writeAudio(path, test::clicks(c.rate, 5.5, times, kClickAttackMs), c.rate, 1))
            << name;
        if (c.untagged) {
            ASSERT_TRUE(test::removeMp3InfoFrame(path)) << name;
        }
        const FileAnalysis a = SongAnalyzer::analyzeFile(path);
        ASSERT_TRUE(a.ok()) << name << ": " << a.error;
        ASSERT_EQ(a.frames.spikes.size(), times.size()) << name;
        for (std::size_t k = 0; k < times.size(); ++k) {
            EXPECT_NEAR(timing::hitTimeMs(keyTime(a.frames, a.frames.spikes[k])),
                        firstSampleMs(times[k], c.rate), 1.5)
                << name << ", click " << k;
        }
    }
}

} // namespace
} // namespace media
