// The Director: frame loop, scenes and services.
#include "engine/core/director/Director.h"

#include "engine/base/Log.h"
#include "engine/core/actions/ActionManager.h"
#include "engine/core/director/Scheduler.h"
#include "engine/core/director/TransitionFade.h"
#include "engine/core/director/View.h"
#include "engine/core/events/EventDispatcher.h"
#include "engine/core/memory/AutoreleasePool.h"
#include "engine/core/nodes/Scene.h"

#include <algorithm>

namespace engine {

Director* Director::getInstance() {
    // Never destroyed: nodes released during static destruction still reach the services.
    static Director* director = new Director();
    return director;
}

Director::Director()
    : m_scheduler(std::make_unique<Scheduler>()),
      m_actionManager(std::make_unique<ActionManager>()),
      m_eventDispatcher(std::make_unique<EventDispatcher>()) {
    ActionManager* actions = m_actionManager.get();
    m_scheduler->scheduleUpdate(actions, Scheduler::PRIORITY_SYSTEM, false,
                                [actions](float dt) { actions->update(dt); });
}

void Director::reset() {
    m_nextScene.reset();
    m_handOverScene.reset();
    if (m_runningScene) {
        RefPtr<Scene> old = std::move(m_runningScene);
        if (old->isRunning()) {
            old->onExit();
        }
        old->cleanup();
    }
    m_eventDispatcher->removeAllEventListeners();
    m_eventDispatcher->cancelAllTouches(); // no listener is left: this only drops them
    m_eventDispatcher->setEnabled(true);
    m_actionManager->removeAllActions();
    AutoreleasePool::getInstance().clear();
    // Objects freed above may have left more behind.
    m_eventDispatcher->removeAllEventListeners();
    m_actionManager->removeAllActions();
    m_scheduler->unscheduleAll();
    m_scheduler->setTimeScale(1.0f);
    m_scheduler->update(0.0f); // purges what was marked
    ActionManager* actions = m_actionManager.get();
    m_scheduler->scheduleUpdate(actions, Scheduler::PRIORITY_SYSTEM, false,
                                [actions](float dt) { actions->update(dt); });
    m_view.reset();
    m_renderer = nullptr;
    m_nullRenderer.resetCounts();
    m_animationInterval = 1.0 / 60.0;
    m_animating = true;
    m_displayStats = false;
    m_projection = Projection::TWO_D;
    m_totalFrames = 0;
    m_totalTime = 0.0;
    m_deltaTime = 0.0f;
    AutoreleasePool::getInstance().clear();
}

void Director::setView(View* view) {
    m_view = view;
}

Size Director::getWinSize() const {
    return m_view ? m_view->getDesignResolutionSize() : Size::ZERO;
}

Size Director::getVisibleSize() const {
    return m_view ? m_view->getVisibleSize() : Size::ZERO;
}

Vec2 Director::getVisibleOrigin() const {
    return m_view ? m_view->getVisibleOrigin() : Vec2::ZERO;
}

void Director::setRenderer(Renderer* renderer) {
    m_renderer = renderer;
}

void Director::setAnimationInterval(double seconds) {
    if (!(seconds > 0.0)) {
        logError("Director: frame interval %g refused; it must be positive", seconds);
        return;
    }
    m_animationInterval = seconds;
}

void Director::runWithScene(Scene* scene) {
    replaceScene(scene);
}

void Director::replaceScene(Scene* scene) {
    if (scene == nullptr) {
        logError("Director: replaceScene with no scene ignored");
        return;
    }
    m_nextScene = scene;
}

bool Director::isInTransition() const {
    return dynamic_cast<TransitionFade*>(m_runningScene.get()) != nullptr;
}

void Director::end() {
    m_nextScene.reset();
    m_handOverScene.reset();
    if (m_runningScene) {
        RefPtr<Scene> old = std::move(m_runningScene);
        old->onExit();
        old->cleanup();
    }
    m_eventDispatcher->setEnabled(true);
}

void Director::finishTransition(TransitionFade* transition, Scene* inScene) {
    if (m_runningScene.get() == transition) {
        m_handOverScene = inScene;
    }
}

void Director::applyPendingScene() {
    if (auto* transition = dynamic_cast<TransitionFade*>(m_runningScene.get())) {
        transition->applyDueChanges();
    }
    if (m_handOverScene) {
        RefPtr<Scene> transition = std::move(m_runningScene);
        m_runningScene = std::move(m_handOverScene);
        transition->onExit();
        transition->cleanup();
        m_eventDispatcher->setEnabled(true);
    }
    if (!m_nextScene) {
        return;
    }
    RefPtr<Scene> next = std::move(m_nextScene);
    RefPtr<Scene> old = m_runningScene;
    if (next == old) {
        logWarning("Director: the running scene cannot replace itself; ignored");
        return;
    }
    auto* transition = dynamic_cast<TransitionFade*>(next.get());
    // A transition keeps the old scene on until its midpoint; a transition still running is
    // ended at once.
    if (old && (transition == nullptr || dynamic_cast<TransitionFade*>(old.get()) != nullptr)) {
        old->onExit();
        old->cleanup();
        old.reset();
    }
    if (transition != nullptr) {
        transition->setOutScene(old.get());
    }
    m_runningScene = next;
    next->onEnter();
    m_eventDispatcher->setEnabled(transition == nullptr);
}

void Director::drawScene() {
    Renderer& renderer = getRenderer();
    FrameInfo frame;
    if (m_view) {
        frame.designSize = m_view->getDesignResolutionSize();
        frame.frameSize = m_view->getFrameSize();
        frame.viewport = m_view->getViewportRect();
        frame.scaleX = m_view->getScaleX();
        frame.scaleY = m_view->getScaleY();
    }
    renderer.beginFrame(frame);
    if (m_runningScene) {
        m_runningScene->visit(renderer, AffineTransform::IDENTITY, 255);
    }
    renderer.endFrame();
}

void Director::tick(float dt) {
    if (!m_animating) {
        return;
    }
    dt = std::max(0.0f, dt);
    m_deltaTime = dt;
    m_scheduler->update(dt);
    applyPendingScene();
    drawScene();
    AutoreleasePool::getInstance().clear();
    ++m_totalFrames;
    m_totalTime += dt;
}

void Director::redraw() {
    drawScene();
    AutoreleasePool::getInstance().clear();
}

} // namespace engine
