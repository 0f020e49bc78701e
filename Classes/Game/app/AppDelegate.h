// The game's entry into the engine: the launch sequence (view settings, asset lookup, first
// scene) and the song's pause and resume when the app goes to the background and comes back.
#pragma once

#include "engine/core/director/ApplicationDelegate.h"

#include <array>

// Installed by the platform as the Application's delegate; called on the main thread.
class AppDelegate : public engine::ApplicationDelegate {
public:
    // The sub-folders tried inside every search path, in this order, before the path itself.
    static constexpr std::array<const char*, 12> kResourceFolders = {
        "sounds",     "effect",      "pauseLayer", "digit",      "gameLayer", "gameMain",
        "startLayer", "changeLayer", "gameEnd",    "scoreLayer", "shop",      "fonts"};
    static constexpr float kDesignWidth = 1280.0f;
    static constexpr float kDesignHeight = 720.0f;

    // 8/8/8/8 colour, 24 depth, 8 stencil.
    void initGLContextAttrs() override;
    // View (a window only where the platform made none), design resolution 1280 x 720 show-all,
    // 2D projection, no statistics, 1/60 s frames, search path "res", the sub-folder order, and
    // the loading scene as the first scene.
    bool applicationDidFinishLaunching() override;
    // Stops the frame loop; pauses the song unless a play is paused (the record's pause flag).
    void applicationDidEnterBackground() override;
    // Restarts the frame loop; resumes the song unless a play is paused.
    void applicationWillEnterForeground() override;

    // Installs kResourceFolders as the engine's sub-folder order.
    static void setResourceSearchResolution();
};
