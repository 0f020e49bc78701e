// Buttons (click and touch events), swallowing, clipping, cloning, and the list view.
#include "engine/core/director/Director.h"
#include "engine/core/events/EventDispatcher.h"
#include "engine/core/nodes/LayerColor.h"
#include "engine/files/FileUtils.h"
#include "engine/ui/labels/Label.h"
#include "engine/ui/labels/LabelAtlas.h"
#include "engine/ui/nodes/Scale9Sprite.h"
#include "engine/ui/nodes/Sprite.h"
#include "engine/ui/scene/LayoutNode.h"
#include "engine/ui/widgets/Button.h"
#include "engine/ui/widgets/Layout.h"
#include "engine/ui/widgets/ListView.h"
#include "engine/ui/widgets/NodeClone.h"
#include "engine/ui/widgets/Text.h"
#include "tests/support/LogCapture.h"

#include "UiFixture.h"

#include <cmath>
#include <string>
#include <typeinfo>
#include <vector>

using namespace engine;
using ui_test::Rgba;
using TouchType = Widget::TouchEventType;

namespace {

const char* name(TouchType t) {
    switch (t) {
    case TouchType::BEGAN:
        return "began";
    case TouchType::MOVED:
        return "moved";
    case TouchType::ENDED:
        return "ended";
    case TouchType::CANCELED:
        return "cancelled";
    }
    return "?";
}

class WidgetsTest : public ui_test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        writePng("btn_n.png", 100, 40, [](int, int) { return Rgba{50, 50, 50, 255}; });
        writePng("btn_p.png", 100, 40, [](int, int) { return Rgba{90, 90, 90, 255}; });
    }

    // A 100 x 40 button centred at (x, y) that logs its events into `events`.
    Button* makeButton(float x, float y, const std::string& label) {
        Button* b = Button::create("btn_n.png", "btn_p.png");
        b->setPosition(x, y);
        b->setName(label);
        b->addTouchEventListener(
            [this, label](Ref*, TouchType t) { events.push_back(label + " " + name(t)); });
        b->addClickEventListener([this, label](Ref*) { events.push_back(label + " click"); });
        return b;
    }

    std::vector<std::string> events;
};

TEST_F(WidgetsTest, ButtonEventsFollowTheFinger) {
    struct Step {
        char phase; // b(egan) m(oved) e(nded) c(ancelled by the system)
        float x, y;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"tap inside", {{'b', 200, 100}, {'e', 205, 95}}, {"b began", "b ended", "b click"}},
        {"slide off and lift",
         {{'b', 200, 100}, {'m', 240, 100}, {'m', 400, 100}, {'e', 400, 100}},
         {"b began", "b moved", "b moved", "b cancelled"}},
        {"slide off and back",
         {{'b', 200, 100}, {'m', 400, 100}, {'m', 210, 110}, {'e', 210, 110}},
         {"b began", "b moved", "b moved", "b ended", "b click"}},
        {"system cancel", {{'b', 200, 100}, {'c', 200, 100}}, {"b began", "b cancelled"}},
        {"second finger ignored",
         {{'b', 200, 100}, {'2', 210, 100}, {'e', 200, 100}},
         {"b began", "b ended", "b click"}},
        {"edge counts as inside",
         {{'b', 150, 80}, {'e', 250, 120}},
         {"b began", "b ended", "b click"}},
        {"outside", {{'b', 100, 100}, {'e', 200, 100}}, {}},
    };
    for (const Case& c : cases) {
        Button* b = makeButton(200, 100, "b");
        scene()->addChild(b);
        events.clear();
        for (const Step& s : c.steps) {
            switch (s.phase) {
            case 'b':
                touchBegan(1, s.x, s.y);
                EXPECT_EQ(b->isHighlighted(), !c.expected.empty()) << c.what;
                break;
            case 'm':
                touchMoved(1, s.x, s.y);
                EXPECT_EQ(b->isHighlighted(), std::fabs(s.x - 200) <= 50) << c.what;
                break;
            case 'e':
                touchEnded(1, s.x, s.y);
                break;
            case '2': // another finger lands and lifts on the pressed button
                touchBegan(2, s.x, s.y);
                touchEnded(2, s.x, s.y);
                EXPECT_TRUE(b->isHighlighted()) << c.what;
                break;
            default:
                touchCancelled(1, s.x, s.y);
                break;
            }
        }
        EXPECT_EQ(events, c.expected) << c.what;
        EXPECT_FALSE(b->isHighlighted()) << c.what;
        b->removeFromParent();
    }
}

