// The mixer pulled directly, with no device: the song clock, effects, music and looping.
#include "media/mixer/Mixer.h"
#include "media/mixer/SoundLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using media::Mixer;
using media::PcmBuffer;

constexpr int kRate = 48000;

// A stereo sound of `frames` frames whose left and right samples are `left` and `right`.
std::shared_ptr<const PcmBuffer> constant(std::size_t frames, float left, float right) {
    auto pcm = std::make_shared<PcmBuffer>();
    pcm->sampleRate = kRate;
    pcm->channels = 2;
    pcm->samples.resize(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        pcm->samples[i * 2] = left;
        pcm->samples[i * 2 + 1] = right;
    }
    return pcm;
}

// A stereo ramp: frame i holds i / frames on both sides.
std::shared_ptr<const PcmBuffer> ramp(std::size_t frames) {
    auto pcm = std::make_shared<PcmBuffer>();
    pcm->sampleRate = kRate;
    pcm->channels = 2;
    pcm->samples.resize(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        pcm->samples[i * 2] = pcm->samples[i * 2 + 1] = float(i) / float(frames);
    }
    return pcm;
}

std::vector<float> pull(Mixer& mixer, std::size_t frames) {
    std::vector<float> out(frames * 2, 99.0f);
    mixer.pull(out.data(), frames);
    return out;
}

TEST(SongClock, AdvancesByExactlyTheFramesPulledFreezesOnPauseAndResumes) {
    Mixer mixer(kRate);
    mixer.loadSong(ramp(kRate * 2)); // 2 s
    EXPECT_DOUBLE_EQ(mixer.songDuration(), 2.0);
    EXPECT_DOUBLE_EQ(mixer.songPosition(), 0.0);

    pull(mixer, 4800); // not playing yet: the clock stays at 0
    EXPECT_DOUBLE_EQ(mixer.songPosition(), 0.0);

    mixer.playSong();
    pull(mixer, 4800);
    pull(mixer, 512);
    EXPECT_EQ(mixer.songFramesPlayed(), 5312u);
    EXPECT_DOUBLE_EQ(mixer.songPosition(), 5312.0 / kRate);

    mixer.pauseSong();
    const std::vector<float> paused = pull(mixer, 9600);
    EXPECT_DOUBLE_EQ(mixer.songPosition(), 5312.0 / kRate);
    for (float s : paused) {
        ASSERT_EQ(s, 0.0f) << "a paused song is silent";
    }

    mixer.playSong();
    const std::vector<float> resumed = pull(mixer, 1);
    // The next frame heard is the one after the last one before the pause.
    EXPECT_FLOAT_EQ(resumed[0], 5312.0f / (kRate * 2));
    EXPECT_DOUBLE_EQ(mixer.songPosition(), 5313.0 / kRate);
    EXPECT_FALSE(mixer.isSongEnded());
}

TEST(SongClock, LatencyAndUserOffsetAreSubtractedAndTheTailIsHeardBeforeTheEnd) {
    Mixer mixer(kRate);
    mixer.setOutputLatency(0.05);
    mixer.setUserOffset(0.01);
    mixer.loadSong(constant(kRate, 0.25f, 0.25f)); // 1 s
    mixer.playSong();
    pull(mixer, 2400); // 50 ms pulled, none heard yet
    EXPECT_DOUBLE_EQ(mixer.songPosition(), 0.0);
    pull(mixer, 4800);
    EXPECT_NEAR(mixer.songPosition(), 0.15 - 0.06, 1e-12);

    // All samples pulled (1 s), but the last 60 ms are still on their way to the ear.
    pull(mixer, kRate - 7200);
    EXPECT_NEAR(mixer.songPosition(), 1.0 - 0.06, 1e-12);
    EXPECT_FALSE(mixer.isSongEnded());
    const std::vector<float> tail = pull(mixer, 2880); // exactly 60 ms of silence
    EXPECT_EQ(tail[0], 0.0f);
    EXPECT_TRUE(mixer.isSongEnded());
    EXPECT_FALSE(mixer.isSongPlaying());
    EXPECT_DOUBLE_EQ(mixer.songPosition(), 1.0);
    pull(mixer, 4800);
    EXPECT_DOUBLE_EQ(mixer.songPosition(), 1.0) << "the position stops at the duration";
}

