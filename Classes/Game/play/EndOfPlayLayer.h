// The end-of-play banner overlay shared by the game-over and song-cleared banners: the dimmed,
// touch-swallowing backdrop, the banner's slide in, hold and slide out, and the hand-over to a
// results scene.
#pragma once

#include "engine/core/nodes/LayerColor.h"

#include <cstdint>

namespace engine {
class Node;
class Scene;
} // namespace engine

// Added by the play field at z-order 999; swallows every touch for its 1.9 s life, then removes
// itself from its parent and replaces the scene with the subclass's results scene through a 1 s
// fade. A subclass names its dimming, scene file, banner and results scene. Main thread only.
class EndOfPlayLayer : public engine::LayerColor {
public:
    bool init() override;

    // Slides `banner` in from just right of the screen (0.2 s, sine ease-out), holds 1.5 s and
    // calls quiteAtion. Without a banner the overlay goes to the results scene on the next frame.
    void enterAtion(engine::Node* banner);
    // Slides `banner` out to just left of the screen (0.2 s) while the backdrop fades, then hands
    // over to the results scene.
    void quiteAtion(engine::Node* banner);

protected:
    // `dimOpacity` is the black backdrop's opacity; `sceneFile` holds the banner.
    EndOfPlayLayer(uint8_t dimOpacity, const char* sceneFile)
        : m_dimOpacity(dimOpacity), m_sceneFile(sceneFile) {}

    // The banner in the loaded tree `root`, or null when it is missing or of the wrong kind.
    virtual engine::Node* findBanner(engine::Node* root) = 0;
    // Called once with the banner found, before it slides in.
    virtual void dressBanner(engine::Node*) {}
    // A new (autoreleased) results scene, or null.
    virtual engine::Scene* createResults() = 0;

private:
    void showResults();

    uint8_t m_dimOpacity;
    const char* m_sceneFile;
};
