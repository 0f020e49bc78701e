// Engine behaviour in the shapes the game's screens use it: a paused play field under a pause
// overlay whose button resumes it through a custom event, and a self-removing curtain that
// blocks touches while it is up.
#include "engine/core/actions/Actions.h"
#include "engine/core/director/Director.h"
#include "engine/core/events/EventCustom.h"
#include "engine/core/events/EventDispatcher.h"
#include "engine/core/events/EventListenerTouchAllAtOnce.h"
#include "engine/core/events/EventListenerTouchOneByOne.h"
#include "engine/core/events/Touch.h"
#include "engine/core/nodes/Layer.h"
#include "engine/core/nodes/LayerColor.h"
#include "engine/core/nodes/Scene.h"
#include "tests/support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace engine;

// A full-screen dimming backdrop that claims and swallows every touch that reaches it.
LayerColor* makeBackdrop() {
    LayerColor* backdrop = LayerColor::create(Color4B(0, 0, 0, 150));
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [](Touch*, Event*) { return true; };
    Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(l,
                                                                                         backdrop);
    l->setSwallowTouches(true); // turned on after registering, as the game's backdrop does
    return backdrop;
}

// A button: claims touches inside its box and calls `onClick` when one ends inside.
Node* makeButton(Vec2 at, std::function<void()> onClick) {
    Node* button = Node::create();
    button->setContentSize({120, 60});
    button->setPosition(at);
    auto* l = EventListenerTouchOneByOne::create();
    l->setSwallowTouches(true);
    auto inside = [button](Touch* t) {
        const Vec2 p = button->convertToNodeSpace(t->getLocation());
        return Rect(0, 0, 120, 60).containsPoint(p);
    };
    l->onTouchBegan = [inside](Touch* t, Event*) { return inside(t); };
    l->onTouchEnded = [inside, onClick](Touch* t, Event*) {
        if (inside(t)) {
            onClick();
        }
    };
    Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(l, button);
    return button;
}

TEST(ScenarioTest, PauseOverlayResumesThePlayFieldThroughACustomEvent) {
    testing_support::HeadlessApp app;
    EventDispatcher& dispatcher = app.director().getEventDispatcher();
    Scene* scene = Scene::create();
    Layer* field = Layer::create();
    scene->addChild(field);
    app.runScene(scene);

    // The field: a per-frame step, falling keys, a multi-touch listener and the resume event.
    int steps = 0;
    int fieldTouches = 0;
    field->schedule([&](float) { ++steps; }, "step");
    std::vector<Node*> keys;
    for (int lane = 0; lane < 4; ++lane) {
        Node* key = Node::create();
        key->setPosition(100.0f + lane * 200.0f, 720);
        field->addChild(key, 0, 100 + 10 * lane);
        key->runAction(MoveTo::create(1.1f, {100.0f + lane * 200.0f, 0}));
        keys.push_back(key);
    }
    auto* multi = EventListenerTouchAllAtOnce::create();
    multi->onTouchesBegan = [&](const std::vector<Touch*>& t, Event*) {
        fieldTouches += static_cast<int>(t.size());
    };
    dispatcher.addEventListenerWithSceneGraphPriority(multi, field);
    intptr_t resumedWith = -1;
    Node* overlay = nullptr;
    dispatcher.addCustomEventListener("gamepauseresume_event", [&](EventCustom* e) {
        resumedWith = reinterpret_cast<intptr_t>(e->getUserData());
        overlay->removeFromParent(); // the overlay goes away inside its own button's callback
        field->resume();
        for (Node* key : keys) {
            key->resume();
        }
    });

    app.advance(0.5);
    const float yBeforePause = keys[0]->getPositionY();
    const int stepsBeforePause = steps;

    // Pause: the field and its keys stop; the overlay goes on top at depth 999.
    field->pause();
    for (Node* key : keys) {
        key->pause();
    }
    overlay = Layer::create();
    overlay->addChild(makeBackdrop());
    overlay->addChild(
        makeButton({580, 330},
                   [&] { dispatcher.dispatchCustomEvent("gamepauseresume_event", nullptr); }),
        1);
    field->addChild(overlay, 999);

    app.advance(2.0);
    app.tap({100, 100}, 3); // on a lane, under the backdrop
    EXPECT_EQ(fieldTouches, 0);
    EXPECT_EQ(steps, stepsBeforePause);
    EXPECT_FLOAT_EQ(keys[0]->getPositionY(), yBeforePause);

    app.tap({600, 350}); // the continue button
    EXPECT_EQ(resumedWith, 0) << "no user data";
    EXPECT_EQ(field->getChildByTag(100), keys[0]);
    EXPECT_EQ(field->getChildrenCount(), 4u) << "the overlay has removed itself";

    app.advance(0.6);
    EXPECT_NEAR(keys[0]->getPositionY(), 0.0f, 1e-3) << "keys continue where they stopped";
    EXPECT_EQ(steps, stepsBeforePause + 36);
    app.tap({100, 100}, 3);
    EXPECT_EQ(fieldTouches, 1);
}

TEST(ScenarioTest, CurtainBlocksTouchesUntilItRemovesItself) {
    testing_support::HeadlessApp app;
    Scene* scene = Scene::create();
    int touches = 0;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch*, Event*) {
        ++touches;
        return true;
    };
    app.director().getEventDispatcher().addEventListenerWithSceneGraphPriority(l, scene);

    Layer* curtain = Layer::create();
    curtain->addChild(makeBackdrop());
    curtain->runAction(Sequence::create(
        DelayTime::create(1.0f), DelayTime::create(0.3f),
        CallFunc::create([curtain] { curtain->removeFromParentAndCleanup(true); })));
    scene->addChild(curtain, 100);
    app.runScene(scene);

    app.advance(1.28);
    app.tap({640, 360});
    EXPECT_EQ(touches, 0);
    EXPECT_EQ(scene->getChildrenCount(), 1u);
    app.advance(0.02);
    EXPECT_EQ(scene->getChildrenCount(), 0u) << "gone after 1.3 s";
    app.tap({640, 360});
    EXPECT_EQ(touches, 1);
}

} // namespace