TEST(SongClock, IsMonotonicWhenTheLatencyGrowsAndRestartsOnStopOrLoad) {
    Mixer mixer(kRate);
    mixer.loadSong(constant(kRate, 0.1f, 0.1f));
    mixer.playSong();
    pull(mixer, 9600);
    const double before = mixer.songPosition();
    mixer.setOutputLatency(0.1); // a device change: the clock must not run back
    EXPECT_DOUBLE_EQ(mixer.songPosition(), before);
    mixer.stopSong();
    EXPECT_DOUBLE_EQ(mixer.songPosition(), 0.0);
    EXPECT_FALSE(mixer.isSongPlaying());
    mixer.playSong();
    mixer.setOutputLatency(0.0);
    pull(mixer, 480);
    EXPECT_DOUBLE_EQ(mixer.songPosition(), 0.01);
    mixer.loadSong(constant(100, 0.1f, 0.1f));
    EXPECT_DOUBLE_EQ(mixer.songPosition(), 0.0);
    EXPECT_FALSE(mixer.isSongPlaying());
    // Playing again after the end starts over.
    mixer.playSong();
    pull(mixer, 200);
    EXPECT_TRUE(mixer.isSongEnded());
    mixer.playSong();
    EXPECT_FALSE(mixer.isSongEnded());
    EXPECT_DOUBLE_EQ(mixer.songPosition(), 0.0);
}

TEST(Mixer, EffectsMixWithGainAndPanAndEndOnTheirOwn) {
    Mixer mixer(kRate);
    const unsigned a = mixer.playEffect(constant(100, 0.5f, 0.5f), false, 1.0f, 0.0f, 1.0f);
    const unsigned b = mixer.playEffect(constant(50, 0.4f, 0.4f), false, 1.0f, 1.0f, 0.5f);
    EXPECT_GT(a, 0u);
    EXPECT_NE(a, b);
    std::vector<float> out = pull(mixer, 100);
    EXPECT_FLOAT_EQ(out[0], 0.5f);        // left: b is panned fully right
    EXPECT_FLOAT_EQ(out[1], 0.5f + 0.2f); // right: b at half gain
    EXPECT_FLOAT_EQ(out[49 * 2 + 1], 0.7f);
    EXPECT_FLOAT_EQ(out[50 * 2 + 1], 0.5f) << "b has ended";
    EXPECT_EQ(mixer.activeEffects(), 0);
    EXPECT_EQ(mixer.playEffect(nullptr, false, 1, 0, 1), 0u);

    // Loud voices are clipped, never wrapped.
    mixer.playEffect(constant(10, 0.9f, -0.9f), false, 1, 0, 1);
    mixer.playEffect(constant(10, 0.9f, -0.9f), false, 1, 0, 1);
    out = pull(mixer, 10);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], -1.0f);
}

TEST(Mixer, LoopingEffectAndMusicWrapAroundUntilStopped) {
    Mixer mixer(kRate);
    const unsigned id = mixer.playEffect(ramp(4), true, 1.0f, 0.0f, 1.0f);
    std::vector<float> out = pull(mixer, 10);
    const float expected[] = {0, 0.25f, 0.5f, 0.75f, 0, 0.25f, 0.5f, 0.75f, 0, 0.25f};
    for (int i = 0; i < 10; ++i) {
        EXPECT_FLOAT_EQ(out[i * 2], expected[i]) << "frame " << i;
    }
    mixer.stopEffect(id);
    EXPECT_EQ(pull(mixer, 4)[2], 0.0f);

    mixer.playMusic(ramp(4), true);
    EXPECT_TRUE(mixer.isMusicPlaying());
    out = pull(mixer, 6);
    EXPECT_FLOAT_EQ(out[5 * 2], 0.25f);
    mixer.pauseMusic();
    EXPECT_FALSE(mixer.isMusicPlaying());
    EXPECT_EQ(pull(mixer, 2)[0], 0.0f);
    mixer.resumeMusic();
    EXPECT_FLOAT_EQ(pull(mixer, 1)[0], 0.5f) << "music resumes where it paused";
    mixer.setMusicVolume(0.5f);
    EXPECT_FLOAT_EQ(pull(mixer, 1)[0], 0.375f);

    // A tune that does not loop ends and stops counting as playing.
    mixer.playMusic(ramp(4), false);
    pull(mixer, 5);
    EXPECT_FALSE(mixer.isMusicPlaying());
    mixer.stopMusic();
    EXPECT_FALSE(mixer.isMusicPlaying());
}

