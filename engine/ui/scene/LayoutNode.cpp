// Plain scene-file containers.
#include "engine/ui/scene/LayoutNode.h"

namespace engine {

LayoutNode* LayoutNode::create() {
    auto* n = new LayoutNode();
    if (!n->init()) {
        delete n;
        return nullptr;
    }
    n->autorelease();
    return n;
}

} // namespace engine
