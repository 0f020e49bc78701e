// The package root, data and music folders from options, the environment and the home folder.
#include "platform/desktop/host/DataPaths.h"

#include "engine/base/AtomicFile.h"
#include "engine/base/Log.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace desktop {

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

std::string trimSlash(std::string p) {
    while (p.size() > 1 && p.back() == '/') {
        p.pop_back();
    }
    return p;
}

std::string home() {
    std::string h = env("HOME");
    return h.empty() ? std::string(".") : trimSlash(h);
}

// XDG_MUSIC_DIR="$HOME/Music" from user-dirs.dirs, with $HOME expanded; empty when absent.
std::string userDirsMusic() {
    std::string config = env("XDG_CONFIG_HOME");
    if (config.empty()) {
        config = home() + "/.config";
    }
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_MUSIC_DIR=";
        if (line.rfind(key, 0) != 0) {
            continue;
        }
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        if (value.rfind("$HOME", 0) == 0) {
            value = home() + value.substr(5);
        }
        return value;
    }
    return {};
}

} // namespace

std::string DataPaths::packageRoot(const std::string& option) {
    return option.empty() ? defaultPackageRoot() : option;
}

std::string DataPaths::defaultPackageRoot() {
    return choosePackageRoot(programDir(), env("FALLBEAT_ROOT"), FALLBEAT_SOURCE_DIR);
}

std::string DataPaths::choosePackageRoot(const std::string& programDir,
                                         const std::string& rootVariable,
                                         const std::string& sourceDir) {
    if (!programDir.empty()) {
        std::error_code ec;
        const std::filesystem::path installed =
            std::filesystem::path(programDir) / kInstalledPackage;
        if (std::filesystem::is_directory(installed / "res", ec)) {
            const std::filesystem::path clean = std::filesystem::weakly_canonical(installed, ec);
            return ec ? installed.lexically_normal().string() : clean.string();
        }
    }
    return rootVariable.empty() ? sourceDir : rootVariable;
}

std::string DataPaths::programDir() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.parent_path().string();
}

std::string DataPaths::dataDir(const std::string& option) {
    if (!option.empty()) {
        return trimSlash(option);
    }
    const std::string xdg = env("XDG_DATA_HOME");
    if (!xdg.empty()) {
        return trimSlash(xdg) + "/fallbeat";
    }
    return home() + "/.local/share/fallbeat";
}

std::string DataPaths::musicDir(const std::string& option) {
    if (!option.empty()) {
        return trimSlash(option);
    }
    std::string dir = env("XDG_MUSIC_DIR");
    if (dir.empty()) {
        dir = userDirsMusic();
    }
    return dir.empty() ? home() + "/Music" : trimSlash(dir);
}

bool DataPaths::ensureDir(const std::string& path) {
    return engine::ensureFolder(path);
}

} // namespace desktop
