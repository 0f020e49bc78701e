// The setup of a play and the selection globals.
#include "Classes/Game/play/PlaySetup.h"

#include "Classes/Game/app/SelectionGlobals.h"
#include "Classes/Game/menus/MusicCatalogue.h"
#include "Classes/Game/settings/GameSettings.h"

// Carries the song choice between the selection globals and a PlaySetup, and derives the song's
// path and lane seed from it. fromSelection reads the globals and select writes them back, except
// for a source of None, which leaves them as they are.
PlaySetup PlaySetup::fromSelection() {
    PlaySetup setup;
    setup.source = ::gameMode == 1   ? Source::Device
                   : ::gameMode == 0 ? Source::Builtin
                                     : Source::None;
    setup.builtinIndex = ::builtinIndex;
    setup.path = ::gameMode == 1 ? ::songURL : std::string();
    setup.level = ::songLevel;
    setup.rate = GameSettings::rate();
    return setup;
}

void PlaySetup::select() const {
    if (source == Source::None) {
        return;
    }
    ::gameMode = isBuiltin() ? 0 : 1;
    ::builtinIndex = isBuiltin() ? builtinIndex : 0;
    ::songURL = songURL();
    ::songLevel = level;
}

std::string PlaySetup::songURL() const {
    if (!isBuiltin()) {
        return path;
    }
    if (builtinIndex >= 0 && builtinIndex < MusicCatalogue::kBuiltinSongCount) {
        return MusicCatalogue::kBuiltinPaths[static_cast<std::size_t>(builtinIndex)];
    }
    // An index outside the table falls back to the selected path, so select then writes that
    // global back unchanged.
    return ::songURL;
}

std::uint64_t PlaySetup::songSeed() const {
    // FNV-1a over the song's identity and the difficulty.
    const std::string identity =
        (isBuiltin() ? "builtin:" + std::to_string(builtinIndex) : "path:" + path) + "|" +
        songLevelName(level);
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : identity) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    // Keeps the low 48 bits, the width of lrand48's state.
    return hash & 0xffffffffffffull;
}
