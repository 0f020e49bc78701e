// The engine's conductor: owns the scheduler, action manager and event dispatcher, the view
// and the running scene, and runs one frame per tick(dt). Time inside the engine is only what
// tick() is given.
//
// One frame, tick(dt):
//   1. the scheduler runs (the action manager first, then per-frame updates by priority, then
//      interval callbacks);
//   2. scene changes: a pending replace is applied (exit and cleanup of the old scene, enter
//      of the new), and a running fade switches scenes at its midpoint and hands over at its
//      end;
//   3. the running scene is visited into the installed renderer;
//   4. the autorelease pool is drained.
// Input is injected between ticks. While the frame loop is stopped, tick() does nothing.
// Main thread only.
#pragma once

#include "engine/core/math/Math.h"
#include "engine/core/memory/RefPtr.h"
#include "engine/core/render/NullRenderer.h"

#include <cstdint>
#include <memory>

namespace engine {

class ActionManager;
class EventDispatcher;
class Renderer;
class Scene;
class Scheduler;
class TransitionFade;
class View;

class Director {
public:
    // How scenes are projected. Only the 2D projection is drawn; 3D is accepted and drawn as 2D.
    enum class Projection { TWO_D, THREE_D };

    static Director* getInstance();

    // Tears everything down (scenes, schedules, actions, listeners, touches, view, pool,
    // renderer, frame counters) so the next user starts clean. For tests and shutdown.
    void reset();

    // --- View -----------------------------------------------------------------------------
    void setView(View* view);
    View* getView() const { return m_view.get(); }
    // The design resolution (zero without a view).
    Size getWinSize() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;

    // Not owned; must outlive its installation. Null restores the built-in NullRenderer.
    void setRenderer(Renderer* renderer);
    Renderer& getRenderer() const { return m_renderer ? *m_renderer : m_nullRenderer; }

    // --- Frame loop -----------------------------------------------------------------------
    // Seconds between frames the platform should keep (default 1/60).
    void setAnimationInterval(double seconds);
    double getAnimationInterval() const { return m_animationInterval; }
    void stopAnimation() { m_animating = false; }
    void startAnimation() { m_animating = true; }
    bool isAnimating() const { return m_animating; }
    void setProjection(Projection projection) { m_projection = projection; }
    Projection getProjection() const { return m_projection; }
    void setDisplayStats(bool on) { m_displayStats = on; }
    bool isDisplayStats() const { return m_displayStats; }
    // One frame of `dt` seconds (negative taken as 0). Interval callbacks catch up with a long
    // frame, so a platform clamps the real frame time (e.g. to 0.25 s) before passing it.
    void tick(float dt);
    // Draws the running scene into the renderer again, as the last tick left it: no scheduler
    // step, no scene change, so nothing moves (a screenshot of the frame just shown, or the
    // same frame for another renderer). Draws also while the frame loop is stopped.
    void redraw();
    // Frames run and seconds given to tick() since the last reset.
    uint64_t getTotalFrames() const { return m_totalFrames; }
    double getTotalTime() const { return m_totalTime; }
    float getDeltaTime() const { return m_deltaTime; }

    // --- Scenes ---------------------------------------------------------------------------
    // The first scene; with a running scene it replaces it. Applied at the next tick.
    void runWithScene(Scene* scene);
    // Replaces the running scene at the next tick; a TransitionFade does it through black.
    // A later call before that tick wins.
    void replaceScene(Scene* scene);
    // The running scene (the transition while one runs); null before the first tick.
    Scene* getRunningScene() const { return m_runningScene.get(); }
    Scene* getNextScene() const { return m_nextScene.get(); }
    bool isInTransition() const;
    // Ends the running scene and drops a pending one.
    void end();

    Scheduler& getScheduler() const { return *m_scheduler; }
    ActionManager& getActionManager() const { return *m_actionManager; }
    EventDispatcher& getEventDispatcher() const { return *m_eventDispatcher; }

private:
    friend class TransitionFade;

    Director();
    void applyPendingScene();
    void drawScene();
    // A finished transition hands the running role to its in-scene, already entered.
    void finishTransition(TransitionFade* transition, Scene* inScene);

    std::unique_ptr<Scheduler> m_scheduler;
    std::unique_ptr<ActionManager> m_actionManager;
    std::unique_ptr<EventDispatcher> m_eventDispatcher;
    RefPtr<View> m_view;
    RefPtr<Scene> m_runningScene;
    RefPtr<Scene> m_nextScene;
    RefPtr<Scene> m_handOverScene; // in-scene of a finished transition, already entered
    Renderer* m_renderer = nullptr;
    mutable NullRenderer m_nullRenderer;
    double m_animationInterval = 1.0 / 60.0;
    bool m_animating = true;
    bool m_displayStats = false;
    Projection m_projection = Projection::TWO_D;
    uint64_t m_totalFrames = 0;
    double m_totalTime = 0.0;
    float m_deltaTime = 0.0f;
};

} // namespace engine
