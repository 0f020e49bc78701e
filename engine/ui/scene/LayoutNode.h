// A plain container node of a scene file ("Node" kind) that carries layout-pass rules.
#pragma once

#include "engine/core/nodes/Node.h"
#include "engine/ui/scene/LayoutRules.h"

namespace engine {

class LayoutNode : public Node, public LayoutRulesHolder {
public:
    LayoutNode() = default;
    static LayoutNode* create();
};

} // namespace engine
