// Sets the package up as the game does (search path "res", the game's twelve sub-folders and
// sixteen sprite sheets, the FreeType text service) and renders scenes off screen.
// Main thread only; uses the engine's singletons (Director, FileUtils, caches).
#pragma once

#include "engine/core/nodes/Scene.h"

#include <string>

namespace desktop {

class FrameTarget;

class ScenePreview {
public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;

    // Points the file lookup at `packageRoot` (search path "res" after it, the twelve
    // sub-folders), installs the FreeType text service and loads the sixteen sheets.
    // False when a sheet is missing (the others are still loaded).
    static bool installPackage(const std::string& packageRoot);

    // A scene with "bg.jpg" at (0, 0) and the scene file's tree over it, sized to the design
    // area and laid out, as the game's screens build themselves. Null when the file does not
    // load. With `withBackground` false only the tree is added.
    static engine::Scene* sceneFromFile(const std::string& file, bool withBackground = true);

    // Runs `scene` in the Director with a headless 1280x720 view drawing into `target`,
    // for `seconds` of 1/60 s frames (at least one frame), and leaves the last frame in
    // the target. A scene already running is replaced; the renderer is uninstalled after.
    static void render(engine::Scene* scene, FrameTarget& target, float seconds);
};

} // namespace desktop
