// Actions: timing on the frame clock, composition, easing and the action manager.
#include "engine/core/actions/ActionManager.h"
#include "engine/core/actions/Actions.h"
#include "engine/core/director/Director.h"
#include "engine/core/memory/RefPtr.h"
#include "engine/core/nodes/Node.h"
#include "engine/core/nodes/Scene.h"
#include "tests/support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using namespace engine;

class ActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = Scene::create();
        app.runScene(scene);
        node = Node::create();
        scene->addChild(node);
    }
    testing_support::HeadlessApp app;
    Scene* scene = nullptr;
    Node* node = nullptr;
};

TEST_F(ActionTest, SequenceOfMoveDelayAndCallFiresTheCallAtTheRightFrame) {
    int calledAtFrame = -1;
    Vec2 positionAtCall;
    int frame = 0;
    node->runAction(Sequence::create(MoveTo::create(0.5f, {100, 0}), DelayTime::create(0.25f),
                                     CallFunc::create([&] {
                                         calledAtFrame = frame;
                                         positionAtCall = node->getPosition();
                                     })));
    for (frame = 1; frame <= 60 && calledAtFrame < 0; ++frame) {
        app.frames(1);
        if (frame == 15) {
            EXPECT_NEAR(node->getPositionX(), 50.0f, 1e-3) << "halfway through the move";
        }
    }
    EXPECT_EQ(calledAtFrame, 45) << "0.75 s at 60 frames per second";
    EXPECT_EQ(positionAtCall, Vec2(100, 0));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, DurationZeroActionsCompleteOnTheFirstStep) {
    node->runAction(MoveTo::create(0, {5, 5}));
    node->runAction(FadeTo::create(0, 10));
    int calls = 0;
    node->runAction(
        Sequence::create(CallFunc::create([&] { ++calls; }), CallFunc::create([&] { ++calls; })));
    app.frames(1, 0.0f);
    EXPECT_EQ(node->getPosition(), Vec2(5, 5));
    EXPECT_EQ(node->getOpacity(), 10);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, SequenceHandsLeftoverTimeToTheNextPart) {
    // One step of 0.3 s: the first move (0.1 s) ends and the second gets the other 0.2 s.
    node->runAction(Sequence::create(MoveBy::create(0.1f, {10, 0}), MoveBy::create(0.4f, {0, 40})));
    app.frames(1, 0.3f);
    EXPECT_NEAR(node->getPositionX(), 10.0f, 1e-4);
    EXPECT_NEAR(node->getPositionY(), 20.0f, 1e-3);
}

