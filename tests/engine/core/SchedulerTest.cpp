// The scheduler on the frame clock: intervals, re-scheduling, removal and pausing.
#include "engine/core/director/Scheduler.h"
#include "engine/core/director/Director.h"
#include "engine/core/memory/RefPtr.h"
#include "engine/core/nodes/Node.h"
#include "engine/core/nodes/Scene.h"
#include "tests/support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace engine;

class SchedulerTest : public ::testing::Test {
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

TEST_F(SchedulerTest, IntervalFiresOneIntervalAfterSchedulingAndEveryIntervalAfter) {
    std::vector<int> firedAtFrame;
    node->schedule(
        [&](float dt) {
            firedAtFrame.push_back(app.frameCount());
            EXPECT_NEAR(dt, 0.15f, 1e-6);
        },
        0.15f, "hold");
    const int start = app.frameCount();
    app.advance(1.0);
    std::vector<int> relative;
    for (int f : firedAtFrame) {
        relative.push_back(f - start + 1); // the frame during which it fired, 1-based
    }
    EXPECT_EQ(relative, (std::vector<int>{9, 18, 27, 36, 45, 54})) << "0.15, 0.30, ... 0.90 s";
}

TEST_F(SchedulerTest, LongFrameCatchesUpWithEveryMissedInterval) {
    int calls = 0;
    node->schedule([&](float) { ++calls; }, 0.1f, "t");
    app.frames(1, 0.35f);
    EXPECT_EQ(calls, 3);
    app.frames(1, 0.05f);
    EXPECT_EQ(calls, 4) << "the remainder was kept";
}

TEST_F(SchedulerTest, SchedulingAnExistingKeyOnlyChangesTheInterval) {
    int first = 0;
    int second = 0;
    node->schedule([&](float) { ++first; }, 0.5f, "k");
    app.advance(0.25);
    node->schedule([&](float) { ++second; }, 0.3f, "k");
    app.advance(0.05);
    EXPECT_EQ(first, 1) << "the elapsed 0.30 s already meets the new interval";
    EXPECT_EQ(second, 0) << "the callback stays the first one";
    app.advance(0.3);
    EXPECT_EQ(first, 2);
}

TEST_F(SchedulerTest, ScheduleOnceUnscheduleAndUnscheduleAll) {
    int once = 0;
    int a = 0;
    int b = 0;
    int updates = 0;
    struct Updating : Node {
        int* count = nullptr;
        void update(float) override { ++*count; }
    };
    auto* updating = new Updating();
    updating->autorelease();
    updating->count = &updates;
    scene->addChild(updating);
    updating->scheduleUpdate();
    node->scheduleOnce([&](float) { ++once; }, 0.1f, "once");
    node->schedule([&](float) { ++a; }, "a");
    node->schedule([&](float) { ++b; }, "b");
    app.advance(0.5);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(node->isScheduled("once"));
    EXPECT_EQ(a, 30);
    node->unschedule("a");
    app.frames(2);
    EXPECT_EQ(a, 30);
    EXPECT_EQ(b, 32);
    node->unscheduleAllCallbacks();
    updating->unscheduleAllCallbacks();
    app.frames(2);
    EXPECT_EQ(b, 32);
    EXPECT_EQ(updates, 32);
}

TEST_F(SchedulerTest, UpdatesRunByPriorityThenOrderScheduled) {
    std::vector<std::string> order;
    Scheduler& s = app.director().getScheduler();
    int keyA = 0, keyB = 0, keyC = 0;
    s.scheduleUpdate(&keyA, 5, false, [&](float) { order.push_back("a5"); });
    s.scheduleUpdate(&keyB, -1, false, [&](float) { order.push_back("b-1"); });
    s.scheduleUpdate(&keyC, 5, false, [&](float) { order.push_back("c5"); });
    app.frames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"b-1", "a5", "c5"}));
    s.unscheduleAllForTarget(&keyA);
    s.unscheduleAllForTarget(&keyB);
    s.unscheduleAllForTarget(&keyC);
}

TEST_F(SchedulerTest, CallbacksMayScheduleUnscheduleAndRemoveNodesDuringTheUpdate) {
    Node* victim = Node::create();
    scene->addChild(victim);
    int victimCalls = 0;
    int lateCalls = 0;
    int selfCalls = 0;
    node->schedule(
        [&](float) {
            ++selfCalls;
            victim->removeFromParent(); // destroys it (the scene held the only reference)
            node->unschedule("killer"); // unschedules itself while running
            node->schedule([&](float) { ++lateCalls; }, "late");
        },
        "killer");
    victim->schedule([&](float) { ++victimCalls; }, "v"); // its turn comes after the killer's
    app.frames(1);
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(victimCalls, 0) << "removed before its turn in the same update";
    EXPECT_EQ(lateCalls, 0) << "added during the update: first call on the next one";
    app.frames(2);
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(lateCalls, 2);
}

TEST_F(SchedulerTest, DroppingACallbackThatOwnsANodeWithSchedulesIsSafe) {
    // The callback's captures hold the last reference to a node that has schedules of its
    // own: destroying the callback destroys the node, which unschedules itself while the
    // scheduler is compacting its lists.
    int fillerCalls = 0;
    for (const char* key : {"owner", "owner2"}) {
        RefPtr<Node> owned = Node::create();
        owned->schedule([](float) {}, "own");
        node->schedule([keep = owned](float) {}, 1.0f, key);
    }
    for (int i = 0; i < 8; ++i) {
        node->schedule([&](float) { ++fillerCalls; }, "filler" + std::to_string(i));
    }
    node->unschedule("owner"); // outside an update: compacted and destroyed at once
    app.frames(1);
    node->unscheduleAllCallbacks(); // the same for a whole target, "owner2" first in line
    app.frames(1);
    EXPECT_EQ(app.director().getScheduler().getTimerCount(), 0u);
    EXPECT_EQ(fillerCalls, 8);
}

TEST_F(SchedulerTest, PausedTargetKeepsItsPhase) {
    int calls = 0;
    node->schedule([&](float) { ++calls; }, 0.5f, "p");
    app.advance(0.25);
    node->pause();
    app.advance(5.0);
    EXPECT_EQ(calls, 0);
    node->resume();
    app.advance(0.25);
    EXPECT_EQ(calls, 1) << "time paused does not count";
}

TEST_F(SchedulerTest, ScheduledBeforeEnteringStartsCountingOnEnter) {
    int calls = 0;
    Node* later = Node::create();
    later->scheduleOnce([&](float) { ++calls; }, 0.1f, "enter");
    RefPtr<Node> keep = later;
    app.advance(1.0);
    EXPECT_EQ(calls, 0) << "not in the running scene yet";
    scene->addChild(later);
    app.advance(0.1);
    EXPECT_EQ(calls, 1);
}

} // namespace
