// The song-cleared banner: slides in over the stopped play field, holds, slides out and hands over
// to the win results scene.
#pragma once

#include "engine/core/LayerColor.h"

namespace engine {
class Node;
}

// Made by the play field's gameWin and added to it at z-order 999; swallows every touch for its
// 1.9 s life, then removes itself from its parent and replaces the scene with a new
// GameWinScoreScene through a 1 s fade. Main thread only.
class GameWinLayer : public engine::LayerColor {
public:
    // Autoreleased, or null when init fails.
    static GameWinLayer* create();
    bool init() override;

    // Slides `banner` in from just right of the screen (0.2 s, sine ease-out), holds 1.5 s and
    // calls quiteAtion. Without a banner the overlay goes to the results scene on the next frame.
    void enterAtion(engine::Node* banner);
    // Slides `banner` out to just left of the screen (0.2 s) while the backdrop fades, then hands
    // over to the results scene.
    void quiteAtion(engine::Node* banner);

protected:
    GameWinLayer() = default;
    ENGINE_ALLOW_CREATE;

private:
    void showResults();
};
