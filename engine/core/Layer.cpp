// Layers.
#include "engine/core/Layer.h"

#include "engine/core/Director.h"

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
