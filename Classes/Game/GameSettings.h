// The player's game settings: free play, volumes, the audio offset, fullscreen and the hit-error
// bar.
#pragma once

#include <functional>

// Kept in the settings store under "fallbeat." keys, apart from the player record. Values read
// back out of range (a hand-edited or damaged store) fall back to their defaults. Main thread
// only.
struct GameSettings {
    static constexpr const char* kMusicVolumeKey = "fallbeat.musicVolume";     // percent
    static constexpr const char* kEffectsVolumeKey = "fallbeat.effectsVolume"; // percent
    static constexpr const char* kAudioOffsetKey = "fallbeat.audioOffsetMs";
    static constexpr const char* kFullscreenKey = "fallbeat.fullscreen";
    static constexpr const char* kHitErrorBarKey = "fallbeat.hitErrorBar";
    // "fallbeat.freePlay" (off by default): plays cost no life and need none.
    static constexpr const char* kFreePlayKey = "fallbeat.freePlay";
    static constexpr int kVolumeStep = 10;
    static constexpr double kOffsetStepMs = 5.0;
    static constexpr double kOffsetLimitMs = 500.0;

    // "fallbeat.noFail" (off by default): a play whose life runs out goes on to the song's end,
    // and is then lost, marked as a no-fail play.
    static constexpr const char* kNoFailKey = "fallbeat.noFail";

    int musicVolume = 100;      // 0..100: the menu tune and the song of a play
    int effectsVolume = 100;    // 0..100
    double audioOffsetMs = 0.0; // extra output delay, -500..500
    bool fullscreen = false;
    bool hitErrorBar = false;

    static GameSettings load();
    // Writes every value and flushes the store.
    void save() const;
    // Puts the values in force: the volumes on the engine's players, the rest through the
    // platform's hook.
    void apply() const;

    static bool isOffsetValid(double ms);
    // Free play, read from the store on every call (the rules ask at each play).
    static bool freePlay();
    static bool noFail();
    static void setNoFail(bool on);
    // Stores it and flushes the store at once.
    static void setFreePlay(bool on);
    // What the platform does with the offset and fullscreen (none: nothing). Given the values.
    static void setPlatformHook(std::function<void(const GameSettings&)> hook);
};
