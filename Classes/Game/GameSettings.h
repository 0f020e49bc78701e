// The player's game settings, kept in the settings store under "fallbeat." keys beside (never
// inside) the player record.
#pragma once

// Read and written through the engine's settings store on every call; engine thread only.
class GameSettings {
public:
    // "fallbeat.freePlay" (off by default): plays cost no life and need none.
    static constexpr const char* kFreePlayKey = "fallbeat.freePlay";

    static bool freePlay();
    // Stores it and flushes the store at once.
    static void setFreePlay(bool on);
};