TEST_F(WidgetsTest, PressedFrameShowsWhileHighlightedAndDisabledButtonsIgnoreTouches) {
    Button* b = makeButton(200, 100, "b");
    scene()->addChild(b);
    EXPECT_EQ(b->getContentSize(), Size(100, 40));
    EXPECT_EQ(b->getCurrentFrame(), b->getNormalFrame());
    touchBegan(1, 200, 100);
    EXPECT_EQ(b->getCurrentFrame(), b->getPressedFrame());
    tick();
    ASSERT_EQ(recorder.draws.size(), 1u);
    EXPECT_EQ(recorder.draws[0].texture, b->getPressedFrame()->getTexture());
    touchEnded(1, 200, 100);

    b->setEnabled(false);
    events.clear();
    touchBegan(2, 200, 100);
    touchEnded(2, 200, 100);
    EXPECT_TRUE(events.empty());
    tick();
    EXPECT_TRUE(recorder.draws[0].state.grey); // no disabled picture: normal drawn grey

    b->setEnabled(true);
    b->setVisible(false);
    touchBegan(3, 200, 100);
    touchEnded(3, 200, 100);
    EXPECT_TRUE(events.empty());
}

TEST_F(WidgetsTest, TopButtonSwallowsTheTouchAndClippingHidesOutsideParts) {
    Button* under = makeButton(200, 100, "under");
    Button* over = makeButton(220, 100, "over");
    scene()->addChild(under);
    scene()->addChild(over); // drawn later: on top
    touchBegan(1, 210, 100);
    touchEnded(1, 210, 100);
    EXPECT_EQ(events, (std::vector<std::string>{"over began", "over ended", "over click"}));

    // A clipping panel hides the button part outside it from touches too.
    events.clear();
    over->removeFromParent();
    under->removeFromParent();
    Layout* panel = Layout::create();
    panel->setContentSize(Size(100, 100));
    panel->setPosition(0, 0);
    panel->setClippingEnabled(true);
    scene()->addChild(panel);
    Button* half = makeButton(100, 50, "half"); // spans x 50..150, half outside the panel
    panel->addChild(half);
    touchBegan(1, 130, 50);
    touchEnded(1, 130, 50);
    EXPECT_TRUE(events.empty());
    touchBegan(1, 70, 50);
    touchEnded(1, 70, 50);
    EXPECT_EQ(events.size(), 3u);
    tick();
    ASSERT_EQ(recorder.clips.size(), 1u);
    EXPECT_EQ(recorder.clips[0], Rect(0, 0, 100, 100));
    EXPECT_EQ(recorder.depth, 0);
}

TEST_F(WidgetsTest, CallbacksMayRemoveTheButton) {
    Button* b = makeButton(200, 100, "b");
    scene()->addChild(b);
    b->addClickEventListener([b](Ref*) { b->removeFromParent(); });
    touchBegan(1, 200, 100);
    touchEnded(1, 200, 100);
    EXPECT_EQ(scene()->getChildrenCount(), 0u);
    tick(); // the autorelease pool drains; nothing is used after free
}

