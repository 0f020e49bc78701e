// The player's game settings, kept in the settings store under "fallbeat." keys beside (never
// inside) the player record.
#pragma once

// Read and written through the engine's settings store on every call; engine thread only.
class GameSettings {
public:
    // "fallbeat.freePlay" (off by default): plays cost no life and need none.
    static constexpr const char* kFreePlayKey = "fallbeat.freePlay";

    // "fallbeat.noFail" (off by default): a play whose life runs out goes on to the song's end,
    // and is then lost, marked as a no-fail play.
    static constexpr const char* kNoFailKey = "fallbeat.noFail";

    static bool freePlay();
    static bool noFail();
    static void setNoFail(bool on);
    // Stores it and flushes the store at once.
    static void setFreePlay(bool on);
};
