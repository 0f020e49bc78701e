// The scene of one play: stops the menu tune and holds the play field as its only child.
#pragma once

#include "engine/core/nodes/Scene.h"

// Made by the main scene, the over results scene's retry and the pause overlay's restart; each
// one is a new play of the song of the selection globals. Main thread only.
class GameScene : public engine::Scene {
public:
    // Autoreleased, or null when set-up fails.
    static GameScene* create();
    bool init() override;

protected:
    GameScene() = default;
    ENGINE_ALLOW_CREATE;
};
