// The player's game settings: free play, volumes, the audio offset, fullscreen, the hit-error
// bar and the lane keys.
#pragma once

#include "engine/core/events/EventKeyboard.h"

#include <array>
#include <functional>
#include <string>

// Kept in the settings store under "fallbeat." keys, apart from the player record. Values read
// back out of range (a hand-edited or damaged store) fall back to their defaults. Main thread
// only.
struct GameSettings {
    static constexpr const char* kMusicVolumeKey = "fallbeat.musicVolume";     // percent
    static constexpr const char* kEffectsVolumeKey = "fallbeat.effectsVolume"; // percent
    static constexpr const char* kAudioOffsetKey = "fallbeat.audioOffsetMs";
    static constexpr const char* kFullscreenKey = "fallbeat.fullscreen";
    static constexpr const char* kHitErrorBarKey = "fallbeat.hitErrorBar";
    // "fallbeat.sameLanes" (off by default): every play of a song at a difficulty draws the same
    // lanes, so its chart can be learned.
    static constexpr const char* kSameLanesKey = "fallbeat.sameLanes";
    // "fallbeat.freePlay" (off by default): plays cost no life and need none.
    static constexpr const char* kFreePlayKey = "fallbeat.freePlay";
    // "fallbeat.scrollSeconds": how long a key is drawn falling from its lane start to its lane
    // end, real seconds (0.4..2.0, 1.1 by default); only the pictures follow it.
    static constexpr const char* kScrollSecondsKey = "fallbeat.scrollSeconds";
    static constexpr double kScrollDefault = 1.1;
    static constexpr double kScrollMin = 0.4;
    static constexpr double kScrollMax = 2.0;
    static constexpr double kScrollStep = 0.1;
    // "fallbeat.hitOffsets": each judged press shows its offset in ms under the judgement.
    static constexpr const char* kHitOffsetsKey = "fallbeat.hitOffsets";
    // "fallbeat.rate": the playback rate chosen on the song list (0.5..2.0, steps of 0.1).
    static constexpr const char* kRateKey = "fallbeat.rate";
    static constexpr double kRateMin = 0.5;
    static constexpr double kRateMax = 2.0;
    static constexpr double kRateStep = 0.1;
    static constexpr int kVolumeStep = 10;
    static constexpr double kOffsetStepMs = 5.0;
    static constexpr double kOffsetLimitMs = 500.0;

    // "fallbeat.noFail" (off by default): a play whose life runs out goes on to the song's end,
    // and is then lost, marked as a no-fail play.
    static constexpr const char* kNoFailKey = "fallbeat.noFail";

    // "fallbeat.laneKey1".."fallbeat.laneKey4": the keyboard key of each lane, by its name ("D",
    // "Left Shift", "F5"); a letter or digit may also be stored as its character code.
    static constexpr const char* kLaneKeyKeys[4] = {"fallbeat.laneKey1", "fallbeat.laneKey2",
                                                    "fallbeat.laneKey3", "fallbeat.laneKey4"};
    static constexpr std::array<const char*, 4> kDefaultLaneKeys = {"D", "F", "J", "K"};

    int musicVolume = 100;      // 0..100: the menu tune and the song of a play
    int effectsVolume = 100;    // 0..100
    double audioOffsetMs = 0.0; // extra output delay, -500..500
    bool fullscreen = false;
    bool hitErrorBar = true; // on by default: a player wants to see early and late
    bool hitOffsets = false;
    double scrollSeconds = kScrollDefault;
    bool sameLanes = false;
    std::array<std::string, 4> laneKeys = {"D", "F", "J", "K"}; // four distinct bindable names

    static GameSettings load();
    // Writes every value and flushes the store.
    void save() const;
    // Puts the values in force: the volumes on the engine's players, the rest through the
    // platform's hook.
    void apply() const;

    static bool isOffsetValid(double ms);
    // A scroll time or rate within its range, on the 0.1 grid (1.1 and 1.0 are on it).
    static double clampScroll(double seconds);
    static double clampRate(double rate);
    // The rate of the next play (the song list's choice), read from the store on every call.
    static double rate();
    static void setRate(double rate);
    // The name a lane key is stored and shown by ("D", "Tab", "Right Ctrl"); "" for a key that
    // cannot play a lane: one the game uses elsewhere (Escape, Space, Return, Backspace, the
    // arrows, F11) or one without a name.
    static std::string laneKeyName(engine::EventKeyboard::KeyCode key);
    // True for the keys that keep their own work in menus and plays.
    static bool isReservedKey(engine::EventKeyboard::KeyCode key);
    // The key of a stored name (any case) or character code; KEY_NONE when it is not one.
    static engine::EventKeyboard::KeyCode laneKeyFromName(const std::string& name);
    // Free play, read from the store on every call (the rules ask at each play).
    static bool freePlay();
    static bool noFail();
    static void setNoFail(bool on);
    // Stores it and flushes the store at once.
    static void setFreePlay(bool on);
    // What the platform does with the offset and fullscreen (none: nothing). Given the values.
    static void setPlatformHook(std::function<void(const GameSettings&)> hook);
};
