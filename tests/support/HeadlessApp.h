// The headless application for tests: starts from a shut-down engine (engine::shutdown) and
// shuts it down again at the end, owning the Director for the test's lifetime,
// installs a 1280x720 view with the game's design resolution (show all) and a recording
// renderer, advances frames on a virtual clock and injects touches and keys.
// Positions are design points (origin lower left) unless a name says screen pixels.
// One HeadlessApp at a time; main thread only.
#pragma once

#include "engine/core/events/EventDispatcher.h"
#include "engine/core/events/EventKeyboard.h"
#include "engine/core/math/Math.h"
#include "tests/support/RecordingRenderer.h"

#include <vector>

namespace engine {
class ApplicationDelegate;
class Director;
class Scene;
class View;
} // namespace engine

namespace testing_support {

class HeadlessApp {
public:
    // Seconds per frame of frames() and advance().
    static constexpr float FRAME = 1.0f / 60.0f;
    static constexpr float DESIGN_WIDTH = 1280.0f;
    static constexpr float DESIGN_HEIGHT = 720.0f;

    // What frames are drawn into: the recording renderer (the default; see renderer()) or the
    // Director's null renderer, for long runs where the draw calls do not matter.
    enum class Rendering { Recording, Null };

    // `frameSize` in pixels: the window the view pretends to have.
    explicit HeadlessApp(engine::Size frameSize = {DESIGN_WIDTH, DESIGN_HEIGHT},
                         Rendering rendering = Rendering::Recording);
    explicit HeadlessApp(Rendering rendering)
        : HeadlessApp({DESIGN_WIDTH, DESIGN_HEIGHT}, rendering) {}
    // Shuts the engine down: scenes, the delegate installed by launch(), every service.
    ~HeadlessApp();
    HeadlessApp(const HeadlessApp&) = delete;
    HeadlessApp& operator=(const HeadlessApp&) = delete;

    engine::Director& director() const;
    engine::View& view() const;
    RecordingRenderer& renderer() { return m_renderer; }

    // Runs `scene` (first scene or replacement) and applies it with a frame of 0 s, so the
    // scene is entered and the clock has not moved.
    void runScene(engine::Scene* scene);
    // Launches through the engine's Application with `delegate` (not owned; must outlive
    // this object).
    bool launch(engine::ApplicationDelegate& delegate);
    void enterBackground();
    void enterForeground();

    // `n` frames of `dt` seconds.
    void frames(int n, float dt = FRAME);
    // Whole frames of FRAME until `seconds` have passed (a last shorter frame for the rest).
    void advance(double seconds);
    // Frames of FRAME until `condition` holds or `maxSeconds` pass; true when it held.
    template <class Condition>
    bool advanceUntil(Condition condition, double maxSeconds = 10.0) {
        const double end = m_time + maxSeconds;
        while (!condition()) {
            if (m_time >= end) {
                return false;
            }
            frames(1);
        }
        return true;
    }
    // Virtual seconds given to tick() since construction.
    double time() const { return m_time; }
    int frameCount() const { return m_frames; }

    // Touch injection in design points.
    void touchBegan(int id, engine::Vec2 at);
    void touchMoved(int id, engine::Vec2 at);
    void touchEnded(int id, engine::Vec2 at);
    void touchCancelled(int id, engine::Vec2 at);
    void touchesBegan(const std::vector<engine::TouchPoint>& points);
    void touchesMoved(const std::vector<engine::TouchPoint>& points);
    void touchesEnded(const std::vector<engine::TouchPoint>& points);
    void touchesCancelled(const std::vector<engine::TouchPoint>& points);
    // Down and up at the same place, no frame in between.
    void tap(engine::Vec2 at, int id = 0);
    // Touch injection in screen pixels (origin top left), through the view's conversion.
    void screenTouchBegan(int id, engine::Vec2 pixel);
    void screenTouchMoved(int id, engine::Vec2 pixel);
    void screenTouchEnded(int id, engine::Vec2 pixel);
    void screenTouchCancelled(int id, engine::Vec2 pixel);

    void keyPressed(engine::EventKeyboard::KeyCode code);
    void keyReleased(engine::EventKeyboard::KeyCode code);
    // Press then release.
    void pressKey(engine::EventKeyboard::KeyCode code);

private:
    RecordingRenderer m_renderer;
    double m_time = 0.0;
    int m_frames = 0;
};

} // namespace testing_support