TEST_F(WidgetsTest, CloneCopiesKindPropertiesChildrenAndCallbacks) {
    Layout* panel = Layout::create();
    panel->setName("Panel");
    panel->setContentSize(Size(300, 60));
    panel->setBackGroundColor(Color3B(10, 20, 30), 200);
    Button* button = makeButton(150, 30, "row");
    button->setName("Button");
    button->setTag(7);
    panel->addChild(button);
    Text* num = Text::create("1.", "", 20);
    num->setName("num");
    num->setColor(Color3B(1, 2, 3));
    button->addChild(num, 2);
    Sprite* mark = Sprite::create("btn_n.png");
    mark->setName("mark");
    mark->setOpacity(40);
    button->addChild(mark, -1);

    auto* copy = dynamic_cast<Layout*>(panel->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, panel);
    EXPECT_EQ(copy->getName(), "Panel");
    EXPECT_EQ(copy->getContentSize(), Size(300, 60));
    EXPECT_EQ(copy->getBackGroundColor(), Color4B(10, 20, 30, 200));
    auto* b2 = copy->getChildByName<Button>("Button");
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(b2->getTag(), 7);
    EXPECT_EQ(b2->getPosition(), Vec2(150, 30));
    EXPECT_EQ(b2->getNormalFrame(), button->getNormalFrame());
    auto* num2 = b2->getChildByName<Text>("num");
    ASSERT_NE(num2, nullptr);
    EXPECT_EQ(num2->getString(), "1.");
    EXPECT_EQ(num2->getColor(), Color3B(1, 2, 3));
    EXPECT_EQ(num2->getLocalZOrder(), 2);
    auto* mark2 = b2->getChildByName<Sprite>("mark");
    ASSERT_NE(mark2, nullptr);
    EXPECT_EQ(mark2->getOpacity(), 40);
    EXPECT_EQ(b2->getChildren().front(), mark2); // z -1 first
    // Editing the copy leaves the model alone.
    num2->setString("2.");
    EXPECT_EQ(num->getString(), "1.");
    // The copy's button works and keeps the callbacks.
    scene()->addChild(copy);
    events.clear();
    touchBegan(1, 150, 30);
    touchEnded(1, 150, 30);
    EXPECT_EQ(events, (std::vector<std::string>{"row began", "row ended", "row click"}));
}

// A kind the copier does not know: a subclass has state a copy of its base would lose.
class MarkedSprite : public Sprite {
    ENGINE_ALLOW_CREATE;
};

TEST_F(WidgetsTest, CloneCopiesEachKindByItsExactClassAndLeavesOutOthers) {
    FileUtils::getInstance()->setSearchResolutionsOrder({"digit"});
    writePng("digit/cells.png", 40, 20, [](int, int) { return Rgba{255, 255, 255, 255}; });
    LayoutNode* root = LayoutNode::create();
    LayoutRules rules;
    rules.percentX = 50;
    root->setLayoutRules(rules);
    Sprite* flipped = Sprite::create("btn_n.png");
    flipped->setFlippedX(true);
    Scale9Sprite* grey = Scale9Sprite::create("btn_p.png", CapInsets{4, 4, 4, 4});
    grey->setState(Scale9Sprite::State::GRAY);
    LabelAtlas* digits = LabelAtlas::create("12", "cells.png", 10, 20, '0');
    Label* text = Label::create("hi", "", 18);
    text->setDimensions(Size(80, 30));
    Node* plain = Node::create();
    auto* marked = createAndInit<MarkedSprite>();
    marked->setName("marked");
    for (Node* child : std::initializer_list<Node*>{flipped, grey, digits, text, plain, marked}) {
        ASSERT_NE(child, nullptr);
        root->addChild(child);
    }

    testing_support::LogCapture log;
    Node* copy = cloneNode(root);
    ASSERT_NE(dynamic_cast<LayoutNode*>(copy), nullptr);
    EXPECT_EQ(static_cast<LayoutNode*>(copy)->getLayoutRules().percentX, 50.0f);
    ASSERT_EQ(copy->getChildren().size(), 5u) << "the marked sprite is left out";
    auto child = [&](size_t i) { return copy->getChildren()[i]; };
    auto kind = [](const Node* node) -> const std::type_info& { return typeid(*node); };
    EXPECT_EQ(kind(child(0)), typeid(Sprite));
    EXPECT_TRUE(static_cast<Sprite*>(child(0))->isFlippedX());
    EXPECT_EQ(kind(child(1)), typeid(Scale9Sprite));
    EXPECT_TRUE(static_cast<Scale9Sprite*>(child(1))->isGrey());
    EXPECT_EQ(kind(child(2)), typeid(LabelAtlas));
    EXPECT_EQ(static_cast<LabelAtlas*>(child(2))->getString(), "12");
    EXPECT_EQ(kind(child(3)), typeid(Label));
    EXPECT_EQ(static_cast<Label*>(child(3))->getDimensions(), Size(80, 30));
    EXPECT_EQ(kind(child(4)), typeid(Node));
    EXPECT_TRUE(log.contains("cloneNode: \"marked\" is of a kind that cannot be copied; left out"));
}

