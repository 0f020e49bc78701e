// Preview scenes that show the play field's pictures in action (falling keys, a hold body,
// judgement pictures, streak digits, effects, grade letters) over the real scene files, so
// the art can be judged as a player sees it. Names start with "demo:".
#pragma once

#include "engine/core/nodes/Scene.h"

#include <string>
#include <vector>

namespace desktop {

class DemoScenes {
public:
    // The demo names the render command accepts in place of a scene file.
    static std::vector<std::string> names();
    // Null for an unknown name or when its assets do not load. Needs
    // ScenePreview::installPackage first.
    static engine::Scene* create(const std::string& name);
};

} // namespace desktop
