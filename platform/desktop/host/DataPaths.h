// Where the desktop game finds its package, keeps its files and finds the player's music.
#pragma once

#include <string>

namespace desktop {

class DataPaths {
public:
    // The game package holding res/: `option` when given, else defaultPackageRoot().
    static std::string packageRoot(const std::string& option);
    // Where `cmake --install` puts the package for a program in <prefix>/bin, relative to the
    // program's folder.
    static constexpr const char* kInstalledPackage = "../share/fallbeat";
    // The package beside this program (kInstalledPackage from its folder) when that holds res/,
    // else $FALLBEAT_ROOT when set and not empty, else the source tree the program was built
    // from. So an installed game runs wherever it was installed or moved to, and a build runs
    // from its source tree.
    static std::string defaultPackageRoot();
    // That choice for a program in `programDir` ("" when unknown), a $FALLBEAT_ROOT value and a
    // source tree.
    static std::string choosePackageRoot(const std::string& programDir,
                                         const std::string& rootVariable,
                                         const std::string& sourceDir);
    // The folder of the running program (from /proc/self/exe); "" when it cannot be read.
    static std::string programDir();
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