TEST(Mixer, TheSongFollowsTheMusicVolumeAndEffectsTheirOwn) {
    Mixer mixer(kRate);
    mixer.loadSong(constant(100, 0.8f, -0.4f));
    mixer.playSong();
    mixer.setMusicVolume(0.25f);
    std::vector<float> out = pull(mixer, 4);
    EXPECT_FLOAT_EQ(out[0], 0.2f);
    EXPECT_FLOAT_EQ(out[1], -0.1f);
    mixer.setMusicVolume(1.0f);
    mixer.setEffectsVolume(0.5f);
    mixer.playEffect(constant(10, 0.2f, 0.2f), false, 1.0f, 0.0f, 1.0f);
    out = pull(mixer, 1);
    EXPECT_FLOAT_EQ(out[0], 0.8f + 0.1f);
}

TEST(Mixer, PitchReadsFasterOrSlower) {
    Mixer mixer(kRate);
    mixer.playEffect(ramp(8), false, 2.0f, 0.0f, 1.0f);
    std::vector<float> out = pull(mixer, 5);
    EXPECT_FLOAT_EQ(out[1 * 2], 2.0f / 8);
    EXPECT_FLOAT_EQ(out[3 * 2], 6.0f / 8);
    EXPECT_EQ(out[4 * 2], 0.0f) << "twice as fast: done after 4 frames";
    mixer.playEffect(ramp(8), false, 0.5f, 0.0f, 1.0f);
    out = pull(mixer, 3);
    EXPECT_FLOAT_EQ(out[1 * 2], 0.5f / 8);
    EXPECT_FLOAT_EQ(out[2 * 2], 1.0f / 8);
}

TEST(SoundLoader, ConvertsMonoToStereoAndResamplesToTheDeviceRate) {
    PcmBuffer mono;
    mono.sampleRate = 22050;
    mono.channels = 1;
    for (int i = 0; i < 22050; ++i) {
        mono.samples.push_back(0.5f * float(std::sin(2 * M_PI * 441.0 * i / 22050.0)));
    }
    std::string error;
    const PcmBuffer out = media::SoundLoader::convert(mono, 48000, error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(out.channels, 2);
    EXPECT_EQ(out.sampleRate, 48000);
    EXPECT_NEAR(double(out.frames()), 48000.0, 2.0);
    // Still a 441 Hz sine of amplitude 0.5 (checked away from the filter's edges).
    for (std::size_t i = 1000; i < 47000; i += 997) {
        const double want = 0.5 * std::sin(2 * M_PI * 441.0 * double(i) / 48000.0);
        ASSERT_NEAR(out.samples[i * 2], want, 0.01) << "frame " << i;
        ASSERT_EQ(out.samples[i * 2], out.samples[i * 2 + 1]);
    }
    EXPECT_FALSE(media::SoundLoader::load("/nonexistent/x.mp3", 48000, error));
    EXPECT_NE(error.find("x.mp3"), std::string::npos) << error;
}

} // namespace

TEST(SongClock, SmoothingFollowsTheDeviceClockWithinTheLastBufferAndStaysMonotonic) {
    Mixer mixer(kRate);
    double now = 10.0;
    mixer.setSmoothingClock([&now] { return now; });
    mixer.loadSong(constant(kRate, 0.1f, 0.1f));
    mixer.playSong();
    pull(mixer, 480); // one 10 ms buffer handed over at t = 10 s
    EXPECT_DOUBLE_EQ(mixer.songPosition(), 0.01);
    now += 0.004;
    EXPECT_NEAR(mixer.songPosition(), 0.014, 1e-9) << "moves between pulls";
    now += 0.5;
    EXPECT_NEAR(mixer.songPosition(), 0.02, 1e-9) << "never more than the last buffer ahead";
    pull(mixer, 480);
    EXPECT_NEAR(mixer.songPosition(), 0.02, 1e-9) << "the next pull continues, no jump";
    mixer.pauseSong();
    now += 0.1;
    EXPECT_NEAR(mixer.songPosition(), 0.02, 1e-9) << "frozen while paused";
    mixer.setSmoothingClock(nullptr);
    EXPECT_NEAR(mixer.songPosition(), 0.02, 1e-9);
}
