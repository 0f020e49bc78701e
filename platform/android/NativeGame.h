// The game as a native library drives it for a host: the engine's set-up and tear-down around the
// application delegate, one frame at a time, drawing into the host's GL surface, sounding through
// the host's audio track, and the host's input (touches, keys, text, the back key, background
// and foreground). The JNI entry points (JniBridge.cpp) forward to it.
#pragma once

#include "Classes/Game/app/AppDelegate.h"
#include "platform/android/KeyInput.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

namespace engine {
class HostBackend;
struct TouchPoint;
} // namespace engine
namespace history {
class ScoreHistory;
class StoredPlayHistory;
} // namespace history

namespace android_app {

class LibraryAudio;
class LibraryHostBackend;
class MixerSongPlayer;
class SurfaceRenderer;

// One per process (instance(), never destroyed: a host's audio thread may still pull while the
// process exits). Every call but audioPull() must come from the thread that called start() (the
// host's game thread, a GLSurfaceView's render thread): the engine is single-threaded, so a call
// from another thread is logged and ignored. Nothing here throws.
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

    // The host's backend (the Java VM's); the library's own methods are looked up before it.
    // Installs the host call utility's backend; null uninstalls it. Called when the library is
    // loaded and unloaded.
    void attachHost(engine::HostBackend* host);

    // Sets up the engine (package root, writable path, settings store, the score history in the
    // writable folder, the text service over the package's fonts, a view of the host's frame
    // size, the library's mixer when the host pulls its sound) and launches the application
    // delegate, whose first scene shows from the first frame. False, with the reason logged, when
    // the configuration is unusable or the launch fails; the engine is then left torn down. While
    // running, a second start only adopts the new frame size (a host that recreates its surface
    // keeps the game).
    bool start(const Config& config);
    // The host's GL surface of width x height pixels, its context current on the game thread:
    // from now on every frame is drawn into it with the GPU renderer. Called again after the
    // context was lost (a new context), the renderer makes its GL objects again there. False
    // (logged) when the context cannot draw; frames then draw nothing, as before a surface.
    bool surfaceCreated(int width, int height);
    // One frame of `seconds` (clamped to 0..0.25 s, as a long stall must not fire a burst of
    // timed callbacks). False when the game is not running or has asked to end.
    bool frame(double seconds);

    // Input. `eventTimeMs` is when the event happened, on the uptime clock (MotionEvent's and
    // KeyEvent's event time: CLOCK_MONOTONIC, in ms, the engine's EventClock); not finite or
    // negative when unknown. A press is judged at the song time it happened: the song clock
    // read when it is handled, less its age (while that clock runs in real time).
    // Screen pixels, origin top left. Points with a negative id or a coordinate that is not a
    // finite number are dropped (the game keys its touch effects by id).
    void touches(TouchPhase phase, std::span<const engine::TouchPoint> points, double eventTimeMs);
    // The device's back button: a press and a release of the engine's back key.
    void backKey(double eventTimeMs);
    // A hardware key (android.view.KeyEvent code) went down or up: KeyInput's mapping.
    void key(int androidKey, bool down, double eventTimeMs);
    // Typed text (UTF-8) from a keyboard or an input method: the MY MUSIC filter takes it.
    void text(const std::string& utf8, double eventTimeMs);

    void enterBackground();
    void enterForeground();
    // A new frame size in pixels; the design resolution is fitted again.
    void resize(int width, int height);
    // Flushes the settings store and tears the engine down; a later start() begins again. The
    // renderer and the mixer stay for it.
    void stop();

    // Sound. From audioStart on the library plays everything itself on one mixer at
    // `sampleRate` Hz (the menu tune, the effects and the song, the song's clock on the mixer's
    // samples), and the host pulls it with audioPull into its audio track; the host's own song
    // player is no longer called. A second audioStart (a new track) counts the frames from 0
    // again; at another rate the mixer is made anew (what played stops). False (logged) for a
    // rate outside 8000..192000.
    bool audioStart(int sampleRate);
    // Back to the host's song player and silent effects; the mixer is gone.
    void audioStop();
    // Any thread (the host's audio thread): fills `frames` frames of interleaved stereo float
    // into `out` and returns `frames`; silence and 0 before audioStart. `presentedFrame` and
    // `presentedNanos` are the track's latest timestamp (the index among the frames pulled since
    // audioStart that the track presented at that System.nanoTime), or negative when it has none.
    int audioPull(float* out, std::size_t frames, std::int64_t presentedFrame,
                  std::int64_t presentedNanos);
    // The song position the play reads, seconds, while the library's mixer plays a song; none
    // when it plays none or the host plays the songs.
    std::optional<double> songPosition() const;

    bool isRunning() const { return m_running; }
    // The play field's counts while a play is showing, else nothing.
    std::optional<PlayStatus> playStatus() const;

private:
    NativeGame();
    ~NativeGame() = delete;
    // True on the game thread; logs `what` and returns false elsewhere or before start().
    bool onGameThread(const char* what) const;
    // True when a call that may come before start() comes from the game thread, if any.
    bool mayChangeAudio(const char* what) const;
    void tearDown();
    // The engine's players on the mixer and the song player answered by it.
    void installAudio();
    void uninstallAudio();
    // Settings that act on the platform: the offset on the mixer, the lane keys on the keys.
    void applySettings(double audioOffsetMs, const std::array<std::string, 4>& laneKeys);
    // The time the engine is given for an event of the host's (uptime ms = EventClock's ms), or
    // none: unknown, or a song clock that does not run in real time.
    std::optional<double> eventTime(double eventTimeMs) const;
    // True on MY MUSIC's list, whose filter takes the lane letters as letters.
    static bool typesLetters();
    void dispatch(const KeyAction& action, double eventTimeMs);
    // The score history in `folder` installed for the game, and the totals it keeps.
    void installHistory(const std::string& folder);
    void uninstallHistory();

    AppDelegate m_delegate;
    std::thread::id m_thread;
    bool m_running = false;
    std::unique_ptr<LibraryHostBackend> m_hostBackend;
    std::unique_ptr<SurfaceRenderer> m_surface;
    bool m_drawing = false; // the surface's renderer is ready
    KeyInput m_keys;
    double m_audioOffsetMs = 0.0;
    // The mixer is made and destroyed on the game thread; audioPull holds this lock while it
    // mixes, so the mixer never goes while a pull uses it.
    mutable std::mutex m_audioMutex;
    std::unique_ptr<LibraryAudio> m_audio;
    std::unique_ptr<MixerSongPlayer> m_songPlayer;
    std::unique_ptr<history::ScoreHistory> m_store;
    std::unique_ptr<history::StoredPlayHistory> m_playHistory;
};

} // namespace android_app
