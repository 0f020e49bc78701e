// Background music and effects: file resolution and the backend calls in order.
#include "engine/audio/AudioEngine.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/core/director/Shutdown.h"
#include "engine/files/FileUtils.h"

#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using engine::AudioEngine;
using engine::RecordingAudioBackend;

namespace {

class AudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::shutdown();
        auto* files = engine::FileUtils::getInstance();
        files->setDefaultResourceRootPath(dir.path());
        files->addSearchPath("res");
        files->setSearchResolutionsOrder({"sounds"});
        tune = dir.write("res/sounds/Opening_Night.mp3", "tune");
        click = dir.write("res/sounds/buttonEff.mp3", "click");
        auto backend = std::make_unique<RecordingAudioBackend>();
        recorder = backend.get();
        AudioEngine::getInstance()->setBackend(std::move(backend));
    }
    void TearDown() override { engine::shutdown(); }

    testing_support::TempDir dir;
    std::string tune, click;
    RecordingAudioBackend* recorder = nullptr;
};

TEST_F(AudioEngineTest, RecordsEveryCallInOrderWithResolvedPaths) {
    AudioEngine* audio = AudioEngine::getInstance();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->playBackgroundMusic("sounds/Opening_Night.mp3", true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    unsigned id = audio->playEffect("buttonEff.mp3", false, 1.0f, 0.0f, 1.0f);
    EXPECT_GT(id, 0u);
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->stopEffect(id);
    audio->stopBackgroundMusic(true);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());

    EXPECT_EQ(recorder->ops(), (std::vector<std::string>{
                                   "playBackgroundMusic", "playEffect", "pauseBackgroundMusic",
                                   "resumeBackgroundMusic", "stopEffect", "stopBackgroundMusic"}));
    const auto& calls = recorder->calls();
    EXPECT_EQ(calls[0].path, tune);
    EXPECT_TRUE(calls[0].loop);
    EXPECT_EQ(calls[1].path, click);
    EXPECT_FALSE(calls[1].loop);
    EXPECT_FLOAT_EQ(calls[1].pitch, 1.0f);
    EXPECT_FLOAT_EQ(calls[1].pan, 0.0f);
    EXPECT_FLOAT_EQ(calls[1].gain, 1.0f);
    EXPECT_EQ(calls[4].id, id);
    EXPECT_TRUE(calls[5].releaseData);
}

TEST_F(AudioEngineTest, MissingFilesAreLoggedAndNotPlayed) {
    testing_support::LogCapture log;
    AudioEngine* audio = AudioEngine::getInstance();
    audio->playBackgroundMusic("sounds/Opening_Night.mp3", true);
    audio->playBackgroundMusic("nope.mp3", true); // the tune keeps playing
    EXPECT_EQ(audio->playEffect("missing.mp3"), 0u);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(recorder->ops(), (std::vector<std::string>{"playBackgroundMusic"}));
    EXPECT_TRUE(log.contains("AudioEngine: music \"nope.mp3\" not found in the search paths"));
    EXPECT_TRUE(log.contains("AudioEngine: effect \"missing.mp3\" not found in the search paths"));
}

TEST_F(AudioEngineTest, EffectParametersAreClampedToTheirRanges) {
    AudioEngine* audio = AudioEngine::getInstance();
    unsigned a = audio->playEffect("buttonEff.mp3", true, 0.0f, -3.0f, 2.0f);
    unsigned b = audio->playEffect("buttonEff.mp3", false, 1.5f, 0.25f, -1.0f);
    EXPECT_NE(a, b);
    auto effects = recorder->callsOf("playEffect");
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_FLOAT_EQ(effects[0].pitch, 1.0f);
    EXPECT_FLOAT_EQ(effects[0].pan, -1.0f);
    EXPECT_FLOAT_EQ(effects[0].gain, 1.0f);
    EXPECT_FLOAT_EQ(effects[1].pitch, 1.5f);
    EXPECT_FLOAT_EQ(effects[1].pan, 0.25f);
    EXPECT_FLOAT_EQ(effects[1].gain, 0.0f);
    EXPECT_EQ(recorder->getLoopingEffects(), (std::set<unsigned>{a}));
    audio->stopAllEffects();
    EXPECT_TRUE(recorder->getLoopingEffects().empty());
}

TEST(AudioEngineDefault, IsSilentButKeepsState) {
    engine::shutdown();
    testing_support::TempDir dir;
    engine::FileUtils::getInstance()->setDefaultResourceRootPath(dir.path());
    dir.write("m.mp3", "x");
    AudioEngine::getInstance()->playBackgroundMusic("m.mp3", false);
    EXPECT_TRUE(AudioEngine::getInstance()->isBackgroundMusicPlaying());
    AudioEngine::getInstance()->stopBackgroundMusic();
    EXPECT_FALSE(AudioEngine::getInstance()->isBackgroundMusicPlaying());
    engine::shutdown();
}

} // namespace
