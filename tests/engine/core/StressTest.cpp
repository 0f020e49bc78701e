// Random churn of nodes, actions, schedules and listeners whose callbacks remove, pause and
// re-parent other nodes while the engine is stepping and dispatching. Deterministic (fixed
// seeds); it passes when the sanitizers find nothing and the bookkeeping adds up at the end.
#include "engine/core/actions/ActionManager.h"
#include "engine/core/actions/Actions.h"
#include "engine/core/director/Director.h"
#include "engine/core/director/Scheduler.h"
#include "engine/core/director/TransitionFade.h"
#include "engine/core/events/EventDispatcher.h"
#include "engine/core/events/EventListenerCustom.h"
#include "engine/core/events/EventListenerTouchAllAtOnce.h"
#include "engine/core/events/EventListenerTouchOneByOne.h"
#include "engine/core/memory/RefPtr.h"
#include "engine/core/nodes/Node.h"
#include "engine/core/nodes/Scene.h"
#include "tests/support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace engine;

class Churn {
public:
    Churn(testing_support::HeadlessApp& app, unsigned seed) : m_app(app), m_rng(seed) {}

    void run(int frames) {
        m_scene = Scene::create();
        m_app.runScene(m_scene.get());
        for (int f = 0; f < frames; ++f) {
            const int ops = pick(4);
            for (int i = 0; i < ops; ++i) {
                operation();
            }
            m_app.frames(1, pick(3) == 0 ? 0.1f : 1.0f / 60.0f);
        }
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    // A live node of the current scene (the scene itself when it has no descendants).
    Node* anyNode() {
        std::vector<Node*> all;
        collect(m_scene.get(), all);
        return all[static_cast<std::size_t>(pick(static_cast<int>(all.size())))];
    }
    static void collect(Node* n, std::vector<Node*>& out) {
        out.push_back(n);
        for (Node* c : n->getChildren()) {
            collect(c, out);
        }
    }

    // Something a callback does to the tree: the harm the engine must survive.
    void mischief() {
        Node* n = anyNode();
        switch (pick(7)) {
        case 0:
            if (n != m_scene.get()) {
                n->removeFromParentAndCleanup(pick(2) == 0);
            }
            break;
        case 1:
            n->pause();
            break;
        case 2:
            n->resume();
            break;
        case 3:
            n->stopAllActions();
            break;
        case 4:
            n->unscheduleAllCallbacks();
            break;
        case 5:
            if (n != m_scene.get() && n->getParent() != nullptr) {
                RefPtr<Node> keep = n;
                n->removeFromParentAndCleanup(false);
                anyNode()->addChild(n, pick(5) - 2);
            }
            break;
        default:
            m_app.director().getEventDispatcher().dispatchCustomEvent("churn");
            break;
        }
    }

    void operation() {
        Node* n = anyNode();
        switch (pick(10)) {
        case 0:
        case 1:
        case 8: {
            Node* child = Node::create();
            child->setContentSize({static_cast<float>(100 + pick(600)), 300});
            n->addChild(child, pick(5) - 2);
            break;
        }
        case 2:
            n->runAction(Sequence::create(MoveBy::create(0.05f * pick(4), {1, 1}),
                                          CallFunc::create([this] { mischief(); }),
                                          FadeTo::create(0.05f, 100)));
            break;
        case 3:
            n->runAction(RepeatForever::create(
                Spawn::create(ScaleTo::create(0.1f, 1.2f),
                              Sequence::create(DelayTime::create(0.03f), CallFunc::create([this] {
                                                   if (pick(4) == 0) {
                                                       mischief();
                                                   }
                                               })))));
            break;
        case 4:
            n->schedule(
                [this](float) {
                    if (pick(3) == 0) {
                        mischief();
                    }
                },
                0.02f * pick(3), std::string("k").append(std::to_string(pick(3))));
            break;
        case 5: {
            auto* l = EventListenerTouchOneByOne::create();
            l->setSwallowTouches(pick(2) == 0);
            l->onTouchBegan = [this](Touch*, Event*) {
                mischief();
                return pick(2) == 0;
            };
            l->onTouchEnded = [this](Touch*, Event*) { mischief(); };
            m_app.director().getEventDispatcher().addEventListenerWithSceneGraphPriority(l, n);
            break;
        }
        case 6: {
            auto* l = EventListenerCustom::create("churn", [this](EventCustom*) {
                if (pick(3) == 0) {
                    m_app.director().getEventDispatcher().removeCustomEventListeners("churn");
                }
            });
            m_app.director().getEventDispatcher().addEventListenerWithSceneGraphPriority(l, n);
            break;
        }
        case 7: {
            const int id = pick(3);
            const float x = static_cast<float>(pick(1280));
            switch (pick(3)) {
            case 0:
                m_app.touchBegan(id, {x, 100});
                break;
            case 1:
                m_app.touchMoved(id, {x, 100});
                break;
            default:
                m_app.touchEnded(id, {x, 100});
                break;
            }
            break;
        }
        default:
            if (pick(20) == 0) {
                // Now and then the whole scene changes, sometimes through a fade.
                m_scene = Scene::create();
                Scene* next = m_scene.get();
                m_app.director().replaceScene(pick(2) == 0 ? next
                                                           : TransitionFade::create(0.1f, next));
            } else {
                mischief();
            }
            break;
        }
    }

    testing_support::HeadlessApp& m_app;
    std::mt19937 m_rng;
    RefPtr<Scene> m_scene;
};

TEST(StressTest, RandomChurnLeavesTheEngineConsistent) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        testing_support::HeadlessApp app;
        Churn churn(app, seed);
        churn.run(600);
        app.director().getEventDispatcher().cancelAllTouches();
        app.director().reset();
        EXPECT_EQ(app.director().getActionManager().getNumberOfRunningActions(), 0u) << seed;
        EXPECT_EQ(app.director().getScheduler().getTimerCount(), 0u) << seed;
        EXPECT_EQ(app.director().getScheduler().getUpdateCount(), 1u) << "the action manager";
        EXPECT_EQ(app.director().getEventDispatcher().getListenerCount(), 0u) << seed;
    }
}

} // namespace
