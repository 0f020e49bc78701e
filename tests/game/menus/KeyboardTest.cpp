// The menus from the keyboard: a highlight that the arrows move over buttons and song rows,
// Return pressing the highlighted one, Escape going back, and dialogs taking the keys.
#include "Classes/Game/app/SelectionGlobals.h"
#include "Classes/Game/app/StartScene.h"
#include "Classes/Game/menus/GameMainScene.h"
#include "Classes/Game/menus/LifeShopLayer.h"
#include "Classes/Game/play/GameScene.h"
#include "Classes/Game/record/UserData.h"
#include "Classes/Game/results/GameWinScoreScene.h"
#include "Classes/Lumo/Lumo_KeyFocus.h"
#include "engine/ui/widgets/ListView.h"
#include "tests/game/menus/MenuFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

using namespace engine;
using menus_test::MenuFixture;
using Key = EventKeyboard::KeyCode;

namespace {

class KeyboardTest : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        loadSheets();
        createRecord();
        UserData::getInstance()->saveGameTime();
    }
    // The live focus of the running scene (the one whose frame shows).
    Lumo_KeyFocus* liveFocus(Node* root = nullptr) const {
        if (root == nullptr) {
            root = app.director().getRunningScene();
        }
        if (auto* focus = dynamic_cast<Lumo_KeyFocus*>(root); focus != nullptr && focus->isLive()) {
            return focus;
        }
        for (Node* child : root->getChildren()) {
            if (Lumo_KeyFocus* found = liveFocus(child)) {
                return found;
            }
        }
        return nullptr;
    }
    // The frame is shown and surrounds the node's centre.
    ::testing::AssertionResult framed(Node* node) const {
        Lumo_KeyFocus* focus = liveFocus();
        if (focus == nullptr || node == nullptr) {
            return ::testing::AssertionFailure() << "no live focus or no node";
        }
        if (focus->getFocused() != node || !shown(focus->getFrame())) {
            return ::testing::AssertionFailure() << "not the highlighted node";
        }
        Rect box;
        bool first = true;
        for (Node* edge : focus->getFrame()->getChildren()) {
            const Rect r(edge->convertToWorldSpace(Vec2(0, 0)), edge->getContentSize());
            box = first ? r : box.unionWithRect(r);
            first = false;
        }
        const Vec2 c = centreOf(node);
        if (!box.containsPoint(c)) {
            return ::testing::AssertionFailure() << "the frame is elsewhere";
        }
        return ::testing::AssertionSuccess();
    }
    GameMainScene* showMain() {
        show(GameMainScene::create());
        app.advance(1.35);
        return running<GameMainScene>();
    }
    Node* row(size_t i) const {
        auto* list = dynamic_cast<ListView*>(node("songListView"));
        Widget* item = list != nullptr ? list->getItem(i) : nullptr;
        return item != nullptr ? item->getChildByName("Button") : nullptr;
    }
    LifeShopLayer* shop() const {
        for (Node* child : app.director().getRunningScene()->getChildren()) {
            if (auto* found = dynamic_cast<LifeShopLayer*>(child)) {
                return found;
            }
        }
        return nullptr;
    }
};

TEST_F(KeyboardTest, OnTheTitleArrowsMoveTheHighlightAndReturnPressesIt) {
    struct Case {
        std::vector<Key> moves;
        const char* button;
        int mode;
    };
    for (const Case& c : {Case{{}, "Button_app", 0}, Case{{Key::KEY_DOWN_ARROW}, "Button_local", 1},
                          Case{{Key::KEY_DOWN_ARROW, Key::KEY_UP_ARROW}, "Button_app", 0}}) {
        show(StartScene::create());
        for (Key k : c.moves) {
            app.pressKey(k);
        }
        EXPECT_TRUE(framed(node(c.button))) << c.button;
        gameMode = -1;
        const int clicks = clickCount();
        app.pressKey(Key::KEY_ENTER);
        EXPECT_EQ(gameMode, c.mode) << c.button;
        EXPECT_EQ(clickCount(), clicks + 1);
        EXPECT_EQ(hostCalls("KeyBackClick"), 0) << "Return is no back key";
        EXPECT_NE(advanceUntilRunning<GameMainScene>(), nullptr);
    }
}

