// A full-screen container node: content size = the visible size, anchor (0,0).
#pragma once

#include "engine/core/nodes/Node.h"

namespace engine {

class Layer : public Node {
public:
    static Layer* create();
    bool init() override;

protected:
    Layer() = default;
    ENGINE_ALLOW_CREATE;
};

} // namespace engine
