// Event delivery: touch claiming and swallowing, priorities, keys, custom events.
#include "engine/core/director/Director.h"
#include "engine/core/director/View.h"
#include "engine/core/events/EventCustom.h"
#include "engine/core/events/EventDispatcher.h"
#include "engine/core/events/EventListenerCustom.h"
#include "engine/core/events/EventListenerKeyboard.h"
#include "engine/core/events/EventListenerTouchAllAtOnce.h"
#include "engine/core/events/EventListenerTouchOneByOne.h"
#include "engine/core/events/TextInput.h"
#include "engine/core/events/Touch.h"
#include "engine/core/memory/RefPtr.h"
#include "engine/core/nodes/Layer.h"
#include "engine/core/nodes/LayerColor.h"
#include "engine/core/nodes/Scene.h"
#include "tests/support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace engine;

class EventTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = Scene::create();
        app.runScene(scene);
    }
    EventDispatcher& dispatcher() { return app.director().getEventDispatcher(); }

    // A one-by-one listener on `node` that claims touches inside the node's box and
    // journals every phase it hears as "<label> <phase>".
    EventListenerTouchOneByOne* listenOn(Node* node, const std::string& label, bool swallow) {
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        l->onTouchBegan = [this, node, label](Touch* t, Event*) {
            const Vec2 p = node->convertToNodeSpace(t->getLocation());
            const Size s = node->getContentSize();
            const bool inside = Rect(0, 0, s.width, s.height).containsPoint(p);
            journal.push_back(label + (inside ? " began" : " began-miss"));
            return inside;
        };
        l->onTouchMoved = [this, label](Touch*, Event*) { journal.push_back(label + " moved"); };
        l->onTouchEnded = [this, label](Touch*, Event*) { journal.push_back(label + " ended"); };
        l->onTouchCancelled = [this, label](Touch*, Event*) {
            journal.push_back(label + " cancelled");
        };
        dispatcher().addEventListenerWithSceneGraphPriority(l, node);
        return l;
    }

    std::vector<std::string> journal; // before app, which outlives nothing it may call
    testing_support::HeadlessApp app;
    Scene* scene = nullptr;
};

TEST_F(EventTest, OverlayButtonGetsTheTouchAndNothingUnderTheBackdropDoes) {
    // The play field under an overlay: a full-screen layer, a lane button and a multi-touch
    // listener of the field.
    Layer* field = Layer::create();
    scene->addChild(field);
    Node* laneButton = Node::create();
    laneButton->setContentSize({200, 200});
    field->addChild(laneButton);
    listenOn(field, "field", false);
    listenOn(laneButton, "lane", true);
    int fieldMulti = 0;
    auto* multi = EventListenerTouchAllAtOnce::create();
    multi->onTouchesBegan = [&](const std::vector<Touch*>&, Event*) { ++fieldMulti; };
    dispatcher().addEventListenerWithSceneGraphPriority(multi, field);

    // The overlay at depth 999: a swallowing backdrop and a button on it.
    Layer* overlay = Layer::create();
    scene->addChild(overlay, 999);
    LayerColor* backdrop = LayerColor::create(Color4B(0, 0, 0, 150));
    overlay->addChild(backdrop);
    Node* button = Node::create();
    button->setContentSize({100, 50});
    button->setPosition(50, 50);
    overlay->addChild(button, 1);
    listenOn(backdrop, "backdrop", true);
    listenOn(button, "button", true);

    app.touchBegan(1, {60, 60}); // on the button (and over the lane button)
    app.touchMoved(1, {70, 60});
    app.touchEnded(1, {70, 60});
    EXPECT_EQ(journal, (std::vector<std::string>{"button began", "button moved", "button ended"}));

    journal.clear();
    app.tap({600, 400}); // beside the button: the backdrop swallows it
    EXPECT_EQ(journal,
              (std::vector<std::string>{"button began-miss", "backdrop began", "backdrop ended"}));
    EXPECT_EQ(fieldMulti, 0) << "a swallowed touch reaches no all-at-once listener either";

    journal.clear();
    overlay->removeFromParent();
    app.tap({60, 60});
    EXPECT_EQ(journal, (std::vector<std::string>{"lane began", "lane ended"}));
    EXPECT_EQ(fieldMulti, 0) << "the lane button swallowed it";
    app.tap({600, 400});
    EXPECT_EQ(fieldMulti, 1);
}