TEST_F(KeyboardTest, TheSongListStartsOnItsFirstRowScrollsToFocusedRowsAndStartsThem) {
    std::vector<std::string> names;
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i) {
        names.push_back("Song " + std::to_string(i));
        paths.push_back("/music/" + std::to_string(i) + ".mp3");
    }
    setDeviceLibrary(names, paths);
    gameMode = 1;
    showMain();
    EXPECT_TRUE(framed(row(0)));
    auto* list = dynamic_cast<ListView*>(node("songListView"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getItemCount(), 12u);
    const size_t last = list->getItemCount() - 1;
    for (size_t i = 0; i < last; ++i) {
        app.pressKey(Key::KEY_DOWN_ARROW);
        app.advance(0.25); // the list's scroll to a row out of view
    }
    EXPECT_GT(list->getScrollOffset(), 0.0f) << "the list scrolled to the last row";
    EXPECT_TRUE(framed(row(last)));
    app.pressKey(Key::KEY_UP_ARROW);
    EXPECT_TRUE(framed(row(last - 1)));
    app.pressKey(Key::KEY_DOWN_ARROW);

    // Sideways from the middle row reaches the scroll buttons; back left returns to the list.
    app.pressKey(Key::KEY_UP_ARROW);
    app.pressKey(Key::KEY_UP_ARROW);
    app.pressKey(Key::KEY_RIGHT_ARROW);
    EXPECT_TRUE(framed(node("main_kuang_you/Button_up")));
    app.pressKey(Key::KEY_LEFT_ARROW);
    EXPECT_NE(liveFocus()->getFocused(), node("main_kuang_you/Button_up"));

    liveFocus()->focus(row(2));
    app.advance(0.25);
    EXPECT_TRUE(framed(row(2))) << "scrolled back into view";

    // Return on a row starts its song.
    gameMode = 0;
    showMain();
    app.pressKey(Key::KEY_DOWN_ARROW);
    app.pressKey(Key::KEY_DOWN_ARROW);
    EXPECT_TRUE(framed(row(2)));
    app.pressKey(Key::KEY_ENTER);
    EXPECT_EQ(builtinIndex, 2);
    EXPECT_EQ(songURL, "res/music/Gut_Check.mp3");
    EXPECT_NE(advanceUntilRunning<GameScene>(), nullptr);
}

// Lists longer than their view: fifteen and thirty device songs (the built-in list offers five
// songs, which fit its view).
struct ListCase {
    int mode;
    size_t rows;
};

class KeyboardListTest : public KeyboardTest, public ::testing::WithParamInterface<ListCase> {
protected:
    GameMainScene* showList() {
        gameMode = GetParam().mode;
        if (gameMode == 1) {
            std::vector<std::string> names;
            std::vector<std::string> paths;
            for (size_t i = 0; i < GetParam().rows; ++i) {
                names.push_back("Song " + std::to_string(i + 1));
                paths.push_back("/music/" + std::to_string(i) + ".mp3");
            }
            setDeviceLibrary(names, paths);
        }
        GameMainScene* scene = showMain();
        EXPECT_EQ(list()->getItemCount(), GetParam().rows);
        return scene;
    }
    ListView* list() const { return dynamic_cast<ListView*>(node("songListView")); }
    // The highlighted row's index, -1 when a button is highlighted.
    long focusedRow() const {
        Node* focused = liveFocus()->getFocused();
        for (size_t i = 0; i < list()->getItemCount(); ++i) {
            if (row(i) == focused) {
                return static_cast<long>(i);
            }
        }
        return -1;
    }
    // The row lies wholly inside the list's view.
    ::testing::AssertionResult inView(size_t i) const {
        const Rect view(list()->convertToWorldSpace(Vec2(0, 0)), list()->getContentSize());
        Node* button = row(i);
        const Rect box(button->convertToWorldSpace(Vec2(0, 0)), button->getContentSize());
        if (box.getMinY() < view.getMinY() - 0.5f || box.getMaxY() > view.getMaxY() + 0.5f) {
            return ::testing::AssertionFailure() << "row " << i << " is out of view";
        }
        return ::testing::AssertionSuccess();
    }
};