class ListViewTest : public WidgetsTest {
protected:
    // A vertical list 400 x 300 at (100, 100) with `rows` rows 400 x 100 and margins of 10.
    ListView* makeList(int rows) {
        ListView* list = ListView::create();
        list->setName("songListView");
        list->setContentSize(Size(400, 300));
        list->setPosition(100, 100);
        list->setItemsMargin(10);
        Layout* panel = Layout::create();
        panel->setName("Panel");
        panel->setContentSize(Size(400, 100));
        Button* b = Button::create("btn_n.png");
        b->setName("Button");
        b->setPosition(200, 50);
        Text* song = Text::create("", "", 20);
        song->setName("song");
        b->addChild(song);
        panel->addChild(b);
        list->pushBackCustomItem(panel);
        list->setItemModel(panel);
        for (int i = 1; i < rows; ++i) {
            list->pushBackDefaultItem();
            Widget* item = list->getItem(static_cast<size_t>(i));
            auto* button = item->getChildByName<Button>("Button");
            button->setTag(i);
            button->getChildByName<Text>("song")->setString("song " + std::to_string(i));
            button->addClickEventListener([this](Ref* sender) {
                events.push_back("click " + std::to_string(static_cast<Button*>(sender)->getTag()));
            });
        }
        scene()->addChild(list);
        return list;
    }

    // Design-space middle of item i.
    Vec2 itemMiddle(ListView* list, size_t i) {
        Widget* item = list->getItem(i);
        const Size& s = item->getContentSize();
        return item->convertToWorldSpace(Vec2(s.width / 2, s.height / 2));
    }
};

TEST_F(ListViewTest, CopiesOfTheTemplateStackFromTheTop) {
    ListView* list = makeList(12);
    ASSERT_EQ(list->getItems().size(), 12u);
    EXPECT_EQ(list->getChildByName("Panel"), list->getItem(0)); // items are children
    EXPECT_EQ(list->getContentLength(), 12 * 100 + 11 * 10.0f);
    for (size_t i = 0; i < 12; ++i) {
        Widget* item = list->getItem(i);
        EXPECT_EQ(item->getName(), "Panel");
        EXPECT_EQ(list->getIndex(item), static_cast<long>(i));
        EXPECT_EQ(item->getPosition(), Vec2(0, 300 - 110.0f * static_cast<float>(i) - 100)) << i;
    }
    EXPECT_EQ(list->getItem(5)->getChildByName("Button")->getChildByName<Text>("song")->getString(),
              "song 5");
    EXPECT_EQ(list->getItem(12), nullptr);
    EXPECT_EQ(list->getIndex(nullptr), -1);
    // Items 0..2 are visible; the middle of the view (150 from the top) is in item 1.
    EXPECT_EQ(list->getCenterItemInCurrentView(), list->getItem(1));
    EXPECT_EQ(list->getInnerContainerPosition(), Vec2(0, 300 - 1310.0f));
    tick();
    EXPECT_EQ(recorder.clips.size(), 1u);
}

TEST_F(ListViewTest, ScrollToItemAnimatesOverTheDefaultTime) {
    ListView* list = makeList(12);
    EXPECT_FLOAT_EQ(list->getScrollTime(), ListView::DEFAULT_SCROLL_TIME);
    list->scrollToItem(6, Vec2::ANCHOR_MIDDLE, Vec2::ANCHOR_MIDDLE); // default time
    EXPECT_TRUE(list->isAutoScrolling());
    // Middle of item 6 is 6 * 110 + 50 = 710 from the top; the view middle is 150.
    const float target = 710 - 150;
    tick(0.5f);
    EXPECT_GT(list->getScrollOffset(), 0.0f);
    EXPECT_LT(list->getScrollOffset(), target);
    EXPECT_NEAR(list->getScrollOffset(), target * std::sin(0.5f * 1.5707963f), 0.01);
    tick(0.49f);
    EXPECT_TRUE(list->isAutoScrolling());
    tick(0.02f);
    EXPECT_FALSE(list->isAutoScrolling());
    EXPECT_FLOAT_EQ(list->getScrollOffset(), target);
    Vec2 middle = itemMiddle(list, 6);
    EXPECT_NEAR(middle.y, 100 + 150, 1e-3); // the view's middle in design space
    EXPECT_EQ(list->getCenterItemInCurrentView(), list->getItem(6));

    // The ends clamp: the last item can only come to the bottom of the view.
    list->scrollToItem(11, 0);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), list->getMaxScrollOffset());
    EXPECT_EQ(list->getCenterItemInCurrentView(), list->getItem(10));
    list->jumpToItem(0);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 0.0f);
    // The general form: item 6's top edge to the view's top edge.
    list->scrollToItem(6, Vec2(0.5f, 1.0f), Vec2(0.5f, 1.0f), 0);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 660.0f);
}

