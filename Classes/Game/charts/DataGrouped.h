// The chart generator: turns a song's analysis frames into its chart. Stateless.
#pragma once

#include "Classes/Game/charts/MusicTimeKey.h"

#include <cstdint>

class DataGrouped {
public:
    // Makes a tap key at the start of every large enough sudden rise of the height profile, then
    // merges each run of five keys lying within 399 ms of one another into one hold key. Reads
    // `count` entries of `heights` and `times` and changes neither (null arrays or a count below
    // 2 give an empty chart). `sensitivity` lowers the rise threshold by 10 per unit; the game
    // passes 0. Engine thread; writes one debug log line per neighbour distance it measures.
    static MusicKeyVec parse(const int32_t* heights, const int32_t* times, int32_t count,
                             float sensitivity);
    static MusicKeyVec parse(const AnalysisFramesView& frames, float sensitivity) {
        return parse(frames.heights, frames.times, frames.count, sensitivity);
    }
};
