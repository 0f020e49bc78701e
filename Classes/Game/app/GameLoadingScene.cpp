// The loading scene.
#include "Classes/Game/app/GameLoadingScene.h"

#include "Classes/Game/app/StartScene.h"
#include "Classes/Game/record/UserData.h"
#include "engine/core/actions/Actions.h"
#include "engine/core/director/Director.h"
#include "engine/core/director/TransitionFade.h"
#include "engine/core/nodes/Scene.h"
#include "engine/ui/textures/SpriteFrameCache.h"

using namespace engine;

namespace {
constexpr float kStartDelay = 0.1f;
constexpr float kSceneFade = 0.1f;
} // namespace

Scene* GameLoadingScene::scene() {
    Scene* scene = Scene::create();
    GameLoadingScene* layer = GameLoadingScene::create();
    if (scene == nullptr || layer == nullptr) {
        return nullptr;
    }
    scene->addChild(layer);
    return scene;
}

GameLoadingScene* GameLoadingScene::create() {
    return createAndInit<GameLoadingScene>();
}

bool GameLoadingScene::init() {
    return Layer::init();
}

void GameLoadingScene::onEnter() {
    Layer::onEnter();
    loading();
}

void GameLoadingScene::onExit() {
    Layer::onExit();
}

void GameLoadingScene::loading() {
    UserData::getInstance()->isHaveSaveFile();
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    for (const char* sheet : kSheets) {
        cache->addSpriteFramesWithFile(sheet); // a missing sheet logs its own error
    }
    runAction(Sequence::create(DelayTime::create(kStartDelay),
                               CallFunc::create([] { loadingFinished(); })));
}

void GameLoadingScene::loadingFinished() {
    Director::getInstance()->replaceScene(TransitionFade::create(kSceneFade, StartScene::create()));
}
