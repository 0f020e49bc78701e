// Scenes.
#include "engine/core/Scene.h"

#include "engine/core/Director.h"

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
