// One process, two runs of the game, as a Java host that loads and unloads the core has them:
// the shutdown leaves nothing behind and the second start behaves as the first.
#include "Classes/Game/app/AppDelegate.h"
#include "Classes/Game/app/SelectionGlobals.h"
#include "Classes/Game/app/StartScene.h"
#include "Classes/Game/charts/MusicFileProcess.h"
#include "Classes/Game/play/Game4KeyLayer.h"
#include "Classes/Game/play/GameScene.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/base/Lifetime.h"
#include "engine/core/actions/ActionManager.h"
#include "engine/core/director/Application.h"
#include "engine/core/director/Director.h"
#include "engine/core/director/Scheduler.h"
#include "engine/core/director/Shutdown.h"
#include "engine/core/director/View.h"
#include "engine/core/events/EventDispatcher.h"
#include "engine/files/FileUtils.h"
#include "engine/storage/UserDefault.h"
#include "engine/ui/armature/ArmatureDataManager.h"
#include "engine/ui/labels/TextRasterizer.h"
#include "engine/ui/textures/SpriteFrameCache.h"
#include "engine/ui/textures/TextureCache.h"
#include "tests/support/LogCapture.h"
#include "tests/support/game/GameFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace {

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) {
        out += name + " ";
    }
    return out;
}

Game4KeyLayer* fieldOf(Scene* scene) {
    for (Node* child : scene ? scene->getChildren() : std::vector<Node*>{}) {
        if (auto* field = dynamic_cast<Game4KeyLayer*>(child)) {
            return field;
        }
    }
    return nullptr;
}

// Everything a run made is gone: no service is live, the process-wide objects are empty, and
// each service made afresh knows nothing of the run.
void expectNothingSurvived() {
    EXPECT_TRUE(Lifetime::live().empty()) << joined(Lifetime::live());
    Director* director = Director::getInstance();
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_EQ(director->getView(), nullptr);
    EXPECT_EQ(director->getTotalFrames(), 0u);
    EXPECT_EQ(director->getEventDispatcher().getListenerCount(), 0u);
    EXPECT_EQ(director->getActionManager().getNumberOfRunningActions(), 0u);
    EXPECT_EQ(director->getScheduler().getTimerCount(), 0u);
    EXPECT_EQ(Application::getInstance().getDelegate(), nullptr);
    EXPECT_EQ(View::getGLContextAttrs(), GLContextAttrs{});

    EXPECT_EQ(MusicFileProcess::getInstance()->pixNum, 0);
    EXPECT_EQ(MusicFileProcess::getInstance()->pixHeight, nullptr);
    EXPECT_TRUE(MusicFileProcess::getInstance()->getKeyTimeSpectrumVec().empty());
    EXPECT_EQ(gameMode, 0);
    EXPECT_EQ(songURL, "");
    EXPECT_EQ(builtinIndex, 0);

    FileUtils* files = FileUtils::getInstance();
    EXPECT_EQ(files->getWritablePath(), "");
    EXPECT_EQ(files->fullPathForFilename("buttonEff.mp3"), "");
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("s_bg.png"), nullptr);
    EXPECT_EQ(TextureCache::getInstance()->size(), 0u);
    EXPECT_EQ(ArmatureDataManager::getInstance()->getArmatureData("perfect"), nullptr);
    EXPECT_EQ(UserDefault::getInstance()->getStorePath(), "");
    EXPECT_FALSE(UserDefault::getInstance()->hasKey("isHaveSaveFileXml"));
    EXPECT_EQ(dynamic_cast<RecordingAudioBackend*>(AudioEngine::getInstance()->getBackend()),
              nullptr);
    EXPECT_NE(dynamic_cast<ApproximateTextRasterizer*>(TextRasterizer::getInstance()), nullptr);
    engine::shutdown(); // what the probes made
}

TEST(EngineLifetime, AShutdownLeavesNothingAndTheNextStartPlaysAsTheFirst) {
    testing_support::LogCapture log;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        {
            testing_support::GameFixture fx;
            AppDelegate delegate;
            ASSERT_TRUE(fx.app().launch(delegate));
            ASSERT_TRUE(fx.advanceUntil(
                [] {
                    return dynamic_cast<StartScene*>(Director::getInstance()->getRunningScene()) !=
                           nullptr;
                },
                1.0));
            EXPECT_TRUE(UserDefault::getInstance()->getBoolForKey("isHaveSaveFileXml"));
            ASSERT_TRUE(ArmatureDataManager::getInstance()->addArmatureFileInfo(
                "effect/perfect/perfect.ExportJson"));

            // A play of built-in song 3 from its table: keys fall as the song plays.
            gameMode = 0;
            builtinIndex = 2;
            songURL = "res/music/Gut_Check.mp3";
            fx.app().runScene(GameScene::create());
            Game4KeyLayer* field = fieldOf(Director::getInstance()->getRunningScene());
            ASSERT_NE(field, nullptr);
            ASSERT_TRUE(fx.advanceUntil([&fx] { return fx.song().playing; }, 1.0));
            fx.advance(4.0);
            EXPECT_GT(field->chartSize, 0);
            EXPECT_GT(field->nextEntry, 0u);
            EXPECT_FALSE(MusicFileProcess::getInstance()->getKeyTimeSpectrumVec().empty());
        }
        expectNothingSurvived();
    }
}

} // namespace
