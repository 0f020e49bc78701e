// The kit's keyboard navigation of a screen or dialog: the arrow keys move a visible highlight
// over its buttons and list rows (walking a list row by row, Page Up/Down and Home/End through
// it), Return activates the highlighted one, and a dialog may bind the back key and hot keys of
// its own.
#pragma once

#include "engine/core/events/EventKeyboard.h"
#include "engine/core/memory/RefPtr.h"
#include "engine/core/nodes/Node.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace engine {
class Event;
class EventListenerKeyboard;
class LayerColor;
class ListView;
} // namespace engine

// Ownership: engine reference counting; add it to the screen it navigates, above the screen's
// nodes (its frame is drawn as its own children). Targets are retained until the focus goes.
// Of all focuses on the stage only the one entered last is live: it alone shows its frame and
// hears keys, so a dialog's focus takes over from the screen's under it and hands back when it
// leaves. Keys it acts on are not passed on; a modal focus passes none on. Arrows and hot keys
// act on their press; Return and the back key only on the release of a press this focus saw, so
// a key pressed on one screen does not act on the next. Main thread only.
class Lumo_KeyFocus : public engine::Node {
public:
    enum class Direction { Up, Down, Left, Right };

    static Lumo_KeyFocus* create();
    ~Lumo_KeyFocus() override;
    bool init() override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    // A button: Return activates it (Widget::activate), or runs `activate` when given.
    void addTarget(engine::Node* node, std::function<void()> activate = nullptr);
    // Every row of `list` (its items, now and later) is a target through its child
    // `rowButtonName`; focusing a row scrolls the list the least that shows it whole. Along the
    // list the arrows walk its rows in order, and past either end go on to the nearest button
    // that way; from a button they reach only rows in view; Page Up/Down move by the rows a view
    // holds, Home and End go to the first and last row.
    void setList(engine::ListView* list, const std::string& rowButtonName);
    // The back key (Back/Escape, Backspace) released: runs `onBack` and is passed on no further.
    void setBackHandler(std::function<void()> onBack) { m_onBack = std::move(onBack); }
    // A key's press runs `action` (the pause overlay's letters).
    void addHotKey(engine::EventKeyboard::KeyCode key, std::function<void()> action);
    // Passes no key on to listeners below (dialogs).
    void setModal(bool modal) { m_modal = modal; }

    // Targets in order: the buttons as added, then the list's rows.
    std::vector<engine::Node*> targets() const;
    // The highlighted target (null when there is none).
    engine::Node* getFocused() const;
    // Highlights `node` when it is a target.
    void focus(engine::Node* node);
    // To the next row along the list, else the nearest target in that direction (nothing when
    // there is none).
    void move(Direction direction);
    // A page of rows down (+1) or up (-1): by the rows wholly in view; from a button, to the
    // last or first row in view. Nothing without a list.
    void movePage(int direction);
    // To the first or the last row of the list.
    void moveToListEnd(bool last);
    // What the press of a navigation key does: the arrows, Page Up/Down, Home and End. False for
    // any other key, and for Page Up/Down, Home and End without a list.
    bool navigate(engine::EventKeyboard::KeyCode key);
    static bool isNavigationKey(engine::EventKeyboard::KeyCode key);
    // While held, navigation keys that would walk the list (any, while nothing is highlighted)
    // are kept in order instead, and done when the hold ends: a screen whose list is not filled
    // yet loses none of the player's first presses.
    void setHoldNavigation(bool hold);
    // What Return does: activates the highlighted target. True when it acted.
    bool activateFocused();

    // True while this focus is the live one.
    bool isLive() const;
    // The highlight frame (shown while live and a target is highlighted).
    engine::Node* getFrame() const { return m_frame; }

    static bool isBackKey(engine::EventKeyboard::KeyCode key);

private:
    struct Target {
        engine::RefPtr<engine::Node> node;
        std::function<void()> activate;
    };

    void onKey(engine::EventKeyboard::KeyCode key, bool pressed, engine::Event* event);
    // The row of the list that holds `node` (-1 when none).
    long rowOf(const engine::Node* node) const;
    bool usable(const engine::Node* node) const;
    // The row button of item `row` (null when there is none).
    engine::Node* rowButton(long row) const;
    long rowCount() const;
    // Whether `direction` runs along the list.
    bool alongList(Direction direction) const;
    // Whether the press of `key` is kept while navigation is held.
    bool heldBack(engine::EventKeyboard::KeyCode key) const;
    void placeFrame();

    std::vector<Target> m_targets;
    engine::RefPtr<engine::ListView> m_list;
    std::string m_rowButton;
    engine::RefPtr<engine::Node> m_focused;
    std::function<void()> m_onBack;
    std::vector<std::pair<engine::EventKeyboard::KeyCode, std::function<void()>>> m_hotKeys;
    std::set<engine::EventKeyboard::KeyCode> m_pressed;
    bool m_modal = false;
    bool m_holdNavigation = false;
    std::vector<engine::EventKeyboard::KeyCode> m_heldKeys;
    engine::Node* m_frame = nullptr; // child
    engine::LayerColor* m_edges[5] = {};
    engine::RefPtr<engine::EventListenerKeyboard> m_listener;
};