TEST_F(ListViewTest, ScrollingAnItemIntoViewMovesTheLeastAndFollowsWhereTheListHeads) {
    ListView* list = makeList(12); // rows 110 apart, a view of 300: rows 0 and 1 wholly in it
    EXPECT_EQ(list->getItemsInView(), (std::pair<long, long>{0, 1}));
    list->scrollItemIntoView(1, 0.2f);
    EXPECT_FALSE(list->isAutoScrolling()) << "shown already";
    // Row 2 ends at 320: the list scrolls 20 points, bringing it to the view's bottom.
    list->scrollItemIntoView(2, 0);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 20.0f);
    EXPECT_EQ(list->getItemsInView(), (std::pair<long, long>{1, 2}));
    // Quick calls for the next rows judge from where the list heads, not where it is now.
    list->scrollItemIntoView(3, 0.2f);
    EXPECT_FLOAT_EQ(list->getTargetScrollOffset(), 130.0f);
    tick(0.05f);
    list->scrollItemIntoView(4, 0.2f);
    EXPECT_FLOAT_EQ(list->getTargetScrollOffset(), 240.0f);
    EXPECT_EQ(list->getItemsInView(), (std::pair<long, long>{3, 4}));
    tick(0.25f);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 240.0f);
    // Upwards the row comes to the view's top; the ends clamp.
    list->scrollItemIntoView(1, 0);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 110.0f);
    list->scrollItemIntoView(11, 0);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), list->getMaxScrollOffset());
    EXPECT_EQ(list->getItemsInView(), (std::pair<long, long>{10, 11}));
    list->removeAllItems();
    EXPECT_EQ(list->getItemsInView(), (std::pair<long, long>{-1, -1}));
}

TEST_F(ListViewTest, TouchesReachItemsInViewAndADragScrollsInstead) {
    ListView* list = makeList(12);
    // Item 1's button is at the view middle: a tap clicks it.
    Vec2 p = itemMiddle(list, 1);
    touchBegan(1, p.x, p.y);
    touchEnded(1, p.x, p.y);
    EXPECT_EQ(events, (std::vector<std::string>{"click 1"}));
    // Item 3 lies below the view: clipped, so touching where it is reaches nothing.
    events.clear();
    Vec2 hidden = itemMiddle(list, 3);
    ASSERT_LT(hidden.y, 100.0f);
    touchBegan(2, hidden.x, hidden.y);
    touchEnded(2, hidden.x, hidden.y);
    EXPECT_TRUE(events.empty());
    // A drag that starts on a button scrolls the list and cancels the button.
    touchBegan(3, p.x, p.y);
    touchMoved(3, p.x, p.y + 5);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 0.0f); // under the threshold
    touchMoved(3, p.x, p.y + 80);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 80.0f);
    EXPECT_FALSE(list->getItem(1)->getChildByName<Button>("Button")->isHighlighted());
    touchEnded(3, p.x, p.y + 80);
    EXPECT_TRUE(events.empty());
    // Dragging past the start clamps.
    touchBegan(4, p.x, p.y);
    touchMoved(4, p.x, p.y - 500);
    touchEnded(4, p.x, p.y - 500);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 0.0f);
}

} // namespace

namespace {

// The mouse wheel over a list scrolls it a step per notch within its ends; the wheel elsewhere
// or over a hidden list does nothing, and a list on top takes the wheel from one beneath.
TEST_F(ListViewTest, TheMouseWheelScrollsTheListUnderThePointer) {
    ListView* list = makeList(12);
    EventDispatcher& dispatcher = Director::getInstance()->getEventDispatcher();
    const Vec2 over(300, 250);
    dispatcher.handleMouseScroll(over, -2); // towards the user: later rows
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 2 * ListView::kWheelStep);
    dispatcher.handleMouseScroll(over, 1);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), ListView::kWheelStep);
    dispatcher.handleMouseScroll(over, 5);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 0.0f) << "not past the top";
    dispatcher.handleMouseScroll(over, -100);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), list->getMaxScrollOffset()) << "nor the bottom";
    dispatcher.handleMouseScroll(Vec2(50, 250), 3);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), list->getMaxScrollOffset()) << "outside the list";
    list->setVisible(false);
    dispatcher.handleMouseScroll(over, 3);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), list->getMaxScrollOffset()) << "hidden";
    list->setVisible(true);

    ListView* top = makeList(12); // added later: drawn on top, at the same place
    dispatcher.handleMouseScroll(over, -1);
    EXPECT_FLOAT_EQ(top->getScrollOffset(), ListView::kWheelStep);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), list->getMaxScrollOffset());
}

} // namespace