TEST_F(EventTest, AllAtOnceGetsEveryUnswallowedTouchOfTheEvent) {
    Layer* layer = Layer::create();
    scene->addChild(layer);
    Node* corner = Node::create();
    corner->setContentSize({100, 100});
    layer->addChild(corner);
    listenOn(corner, "corner", true);
    std::vector<std::vector<int>> began;
    std::vector<std::vector<int>> ended;
    auto* multi = EventListenerTouchAllAtOnce::create();
    auto ids = [](const std::vector<Touch*>& touches) {
        std::vector<int> out;
        for (Touch* t : touches) {
            out.push_back(t->getID());
        }
        return out;
    };
    multi->onTouchesBegan = [&](const std::vector<Touch*>& t, Event*) { began.push_back(ids(t)); };
    multi->onTouchesEnded = [&](const std::vector<Touch*>& t, Event*) { ended.push_back(ids(t)); };
    dispatcher().addEventListenerWithSceneGraphPriority(multi, layer);

    app.touchesBegan({{1, 500, 500}, {2, 50, 50}, {3, 700, 100}});
    app.touchesEnded({{1, 500, 500}, {2, 50, 50}, {3, 700, 100}});
    EXPECT_EQ(began, (std::vector<std::vector<int>>{{1, 3}}));
    EXPECT_EQ(ended, (std::vector<std::vector<int>>{{1, 3}}));
    EXPECT_EQ(dispatcher().getActiveTouchCount(), 0u);
}

TEST_F(EventTest, TouchLocationsAndRepeatedBeginCancelsTheLostTouch) {
    Layer* layer = Layer::create();
    scene->addChild(layer);
    listenOn(layer, "layer", false);
    Vec2 start, previous, location;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [](Touch*, Event*) { return true; };
    l->onTouchMoved = [&](Touch* t, Event*) {
        start = t->getStartLocation();
        previous = t->getPreviousLocation();
        location = t->getLocation();
    };
    dispatcher().addEventListenerWithSceneGraphPriority(l, layer);
    app.touchBegan(4, {10, 10});
    app.touchMoved(4, {20, 15});
    app.touchMoved(4, {30, 25});
    EXPECT_EQ(start, Vec2(10, 10));
    EXPECT_EQ(previous, Vec2(20, 15));
    EXPECT_EQ(location, Vec2(30, 25));
    journal.clear();
    app.touchBegan(4, {40, 40}); // the platform lost the end of the first one
    EXPECT_EQ(journal, (std::vector<std::string>{"layer cancelled", "layer began"}));
    app.touchEnded(9, {1, 1}); // unknown id: ignored
    EXPECT_EQ(dispatcher().getActiveTouchCount(), 1u);
}

TEST_F(EventTest, EachPhaseCarriesItsOwnTimeThroughTheViewAndKeysTheirs) {
    Layer* layer = Layer::create();
    scene->addChild(layer);
    std::vector<std::pair<std::string, std::optional<double>>> heard;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch* t, Event*) {
        heard.emplace_back("began", t->getTimeMs());
        return true;
    };
    l->onTouchMoved = [&](Touch* t, Event*) { heard.emplace_back("moved", t->getTimeMs()); };
    l->onTouchEnded = [&](Touch* t, Event*) { heard.emplace_back("ended", t->getTimeMs()); };
    l->onTouchCancelled = [&](Touch* t, Event*) {
        heard.emplace_back("cancelled", t->getTimeMs());
    };
    dispatcher().addEventListenerWithSceneGraphPriority(l, layer);
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [&](EventKeyboard::KeyCode, Event* e) {
        heard.emplace_back("key", static_cast<EventKeyboard*>(e)->getTimeMs());
    };
    dispatcher().addEventListenerWithSceneGraphPriority(keys, layer);

    // Screen points through the view keep their times; a point without one has none.
    const TouchPoint down{3, 10, 10, 1000.25};
    const TouchPoint move{3, 12, 10, 1004.5};
    const TouchPoint again{3, 20, 20, 1010.0}; // the end of the first one was lost
    const TouchPoint up{3, 20, 20};
    app.view().handleTouchesBegan(std::span(&down, 1));
    app.view().handleTouchesMoved(std::span(&move, 1));
    app.view().handleTouchesBegan(std::span(&again, 1));
    app.view().handleTouchesEnded(std::span(&up, 1));
    dispatcher().handleKey(EventKeyboard::KeyCode::KEY_D, true, 1020.75);
    dispatcher().handleKey(EventKeyboard::KeyCode::KEY_F, true);
    const std::vector<std::pair<std::string, std::optional<double>>> expected = {
        {"began", 1000.25},      {"moved", 1004.5}, {"cancelled", 1010.0}, {"began", 1010.0},
        {"ended", std::nullopt}, {"key", 1020.75},  {"key", std::nullopt}};
    EXPECT_EQ(heard, expected);
}

