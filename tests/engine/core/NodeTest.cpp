// The node model: child order, lookup, lifecycle, cleanup, transforms and drawing.
#include "engine/core/nodes/Node.h"
#include "engine/core/actions/Actions.h"
#include "engine/core/director/Director.h"
#include "engine/core/director/Scheduler.h"
#include "engine/core/events/EventDispatcher.h"
#include "engine/core/events/EventListenerTouchOneByOne.h"
#include "engine/core/memory/RefPtr.h"
#include "engine/core/nodes/LayerColor.h"
#include "engine/core/nodes/Scene.h"
#include "tests/support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::Node;
using engine::RefPtr;
using engine::Scene;
using engine::Vec2;

// Records enter and exit calls into a shared journal.
class Tracker : public Node {
public:
    static Tracker* create(std::string label, std::vector<std::string>* journal) {
        Tracker* t = engine::createAndInit<Tracker>();
        t->m_label = std::move(label);
        t->m_journal = journal;
        return t;
    }
    // Journalled when each call starts (enter) or completes (exit).
    void onEnter() override {
        m_journal->push_back("enter " + m_label);
        Node::onEnter();
    }
    void onExit() override {
        Node::onExit();
        m_journal->push_back("exit " + m_label);
    }

protected:
    Tracker() = default;
    ENGINE_ALLOW_CREATE;

private:
    std::string m_label;
    std::vector<std::string>* m_journal = nullptr;
};

std::vector<int> tagsOf(const Node& n) {
    std::vector<int> tags;
    for (const Node* c : n.getChildren()) {
        tags.push_back(c->getTag());
    }
    return tags;
}

class NodeTest : public ::testing::Test {
protected:
    std::vector<std::string> journal; // before app: nodes still running at the end write here
    testing_support::HeadlessApp app;
};

TEST_F(NodeTest, ChildrenAreOrderedByZThenArrival) {
    RefPtr<Node> parent = Node::create();
    const int zs[] = {0, -1, 5, 0, -1, 5, 2};
    for (int i = 0; i < 7; ++i) {
        parent->addChild(Node::create(), zs[i], i);
    }
    EXPECT_EQ(tagsOf(*parent), (std::vector<int>{1, 4, 0, 3, 6, 2, 5}));
    parent->getChildByTag(0)->setLocalZOrder(10);
    EXPECT_EQ(tagsOf(*parent), (std::vector<int>{1, 4, 3, 6, 2, 5, 0}));
    parent->getChildByTag(5)->setLocalZOrder(-1);
    EXPECT_EQ(tagsOf(*parent), (std::vector<int>{1, 4, 5, 3, 6, 2, 0}))
        << "a new z keeps the arrival order among equals";
}

TEST_F(NodeTest, LookupFindsTheFirstDirectChildByTagOrName) {
    RefPtr<Node> parent = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    Node* deep = Node::create();
    parent->addChild(a, 1, "twin");
    parent->addChild(b, 0, "twin");
    a->addChild(deep, 0, "deep");
    a->setTag(7);
    b->setTag(7);
    EXPECT_EQ(parent->getChildByName("twin"), b) << "b comes first: lower z";
    EXPECT_EQ(parent->getChildByTag(7), b);
    EXPECT_EQ(parent->getChildByName("deep"), nullptr) << "direct children only";
    EXPECT_EQ(parent->findDescendantByName("deep"), deep);
    EXPECT_EQ(parent->getChildByTag(-5), nullptr);
    EXPECT_EQ(Node::create()->getTag(), Node::INVALID_TAG);
}

TEST_F(NodeTest, EnterAndExitReachTheWholeSubtree) {
    Scene* scene = Scene::create();
    Tracker* a = Tracker::create("a", &journal);
    a->addChild(Tracker::create("a1", &journal));
    scene->addChild(a);
    app.runScene(scene);
    EXPECT_EQ(journal, (std::vector<std::string>{"enter a", "enter a1"}));

    journal.clear();
    Tracker* b = Tracker::create("b", &journal);
    b->addChild(Tracker::create("b1", &journal));
    scene->addChild(b);
    EXPECT_EQ(journal, (std::vector<std::string>{"enter b", "enter b1"}))
        << "joining the running scene enters at once";
    EXPECT_TRUE(b->getChildren()[0]->isRunning());

    journal.clear();
    a->removeFromParent();
    EXPECT_EQ(journal, (std::vector<std::string>{"exit a1", "exit a"}))
        << "children finish exiting first";
}

