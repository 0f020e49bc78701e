// The engine's shutdown.
#include "engine/core/director/Shutdown.h"

#include "engine/base/Lifetime.h"
#include "engine/core/director/Application.h"
#include "engine/core/director/Director.h"
#include "engine/core/director/View.h"
#include "engine/core/memory/AutoreleasePool.h"

namespace engine {

void shutdown() {
    // The scene graph goes first: its nodes hold textures, frames and fonts, and may still call
    // any service while they exit.
    Director::getInstance()->reset();
    Application::getInstance().reset();
    View::setFactory(nullptr);
    View::setGLContextAttrs(GLContextAttrs{});
    Lifetime::tearDownAll();
    AutoreleasePool::getInstance().clear();
}

} // namespace engine
