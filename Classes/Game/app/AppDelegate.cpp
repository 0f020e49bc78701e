// The game's application delegate.
#include "Classes/Game/app/AppDelegate.h"

#include "Classes/Game/app/GameLoadingScene.h"
#include "Classes/Game/app/SelectionGlobals.h"
#include "Classes/Game/record/PlayHistory.h"
#include "Classes/Game/record/UserData.h"
#include "Classes/Lumo/Lumo_MusicManager.h"
#include "engine/base/Lifetime.h"
#include "engine/core/director/Director.h"
#include "engine/core/director/ResolutionPolicy.h"
#include "engine/core/director/View.h"
#include "engine/core/nodes/Scene.h"
#include "engine/files/FileUtils.h"

#include <string>
#include <vector>

using namespace engine;

void AppDelegate::initGLContextAttrs() {
    GLContextAttrs attrs;
    attrs.red = 8;
    attrs.green = 8;
    attrs.blue = 8;
    attrs.alpha = 8;
    attrs.depth = 24;
    attrs.stencil = 8;
    View::setGLContextAttrs(attrs);
}

bool AppDelegate::applicationDidFinishLaunching() {
    Director* director = Director::getInstance();
    View* view = director->getView();
    if (view == nullptr) {
        // A desktop build: no platform layer made a view before launch.
        view =
            View::createWithRect("Fallbeat", Rect(0.0f, 0.0f, kDesignWidth, kDesignHeight), 1.0f);
        if (view == nullptr) {
            return false;
        }
        director->setView(view);
    }
    view->setDesignResolutionSize(kDesignWidth, kDesignHeight, ResolutionPolicy::SHOW_ALL);
    director->setProjection(Director::Projection::TWO_D);
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60.0);

    FileUtils::getInstance()->addSearchPath("res");
    setResourceSearchResolution();

    // The selection of this run goes with the engine's shutdown: a later launch in the same
    // process starts with the values of a fresh load.
    Lifetime::remove("SelectionGlobals");
    Lifetime::add("SelectionGlobals", [] {
        gameMode = 0;
        songURL.clear();
        builtinIndex = 0;
        PlayHistory::lastPlay() = PlaySummary();
        songLevel = kLevelNormal;
    });

    Scene* first = GameLoadingScene::scene();
    if (first == nullptr) {
        return false;
    }
    director->runWithScene(first);
    return true;
}

void AppDelegate::setResourceSearchResolution() {
    std::vector<std::string> order(kResourceFolders.begin(), kResourceFolders.end());
    FileUtils::getInstance()->setSearchResolutionsOrder(order);
}

void AppDelegate::applicationDidEnterBackground() {
    Director::getInstance()->stopAnimation();
    // A paused play keeps its song paused; the pause overlay resumes it.
    if (!UserData::getInstance()->getPause()) {
        Lumo_MusicManager::pauseMusic();
    }
}

void AppDelegate::applicationWillEnterForeground() {
    Director::getInstance()->startAnimation();
    if (!UserData::getInstance()->getPause()) {
        Lumo_MusicManager::playMusic();
    }
}
