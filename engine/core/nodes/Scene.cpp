// Scenes.
#include "engine/core/nodes/Scene.h"

#include "engine/core/director/Director.h"

namespace engine {

Scene* Scene::create() {
    return createAndInit<Scene>();
}

bool Scene::init() {
    if (!Node::init()) {
        return false;
    }
    setContentSize(Director::getInstance()->getVisibleSize());
    return true;
}

} // namespace engine
