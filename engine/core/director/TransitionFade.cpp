// The fade-through-black scene change.
#include "engine/core/director/TransitionFade.h"

#include "engine/base/Log.h"
#include "engine/core/actions/Actions.h"
#include "engine/core/director/Director.h"
#include "engine/core/nodes/LayerColor.h"

#include <algorithm>

namespace engine {

TransitionFade* TransitionFade::create(float duration, Scene* scene) {
    return create(duration, scene, Color3B::BLACK);
}

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color) {
    return createAndInit<TransitionFade>(duration, scene, color);
}

bool TransitionFade::init(float duration, Scene* scene, const Color3B& color) {
    if (scene == nullptr) {
        logError("TransitionFade: no scene to change to");
        return false;
    }
    if (!Scene::init()) {
        return false;
    }
    m_duration = std::max(0.0f, duration);
    m_inScene = scene;
    m_curtain = LayerColor::create(Color4B(color, 0));
    if (!m_curtain) {
        return false;
    }
    addChild(m_curtain.get());
    return true;
}

void TransitionFade::setOutScene(Scene* outScene) {
    m_outScene = outScene;
}

void TransitionFade::onEnter() {
    Scene::onEnter();
    const float half = m_duration * 0.5f;
    // The switch and the hand-over are only flagged here; the Director applies them in the
    // frame's scene-change step, like any other scene change.
    m_curtain->runAction(Sequence::create(
        FadeTo::create(half, 255), CallFunc::create([this] { m_switchDue = true; }),
        FadeTo::create(half, 0), CallFunc::create([this] { m_finishDue = true; })));
}

void TransitionFade::applyDueChanges() {
    if (m_switchDue && !m_switched) {
        switchScenes();
    }
    if (m_finishDue && !m_finished) {
        finish();
    }
}

void TransitionFade::switchScenes() {
    m_switched = true;
    if (m_outScene) {
        RefPtr<Scene> out = std::move(m_outScene);
        out->onExit();
        out->cleanup();
    }
    m_inScene->onEnter();
}

void TransitionFade::finish() {
    m_finished = true;
    Director::getInstance()->finishTransition(this, m_inScene.get());
}

void TransitionFade::onExit() {
    // Replaced before the end: take down whichever scene is on.
    if (!m_switched && m_outScene) {
        RefPtr<Scene> out = std::move(m_outScene);
        out->onExit();
        out->cleanup();
    } else if (m_switched && !m_finished && m_inScene && m_inScene->isRunning()) {
        m_inScene->onExit();
        m_inScene->cleanup();
    }
    Scene::onExit();
}

void TransitionFade::cleanup() {
    Scene::cleanup();
    m_outScene.reset();
    m_inScene.reset();
}

void TransitionFade::visit(Renderer& renderer, const AffineTransform& parentToDesign,
                           uint8_t parentOpacity) {
    Scene* shown = m_switched ? m_inScene.get() : m_outScene.get();
    if (shown != nullptr) {
        shown->visit(renderer, parentToDesign, parentOpacity);
    }
    Scene::visit(renderer, parentToDesign, parentOpacity); // the curtain
}

} // namespace engine
