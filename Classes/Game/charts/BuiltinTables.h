// The analysis frames of the fifteen built-in songs, generated from res/music by
// tools/tables/regenerate.sh into BuiltinTables.cpp
// and BuiltinLevelTables.cpp. Row s is built-in song s.
#pragma once

#include <cstdint>

// Heights (0..713) of each song's frames; entries at or past the song's frame count are 0.
extern const int32_t builtinHeights[15][4096];
// Frame times in ms, times[i] = (i + 1) * step (52 or 104 ms by song).
extern const int32_t builtinTimes[15][4096];
// Frames used in each row.
extern const int32_t builtinFrameCounts[15];
// The heights of the Easy and Hard charts (BuiltinLevelTables.cpp, same generator); they share
// the times and counts above.
extern const int32_t builtinEasyHeights[15][4096];
extern const int32_t builtinHardHeights[15][4096];
