// The autoplay bot: plays the field on the stage as a perfect player would (`fallbeat
// --autoplay`, tests, benchmarks), pressing every key at its moment on the song clock.
#pragma once

#include "Classes/Game/play/model/PlaySession.h"
#include "engine/core/math/Math.h"

#include <cstddef>
#include <vector>

class Game4KeyLayer;

// Drives the running play field through its input feed, so its presses land at their exact song
// times whatever the frame rate: each key is pressed at its moment; a tap is lifted 50 ms later,
// a hold when its drawn tail has left the screen. Nothing happens while the field is paused (its
// frame step does not run). Call step() once after every frame, so a new field is found; engine
// thread only.
class AutoPlayer {
public:
    enum class Mode {
        Play,    // presses every key
        MissAll, // never presses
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
    // How long a tap stays pressed, ms.
    static constexpr double kTapMs = 50.0;

private:
    void feed(Game4KeyLayer& field, double uptoMs);

    Mode m_mode;
    Game4KeyLayer* m_field = nullptr; // compared with the running field before any use
    std::size_t m_keysSeen = 0;
    std::vector<play::LaneInput> m_pending; // in time order
    int m_taps = 0;
    int m_holds = 0;
};