TEST_F(NodeTest, RemoveWithCleanupStopsActionsSchedulesAndListeners) {
    Scene* scene = Scene::create();
    app.runScene(scene);
    int ticks = 0;
    int touches = 0;
    auto makeBusyNode = [&] {
        Node* n = Node::create();
        n->setContentSize({1280, 720});
        scene->addChild(n);
        n->runAction(engine::RepeatForever::create(engine::MoveBy::create(1, {10, 0})));
        n->schedule([&](float) { ++ticks; }, "tick");
        auto* listener = engine::EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [&](engine::Touch*, engine::Event*) {
            ++touches;
            return false;
        };
        app.director().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, n);
        return RefPtr<Node>(n);
    };

    RefPtr<Node> cleaned = makeBusyNode();
    cleaned->removeFromParentAndCleanup(true);
    EXPECT_EQ(cleaned->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(cleaned->isScheduled("tick"));
    scene->addChild(cleaned.get()); // back in the scene: nothing of it comes back
    app.frames(2);
    app.tap({10, 10});
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(touches, 0);
    EXPECT_EQ(cleaned->getPosition(), Vec2(0, 0));

    RefPtr<Node> kept = makeBusyNode();
    kept->removeFromParentAndCleanup(false);
    app.frames(2);
    EXPECT_EQ(ticks, 0) << "a node outside the running scene is paused";
    scene->addChild(kept.get());
    app.frames(2);
    app.tap({10, 10});
    EXPECT_EQ(ticks, 2) << "without cleanup everything resumes on re-entry";
    EXPECT_EQ(touches, 1);
    EXPECT_EQ(kept->getNumberOfRunningActions(), 1u);
}

TEST_F(NodeTest, PauseStopsActionsSchedulesAndListenersOfThatNodeOnly) {
    Scene* scene = Scene::create();
    app.runScene(scene);
    Node* parent = Node::create();
    Node* child = Node::create();
    scene->addChild(parent);
    parent->addChild(child);
    parent->setContentSize({1280, 720});
    int parentTicks = 0;
    int childTicks = 0;
    int touches = 0;
    parent->schedule([&](float) { ++parentTicks; }, "p");
    child->schedule([&](float) { ++childTicks; }, "c");
    parent->runAction(engine::MoveBy::create(1, {60, 0}));
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](engine::Touch*, engine::Event*) {
        ++touches;
        return true;
    };
    app.director().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, parent);

    parent->pause();
    app.frames(6);
    app.tap({5, 5});
    EXPECT_EQ(parentTicks, 0);
    EXPECT_EQ(touches, 0);
    EXPECT_EQ(parent->getPositionX(), 0.0f);
    EXPECT_EQ(childTicks, 6) << "children are not paused with their parent";

    parent->resume();
    app.frames(6);
    app.tap({5, 5});
    EXPECT_EQ(parentTicks, 6);
    EXPECT_EQ(touches, 1);
    EXPECT_NEAR(parent->getPositionX(), 6.0f, 1e-3) << "the action resumes where it stopped";
}

struct ConversionCase {
    const char* name;
    Vec2 position;
    Vec2 anchor;
    float scaleX;
    float scaleY;
    float rotation;
    Vec2 local;    // a point in the child's space
    Vec2 expected; // the same point in world space
};

class NodeConversionTest : public ::testing::TestWithParam<ConversionCase> {
protected:
    testing_support::HeadlessApp app;
};

