// Where the desktop game finds its package, keeps its files and finds the player's music.
#pragma once

#include <string>

namespace desktop {

class DataPaths {
public:
    // The game package holding res/: `option` when given, else defaultPackageRoot().
    static std::string packageRoot(const std::string& option);
    // $FALLBEAT_ROOT when set and not empty, else the source tree this program was built from.
    static std::string defaultPackageRoot();
    // The data folder: `option` when given, else $XDG_DATA_HOME/fallbeat, else
    // ~/.local/share/fallbeat. Never ends in '/'.
    static std::string dataDir(const std::string& option);
    // The music folder: `option` when given, else $XDG_MUSIC_DIR, else the XDG_MUSIC_DIR line
    // of ~/.config/user-dirs.dirs (or $XDG_CONFIG_HOME's), else ~/Music.
    static std::string musicDir(const std::string& option);
    // Creates the folder and its parents; false (logged) when it cannot.
    static bool ensureDir(const std::string& path);
};

} // namespace desktop
