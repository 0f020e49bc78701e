// The game's own scenes by name ("scene:StartScene", "scene:GameScene", …) for previews: each is
// built as the game builds it, with a fresh player record in a temporary store and no host
// (host calls log that the method is missing and yield their empty values).
#pragma once

#include "engine/core/nodes/Scene.h"

#include <string>
#include <vector>

namespace desktop {

class GameScenes {
public:
    static std::vector<std::string> names();
    // Null for an unknown name. Needs ScenePreview::installPackage first. The scene's own
    // timeline runs from the first rendered frame (the main scene builds its screen after
    // 0.5 s behind the curtain, which opens at 1.3 s: render it with --time 1.5 or more).
    static engine::Scene* create(const std::string& name);
};

} // namespace desktop
