// The fixed layout of the built-in tables: which file each row is made from, its frame step
// and its frame count.
#pragma once

#include <array>

namespace tables {

struct BuiltinSong {
    const char* file; // relative to the repository root
    int stepMs;
    int frameCount;
};

inline constexpr int kRows = 15;
inline constexpr int kRowLength = 4096;
// Song 0's times row runs on for this many entries past its count (never read).
inline constexpr int kSong0ExtraTimes = 26;

inline constexpr std::array<BuiltinSong, kRows> kBuiltinSongs{{
    {"res/music/Battleground.mp3", 52, 2125},
    {"res/music/Fire_Breather.mp3", 52, 2244},
    {"res/music/Gut_Check.mp3", 52, 1907},
    {"res/music/Run.mp3", 52, 2268},
    {"res/music/The_Fiery_Furnace.mp3", 52, 2318},
    {"res/music/Don_t_Hate_Me.mp3", 104, 2069},
    {"res/music/Hang_for_Days.mp3", 104, 1379},
    {"res/music/It_s_All_Happening.mp3", 52, 2378},
    {"res/music/Outlet.mp3", 52, 2028},
    {"res/music/Up_Above.mp3", 104, 1256},
    {"res/music/Rubix_Cube.mp3", 104, 2137},
    {"res/music/Electro_Cabello.mp3", 104, 1826},
    {"res/music/If_I_Had_a_Chicken.mp3", 104, 1438},
    {"res/music/Do_It_Right.mp3", 104, 2139},
    {"res/music/Cut_and_Dry_Electronic_Hard.mp3", 104, 2128},
}};

} // namespace tables
