// A recorded play: its song (a built-in index, or a file with its size and modification time),
// difficulty, lane seed and chart with each entry's lane, and the presses, releases, leaves and
// returns of the lanes at their song times, with the results it reached. Scored again from these
// alone it gives the same results, whatever the frames it was drawn with (docs/desktop.md).
#pragma once

#include "Classes/Game/charts/MusicTimeKey.h"
#include "Classes/Game/play/PlaySetup.h"
#include "Classes/Game/play/model/PlaySession.h"
#include "platform/desktop/app/DesktopOptions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct PlayDetail;
struct PlaySetup;

namespace desktop {

struct Replay {
    static constexpr int kFormat = 2;
    // A replay file larger than this is refused before it is read.
    static constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

    // The song: a built-in index 0..14, or an audio file's absolute path with its size (bytes)
    // and modification time (s since the epoch) when the play was recorded.
    int builtinIndex = -1;
    std::string path;
    std::optional<std::int64_t> size;
    std::optional<std::int64_t> mtime;
    std::string difficulty = "normal"; // easy, normal or hard
    std::uint64_t seed = 0;            // lrand48's 48-bit state at the play's first lane draw
    bool seedGiven = false;            // a hand-written replay may leave it out
    // The chart played, with each entry's lane (0: no key); none: the song's chart of today,
    // lanes drawn from the seed.
    std::optional<MusicKeyVec> chart;
    std::optional<std::vector<int>> lanes;
    // The playback rate (0.5..2.0; the windows were in real ms), and the drawn fall time at the
    // start with each change the player made, at its song time (older readers ignore them).
    double rate = 1.0;
    double scrollSeconds = 1.1;
    std::vector<ScrollChange> scrollChanges;
    bool noFail = false;
    bool autoplay = false;               // recorded from the autoplay bot (for readers)
    std::optional<double> songEndMs;     // when the song ended, song ms
    std::vector<play::LaneInput> inputs; // in time order
    std::optional<PlayResult> result;
    bool resultHasHash = false; // a hand-written result may leave the hash out

    bool isBuiltin() const { return builtinIndex >= 0; }
    // The play a replay is recorded from; `path` of a device song is stat'ed for its identity.
    static Replay fromPlay(const PlayDetail& detail, const PlayResult& result, bool autoplay);
    // The setup that plays it (its chart and lanes when it has them).
    PlaySetup setup() const;

    std::string toJson() const;
    // Nothing on a fault, with `error` saying what in plain words.
    static std::optional<Replay> fromJson(const std::string& text, std::string& error);
    // Written atomically (a reader sees the old file or the new one).
    bool save(const std::string& path, std::string& error) const;
    static std::optional<Replay> load(const std::string& path, std::string& error);
};

// The results as one JSON object (the `--json` output of `fallbeat play`), and the same object
// with only the fields a replay's results compare on.
std::string resultJson(const PlayResult& result);

} // namespace desktop
