// The song-cleared banner: slides in over the stopped play field, holds, slides out and hands over
// to the win results scene.
#pragma once

#include "Classes/Game/play/EndOfPlayLayer.h"

// Made by the play field's gameWin: a backdrop dimmed to 50 under the "winbg_1" banner of
// "GameWinLayer.csb", whose "win_5" star blinks; hands over to a new GameWinScoreScene.
// Main thread only.
class GameWinLayer : public EndOfPlayLayer {
public:
    // Autoreleased, or null when init fails.
    static GameWinLayer* create();

protected:
    GameWinLayer();
    ENGINE_ALLOW_CREATE;

    engine::Node* findBanner(engine::Node* root) override;
    // Starts the star's endless blink (0.4 s steps to 100, 200, 100 and 255).
    void dressBanner(engine::Node* banner) override;
    engine::Scene* createResults() override;
};
