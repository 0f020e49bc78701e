// The autoplay bot: watches the play field of the running scene and plays it through the
// engine's touch input, as a player's fingers would (`fallbeat --autoplay`, tests, benchmarks).
#pragma once

#include "engine/core/math/Math.h"
#include "engine/core/memory/RefPtr.h"

#include <array>
#include <vector>

namespace engine {
class Node;
class Scene;
} // namespace engine

// Finds the play field by its scene-file node "key_1_black" and its keys by their tags
// (100 + 10N tap key, 200 + 10N hold head, 400 + 10N held body of lane N). Each lane has one
// finger, touch id N. A key is touched on the frame its centre is nearest the middle of the
// judgement band (the bounds of "key_1_black"); a tap finger lifts on the next step, a hold
// finger stays down until the drawn upper end of the held body has gone below the screen's lower
// edge. Does nothing while the field is paused. Call step() once after every frame; engine thread
// only.
class AutoPlayer {
public:
    enum class Mode {
        Play,    // touches every key
        MissAll, // never touches
    };

    explicit AutoPlayer(Mode mode = Mode::Play);
    ~AutoPlayer();
    AutoPlayer(const AutoPlayer&) = delete;
    AutoPlayer& operator=(const AutoPlayer&) = delete;

    void step();

    int taps() const { return m_taps; }
    int holds() const { return m_holds; }
    // Where lane N (1..4) is touched, design points: inside its touch box and no other.
    static engine::Vec2 lanePoint(int lane);

private:
    struct Finger {
        bool down = false;
        bool holding = false;
        engine::RefPtr<engine::Node> body;    // the held body, while holding
        engine::RefPtr<engine::Node> watched; // key approaching the band
        float lastY = 0;
    };

    engine::Node* findField();
    void press(int lane);
    void lift(int lane);

    Mode m_mode;
    engine::RefPtr<engine::Scene> m_scene;
    engine::Node* m_field = nullptr; // child of m_scene's tree
    engine::Node* m_band = nullptr;  // "key_1_black"
    std::array<Finger, 5> m_fingers;
    std::vector<engine::RefPtr<engine::Node>> m_touched; // keys already touched, until removed
    int m_taps = 0;
    int m_holds = 0;
};