namespace {

// Plain items whose background fill tells which one was drawn: item i is filled with red i.
class ListItemsTest : public WidgetsTest {
protected:
    // A vertical list 400 x 300 at (100, 100) of `rows` items 400 x 100, margins of 10.
    ListView* makeFilledList(int rows) {
        ListView* list = ListView::create();
        list->setContentSize(Size(400, 300));
        list->setPosition(100, 100);
        list->setItemsMargin(10);
        for (int i = 0; i < rows; ++i) {
            list->pushBackCustomItem(item(i));
        }
        scene()->addChild(list);
        return list;
    }
    static Layout* item(int i, float height = 100) {
        Layout* item = Layout::create();
        item->setName("item " + std::to_string(i));
        item->setContentSize(Size(400, height));
        item->setBackGroundColor(Color3B(uint8_t(i), 0, 0));
        return item;
    }
    // The items drawn in the last frame, in drawing order.
    std::vector<int> drawnItems() const {
        std::vector<int> drawn;
        for (const auto& fill : recorder.fills) {
            drawn.push_back(fill.color.r);
        }
        return drawn;
    }
    static std::vector<std::string> names(const ListView* list) {
        std::vector<std::string> out;
        for (Widget* w : list->getItems()) {
            out.push_back(w->getName());
        }
        return out;
    }
    // Every item stacked from the top with the margin, at the scroll offset, and found at its
    // index.
    static void expectStacked(ListView* list) {
        float start = 0;
        for (size_t i = 0; i < list->getItemCount(); ++i) {
            Widget* w = list->getItem(i);
            EXPECT_EQ(list->getIndex(w), long(i));
            const float h = w->getContentSize().height;
            EXPECT_EQ(w->getPosition(), Vec2(0, 300 - start - h + list->getScrollOffset()))
                << w->getName();
            start += h + 10;
        }
        EXPECT_FLOAT_EQ(list->getContentLength(), list->getItemCount() ? start - 10 : 0.0f);
    }
};

// Only the items whose box meets the view are visited when clipping is on; all of them without
// clipping, since they would show outside the list. Other children are always drawn.
TEST_F(ListItemsTest, OnlyItemsMeetingTheViewAreDrawn) {
    ListView* list = makeFilledList(12);
    struct Case {
        float offset;
        std::vector<int> drawn;
    };
    // Item i spans i * 110 .. i * 110 + 100 from the content's top; the view is 300 long.
    const Case cases[] = {
        {0, {0, 1, 2}},      // item 2 is cut by the bottom edge
        {105, {1, 2, 3}},    // item 0 is wholly above, item 3 starts at 330 < 405
        {100, {1, 2, 3}},    // item 0 ends exactly at the top edge: nothing of it shows
        {150, {1, 2, 3, 4}}, // item 4 starts at 440 < 450
        {1010, {9, 10, 11}}, // the end
        {5000, {9, 10, 11}}, // clamped to the end
    };
    for (const Case& c : cases) {
        list->setScrollOffset(c.offset);
        tick();
        EXPECT_EQ(drawnItems(), c.drawn) << "offset " << c.offset;
    }
    // A child that is not an item is drawn wherever it is.
    LayerColor* mark = LayerColor::create(Color4B(200, 0, 0, 255), 10, 10);
    mark->setPosition(0, -500);
    list->addChild(mark);
    list->jumpToTop();
    tick();
    EXPECT_EQ(drawnItems(), (std::vector<int>{0, 1, 2, 200}));

    list->setClippingEnabled(false);
    tick();
    EXPECT_EQ(drawnItems().size(), 13u);
}

// The items, their indices, positions and the content length follow every way the children
// change: appends, inserts, removals by index or through the node, z order, resizing.
TEST_F(ListItemsTest, ItemsFollowEveryChangeOfTheChildren) {
    ListView* list = makeFilledList(4);
    list->setScrollOffset(50);
    expectStacked(list);

    list->insertCustomItem(item(7), 1);
    EXPECT_EQ(names(list),
              (std::vector<std::string>{"item 0", "item 7", "item 1", "item 2", "item 3"}));
    expectStacked(list);

    list->removeItem(2); // from the middle: the items after it move up at once
    EXPECT_EQ(names(list), (std::vector<std::string>{"item 0", "item 7", "item 2", "item 3"}));
    expectStacked(list);
    list->getItem(0)->removeFromParent();
    EXPECT_EQ(names(list), (std::vector<std::string>{"item 7", "item 2", "item 3"}));
    expectStacked(list);

    list->getItem(2)->setLocalZOrder(-1); // now first among the children
    EXPECT_EQ(names(list), (std::vector<std::string>{"item 3", "item 7", "item 2"}));
    expectStacked(list);

    list->pushBackCustomItem(item(8, 40));
    list->addChild(item(9, 60)); // an item added as a plain child
    EXPECT_EQ(list->getItemCount(), 5u);
    EXPECT_EQ(list->getItem(4)->getName(), "item 9");
    expectStacked(list);

    // A resized item is seen at the next layout.
    list->getItem(1)->setContentSize(Size(400, 150));
    list->refreshView();
    expectStacked(list);

    // Emptied from the end, the offset clamps as the content shrinks.
    list->jumpToBottom();
    while (list->getItemCount() > 1) {
        list->removeLastItem();
        expectStacked(list);
    }
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 0.0f);
    list->removeAllItems();
    EXPECT_EQ(list->getItemCount(), 0u);
    EXPECT_EQ(list->getCenterItemInCurrentView(), nullptr);
    tick();
    EXPECT_TRUE(drawnItems().empty());
}

