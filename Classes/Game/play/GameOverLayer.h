// The game-over banner: slides in over the stopped play field, holds, slides out and hands over
// to the over results scene.
#pragma once

#include "Classes/Game/play/EndOfPlayLayer.h"

// Made by the play field's gameOver: a backdrop dimmed to 100 under the "gameover" sprite of
// "GameOverLayer.csb"; hands over to a new GameOverScoreScene. Main thread only.
class GameOverLayer : public EndOfPlayLayer {
public:
    // Autoreleased, or null when init fails.
    static GameOverLayer* create();

protected:
    GameOverLayer();
    ENGINE_ALLOW_CREATE;

    engine::Node* findBanner(engine::Node* root) override;
    engine::Scene* createResults() override;
};
