// What the `fallbeat` command line asks of a run.
#pragma once

#include "platform/desktop/render/RendererKind.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

class LoopClock;

struct DesktopOptions {
    // No window and no sound device; a virtual clock of 1/60 s frames, as fast as the CPU goes.
    bool headless = false;
    // The autoplay bot plays every key.
    bool autoplay = false;
    // Stop after this many frames (0: run until the game quits or the play ends).
    int frames = 0;
    // PNG of the last frame, when not empty.
    std::string screenshot;
    // What draws the window and the screenshot (`--renderer`): the GPU renderer on OpenGL ES 2,
    // or SDL's renderer (also what a window falls back to when it cannot have a GL context).
    RendererKind renderer = RendererKind::Gles;
    // Options, unresolved (DataPaths resolves the defaults).
    std::string dataDir;
    std::string musicDir;
    // The package root holding res/ (default: $FALLBEAT_ROOT, else the source tree).
    std::string packageRoot;
    // Calibration: extra output delay in ms; stored under kAudioOffsetKey when given.
    std::optional<double> audioOffsetMs;
    // Timed input fed to the game (`--input`), and where the real input is written (`--record`);
    // empty for none. Format: docs/desktop.md.
    std::string inputFile;
    std::string recordFile;
    // `play --replay FILE`: plays a recorded play back. `--save-replay FILE`: where this run's
    // plays are recorded (the window records every play in the data folder's replays/ anyway).
    std::string replayFile;
    std::string saveReplay;
    // Headless frame times in ms, used in turn (uneven frames as a display would give); empty:
    // 1/60 s.
    std::vector<double> frameMs;
    // The window's frames at most this many a second (`--fps N`); 0: as the display goes.
    double fpsCap = 0.0;
    static constexpr double kFpsMin = 1.0;
    static constexpr double kFpsMax = 1000.0;
    // The window's loop clock (null: the system's). A loop on another clock (a test's fake)
    // plays sound on the virtual device, pulled frame by frame as headless.
    std::shared_ptr<LoopClock> clock;
    // Print results as one JSON object (play); the engine log goes to stderr anyway.
    bool json = false;
    // The difficulty of a play (`--difficulty`): 0 easy, 1 normal, 2 hard (kLevel* of the game).
    int level = 1;
    // `play --seed N`: lrand48's 48-bit state at the play's first lane draw (none: the process's
    // sequence, or the song's own with the same-lanes setting).
    std::optional<std::uint64_t> seed;
    // `play --rate R`: the playback rate, 0.5..2.0 (the song stretched with its pitch kept).
    double rate = 1.0;

    static constexpr const char* kAudioOffsetKey = "fallbeat.audioOffsetMs";
    // The calibration range: more than half a second of delay is no sound device's.
    static constexpr double kAudioOffsetLimitMs = 500.0;
    static bool isAudioOffsetValid(double ms) {
        return std::isfinite(ms) && ms >= -kAudioOffsetLimitMs && ms <= kAudioOffsetLimitMs;
    }
};

// What became of one chart entry in a play.
struct PlayHit {
    int key = 0;          // index into the chart
    int lane = 0;         // 1..4; 0 for an entry that made no key
    double timeMs = 0;    // the key's moment: its centre on the band's middle, song ms
    double holdEndMs = 0; // holds: from when letting go is no miss, song ms
    bool hold = false;
    // "perfect", "nice", "great", "miss", or "none" for an entry that made no key.
    std::string judgement;
    bool judged = false; // pressed in a window: offsetMs holds the press minus the moment
    double offsetMs = 0; // late positive
    bool holdBroken = false;
};

// The outcome of one play.
struct PlayResult {
    bool finished = false; // a results scene was reached
    bool won = false;
    int score = 0;
    int perfect = 0;
    int nice = 0;
    int great = 0;
    int miss = 0;
    int storms = 0;
    int chartSize = 0;
    double accuracy = 0.0; // percent
    int longestStreak = 0;
    std::string grade; // the letters stamped ("S", "SS", "SSS", "A" ... "D"); "" when lost
    int frames = 0;
    std::string difficulty = "normal"; // of the chart played: easy, normal or hard
    double rate = 1.0;                 // the playback rate
    // Key judgements (taps and hold heads) apart from hold ticks and holds let go too early.
    int keyPerfect = 0;
    int keyNice = 0;
    int keyGreat = 0;
    int keyMiss = 0;
    int holdTicks = 0;
    int holdBreaks = 0;
    int neverShown = 0; // keys the song ended before showing: it ended early
    std::uint64_t hash = 0;
    std::vector<PlayHit> hits;
    // Why the song could not be played (nothing else is filled then); "" for a play.
    std::string error;
};

} // namespace desktop
