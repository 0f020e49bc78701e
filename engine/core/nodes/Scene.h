// The root of a node tree that the Director runs; content size = the visible size.
#pragma once

#include "engine/core/nodes/Node.h"

namespace engine {

class Scene : public Node {
public:
    static Scene* create();
    bool init() override;

protected:
    Scene() = default;
    ENGINE_ALLOW_CREATE;
};

} // namespace engine
