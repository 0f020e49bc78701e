// The selection globals: the chosen song handed from the start and main scenes to the play field
// and the results scenes.
#pragma once

#include <cstdint>
#include <string>

// Process-wide, live for the whole process; a launch of the game hands them to engine::shutdown(),
// which sets them back to their values at load. Engine thread only, no locks.
// 0 built-in songs, 1 the device's music (the only two values ever written).
extern int32_t gameMode;
// Path of the chosen song; also the settings-store key of its best score. Empty at load.
extern std::string songURL;
// Row of the chosen song in the song list and, in built-in mode, index of its analysis table.
extern int32_t builtinIndex;
// Difficulty of the chosen song's chart: kLevelEasy, kLevelNormal (the standard chart, the value
// at load) or kLevelHard. The song list sets it from the player's choice.
inline constexpr int32_t kLevelEasy = 0;
inline constexpr int32_t kLevelNormal = 1;
inline constexpr int32_t kLevelHard = 2;
extern int32_t songLevel;
// "easy", "normal", "hard" (anything else reads as "normal").
const char* songLevelName(int32_t level);
