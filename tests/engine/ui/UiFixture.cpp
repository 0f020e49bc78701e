// The engine/ui test fixture.
#include "UiFixture.h"

#include "engine/core/director/Shutdown.h"
#include "engine/files/FileUtils.h"

namespace ui_test {

void UiFixture::SetUp() {
    engine::shutdown();
    engine::FileUtils::getInstance()->setDefaultResourceRootPath(dir.path());
    engine::Director::getInstance()->setRenderer(&recorder);
    // Entered now, so that nodes a test creates are not drained by this first tick.
    scene();
}

void UiFixture::TearDown() {
    engine::Director::getInstance()->setRenderer(nullptr);
    engine::shutdown();
}

std::string UiFixture::writePng(const std::string& relative, int w, int h,
                                const std::function<Rgba(int, int)>& pixel) {
    return dir.write(relative, encodePng(w, h, pixel));
}

engine::Scene* UiFixture::scene() {
    if (m_scene == nullptr) {
        m_scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(m_scene);
        tick(0);
    }
    return m_scene;
}

void UiFixture::touchBegan(int id, float x, float y) {
    engine::TouchPoint p{id, x, y};
    engine::Director::getInstance()->getEventDispatcher().handleTouchesBegan({&p, 1});
}

void UiFixture::touchMoved(int id, float x, float y) {
    engine::TouchPoint p{id, x, y};
    engine::Director::getInstance()->getEventDispatcher().handleTouchesMoved({&p, 1});
}

void UiFixture::touchEnded(int id, float x, float y) {
    engine::TouchPoint p{id, x, y};
    engine::Director::getInstance()->getEventDispatcher().handleTouchesEnded({&p, 1});
}

void UiFixture::touchCancelled(int id, float x, float y) {
    engine::TouchPoint p{id, x, y};
    engine::Director::getInstance()->getEventDispatcher().handleTouchesCancelled({&p, 1});
}

} // namespace ui_test
