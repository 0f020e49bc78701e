// The loading scene: makes sure the player record exists, loads the sixteen sprite sheets and
// moves on to the title.
#pragma once

#include "engine/core/nodes/Layer.h"

#include <array>

namespace engine {
class Scene;
}

// The first scene of the process, a plain scene holding this layer alone. Everything happens
// in its on-enter step, synchronously; 0.1 s later the title replaces it (0.1 s fade). It
// draws nothing. Main thread only.
class GameLoadingScene : public engine::Layer {
public:
    // The sheets, in loading order, found by their bare names.
    static constexpr std::array<const char*, 16> kSheets = {
        "gameLayer.plist",  "GameMainLayer.plist", "gameEnd.plist",   "changeLayer.plist",
        "pauseLayer.plist", "scoreLayer.plist",    "shopLayer.plist", "startLayer.plist",
        "right0.plist",     "right1.plist",        "click0.plist",    "electricize0.plist",
        "music0.plist",     "perfect0.plist",      "shansuo.plist",   "score0.plist"};

    // A plain scene holding one GameLoadingScene; autoreleased, or null on failure.
    static engine::Scene* scene();
    // Autoreleased, or null when set-up fails.
    static GameLoadingScene* create();
    bool init() override;
    void onEnter() override;
    void onExit() override;

    // Creates the record on a first run, loads the sheets and schedules loadingFinished.
    void loading();
    // Replaces the running scene with a new StartScene (0.1 s fade).
    static void loadingFinished();

protected:
    GameLoadingScene() = default;
    ENGINE_ALLOW_CREATE;
};
