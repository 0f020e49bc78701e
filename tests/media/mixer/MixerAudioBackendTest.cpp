// The engine's music and effect players on the mixer: effects decoded once, the music streamed,
// both played, looped and stopped; files that cannot be decoded are logged and do not play.
#include "media/mixer/MixerAudioBackend.h"
#include "media/mixer/Mixer.h"
#include "tests/media/AudioFiles.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace {

float peak(media::Mixer& mixer, std::size_t frames) {
    std::vector<float> out(frames * 2);
    mixer.pull(out.data(), frames);
    float p = 0.0f;
    for (float s : out) {
        p = std::max(p, std::abs(s));
    }
    return p;
}

TEST(MixerAudioBackend, PlaysDecodedFilesCachesThemAndLogsWhatCannotPlay) {
    using namespace media::test;
    TempDir dir;
    // A 22.05 kHz mono tune: decoded, spread to stereo and resampled to the mixer's rate.
    ASSERT_TRUE(writeAudio(dir.file("tune.wav"), sine(22050, 1, 0.5, 440.0), 22050, 1));
    ASSERT_TRUE(writeAudio(dir.file("click.flac"), sine(44100, 2, 0.05, 1000.0), 44100, 2));
    writeText(dir.file("broken.mp3"), "no audio here");

    media::Mixer mixer(44100);
    media::MixerAudioBackend backend(mixer);
    backend.playBackgroundMusic(dir.file("tune.wav"), true);
    EXPECT_TRUE(backend.isBackgroundMusicPlaying());
    EXPECT_NEAR(peak(mixer, 4410), 0.5f, 0.02f);
    for (int i = 0; i < 10; ++i) {
        peak(mixer, 4410); // one second: the half-second tune loops
    }
    EXPECT_TRUE(backend.isBackgroundMusicPlaying());
    EXPECT_GT(peak(mixer, 4410), 0.4f);
    backend.pauseBackgroundMusic();
    EXPECT_FALSE(backend.isBackgroundMusicPlaying());
    EXPECT_EQ(peak(mixer, 100), 0.0f);
    backend.resumeBackgroundMusic();
    EXPECT_TRUE(backend.isBackgroundMusicPlaying());

    const unsigned id = backend.playEffect(dir.file("click.flac"), false, 1.0f, 0.0f, 1.0f);
    EXPECT_GT(id, 0u);
    EXPECT_EQ(mixer.activeEffects(), 1);
    backend.playEffect(dir.file("click.flac"), false, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(backend.cachedSounds(), 1u) << "the effect is decoded once, the tune never whole";
    backend.stopAllEffects();
    EXPECT_EQ(mixer.activeEffects(), 0);

    backend.stopBackgroundMusic(true);
    EXPECT_FALSE(backend.isBackgroundMusicPlaying());
    EXPECT_EQ(peak(mixer, 100), 0.0f);

    // A preloaded tune plays from the stream opened ahead; one whose file is gone by the end of
    // its first round stops there instead of looping on nothing.
    backend.preloadBackgroundMusic(dir.file("tune.wav"));
    std::filesystem::remove(dir.file("tune.wav"));
    backend.playBackgroundMusic(dir.file("tune.wav"), true);
    EXPECT_TRUE(backend.isBackgroundMusicPlaying());
    EXPECT_NEAR(peak(mixer, 4410), 0.5f, 0.02f);
    for (int i = 0; i < 6; ++i) {
        peak(mixer, 4410);
    }
    EXPECT_FALSE(backend.isBackgroundMusicPlaying());
    EXPECT_EQ(peak(mixer, 100), 0.0f);
    backend.stopBackgroundMusic(true);

    testing_support::LogCapture log;
    EXPECT_EQ(backend.playEffect(dir.file("broken.mp3"), false, 1.0f, 0.0f, 1.0f), 0u);
    backend.playBackgroundMusic(dir.file("broken.mp3"), true);
    EXPECT_FALSE(backend.isBackgroundMusicPlaying());
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_NE(log.lines()[0].text.find("broken.mp3"), std::string::npos) << log.lines()[0].text;
}

} // namespace
