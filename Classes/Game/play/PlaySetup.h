// What a play is of: the song (a built-in index or a device path), the difficulty, the lane
// draw's seed and, for a replay, the chart itself. Given to the game scene; the selection
// globals are written from it where the game's scenes read them.
#pragma once

#include "Classes/Game/charts/MusicTimeKey.h"
#include "Classes/Game/play/model/PlaySession.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A change of the drawn scroll speed during a play, at its song time (what a replay keeps).
struct ScrollChange {
    std::int64_t atUs = 0; // song time, whole microseconds
    double seconds = 1.1;  // the new fall time from lane start to lane end, real seconds
};

struct PlaySetup {
    enum class Source {
        Builtin, // one of the songs that ship with the game
        Device,  // an audio file of the player's
        None,    // no song (a selection of neither kind): the field stays idle
    };
    Source source = Source::Builtin;
    int builtinIndex = 0;
    std::string path; // a device song's file
    int level = 1;    // kLevelEasy 0, kLevelNormal 1, kLevelHard 2
    // The lane draw's state (lrand48's 48 bits) at the play's first draw; none: the process's
    // sequence goes on (or the song's own seed, with the "same lanes" setting).
    std::optional<std::uint64_t> seed;
    // The chart to play (a replay's own); none: the analysis source's chart of the song.
    std::optional<MusicKeyVec> chart;
    // The lane of each entry of `chart` (0: the entry makes no key), as a replay recorded them;
    // none: drawn when the play starts.
    std::optional<std::vector<int>> lanes;
    // No fail as a replay recorded it; none: the player's setting.
    std::optional<bool> noFail;
    // The playback rate, 0.5..2.0 (the song stretched with its pitch kept).
    double rate = 1.0;
    // The drawn fall time at the start, real seconds (0.4..2.0), and its changes during the play
    // (a replay's); none: the player's setting, changed as the player changes it.
    std::optional<double> scrollSeconds;
    std::vector<ScrollChange> scrollChanges;

    // What the play is for. A practice or a watched replay costs no life, keeps no history row,
    // no best score, no record and no replay.
    enum class Mode {
        Play,
        // From `practiceFromMs` of song time to `practiceToMs` (0: the song's end), looping when
        // `practiceLoop`; the keys before the start are not in it. No fail.
        Practice,
        // A recorded play drawn again from `watchInputs` (the replay's), at 1: the player can
        // pause it and seek it by 5 s.
        Watch,
    };
    Mode mode = Mode::Play;
    double practiceFromMs = 0;
    double practiceToMs = 0;
    bool practiceLoop = false;
    std::vector<play::LaneInput> watchInputs;
    double watchSongEndMs = 0; // when the recorded play's song ended
    bool counts() const { return mode == Mode::Play; }

    // The selection globals' song and difficulty (gameMode, builtinIndex, songURL, songLevel).
    static PlaySetup fromSelection();
    // Writes the selection globals the scenes after the play read (gameMode, builtinIndex,
    // songURL, songLevel).
    void select() const;
    // The song's path as the song player opens it: a built-in song's package path, else `path`.
    std::string songURL() const;
    bool isBuiltin() const { return source == Source::Builtin; }
    // The seed of the "same lanes every play of a song" setting: 48 bits of a hash of the song
    // and the difficulty.
    std::uint64_t songSeed() const;
};
