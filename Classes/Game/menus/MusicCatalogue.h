// The built-in song table: titles and package paths of the fifteen songs that ship with the game,
// in the order of their analysis tables.
#pragma once

#include <array>

namespace MusicCatalogue {

inline constexpr int kBuiltinSongCount = 15;
// The built-in list offers the first five songs only; the rest stay beside their tables.
inline constexpr int kBuiltinListCount = 5;

inline constexpr std::array<const char*, kBuiltinSongCount> kBuiltinTitles = {
    "Battleground",
    "Fire Breather",
    "Gut Check",
    "Run",
    "The Fiery Furnace",
    "Don't Hate Me",
    "Hang for Days",
    "It's All Happening",
    "Outlet",
    "Up Above",
    "Rubix Cube",
    "Electro Cabello",
    "If I Had a Chicken",
    "Do It Right",
    "Cut and Dry Electronic Hard",
};

inline constexpr std::array<const char*, kBuiltinSongCount> kBuiltinPaths = {
    "res/music/Battleground.mp3",
    "res/music/Fire_Breather.mp3",
    "res/music/Gut_Check.mp3",
    "res/music/Run.mp3",
    "res/music/The_Fiery_Furnace.mp3",
    "res/music/Don_t_Hate_Me.mp3",
    "res/music/Hang_for_Days.mp3",
    "res/music/It_s_All_Happening.mp3",
    "res/music/Outlet.mp3",
    "res/music/Up_Above.mp3",
    "res/music/Rubix_Cube.mp3",
    "res/music/Electro_Cabello.mp3",
    "res/music/If_I_Had_a_Chicken.mp3",
    "res/music/Do_It_Right.mp3",
    "res/music/Cut_and_Dry_Electronic_Hard.mp3",
};

// The artist the built-in songs are listed under (they are made with the game).
inline constexpr const char* kBuiltinArtist = "Fallbeat";

// The row the song list shows when the device has no music.
inline constexpr const char* kEmptyLibraryMessage = "No music found on this device";

} // namespace MusicCatalogue