TEST_F(ActionTest, SpawnLastsAsLongAsItsLongestPart) {
    Action* spawn =
        node->runAction(Spawn::create(MoveTo::create(0.2f, {20, 0}), FadeTo::create(0.5f, 0)));
    EXPECT_FLOAT_EQ(static_cast<Spawn*>(spawn)->getDuration(), 0.5f);
    app.advance(0.2);
    EXPECT_NEAR(node->getPositionX(), 20.0f, 1e-4) << "the short part has ended";
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    app.advance(0.3);
    EXPECT_EQ(node->getOpacity(), 0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

struct EaseCase {
    float t;
    float sineOut;
    float rate2;
    float rate3;
};

TEST_F(ActionTest, EasingCurvesAtKnownPoints) {
    const EaseCase cases[] = {
        {0.25f, std::sin(0.25f * std::numbers::pi_v<float> / 2), 0.5f, std::cbrt(0.25f)},
        {0.5f, std::sqrt(0.5f), std::sqrt(0.5f), std::cbrt(0.5f)},
        {1.0f, 1.0f, 1.0f, 1.0f},
    };
    for (const EaseCase& c : cases) {
        // Each curve drives a 1 s move over 100 points; the step lands exactly on t.
        struct Probe {
            ActionInterval* action;
            float expected;
            Node* target;
        };
        std::vector<Probe> probes;
        for (auto [make, expected] :
             std::vector<std::pair<ActionInterval* (*)(ActionInterval*), float>>{
                 {[](ActionInterval* a) -> ActionInterval* { return EaseSineOut::create(a); },
                  c.sineOut},
                 {[](ActionInterval* a) -> ActionInterval* { return EaseOut::create(a, 2); },
                  c.rate2},
                 {[](ActionInterval* a) -> ActionInterval* { return EaseOut::create(a, 3); },
                  c.rate3}}) {
            Node* target = Node::create();
            scene->addChild(target);
            ActionInterval* eased = make(MoveTo::create(1.0f, {100, 0}));
            target->runAction(eased);
            probes.push_back({eased, expected, target});
        }
        app.frames(1, c.t);
        for (const Probe& p : probes) {
            EXPECT_NEAR(p.target->getPositionX(), 100.0f * p.expected, 1e-3) << "t=" << c.t;
        }
    }
    EXPECT_NEAR(EaseSineOut::create(DelayTime::create(1))->ease(0.5f), 0.7071068f, 1e-6);
    EXPECT_EQ(EaseOut::create(DelayTime::create(1), 0), nullptr) << "rate must be positive";
}

TEST_F(ActionTest, RepeatForeverCarriesLeftoverIntoTheNextRound) {
    int rounds = 0;
    node->runAction(RepeatForever::create(
        Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { ++rounds; }))));
    app.frames(1, 0.25f);
    EXPECT_EQ(rounds, 2);
    app.frames(1, 0.05f);
    EXPECT_EQ(rounds, 3) << "0.30 s in total: three rounds";
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

TEST_F(ActionTest, RepeatRunsTheGivenNumberOfRounds) {
    node->runAction(Repeat::create(MoveBy::create(0.1f, {1, 0}), 3));
    app.advance(1.0);
    EXPECT_NEAR(node->getPositionX(), 3.0f, 1e-4);
}

TEST_F(ActionTest, FadesAndScales) {
    node->setOpacity(0);
    node->runAction(Sequence::create(FadeIn::create(0.1f), FadeOut::create(0.1f)));
    node->runAction(ScaleTo::create(0.2f, 2.0f, 4.0f));
    app.advance(0.1);
    EXPECT_EQ(node->getOpacity(), 255);
    app.advance(0.1);
    EXPECT_EQ(node->getOpacity(), 0);
    EXPECT_FLOAT_EQ(node->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 4.0f);
}

TEST_F(ActionTest, StopByTagAndPerTargetPauseOfTheManager) {
    Action* move = MoveBy::create(1, {60, 0});
    move->setTag(3);
    node->runAction(move);
    node->runAction(FadeTo::create(1, 0));
    EXPECT_EQ(node->getActionByTag(3), move);
    ActionManager& manager = app.director().getActionManager();
    manager.pauseTarget(node);
    app.frames(10);
    EXPECT_EQ(node->getPositionX(), 0.0f);
    manager.resumeTarget(node);
    app.frames(10);
    EXPECT_NEAR(node->getPositionX(), 10.0f, 1e-3);
    node->stopActionByTag(3);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    app.frames(10);
    EXPECT_NEAR(node->getPositionX(), 10.0f, 1e-3);
}

TEST_F(ActionTest, ActionsStartedByACallbackStepFromTheNextFrame) {
    std::vector<int> frames;
    int frame = 0;
    node->runAction(CallFunc::create(
        [&] { node->runAction(CallFunc::create([&] { frames.push_back(frame); })); }));
    for (frame = 1; frame <= 3; ++frame) {
        app.frames(1);
    }
    EXPECT_EQ(frames, (std::vector<int>{2}));
}

TEST_F(ActionTest, StopAllActionsFromACallbackInsideASequence) {
    int after = 0;
    node->runAction(Sequence::create(CallFunc::create([&] { node->stopAllActions(); }),
                                     CallFunc::create([&] { ++after; })));
    node->runAction(Sequence::create(DelayTime::create(0.01f), CallFunc::create([&] { ++after; })));
    app.frames(3);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, CallbackDestroyingAnotherNodeWithActionsMidUpdate) {
    Node* victim = Node::create();
    scene->addChild(victim);
    int victimSteps = 0;
    // The victim's actions come after the killer's in the manager's order.
    node->runAction(CallFunc::create([&] { victim->removeFromParent(); }));
    victim->runAction(RepeatForever::create(
        Sequence::create(DelayTime::create(0.001f), CallFunc::create([&] { ++victimSteps; }))));
    app.frames(3);
    EXPECT_EQ(victimSteps, 0);
    EXPECT_EQ(app.director().getActionManager().getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, ActionsOfANodeNotYetInTheSceneWaitForItToEnter) {
    RefPtr<Node> later = Node::create();
    later->runAction(MoveBy::create(0.5f, {30, 0}));
    app.advance(1.0);
    EXPECT_EQ(later->getPositionX(), 0.0f);
    scene->addChild(later.get());
    app.advance(0.5);
    EXPECT_NEAR(later->getPositionX(), 30.0f, 1e-4);
}

TEST_F(ActionTest, FinishedActionOwningANodeWithActionsIsReleasedSafely) {
    // The finished call holds the last reference to a node that runs actions of its own.
    for (int i = 0; i < 3; ++i) {
        RefPtr<Node> owned = Node::create();
        scene->addChild(owned.get());
        owned->runAction(RepeatForever::create(MoveBy::create(0.1f, {1, 0})));
        owned->removeFromParentAndCleanup(false); // keeps its (paused) action
        node->runAction(CallFunc::create([keep = owned] {}));
    }
    node->runAction(MoveBy::create(0.1f, {1, 0}));
    app.frames(2);
    node->stopAllActions();
    EXPECT_EQ(app.director().getActionManager().getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, CallFuncNPassesTheTarget) {
    Node* seen = nullptr;
    node->runAction(CallFuncN::create([&](Node* n) { seen = n; }));
    app.frames(1);
    EXPECT_EQ(seen, node);
}

} // namespace