// Rows that leave the view let go of their draw caches (text textures), so scrolling through a
// long list keeps only the shown rows'; rows that stay keep theirs.
TEST_F(ListItemsTest, RowsLeavingTheViewReleaseTheirDrawCaches) {
    class CacheNode : public Node {
    public:
        static CacheNode* create() { return createAndInit<CacheNode>(); }
        void releaseDrawCaches() override {
            ++released;
            Node::releaseDrawCaches();
        }
        int released = 0;
    };
    ListView* list = makeFilledList(12);
    std::vector<CacheNode*> caches;
    for (size_t i = 0; i < 12; ++i) {
        caches.push_back(CacheNode::create());
        list->getItem(i)->addChild(caches.back());
    }
    auto released = [&] {
        std::vector<int> counts;
        for (CacheNode* c : caches) {
            counts.push_back(c->released);
        }
        return counts;
    };
    tick(); // items 0..2 drawn
    list->setScrollOffset(220);
    tick(); // items 2..4: 0 and 1 left
    EXPECT_EQ(released(), (std::vector<int>{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    tick();
    EXPECT_EQ(released(), (std::vector<int>{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    list->jumpToBottom();
    tick(); // items 9..11
    EXPECT_EQ(released(), (std::vector<int>{1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
    list->setVisible(false);
    tick();
    list->setVisible(true);
    tick();
    EXPECT_EQ(released(), (std::vector<int>{1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
    // Back up: the rows leaving below let go too.
    list->setScrollOffset(700);
    tick(); // items 6..9: 10 and 11 left
    EXPECT_EQ(released(), (std::vector<int>{1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1}));
    list->jumpToTop();
    tick(); // items 0..2
    EXPECT_EQ(released(), (std::vector<int>{1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1}));
}

// The item at the view's middle, also when the middle falls into a margin.
TEST_F(ListItemsTest, TheCentreItemIsTheOneUnderOrNearestTheMiddle) {
    ListView* list = makeFilledList(12);
    struct Case {
        float offset;
        size_t centre;
    };
    // The middle is at offset + 150 from the content's top.
    const Case cases[] = {
        {0, 1},     // 150 lies in item 1 (110..210)
        {-40, 1},   // clamped to 0
        {58, 1},    // 208: inside item 1
        {62, 1},    // 212: in the margin after item 1, nearer its middle (160) than 270
        {68, 2},    // 218: in the same margin, nearer item 2's middle
        {955, 10},  // 1105: inside item 10 (1100..1200)
        {2000, 10}, // clamped to 1010: 1160
    };
    for (const Case& c : cases) {
        list->setScrollOffset(c.offset);
        EXPECT_EQ(list->getIndex(list->getCenterItemInCurrentView()), long(c.centre))
            << "offset " << c.offset;
    }
}

} // namespace