TEST_P(KeyboardListTest, TheArrowsWalkEveryRowInOrderAndTheListFollows) {
    ASSERT_NE(showList(), nullptr);
    const long last = static_cast<long>(GetParam().rows) - 1;
    EXPECT_EQ(focusedRow(), 0);
    // One press a frame, as a held key repeats: no row is skipped, none leads off the list.
    for (long i = 1; i <= last; ++i) {
        app.pressKey(Key::KEY_DOWN_ARROW);
        app.frames(1);
        ASSERT_EQ(focusedRow(), i);
    }
    app.advance(0.25);
    EXPECT_TRUE(inView(size_t(last)));
    EXPECT_TRUE(framed(row(size_t(last))));
    EXPECT_GT(list()->getScrollOffset(), 0.0f);

    // Down from the last row goes on to the difficulty switch; Up comes back to that row.
    app.pressKey(Key::KEY_DOWN_ARROW);
    EXPECT_EQ(liveFocus()->getFocused(), node("level_normal"));
    app.pressKey(Key::KEY_UP_ARROW);
    EXPECT_EQ(focusedRow(), last);

    for (long i = last - 1; i >= 0; --i) {
        app.pressKey(Key::KEY_UP_ARROW);
        app.frames(1);
        ASSERT_EQ(focusedRow(), i);
    }
    app.advance(0.25);
    EXPECT_TRUE(inView(0));
    EXPECT_FLOAT_EQ(list()->getScrollOffset(), 0.0f);
    // Up from the first row: the nearest button above, off the list.
    app.pressKey(Key::KEY_UP_ARROW);
    EXPECT_EQ(focusedRow(), -1);
}

TEST_P(KeyboardListTest, PageKeysMoveAViewAtATimeAndHomeAndEndToTheEnds) {
    ASSERT_NE(showList(), nullptr);
    const long last = static_cast<long>(GetParam().rows) - 1;
    app.pressKey(Key::KEY_PG_DOWN);
    EXPECT_EQ(focusedRow(), 5) << "a view holds five rows";
    app.advance(0.25);
    EXPECT_TRUE(inView(5));
    app.pressKey(Key::KEY_PG_DOWN);
    app.pressKey(Key::KEY_PG_UP);
    EXPECT_EQ(focusedRow(), 5);
    app.pressKey(Key::KEY_END);
    EXPECT_EQ(focusedRow(), last);
    app.pressKey(Key::KEY_PG_DOWN);
    EXPECT_EQ(focusedRow(), last);
    app.advance(0.25);
    EXPECT_TRUE(inView(size_t(last)));
    app.pressKey(Key::KEY_HOME);
    EXPECT_EQ(focusedRow(), 0);
    app.pressKey(Key::KEY_PG_UP);
    EXPECT_EQ(focusedRow(), 0);
    app.advance(0.25);
    EXPECT_TRUE(inView(0));

    // From a button, Page Down goes into the list at its last row in view.
    liveFocus()->focus(node("level_normal"));
    app.pressKey(Key::KEY_PG_DOWN);
    EXPECT_EQ(focusedRow(), 4);
}

