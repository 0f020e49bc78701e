// One chart entry (`MusicTimeKey`), the chart, and the borrowed view of a song's analysis frames.
// Plain values: they own nothing and are copied freely.
#pragma once

#include <cstdint>
#include <vector>

struct MusicTimeKey {
    int32_t frameIndex = 0;  // analysis frame where the rise that made this key began
    int32_t height = 0;      // analysis height at the top of that rise
    int32_t time = 0;        // when the key must be hit, ms on the music clock
    float holdLength = 0.0f; // drawn length of a hold body in points; 0 for a tap key
    int32_t keyType = 1;     // 1 tap key, 4 hold key (2 and 3 are drawn as tap keys)
};

// A chart: keys in ascending `frameIndex` (hence `time`) order; a hold key is one entry.
using MusicKeyVec = std::vector<MusicTimeKey>;

// The analysis frames of one song: parallel arrays of heights and frame times (ms), both holding
// at least `count` entries. Borrowed: the caller keeps the arrays alive while the view is used.
struct AnalysisFramesView {
    const int32_t* heights = nullptr;
    const int32_t* times = nullptr;
    int32_t count = 0;
};
