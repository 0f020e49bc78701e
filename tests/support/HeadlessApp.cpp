// The headless test application.
#include "tests/support/HeadlessApp.h"

#include "engine/core/director/Application.h"
#include "engine/core/director/Director.h"
#include "engine/core/director/ResolutionPolicy.h"
#include "engine/core/director/Shutdown.h"
#include "engine/core/director/View.h"
#include "engine/core/nodes/Scene.h"

#include <cassert>
#include <cmath>

namespace testing_support {

using engine::Director;
using engine::TouchPoint;
using engine::Vec2;

HeadlessApp::HeadlessApp(engine::Size frameSize, Rendering rendering) {
    engine::shutdown(); // every run starts with the engine of a fresh process
    Director* director = Director::getInstance();
    engine::View* view = engine::View::create("Fallbeat", frameSize);
    assert(view != nullptr);
    view->setDesignResolutionSize(DESIGN_WIDTH, DESIGN_HEIGHT, engine::ResolutionPolicy::SHOW_ALL);
    director->setView(view);
    director->setRenderer(rendering == Rendering::Recording ? &m_renderer : nullptr);
}

HeadlessApp::~HeadlessApp() {
    engine::shutdown();
}

Director& HeadlessApp::director() const {
    return *Director::getInstance();
}

engine::View& HeadlessApp::view() const {
    return *Director::getInstance()->getView();
}

void HeadlessApp::runScene(engine::Scene* scene) {
    director().runWithScene(scene);
    frames(1, 0.0f);
}

bool HeadlessApp::launch(engine::ApplicationDelegate& delegate) {
    engine::Application::getInstance().setDelegate(&delegate);
    return engine::Application::getInstance().launch();
}

void HeadlessApp::enterBackground() {
    engine::Application::getInstance().enterBackground();
}

void HeadlessApp::enterForeground() {
    engine::Application::getInstance().enterForeground();
}

void HeadlessApp::frames(int n, float dt) {
    for (int i = 0; i < n; ++i) {
        director().tick(dt);
        m_time += dt;
        ++m_frames;
    }
}

void HeadlessApp::advance(double seconds) {
    if (!(seconds > 0.0)) {
        return;
    }
    const int whole = static_cast<int>(std::floor(seconds / FRAME + 1e-6));
    frames(whole);
    const double rest = seconds - whole * static_cast<double>(FRAME);
    if (rest > 1e-6) {
        frames(1, static_cast<float>(rest));
    }
}

void HeadlessApp::touchBegan(int id, Vec2 at) {
    touchesBegan({{id, at.x, at.y}});
}
void HeadlessApp::touchMoved(int id, Vec2 at) {
    touchesMoved({{id, at.x, at.y}});
}
void HeadlessApp::touchEnded(int id, Vec2 at) {
    touchesEnded({{id, at.x, at.y}});
}
void HeadlessApp::touchCancelled(int id, Vec2 at) {
    touchesCancelled({{id, at.x, at.y}});
}

void HeadlessApp::touchesBegan(const std::vector<TouchPoint>& points) {
    director().getEventDispatcher().handleTouchesBegan(points);
}

void HeadlessApp::touchesMoved(const std::vector<TouchPoint>& points) {
    director().getEventDispatcher().handleTouchesMoved(points);
}

void HeadlessApp::touchesEnded(const std::vector<TouchPoint>& points) {
    director().getEventDispatcher().handleTouchesEnded(points);
}

void HeadlessApp::touchesCancelled(const std::vector<TouchPoint>& points) {
    director().getEventDispatcher().handleTouchesCancelled(points);
}

void HeadlessApp::tap(Vec2 at, int id) {
    touchBegan(id, at);
    touchEnded(id, at);
}

void HeadlessApp::screenTouchBegan(int id, Vec2 pixel) {
    const TouchPoint p{id, pixel.x, pixel.y};
    view().handleTouchesBegan(std::span(&p, 1));
}

void HeadlessApp::screenTouchMoved(int id, Vec2 pixel) {
    const TouchPoint p{id, pixel.x, pixel.y};
    view().handleTouchesMoved(std::span(&p, 1));
}

void HeadlessApp::screenTouchEnded(int id, Vec2 pixel) {
    const TouchPoint p{id, pixel.x, pixel.y};
    view().handleTouchesEnded(std::span(&p, 1));
}

void HeadlessApp::screenTouchCancelled(int id, Vec2 pixel) {
    const TouchPoint p{id, pixel.x, pixel.y};
    view().handleTouchesCancelled(std::span(&p, 1));
}

void HeadlessApp::keyPressed(engine::EventKeyboard::KeyCode code) {
    director().getEventDispatcher().handleKey(code, true);
}

void HeadlessApp::keyReleased(engine::EventKeyboard::KeyCode code) {
    director().getEventDispatcher().handleKey(code, false);
}

void HeadlessApp::pressKey(engine::EventKeyboard::KeyCode code) {
    keyPressed(code);
    keyReleased(code);
}

} // namespace testing_support
