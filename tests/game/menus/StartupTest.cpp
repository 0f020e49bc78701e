// Launch: view settings, asset lookup, the loading scene (record and sheets) and the title
// scene; the app going to the background and coming back while in the menus.
#include "Classes/Game/app/AppDelegate.h"
#include "Classes/Game/app/GameLoadingScene.h"
#include "Classes/Game/app/SelectionGlobals.h"
#include "Classes/Game/app/StartScene.h"
#include "Classes/Game/menus/GameMainScene.h"
#include "Classes/Game/menus/LifeShopLayer.h"
#include "Classes/Game/record/UserData.h"
#include "Classes/Game/results/GameOverScoreScene.h"
#include "Classes/Game/results/GameWinScoreScene.h"
#include "engine/core/director/View.h"
#include "engine/files/FileUtils.h"
#include "engine/storage/UserDefault.h"
#include "engine/ui/textures/SpriteFrameCache.h"
#include "tests/game/menus/MenuFixture.h"
#include "tests/support/game/GameFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace engine;
using menus_test::MenuFixture;

namespace {

class StartupTest : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        // The launch installs the lookup itself.
        FileUtils::destroyInstance();
        FileUtils::getInstance()->setDefaultResourceRootPath(
            testing_support::GameFixture::sourceDir());
        FileUtils::getInstance()->setWritablePath(writable);
    }
    std::string writable = FileUtils::getInstance()->getWritablePath();
    AppDelegate delegate;
};

TEST_F(StartupTest, LaunchSetsTheViewTheLookupAndRunsTheLoadingScene) {
    ASSERT_TRUE(app.launch(delegate));
    EXPECT_EQ(View::getGLContextAttrs(), (GLContextAttrs{8, 8, 8, 8, 24, 8}));
    View* view = app.director().getView();
    ASSERT_EQ(view, &app.view()); // the platform's view is kept
    EXPECT_EQ(view->getDesignResolutionSize().width, 1280.0f);
    EXPECT_EQ(view->getDesignResolutionSize().height, 720.0f);
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::SHOW_ALL);
    EXPECT_EQ(app.director().getProjection(), Director::Projection::TWO_D);
    EXPECT_FALSE(app.director().isDisplayStats());
    EXPECT_DOUBLE_EQ(app.director().getAnimationInterval(), 1.0 / 60.0);

    FileUtils* files = FileUtils::getInstance();
    const std::vector<std::string> paths = files->getSearchPaths();
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_TRUE(paths[1].ends_with("/res/")) << paths[1]; // after the default root
    EXPECT_EQ(files->getSearchResolutionsOrder(),
              (std::vector<std::string>{"sounds/", "effect/", "pauseLayer/", "digit/", "gameLayer/",
                                        "gameMain/", "startLayer/", "changeLayer/", "gameEnd/",
                                        "scoreLayer/", "shop/", "fonts/"}));
    EXPECT_TRUE(files->fullPathForFilename("buttonEff.mp3").ends_with("/res/sounds/buttonEff.mp3"));
    EXPECT_TRUE(files->fullPathForFilename("num_gold.fnt").ends_with("/res/fonts/num_gold.fnt"));
    EXPECT_TRUE(files->fullPathForFilename("sounds/Opening_Night.mp3")
                    .ends_with("/res/sounds/Opening_Night.mp3"));
    // res/music is not one of the twelve: its songs are not found by their bare names.
    EXPECT_EQ(files->fullPathForFilename("Gut_Check.mp3"), "");
    EXPECT_NE(files->fullPathForFilename("res/music/Gut_Check.mp3"), "");
}

TEST_F(StartupTest, ALaunchWithoutAViewOpensTheWindowView) {
    app.director().setView(nullptr);
    ASSERT_TRUE(app.launch(delegate));
    View* view = app.director().getView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getTitle(), "Fallbeat");
    EXPECT_EQ(view->getFrameSize().width, 1280.0f);
    EXPECT_EQ(view->getFrameSize().height, 720.0f);
    EXPECT_EQ(view->getDesignResolutionSize().width, 1280.0f);
}

TEST_F(StartupTest, LoadingWritesTheRecordLoadsTheSheetsAndFadesToTheTitle) {
    SpriteFrameCache::destroyInstance();
    ASSERT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("s.png"), nullptr);
    ASSERT_TRUE(app.launch(delegate));
    app.frames(1, 0.0f); // the loading scene enters
    ASSERT_NE(app.director().getRunningScene(), nullptr);
    EXPECT_NE(app.director().getRunningScene()->getChildren().front(), nullptr);
    EXPECT_NE(
        dynamic_cast<GameLoadingScene*>(app.director().getRunningScene()->getChildren().front()),
        nullptr);
    // The record exists, on disk, before any title scene.
    EXPECT_TRUE(UserDefault::getInstance()->getBoolForKey("isHaveSaveFileXml"));
    EXPECT_EQ(UserData::getInstance()->getLifeCount(), 5);
    EXPECT_EQ(UserData::getInstance()->getGold(), 100);
    // A frame of each sheet is in the cache.
    for (const char* frame : {"m_row.png", "s_bg.png", "paysucess.png", "d.png", "a.png"}) {
        EXPECT_NE(SpriteFrameCache::getInstance()->getSpriteFrameByName(frame), nullptr) << frame;
    }
    for (const char* sheet : GameLoadingScene::kSheets) {
        EXPECT_TRUE(SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded(sheet)) << sheet;
    }
    EXPECT_EQ(running<StartScene>(), nullptr);
    app.advance(0.09);
    EXPECT_FALSE(app.director().isInTransition());
    app.advance(0.02);
    EXPECT_TRUE(app.director().isInTransition());
    EXPECT_NE(advanceUntilRunning<StartScene>(0.12), nullptr);
}

