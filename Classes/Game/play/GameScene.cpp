// The game scene: menu tune off, play field in.
#include "Classes/Game/play/GameScene.h"

#include "Classes/Game/play/Game4KeyLayer.h"
#include "engine/audio/AudioEngine.h"

#include <new>

using namespace engine;

// Makes a scene for one play: both create calls lead to init, which silences the menu tune,
// publishes the setup and adds the field.
GameScene* GameScene::create() {
    return create(PlaySetup::fromSelection());
}

GameScene* GameScene::create(const PlaySetup& setup) {
    GameScene* scene = new (std::nothrow) GameScene();
    if (scene == nullptr) {
        return nullptr;
    }
    // init reads m_setup, so it must be filled in first.
    scene->m_setup = setup;
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

bool GameScene::init() {
    if (!Scene::init()) {
        return false;
    }
    AudioEngine* audio = AudioEngine::getInstance();
    if (audio->isBackgroundMusicPlaying()) {
        audio->stopBackgroundMusic(true);
    }
    m_setup.select();
    m_field = Game4KeyLayer::create(m_setup);
    // Without a field init still succeeds, and field() returns null.
    if (m_field) {
        addChild(m_field);
    }
    return true;
}