TEST_F(EventTest, ATouchIsDownFromItsBeginUntilItEndsOrIsCancelled) {
    Layer* layer = Layer::create();
    scene->addChild(layer);
    RefPtr<Touch> seen;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch* t, Event*) {
        seen = t;
        return true;
    };
    dispatcher().addEventListenerWithSceneGraphPriority(l, layer);
    app.touchBegan(1, {10, 10});
    RefPtr<Touch> first = seen;
    EXPECT_TRUE(dispatcher().isTouchDown(first.get()));
    app.touchEnded(1, {10, 10});
    EXPECT_FALSE(dispatcher().isTouchDown(first.get()));
    app.touchBegan(1, {10, 10}); // the same id, another touch
    EXPECT_NE(seen, first);
    EXPECT_FALSE(dispatcher().isTouchDown(first.get()));
    EXPECT_TRUE(dispatcher().isTouchDown(seen.get()));
    dispatcher().cancelAllTouches();
    EXPECT_FALSE(dispatcher().isTouchDown(seen.get()));
}

TEST_F(EventTest, FixedPrioritiesAroundTheSceneGraph) {
    Node* bottom = Node::create();
    Node* top = Node::create();
    scene->addChild(top, 2);
    scene->addChild(bottom, 1);
    std::vector<std::string> order;
    auto add = [&](const std::string& name, Node* node, int priority) {
        auto* l = EventListenerKeyboard::create();
        l->onKeyReleased = [&order, name](EventKeyboard::KeyCode, Event*) {
            order.push_back(name);
        };
        if (node != nullptr) {
            dispatcher().addEventListenerWithSceneGraphPriority(l, node);
        } else {
            dispatcher().addEventListenerWithFixedPriority(l, priority);
        }
    };
    add("fixed+5", nullptr, 5);
    add("bottom", bottom, 0);
    add("fixed-1", nullptr, -1);
    add("top", top, 0);
    add("fixed+1", nullptr, 1);
    add("scene", scene, 0);
    app.keyReleased(EventKeyboard::KeyCode::KEY_BACK);
    EXPECT_EQ(order, (std::vector<std::string>{"fixed-1", "top", "bottom", "scene", "fixed+1",
                                               "fixed+5"}));
}

TEST_F(EventTest, KeyCodesOfTheBackKey) {
    std::vector<EventKeyboard::KeyCode> released;
    int pressed = 0;
    auto* l = EventListenerKeyboard::create();
    l->onKeyPressed = [&](EventKeyboard::KeyCode, Event*) { ++pressed; };
    l->onKeyReleased = [&](EventKeyboard::KeyCode k, Event*) { released.push_back(k); };
    dispatcher().addEventListenerWithSceneGraphPriority(l, scene);
    app.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    app.pressKey(EventKeyboard::KeyCode::KEY_BACKSPACE);
    app.pressKey(EventKeyboard::KeyCode::KEY_ENTER);
    EXPECT_EQ(pressed, 3);
    EXPECT_EQ(released, (std::vector<EventKeyboard::KeyCode>{EventKeyboard::KeyCode::KEY_BACK,
                                                             EventKeyboard::KeyCode::KEY_BACKSPACE,
                                                             EventKeyboard::KeyCode::KEY_ENTER}));
}