TEST_F(StartupTest, ALaterRunRewritesNothingInTheRecord) {
    createRecord();
    UserData::getInstance()->setGoldCount(7);
    UserData::getInstance()->setLifeCount(2);
    ASSERT_TRUE(app.launch(delegate));
    app.frames(1, 0.0f);
    EXPECT_EQ(UserData::getInstance()->getGold(), 7);
    EXPECT_EQ(UserData::getInstance()->getLifeCount(), 2);
}

TEST_F(StartupTest, BackgroundAndForegroundInTheMenusPauseAndResumeTheSong) {
    ASSERT_TRUE(app.launch(delegate));
    app.advance(0.5);
    ASSERT_NE(running<StartScene>(), nullptr);
    host.clearCalls();
    app.enterBackground();
    EXPECT_FALSE(app.director().isAnimating());
    EXPECT_EQ(host.callNames(), std::vector<std::string>{"pauseMusic"});
    const uint64_t frames = app.director().getTotalFrames();
    app.frames(10);
    EXPECT_EQ(app.director().getTotalFrames(), frames); // drawing and scheduling stop
    app.enterForeground();
    EXPECT_TRUE(app.director().isAnimating());
    EXPECT_EQ(host.callNames(), (std::vector<std::string>{"pauseMusic", "playMusic"}));
}

TEST_F(StartupTest, WithThePauseFlagSetTheSongIsLeftAlone) {
    ASSERT_TRUE(app.launch(delegate));
    app.frames(1, 0.0f);
    UserData::getInstance()->setPause(true);
    host.clearCalls();
    app.enterBackground();
    app.enterForeground();
    EXPECT_TRUE(host.calls().empty());
    EXPECT_TRUE(app.director().isAnimating());
}

class StartSceneTest : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        loadSheets();
        createRecord();
    }
};

TEST_F(StartSceneTest, EachButtonSetsTheModeAndOpensTheSongList) {
    struct Case {
        const char* button;
        int mode;
    };
    for (const Case& c : {Case{"Button_app", 0}, Case{"Button_local", 1}}) {
        gameMode = 1 - c.mode;
        show(StartScene::create());
        const int clicks = clickCount();
        tapNode(node(c.button));
        EXPECT_EQ(clickCount(), clicks + 1);
        EXPECT_EQ(gameMode, c.mode) << c.button;
        app.frames(1);
        EXPECT_TRUE(app.director().isInTransition());
        EXPECT_NE(advanceUntilRunning<GameMainScene>(0.1), nullptr) << c.button;
    }
}

TEST_F(StartSceneTest, TheMenuTuneIsStoppedAndStartedAgain) {
    show(StartScene::create());
    audio->clear();
    show(StartScene::create()); // the tune is playing now
    EXPECT_EQ(audio->ops(),
              (std::vector<std::string>{"stopBackgroundMusic", "playBackgroundMusic"}));
    EXPECT_TRUE(audio->callsOf("stopBackgroundMusic")[0].releaseData);
    EXPECT_TRUE(audio->callsOf("playBackgroundMusic")[0].loop);
}

TEST_F(StartSceneTest, TheBackKeyCallsTheHostAndStays) {
    show(StartScene::create());
    StartScene* scene = running<StartScene>();
    for (auto key : {EventKeyboard::KeyCode::KEY_BACK, EventKeyboard::KeyCode::KEY_BACKSPACE}) {
        app.pressKey(key);
    }
    app.pressKey(EventKeyboard::KeyCode::KEY_A);
    app.frames(2);
    EXPECT_EQ(hostCalls("KeyBackClick"), 2) << "Return is no back key";
    EXPECT_EQ(running<StartScene>(), scene);
}

} // namespace

namespace {

// A package without its scene files is a broken asset; the screens still come up (empty) and
// keep running rather than crash.
TEST_F(StartSceneTest, ScreensSurviveMissingSceneFiles) {
    const std::string empty = FileUtils::getInstance()->getWritablePath() + "empty-package";
    std::filesystem::create_directories(empty);
    FileUtils::getInstance()->setDefaultResourceRootPath(empty);
    FileUtils::getInstance()->purgeCachedEntries();
    createRecord();
    UserData::getInstance()->saveGameTime();
    UserData::getInstance()->setLifeCount(2);
    show(StartScene::create());
    app.pressKey(EventKeyboard::KeyCode::KEY_BACK);
    show(GameMainScene::create());
    app.advance(1.0);
    show(GameWinScoreScene::create());
    app.advance(3.0);
    show(GameOverScoreScene::create());
    Scene* over = running<GameOverScoreScene>();
    ASSERT_NE(over, nullptr);
    over->addChild(LifeShopLayer::create());
    app.advance(1.0);
    EXPECT_NE(running<GameOverScoreScene>(), nullptr);
}

} // namespace
