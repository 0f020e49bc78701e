// A headless game for tests and benchmarks: the Director with a 1280x720 view, res/ on the
// game's search paths, the sixteen sprite sheets loaded, a temporary writable folder with a
// fresh settings store, a recording audio backend, and a recording fake host activity whose
// song player runs on a scripted clock. Free of test-framework code.
#pragma once

#include "tests/support/FakeHost.h"
#include "tests/support/HeadlessApp.h"

#include <memory>
#include <string>

class AutoPlayer;
namespace engine {
class RecordingAudioBackend;
}

namespace testing_support {

// The fake host's song player. Its position advances with the engine's frames (a scheduler
// update that runs after the actions and before every node's update) while it plays, and stops
// at the song's length, which ends the song. Like a real host's player, a stopped song stays
// silent on playMusic until the next initPlayerWithURL. Seconds throughout.
struct SongClock {
    double length = 120.0;
    double position = 0.0;
    bool playing = false;
    bool ended = false;
    bool stopped = false; // stopMusic since the last initPlayerWithURL
    std::string url;      // last path given to initPlayerWithURL
    double rate = 1.0;    // "setMusicRate": song seconds a second
    std::string preview;  // the song previewing ("playPreview"); "" when stopped
    int seeks = 0;        // "seekMusic" calls

    void advance(double dt);
};

// One at a time; engine thread only. Construction resets the engine singletons it sets up
// (Director, FileUtils, settings store, audio); sheets and armature files stay cached across
// fixtures since they never change.
class GameFixture {
public:
    struct Options {
        double songSeconds = 120.0;
        // Record draw calls (slower); off uses the null renderer.
        bool recordDraws = false;
    };

    GameFixture();
    explicit GameFixture(Options options);
    ~GameFixture();
    GameFixture(const GameFixture&) = delete;
    GameFixture& operator=(const GameFixture&) = delete;

    HeadlessApp& app() { return *m_app; }
    FakeHost& host() { return m_host; }
    SongClock& song() { return m_song; }
    engine::RecordingAudioBackend& audio() { return *m_audio; }
    // The temporary writable folder (ends in '/'); removed with the fixture.
    const std::string& writablePath() const { return m_writable; }

    // The bot that plays after every frame of frames() and advance(); null for none. Not owned.
    void setAutoPlayer(AutoPlayer* player) { m_player = player; }
    // `n` frames of 1/60 s, each followed by the bot's step.
    void frames(int n = 1);
    // Frames until `seconds` have passed.
    void advance(double seconds);
    // Frames until `condition` holds or `maxSeconds` pass; true when it held.
    template <class Condition>
    bool advanceUntil(Condition condition, double maxSeconds) {
        const double end = m_app->time() + maxSeconds;
        while (!condition()) {
            if (m_app->time() >= end) {
                return false;
            }
            frames(1);
        }
        return true;
    }

    // The repository root (FALLBEAT_SOURCE_DIR, else the source tree this was built from).
    static std::string sourceDir();

private:
    void defineHost();

    std::unique_ptr<HeadlessApp> m_app;
    FakeHost m_host;
    SongClock m_song;
    engine::RecordingAudioBackend* m_audio = nullptr; // owned by the AudioEngine
    std::string m_writable;
    AutoPlayer* m_player = nullptr;
};

} // namespace testing_support
