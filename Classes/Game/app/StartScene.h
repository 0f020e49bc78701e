// The title scene: built-in songs or the device's music, then the song list.
#pragma once

#include "engine/core/events/EventKeyboard.h"
#include "engine/core/nodes/Scene.h"

namespace engine {
class Ref;
}

// Made by the loading scene, the song list and both results scenes. Restarts the menu tune; the
// back key goes to the host's back handler and the scene stays. Main thread only.
class StartScene : public engine::Scene {
public:
    // Autoreleased, or null when set-up fails.
    static StartScene* create();
    bool init() override;

    // gameMode 0, then the song list (0.08 s fade).
    void menuAPPCallBack(engine::Ref* sender);
    // gameMode 1, then the song list (0.08 s fade).
    void menuLocalCallBack(engine::Ref* sender);
    // The settings screen (0.08 s fade); also the keys S and F2.
    void menuSettingsCallBack(engine::Ref* sender);
    void onKeyReleased(engine::EventKeyboard::KeyCode key);

protected:
    StartScene() = default;
    ENGINE_ALLOW_CREATE;

private:
    bool m_leaving = false; // settings chosen: a second press or key waits for the fade
};
