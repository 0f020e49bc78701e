// The scene of one play: stops the menu tune and holds the play field as its only child.
#pragma once

#include "Classes/Game/play/PlaySetup.h"
#include "engine/core/nodes/Scene.h"

class Game4KeyLayer;

// Made by the main scene, the over results scene's retry and the pause overlay's restart (each
// a new play of the song of the selection globals), and by the platform with a setup of its own
// (a play from the command line, a replay). Main thread only.
class GameScene : public engine::Scene {
public:
    // Autoreleased, or null when set-up fails. The play of the selection globals.
    static GameScene* create();
    // The play of `setup`; the selection globals the later scenes read are written from it.
    static GameScene* create(const PlaySetup& setup);
    bool init() override;
    // The play field (null when it could not be made).
    Game4KeyLayer* field() const { return m_field; }

protected:
    GameScene() = default;
    ENGINE_ALLOW_CREATE;

private:
    PlaySetup m_setup;
    Game4KeyLayer* m_field = nullptr; // child
};