TEST_F(EventTest, CustomEventsCarryUserDataAndRemovalByNameTakesEveryonesListeners) {
    int fieldHeard = 0;
    int overlayHeard = 0;
    int otherHeard = 0;
    int* seenData = nullptr;
    // Two objects listen to the same name; a third listens to another.
    dispatcher().addCustomEventListener("gamepauseresume_event", [&](EventCustom* e) {
        ++fieldHeard;
        seenData = static_cast<int*>(e->getUserData());
    });
    Node* overlay = Node::create();
    scene->addChild(overlay);
    dispatcher().addEventListenerWithSceneGraphPriority(
        EventListenerCustom::create("gamepauseresume_event", [&](EventCustom*) { ++overlayHeard; }),
        overlay);
    dispatcher().addCustomEventListener("gamepause_event", [&](EventCustom*) { ++otherHeard; });

    int payload = 42;
    dispatcher().dispatchCustomEvent("gamepauseresume_event", &payload);
    EXPECT_EQ(fieldHeard, 1) << "dispatched synchronously";
    EXPECT_EQ(overlayHeard, 1);
    EXPECT_EQ(seenData, &payload);

    dispatcher().removeCustomEventListeners("gamepauseresume_event");
    dispatcher().dispatchCustomEvent("gamepauseresume_event");
    dispatcher().dispatchCustomEvent("gamepause_event");
    EXPECT_EQ(fieldHeard, 1);
    EXPECT_EQ(overlayHeard, 1) << "another object's listener of that name is gone too";
    EXPECT_EQ(otherHeard, 1);
}

TEST_F(EventTest, TypedTextReachesItsListenersLikeKeysDo) {
    std::vector<std::string> heard;
    Node* field = Node::create();
    scene->addChild(field);
    dispatcher().addEventListenerWithSceneGraphPriority(
        EventListenerCustom::create(kTextInputEvent,
                                    [&](EventCustom* e) { heard.push_back(textInputOf(e)); }),
        field);
    dispatchTextInput(dispatcher(), "\u00F6");
    dispatchTextInput(dispatcher(), ""); // nothing typed: no event
    dispatcher().setEnabled(false);
    dispatchTextInput(dispatcher(), "x"); // off, as for keys
    dispatcher().setEnabled(true);
    EXPECT_EQ(heard, std::vector<std::string>{"\u00F6"});

    EventCustom other("gamepause_event", &heard);
    EXPECT_EQ(textInputOf(&other), "") << "another event's data is not read as text";
    EXPECT_EQ(textInputOf(nullptr), "");
}

TEST_F(EventTest, ListenersAddedOrRemovedDuringDispatch) {
    int a = 0;
    int b = 0;
    int added = 0;
    EventListenerCustom* second = nullptr;
    dispatcher().addCustomEventListener("e", [&](EventCustom*) {
        ++a;
        dispatcher().removeEventListener(second);
        dispatcher().addCustomEventListener("e", [&](EventCustom*) { ++added; });
    });
    second = dispatcher().addCustomEventListener("e", [&](EventCustom*) { ++b; });
    dispatcher().dispatchCustomEvent("e");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0) << "removed before its turn";
    EXPECT_EQ(added, 0) << "added during the dispatch: hears the next one";
    dispatcher().dispatchCustomEvent("e");
    EXPECT_EQ(added, 1);
}

TEST_F(EventTest, ListenerRemovingItselfAndItsNodeDuringATouch) {
    Node* n = Node::create();
    n->setContentSize({1280, 720});
    scene->addChild(n);
    int began = 0;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch*, Event*) {
        ++began;
        n->removeFromParent(); // destroys the node and, with cleanup, this listener's binding
        return true;
    };
    dispatcher().addEventListenerWithSceneGraphPriority(l, n);
    app.tap({5, 5});
    app.tap({5, 5});
    EXPECT_EQ(began, 1);
    EXPECT_EQ(dispatcher().getListenerCount(), 0u);
}

TEST_F(EventTest, NoTouchesOrKeysWhileDisabled) {
    listenOn(scene, "scene", true);
    scene->setContentSize({1280, 720});
    dispatcher().setEnabled(false);
    app.tap({5, 5});
    EXPECT_TRUE(journal.empty());
    dispatcher().setEnabled(true);
    app.tap({5, 5});
    EXPECT_EQ(journal.size(), 2u);
}

