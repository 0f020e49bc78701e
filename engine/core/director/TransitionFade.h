// A scene change through black: the old scene stays (and keeps running) while the screen
// darkens for half the duration; at the midpoint the old scene exits and the new one enters;
// then the black fades away and the new scene becomes the running scene. Touch and key events
// are not delivered while it runs.
#pragma once

#include "engine/core/memory/RefPtr.h"
#include "engine/core/nodes/Scene.h"

namespace engine {

class LayerColor;

class TransitionFade : public Scene {
public:
    // Null when `scene` is null. `duration` in seconds (negative = 0).
    static TransitionFade* create(float duration, Scene* scene);
    static TransitionFade* create(float duration, Scene* scene, const Color3B& color);
    bool init(float duration, Scene* scene, const Color3B& color);

    float getDuration() const { return m_duration; }
    Scene* getInScene() const { return m_inScene.get(); }
    Scene* getOutScene() const { return m_outScene.get(); }
    // True once the midpoint has passed.
    bool hasSwitched() const { return m_switched; }

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void visit(Renderer& renderer, const AffineTransform& parentToDesign,
               uint8_t parentOpacity) override;

    // Called by the Director when the transition takes over from `outScene` (may be null).
    void setOutScene(Scene* outScene);
    // Called by the Director in the scene-change step of a frame: switches the scenes once
    // the midpoint has passed, and hands over once the fade has ended.
    void applyDueChanges();

protected:
    using Scene::init; // a transition is only made with its scene and duration
    TransitionFade() = default;
    ENGINE_ALLOW_CREATE;

private:
    void switchScenes();
    void finish();

    float m_duration = 0.0f;
    RefPtr<Scene> m_inScene;
    RefPtr<Scene> m_outScene;
    RefPtr<LayerColor> m_curtain;
    bool m_switched = false;
    bool m_finished = false;
    bool m_switchDue = false;
    bool m_finishDue = false;
};

} // namespace engine
