// The game as a native library drives it for a host: the engine's set-up and tear-down around the
// application delegate, one frame at a time, and the host's input (touches, the back key,
// background and foreground). The JNI entry points (JniBridge.cpp) forward to it.
#pragma once

#include "Classes/Game/app/AppDelegate.h"

#include <optional>
#include <span>
#include <string>
#include <thread>

namespace engine {
struct TouchPoint;
}

namespace android_app {

// One per process (instance()). Every call after start() must come from the thread that called
// start() (the host's game thread): the engine is single-threaded, so a call from another thread
// is logged and ignored. Nothing here throws.
class NativeGame {
public:
    struct Config {
        int width = 0; // the host's frame in pixels
        int height = 0;
        std::string packageRoot;  // the folder that holds res/
        std::string writablePath; // settings store and the game's own files; made if missing
    };

    enum class TouchPhase { Began, Moved, Ended, Cancelled };

    // The counts of the play that is showing.
    struct PlayStatus {
        int perfect = 0;
        int nice = 0;
        int great = 0;
        int miss = 0;
        int score = 0;
        int chartKeys = 0;
    };

    static NativeGame& instance();

    // Sets up the engine (package root, writable path, settings store, a headless view of the
    // host's frame size) and launches the application delegate, whose first scene shows from
    // the first frame. False, with the reason logged, when the configuration is unusable or the
    // launch fails; the engine is then left torn down. While running, a second start only
    // adopts the new frame size (a host that recreates its surface keeps the game).
    bool start(const Config& config);
    // One frame of `seconds` (clamped to 0..0.25 s, as a long stall must not fire a burst of
    // timed callbacks). False when the game is not running or has asked to end.
    bool frame(double seconds);
    // Screen pixels, origin top left. Points with a negative id or a coordinate that is not a
    // finite number are dropped (the game keys its touch effects by id).
    void touches(TouchPhase phase, std::span<const engine::TouchPoint> points);
    // The device's back button: a press and a release of the engine's back key.
    void backKey();
    void enterBackground();
    void enterForeground();
    // A new frame size in pixels; the design resolution is fitted again.
    void resize(int width, int height);
    // Flushes the settings store and tears the engine down; a later start() begins again.
    void stop();

    bool isRunning() const { return m_running; }
    // The play field's counts while a play is showing, else nothing.
    std::optional<PlayStatus> playStatus() const;

private:
    NativeGame() = default;
    // True on the game thread; logs `what` and returns false elsewhere or before start().
    bool onGameThread(const char* what) const;
    void tearDown();

    AppDelegate m_delegate;
    std::thread::id m_thread;
    bool m_running = false;
};

} // namespace android_app
