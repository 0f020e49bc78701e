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