TEST_F(EventTest, WhileDisabledHeldTouchesAreCancelledAndNewOnesStayUnheard) {
    Layer* layer = Layer::create();
    scene->addChild(layer);
    listenOn(layer, "button", true);
    std::vector<std::string> multi;
    auto* all = EventListenerTouchAllAtOnce::create();
    auto note = [&multi](const char* phase) {
        return [&multi, phase](const std::vector<Touch*>& t, Event*) {
            for (Touch* touch : t) {
                multi.push_back(std::string(phase) + " " + std::to_string(touch->getID()));
            }
        };
    };
    all->onTouchesBegan = note("began");
    all->onTouchesMoved = note("moved");
    all->onTouchesEnded = note("ended");
    all->onTouchesCancelled = note("cancelled");
    dispatcher().addEventListenerWithFixedPriority(all, 1);

    app.touchBegan(1, {10, 10});    // claimed and swallowed by the button
    app.touchBegan(2, {20, 20});    // claimed by the button, which swallows it too
    dispatcher().setEnabled(false); // e.g. a scene change through a fade starts
    app.touchBegan(3, {30, 30});    // goes down during the fade
    app.touchMoved(1, {12, 12});
    app.touchEnded(1, {12, 12});
    dispatcher().setEnabled(true);
    app.touchEnded(2, {20, 20});
    app.touchMoved(3, {31, 31});
    app.touchEnded(3, {31, 31});
    EXPECT_EQ(journal, (std::vector<std::string>{"button began", "button began", "button cancelled",
                                                 "button ended"}))
        << "the end during the fade is a cancel: no click";
    EXPECT_TRUE(multi.empty()) << "touch 3 went down unheard and stays unheard";
    EXPECT_EQ(dispatcher().getActiveTouchCount(), 0u);

    app.touchBegan(4, {2000, 2000}); // outside the button: reaches the multi-touch listener
    dispatcher().setEnabled(false);
    app.touchEnded(4, {2000, 2000});
    dispatcher().setEnabled(true);
    EXPECT_EQ(multi, (std::vector<std::string>{"began 4", "cancelled 4"}));
}

} // namespace

namespace {

// Scene-graph listeners are heard in the current draw order after the tree changes between
// events: a reorder, a node added on top, a node taken away; and many listeners going away one
// by one leave the others heard.
TEST_F(EventTest, DeliveryFollowsTheTreeAsItChangesBetweenEvents) {
    std::vector<std::string> order;
    auto listen = [&](Node* node, const std::string& name) {
        auto* l = EventListenerKeyboard::create();
        l->onKeyReleased = [&order, name](EventKeyboard::KeyCode, Event*) {
            order.push_back(name);
        };
        dispatcher().addEventListenerWithSceneGraphPriority(l, node);
    };
    auto heard = [&] {
        order.clear();
        app.keyReleased(EventKeyboard::KeyCode::KEY_BACK);
        return order;
    };
    Node* a = Node::create();
    Node* b = Node::create();
    scene->addChild(a, 1);
    scene->addChild(b, 2);
    listen(a, "a");
    listen(b, "b");
    EXPECT_EQ(heard(), (std::vector<std::string>{"b", "a"}));
    a->setLocalZOrder(3);
    EXPECT_EQ(heard(), (std::vector<std::string>{"a", "b"}));
    Node* c = Node::create();
    b->addChild(c); // inside b: above b, below a
    listen(c, "c");
    EXPECT_EQ(heard(), (std::vector<std::string>{"a", "c", "b"}));
    RefPtr<Node> keep(a);
    a->removeFromParentAndCleanup(false); // keeps its listener
    b->addChild(a, -1);                   // back in, under b itself
    EXPECT_EQ(heard(), (std::vector<std::string>{"c", "b", "a"}));

    const std::size_t before = dispatcher().getListenerCount();
    std::vector<Node*> many;
    for (int i = 0; i < 600; ++i) {
        many.push_back(Node::create());
        scene->addChild(many.back(), 10);
        // Appended, not "n" + std::to_string(i): GCC 12 at -O3 warns falsely on the latter.
        std::string name = "n";
        name += std::to_string(i);
        listen(many.back(), name);
    }
    for (int i = 599; i >= 1; --i) {
        many[std::size_t(i)]->removeFromParent();
    }
    EXPECT_EQ(heard(), (std::vector<std::string>{"n0", "c", "b", "a"}));
    EXPECT_EQ(dispatcher().getListenerCount(), before + 1);
}

} // namespace
