// Layers.
#include "engine/core/nodes/Layer.h"

#include "engine/core/director/Director.h"

namespace engine {

Layer* Layer::create() {
    return createAndInit<Layer>();
}

bool Layer::init() {
    if (!Node::init()) {
        return false;
    }
    setContentSize(Director::getInstance()->getVisibleSize());
    return true;
}

} // namespace engine
