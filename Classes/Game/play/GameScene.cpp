// The game scene: menu tune off, play field in.
#include "Classes/Game/play/GameScene.h"

#include "Classes/Game/play/Game4KeyLayer.h"
#include "engine/audio/AudioEngine.h"

using namespace engine;

GameScene* GameScene::create() {
    return createAndInit<GameScene>();
}

bool GameScene::init() {
    if (!Scene::init()) {
        return false;
    }
    AudioEngine* audio = AudioEngine::getInstance();
    if (audio->isBackgroundMusicPlaying()) {
        audio->stopBackgroundMusic(true);
    }
    if (Game4KeyLayer* field = Game4KeyLayer::create()) {
        addChild(field);
    }
    return true;
}
