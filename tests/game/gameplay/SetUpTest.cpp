// Set-up and lifecycle of the play field: scene contents, the idle field of an unknown mode, the
// menu tune, and the start of a play.
#include "GameplayHarness.h"

#include "Classes/Game/app/ChangerLayer.h"
#include "engine/audio/AudioEngine.h"
#include "engine/ui/widgets/LoadingBar.h"

using namespace gameplay_test;
using engine::Node;

TEST_F(GameplayTest, TheFieldIsTheSceneOnlyChildWithCurtainBackgroundAndSceneFile) {
    UserData::getInstance()->setLevel(7);
    Game4KeyLayer* field = startPlay({tapAt(5000)});
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(engine::Director::getInstance()->getRunningScene()->getChildrenCount(), 1u);
    ChangerLayer* curtain = nullptr;
    for (Node* child : field->getChildren()) {
        if (auto* found = dynamic_cast<ChangerLayer*>(child)) {
            curtain = found;
        }
    }
    ASSERT_NE(curtain, nullptr);
    EXPECT_EQ(curtain->getLocalZOrder(), 100);
    EXPECT_EQ(field->visibleSize, engine::Size(1280, 720));
    auto* level = dynamic_cast<engine::TextBMFont*>(field->findDescendantByName("levelnum"));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->getString(), "7");
    EXPECT_EQ(field->scoreLabel->getString(), "0");
    EXPECT_EQ(field->keyboardHome, field->keyboard->getPosition());
    for (int lane = 1; lane <= 4; ++lane) {
        EXPECT_NE(field->laneButton[lane], nullptr) << lane;
        EXPECT_NE(field->hitKey[lane], nullptr) << lane;
        EXPECT_EQ(field->laneHoldTouchId[lane], -1);
    }
    EXPECT_EQ(field->laneBox[2], engine::Rect(350, 0, 300, 200));
    EXPECT_EQ(field->laneStart[3], engine::Vec2(660.52f, 775.82f));
    EXPECT_EQ(field->laneEnd[4], engine::Vec2(1146.88f, -36.36f));
    EXPECT_EQ(field->powerBar->getPercent(), 0);
}

TEST_F(GameplayTest, ThePlayBeginsHalfASecondAfterSetUpWithTheChosenSong) {
    songURL = "res/music/Gut_Check.mp3";
    Game4KeyLayer* field = startPlay({tapAt(5000)});
    fx.frames(29);
    EXPECT_EQ(fx.host().callCount("initPlayerWithURL"), 0);
    fx.frames(2);
    EXPECT_EQ(fx.host().callCount("initPlayerWithURL"), 1);
    EXPECT_EQ(fx.song().url, "res/music/Gut_Check.mp3");
    EXPECT_TRUE(fx.song().playing);
    fx.frames(1);
    EXPECT_FALSE(field->stormMarkOn[0]->isVisible());
    EXPECT_TRUE(field->stormMarkOff[0]->isVisible());
    EXPECT_GT(field->stormMarkOff[0]->getNumberOfRunningActions(), 0u) << "the off markers blink";
    // Three host calls a frame: position, length and the end test.
    fx.host().clearCalls();
    fx.frames(1);
    EXPECT_EQ(fx.host().callNames(),
              (std::vector<std::string>{"getMusicCurTimes", "getMusicTimes", "isMusicPlayEnd"}));
}

TEST_F(GameplayTest, AnUnknownModeLeavesTheFieldIdleAndTheMenuTuneIsStopped) {
    engine::AudioEngine::getInstance()->playBackgroundMusic("sounds/Opening_Night.mp3", true);
    ASSERT_TRUE(engine::AudioEngine::getInstance()->isBackgroundMusicPlaying());
    fx.audio().clear();
    gameMode = 5;
    GameScene* scene = GameScene::create();
    EXPECT_FALSE(engine::AudioEngine::getInstance()->isBackgroundMusicPlaying());
    ASSERT_FALSE(fx.audio().callsOf("stopBackgroundMusic").empty());
    EXPECT_TRUE(fx.audio().callsOf("stopBackgroundMusic")[0].releaseData);
    EXPECT_TRUE(log.contains("error!!!!1"));
    fx.app().runScene(scene);
    fx.advance(3.0);
    Game4KeyLayer* field = fieldOf(scene);
    EXPECT_TRUE(field->chart.empty());
    EXPECT_EQ(fx.host().callCount("playMusic"), 0);
    EXPECT_EQ(fx.host().callCount("getMusicCurTimes"), 0);
    // Only the lane buttons react.
    fx.app().touchBegan(1, {175, 100});
    EXPECT_EQ(field->laneButton[1]->getSpriteFrame(),
              engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("key_right_1.png"));
    EXPECT_EQ(field->perfectCount + field->missCount, 0);
}

TEST_F(GameplayTest, ADeviceSongTheHostCannotAnalyseLeavesTheFieldIdleNotOnTheLastSongsChart) {
    gameMode = 0;
    GameScene* builtin = GameScene::create(); // charts built-in song 0 into the analysis source
    ASSERT_FALSE(fieldOf(builtin)->chart.empty());
    gameMode = 1;
    songURL = "/sdcard/Music/broken.mp3";
    fx.host().define("getPixNumFrames", "()I", engine::HostValue::ofInt(0));
    GameScene* scene = GameScene::create();
    Game4KeyLayer* field = fieldOf(scene);
    EXPECT_TRUE(log.contains("proces data error!"));
    EXPECT_TRUE(log.contains("error!!!!1"));
    EXPECT_TRUE(field->chart.empty());
    EXPECT_EQ(field->chartSize, 0);
    fx.app().runScene(scene);
    fx.advance(1.0);
    EXPECT_EQ(fx.host().callCount("initPlayerWithURL"), 0) << "the play never begins";
}
