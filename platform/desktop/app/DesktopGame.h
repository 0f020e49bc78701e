// The desktop game: window or headless run, sound, input, the desktop host and the frame loop
// around the game's AppDelegate.
#pragma once

#include "Classes/Game/app/AppDelegate.h"
#include "engine/core/events/EventClock.h"
#include "platform/desktop/app/DesktopOptions.h"
#include "platform/desktop/app/FramePacing.h"
#include "platform/desktop/input/InputMapper.h"
#include "platform/desktop/input/InputScript.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

class AutoPlayer;
struct PlayDetail;
struct PlaySummary;
namespace media {
class Mixer;
}

namespace engine {
class Scene;
struct TouchPoint;
} // namespace engine

namespace desktop {

struct Replay;
class AudioDevice;
class DesktopHost;
class DesktopPlayHistory;
class EventStamper;
class LoopClock;
class SdlWindowView;

// One per process (it drives the engine's singletons). Main thread only. Set-up order: data
// folder and settings store, package lookup, text, mixer and device, audio backend, host
// methods, then the delegate's launch; teardown runs it backwards.
class DesktopGame {
public:
    using Clock = std::chrono::steady_clock;

    // `started`: when the process started, for the first-frame figure in the log.
    DesktopGame(DesktopOptions options, Clock::time_point started = Clock::now());
    ~DesktopGame();
    DesktopGame(const DesktopGame&) = delete;
    DesktopGame& operator=(const DesktopGame&) = delete;

    // The whole game from the loading scene until it quits (or --frames). Exit status.
    int run();
    // One play of `song` (a built-in index "0".."14" or an audio file path) through the real
    // GameScene, until a results scene shows. Exit status; `result` filled when it finished.
    int play(const std::string& song, PlayResult& result);

    // Exit status of a play whose results were reached but could not be saved (a read-only or
    // full data folder): the record or the leaderboard is not on disk.
    static constexpr int kExitUnsaved = 3;

    // Prints `result` as a table or, with json, as one JSON object, to standard output. A refused
    // song (`error` set) prints {"error": ...} with json and nothing without.
    static void printResult(const PlayResult& result, bool json);

private:
    bool setUp();
    void tearDown();
    // Runs frames until `done` holds, the game quits or the frame limit is reached.
    void loop(const std::function<bool()>& done);
    // The input of the frame about to be drawn for game clock `gameMs`, which is `nowMs` on the
    // loop's clock: the device brought up to now first, so that the song clock reads now.
    void input(double nowMs, double gameMs);
    void frame(double dt);
    // Waits as the pacing says for the frame after one that started at `startMs`.
    void pace(double startMs);
    // Decides the pacing from the window's display, vsync and the cap (logged when it changes).
    void updatePacing();
    void pollEvents();
    void dispatch(const InputAction& action);
    // The script's events due by the frame about to be drawn (time <= its game clock), through
    // the same keyboard mapping as the window's keys, each at its own time.
    void feedScript();
    // The game clock's time of something that happened at `timeMs` on the loop's clock (none:
    // now), for --record.
    double scriptMsOf(std::optional<double> timeMs) const;
    // The loop clock's time of game clock `ms` (a script's event).
    double loopMsOf(double gameMs) const;
    void record(const ScriptEvent& event);
    // Writes the replay of a play whose results have just come up (once per play).
    void saveReplayOfPlay();
    double nextFrameTime();
    static bool resultsShown();
    static void readResult(PlayResult& result);
    static void resultOf(const PlaySummary& play, PlayResult& result);
    // A replay's song: the one SONG names (when given), still there and the same file as when
    // the play was recorded; `path` the file to open. False (with the cause printed) otherwise.
    bool checkReplaySong(const Replay& replay, const std::string& song, std::string& path);
    // 0 when `result` is what the replay recorded (or it recorded none), else 1 with the
    // difference printed.
    static int compareWithReplay(const Replay& replay, const PlayResult& result);
    // Scores a replay from its inputs alone, without drawing.
    int rescore(const Replay& replay, const std::string& songPath, PlayResult& result);
    // The running scene and the dialog over it ("GameMainScene + LifeShopLayer"); "" while a
    // transition runs.
    static std::string screenName();
    // True on the MY MUSIC list, whose filter takes the lane letters as keys.
    static bool typesLetters();
    void background(bool on);
    bool writeScreenshot();
    // "KeyBackClick": puts the quit question over the running scene; false (its answer comes
    // later), or true when there is no scene to ask over.
    bool confirmQuit();
    void showLeaderboards(const std::string& table);
    // The record or the leaderboard could not be written to the data folder.
    bool progressUnsaved() const;
    // Shows the player once, in a tip, that progress is not being saved.
    void tellIfUnsaved(double dt);

    DesktopOptions m_options;
    Clock::time_point m_started;
    AppDelegate m_delegate;
    std::unique_ptr<media::Mixer> m_mixer;
    std::unique_ptr<AudioDevice> m_device;
    std::unique_ptr<DesktopHost> m_host;
    std::unique_ptr<DesktopPlayHistory> m_history; // installed as the game's PlayHistory
    std::unique_ptr<AutoPlayer> m_bot;
    SdlWindowView* m_window = nullptr; // owned by the Director
    InputMapper m_input;
    bool m_sdlVideo = false;
    bool m_ready = false;
    bool m_quit = false;
    bool m_hadFocus = false;
    bool m_inBackground = false;
    bool m_toldUnsaved = false;
    const engine::Scene* m_steadyScene = nullptr; // compared only, never dereferenced
    double m_steadyFor = 0.0;
    int m_frames = 0;
    // The loop's clock (the system's or a test's), the input stamps on it, the pacing.
    std::shared_ptr<LoopClock> m_clock;
    std::unique_ptr<EventStamper> m_stamper;
    engine::EventClock::Source m_previousEventClock;
    bool m_eventClockSet = false;
    double m_lastFrameMs = 0.0; // loop clock at the start of the last frame
    Pacing m_pacing;
    double m_pacedHz = -1.0; // the display's rate the vsync watch was judging at
    FrameDeadline m_deadline;
    VsyncWatch m_vsyncWatch;
    // The game's clock in ms: the frame times given to the engine so far.
    double m_clockMs = 0.0;
    // The input phase of the frame about to be drawn: its game clock and the loop clock then.
    double m_inputGameMs = 0.0;
    double m_inputNowMs = 0.0;
    double m_lastRecordedMs = 0.0; // --record's times never go back
    std::vector<ScriptEvent> m_script;
    std::size_t m_scriptNext = 0;
    std::ofstream m_record;
    std::string m_screen;                         // last logged by screenName()
    std::shared_ptr<const PlayDetail> m_replayed; // the last play whose replay was written
    bool m_replayFailed = false;                  // the last replay could not be written
    std::size_t m_frameMsNext = 0;
    int m_replaysSaved = 0;
};

} // namespace desktop