TEST_P(NodeConversionTest, WorldAndNodeSpaceRoundTrip) {
    const ConversionCase& c = GetParam();
    RefPtr<Node> parent = Node::create();
    parent->setPosition(100, 50);
    Node* child = Node::create();
    child->setContentSize({40, 20});
    child->setPosition(c.position);
    child->setAnchorPoint(c.anchor);
    child->setScale(c.scaleX, c.scaleY);
    child->setRotation(c.rotation);
    parent->addChild(child);
    const Vec2 world = child->convertToWorldSpace(c.local);
    EXPECT_NEAR(world.x, c.expected.x, 1e-3);
    EXPECT_NEAR(world.y, c.expected.y, 1e-3);
    const Vec2 back = child->convertToNodeSpace(world);
    EXPECT_NEAR(back.x, c.local.x, 1e-3);
    EXPECT_NEAR(back.y, c.local.y, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NodeConversionTest,
    ::testing::Values(
        ConversionCase{"plain", {10, 10}, {0, 0}, 1, 1, 0, {5, 5}, {115, 65}},
        ConversionCase{"anchorMiddle", {10, 10}, {0.5f, 0.5f}, 1, 1, 0, {20, 10}, {110, 60}},
        ConversionCase{"scaled", {0, 0}, {0, 0}, 2, 3, 0, {5, 5}, {110, 65}},
        ConversionCase{"scaledAroundAnchor", {0, 0}, {0.5f, 0.5f}, 2, 2, 0, {40, 20}, {140, 70}},
        // 90 degrees clockwise around the anchor (20,10): +x of the child points down.
        ConversionCase{"rotated", {0, 0}, {0.5f, 0.5f}, 1, 1, 90, {40, 10}, {100, 30}},
        ConversionCase{"rotatedScaled", {0, 0}, {0, 0}, 2, 1, -90, {10, 0}, {100, 70}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NodeTest, BoundingBoxIsInTheParentSpace) {
    RefPtr<Node> n = Node::create();
    n->setContentSize({40, 20});
    n->setAnchorPoint({0.5f, 0.5f});
    n->setPosition(100, 100);
    EXPECT_EQ(n->getBoundingBox(), engine::Rect(80, 90, 40, 20));
    n->setScale(2);
    EXPECT_EQ(n->getBoundingBox(), engine::Rect(60, 80, 80, 40));
    n->setScale(1);
    n->setRotation(90);
    const engine::Rect r = n->getBoundingBox();
    EXPECT_NEAR(r.getMinX(), 90, 1e-3);
    EXPECT_NEAR(r.getMinY(), 80, 1e-3);
    EXPECT_NEAR(r.size.width, 20, 1e-3);
    EXPECT_NEAR(r.size.height, 40, 1e-3);
}

TEST_F(NodeTest, DrawOrderOpacityCascadeAndVisibility) {
    Scene* scene = Scene::create();
    Node* group = Node::create();
    group->setOpacity(128);
    group->setPosition(100, 0);
    scene->addChild(group);
    auto* front = engine::LayerColor::create({255, 0, 0, 255}, 10, 10);
    auto* back = engine::LayerColor::create({0, 255, 0, 128}, 10, 10);
    auto* hidden = engine::LayerColor::create({0, 0, 255, 255}, 10, 10);
    hidden->setVisible(false);
    group->addChild(front, 1);
    group->addChild(back, -1);
    group->addChild(hidden, 2);
    app.runScene(scene);

    const auto rects =
        app.renderer().callsOfKind(testing_support::RecordingRenderer::Kind::FillRect);
    ASSERT_EQ(rects.size(), 2u) << "invisible nodes are not drawn";
    EXPECT_EQ(rects[0]->color, engine::Color4B(0, 255, 0, 64)) << "z < 0 first; 128 * 128/255";
    EXPECT_EQ(rects[1]->color, engine::Color4B(255, 0, 0, 128));
    EXPECT_EQ(rects[1]->designBounds, engine::Rect(100, 0, 10, 10));
    EXPECT_EQ(front->getDisplayedOpacity(), 128);
}

TEST_F(NodeTest, ActionCallbackRemovingItsOwnNodeIsSafe) {
    Scene* scene = Scene::create();
    app.runScene(scene);
    bool after = false;
    Node* n = Node::create();
    scene->addChild(n);
    n->runAction(engine::Sequence::create(engine::RemoveSelf::create(),
                                          engine::CallFunc::create([&] { after = true; })));
    app.frames(2);
    EXPECT_TRUE(scene->getChildren().empty());
    EXPECT_FALSE(after) << "cleanup stopped the rest of the sequence";
}

TEST_F(NodeTest, CallbackMayUseItsNodeAfterRemovingItWithinTheSameCall) {
    // An overlay's closing call: remove the overlay, then (still inside the call) read it and
    // replace the scene. The node stays alive until the call returns.
    Scene* scene = Scene::create();
    app.runScene(scene);
    Node* overlay = Node::create();
    overlay->setName("overlay");
    scene->addChild(overlay, 999);
    std::string nameAfterRemoval;
    Scene* next = nullptr;
    overlay->runAction(
        engine::Sequence::create(engine::DelayTime::create(0.1f), engine::CallFunc::create([&] {
                                     overlay->removeFromParent();
                                     nameAfterRemoval = overlay->getName();
                                     next = Scene::create();
                                     app.director().replaceScene(next);
                                 })));
    app.advance(0.2);
    EXPECT_EQ(nameAfterRemoval, "overlay");
    EXPECT_EQ(app.director().getRunningScene(), next);
}

} // namespace