TEST_P(KeyboardListTest, ReturnOnTheScrollArrowsScrollsTheList) {
    ASSERT_NE(showList(), nullptr);
    auto centre = [this] { return list()->getIndex(list()->getCenterItemInCurrentView()); };
    EXPECT_EQ(centre(), 2);
    liveFocus()->focus(node("main_kuang_you/Button_up")); // the arrow down the list
    app.pressKey(Key::KEY_ENTER);
    app.advance(list()->getScrollTime() + 0.05);
    EXPECT_EQ(centre(), 7);
    liveFocus()->focus(node("main_kuang_zuo/Button_down")); // and back up
    app.pressKey(Key::KEY_ENTER);
    app.advance(list()->getScrollTime() + 0.05);
    EXPECT_EQ(centre(), 2);
    EXPECT_EQ(clickCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Lists, KeyboardListTest,
                         ::testing::Values(ListCase{1, 15}, ListCase{1, 30}),
                         [](const ::testing::TestParamInfo<ListCase>& info) {
                             return "MyMusic" + std::to_string(info.param.rows);
                         });

TEST_F(KeyboardTest, ArrowsPressedBeforeTheListIsFilledWalkItOnceItIs) {
    // Under the curtain, before the screen is built.
    show(GameMainScene::create());
    app.advance(0.1);
    app.pressKey(Key::KEY_DOWN_ARROW);
    app.pressKey(Key::KEY_DOWN_ARROW);
    app.advance(1.25);
    EXPECT_TRUE(framed(row(2)));

    // While MY MUSIC is read: the first row only says so.
    bool reading = true;
    host.defineHandler("isMusicScanning", "()Z", [&reading](std::span<const HostValue>) {
        return std::optional<HostValue>(HostValue::ofBoolean(reading));
    });
    setDeviceLibrary({"A", "B", "C"}, {"/a.mp3", "/b.mp3", "/c.mp3"});
    gameMode = 1;
    showMain();
    app.pressKey(Key::KEY_DOWN_ARROW);
    app.frames(2);
    EXPECT_TRUE(framed(row(0)));
    reading = false;
    app.frames(1);
    EXPECT_TRUE(framed(row(1)));
    app.pressKey(Key::KEY_DOWN_ARROW);
    EXPECT_TRUE(framed(row(2))) << "and the keys act at once again";
}

TEST_F(KeyboardTest, ReturnPressesTheTouchButtonsAndEscapeLeavesTheSongList) {
    showMain();
    liveFocus()->focus(node("Button_list"));
    app.pressKey(Key::KEY_ENTER);
    EXPECT_EQ(hostCalls("ShowLeaderboards"), 1);
    EXPECT_FALSE(shown(node("Button_list/m_backon"))) << "the pressed look goes with the key";
    app.pressKey(Key::KEY_ESCAPE);
    app.frames(1);
    EXPECT_NE(running<StartScene>(), nullptr);
}

TEST_F(KeyboardTest, TheShopTakesEveryKeyAndEscapeClosesOnlyTheShop) {
    UserData::getInstance()->setLifeCount(1);
    UserData::getInstance()->setGoldCount(500);
    showMain();
    app.pressKey(Key::KEY_DOWN_ARROW); // the list's highlight to row 2
    Node* listFocus = liveFocus()->getFocused();
    tapNode(node("leveline_bg/buylife"));
    LifeShopLayer* opened = shop();
    ASSERT_NE(opened, nullptr);
    app.advance(0.25);
    Lumo_KeyFocus* focus = liveFocus();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->getParent(), opened);
    EXPECT_TRUE(framed(focus->getFocused()));
    EXPECT_EQ(focus->getFocused()->getName(), "Button_buy");

    // Up reaches "add" above the buy button; two presses of it, then Return on buy.
    app.pressKey(Key::KEY_UP_ARROW);
    app.pressKey(Key::KEY_RIGHT_ARROW);
    app.pressKey(Key::KEY_LEFT_ARROW);
    focus->focus(opened->findDescendantByName("add"));
    app.pressKey(Key::KEY_ENTER);
    EXPECT_EQ(text(opened->getNumLabel()), "2");
    focus->focus(opened->findDescendantByName("Button_buy"));
    app.pressKey(Key::KEY_ENTER);
    EXPECT_EQ(UserData::getInstance()->getLifeCount(), 3);
    EXPECT_EQ(UserData::getInstance()->getGold(), 500 - 2 * 88);

    app.pressKey(Key::KEY_ESCAPE);
    app.advance(0.2);
    EXPECT_EQ(shop(), nullptr);
    EXPECT_NE(running<GameMainScene>(), nullptr) << "Escape closed the shop only";
    EXPECT_EQ(liveFocus()->getFocused(), listFocus) << "the list's highlight is back, unmoved";
    EXPECT_TRUE(framed(listFocus));
}

TEST_F(KeyboardTest, TheResultsButtonsAreReachable) {
    UserData::getInstance()->setScore(1000);
    show(GameWinScoreScene::create());
    app.advance(0.1);
    Lumo_KeyFocus* focus = liveFocus();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(framed(node("Button_back")));
    int reached = 0;
    for (const char* name : {"Button_exit", "Button_list", "leveline_bg/buylife"}) {
        for (Key k :
             {Key::KEY_RIGHT_ARROW, Key::KEY_DOWN_ARROW, Key::KEY_LEFT_ARROW, Key::KEY_UP_ARROW}) {
            for (int i = 0; i < 4 && focus->getFocused() != node(name); ++i) {
                app.pressKey(k);
            }
        }
        reached += focus->getFocused() == node(name) ? 1 : 0;
    }
    EXPECT_EQ(reached, 3);
    focus->focus(node("Button_back"));
    app.pressKey(Key::KEY_ENTER);
    EXPECT_NE(advanceUntilRunning<GameMainScene>(), nullptr);
}

} // namespace
