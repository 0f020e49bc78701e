// A recorded play: what the play field was given frame by frame (the frame times, the input, the
// song clock's answers) and from where it started (the song, the lane choice's random state, the
// analysis version), with the results it reached. Played back it gives the same results.
#pragma once

#include "platform/desktop/app/DesktopOptions.h"
#include "platform/desktop/host/DesktopHost.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

struct Replay {
    static constexpr int kFormat = 1;

    // One input given to the engine before the tick of frame `frame` (0: the play's first).
    struct Input {
        enum class Kind {
            KeyPressed,
            KeyReleased,
            TouchBegan,
            TouchMoved,
            TouchEnded,
            TouchCancelled
        };
        int frame = 0;
        double ms = 0.0; // since the play's start, for readers
        Kind kind = Kind::TouchBegan;
        int key = 0; // engine key code
        int id = 0;
        float x = 0.0f; // design points
        float y = 0.0f;
    };

    std::string song; // as `fallbeat play` takes it: a built-in index or an absolute path
    int gameMode = 0;
    int builtinIndex = 0;
    std::string songURL;
    int analysisVersion = 0;
    // The chart's difficulty: "easy", "normal" or "hard" (a replay without it is of Normal).
    std::string difficulty = "normal";
    std::array<unsigned short, 3> seed{}; // lrand48's state when the play began
    bool autoplay = false;
    float transition = 0.0f;        // the fade into the play, s (0: none)
    std::vector<double> frameTimes; // s, from the play's first frame to its results
    std::vector<Input> inputs;
    SongClockTape clock;
    std::optional<PlayResult> result;

    std::string toJson() const;
    // Nothing on a fault, with `error` saying what.
    static std::optional<Replay> fromJson(const std::string& text, std::string& error);
    bool save(const std::string& path, std::string& error) const;
    static std::optional<Replay> load(const std::string& path, std::string& error);
};

// The results as one JSON object (the `--json` output of `fallbeat play`).
std::string resultJson(const PlayResult& result);

} // namespace desktop
