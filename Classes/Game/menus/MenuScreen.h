// What the menu screens share: the click sound, the menu tune, the back key, building a screen
// from its scene file over the background, null-safe lookups and label writes, and the level line,
// gold count, pressed-highlight buttons and life shop of the song list and results screens.
#pragma once

#include "engine/core/events/EventKeyboard.h"
#include "engine/ui/widgets/Widget.h"

#include <array>
#include <functional>
#include <initializer_list>
#include <string>

class Lumo_KeyFocus;
struct PlayedSong;

namespace engine {
class Button;
class Node;
} // namespace engine

// Stateless helpers; engine thread only. A scene-file node that is missing is a broken asset:
// the lookups then yield null and the writes do nothing, so a screen never crashes on one.
class MenuScreen {
public:
    // "buttonEff.mp3" once: no loop, pitch 1.0, pan 0.0, gain 1.0.
    static void playClickSound();
    // Stops (and releases) the background music if it is playing, then plays
    // "sounds/Opening_Night.mp3" looping, so the tune starts from its beginning.
    static void restartMenuTune();
    // Back/Escape or Backspace (Return activates the highlighted button instead).
    static bool isBackKey(engine::EventKeyboard::KeyCode key);
    // Adds to `screen` the keyboard focus over the buttons of `root` at '/'-separated name paths
    // (missing ones left out), in that order, the first highlighted. Returns it (owned by
    // `screen`).
    static Lumo_KeyFocus* addKeyFocus(engine::Node* screen, engine::Node* root,
                                      std::initializer_list<const char*> buttonPaths);
    // Adds the buttons of `root` at those paths to `focus` (missing ones left out), in order.
    static void addKeyTargets(Lumo_KeyFocus* focus, engine::Node* root,
                              std::initializer_list<const char*> buttonPaths);
    // Registers on `owner` (scene-graph priority) a keyboard listener whose key releases go to
    // `onReleased`.
    static void
    addKeyReleasedListener(engine::Node* owner,
                           std::function<void(engine::EventKeyboard::KeyCode)> onReleased);

    // Adds to `parent` the sprite "bg.jpg" anchored at its lower-left corner at (0, 0), then the
    // tree of `sceneFile` sized to the visible size, tagged 111 and laid out. Returns the tree's
    // root (owned by `parent`), or null when the file cannot be loaded.
    static engine::Node* addScreen(engine::Node* parent, const std::string& sceneFile);
    // Adds the tree of `sceneFile` sized to the visible size and laid out, without background
    // or tag (overlays). Returns its root, or null.
    static engine::Node* addSceneFile(engine::Node* parent, const std::string& sceneFile);

    // Direct child by name; null when `parent` is null or has no such child.
    static engine::Node* child(engine::Node* parent, const std::string& name);
    static void setVisible(engine::Node* node, bool visible);
    // The text of a text, bitmap-number or character-map label ("" for another kind or null).
    static std::string textOf(engine::Node* label);
    static void setText(engine::Node* label, const std::string& text);
    // setText with an integer written "%d".
    static void setNumber(engine::Node* label, int value);
    // The label's text read as a decimal integer (0 when it holds none).
    static int numberOf(engine::Node* label);

    // The pressed-highlight buttons of the menus: began plays the click sound and shows
    // `highlight`; ended hides it and runs `onEnded`; cancelled (slid off) hides it; moved does
    // nothing.
    static void highlightTouch(engine::Widget::TouchEventType type, engine::Node* highlight,
                               const std::function<void()>& onEnded);

    // Binds a button widget's touch events to `onTouch` (nothing when `button` is no widget).
    static void addTouchListener(engine::Node* button, engine::Widget::TouchCallback onTouch);
    // The touch button `buttonName` of `root` with its touch events bound to `onTouch`; returns
    // its child `highlightName`, the pressed-state image (null when either is missing).
    static engine::Node* bindTouchButton(engine::Node* root, const std::string& buttonName,
                                         const std::string& highlightName,
                                         engine::Widget::TouchCallback onTouch);

    // The level line "leveline_bg" of `root`: gives its button "buylife" the click handler
    // `onBuyLife` and fills `lifeIcons` with the images "lifegray_%d" held in the slots
    // "lifeblack_%d" of the same number, 0 to 4. Returns the level line (null when missing).
    static engine::Node* bindLevelLine(engine::Node* root, engine::Widget::ClickCallback onBuyLife,
                                       std::array<engine::Node*, 5>& lifeIcons);
    // Life icon i is visible exactly when i < n.
    static void showLives(const std::array<engine::Node*, 5>& lifeIcons, int n);
    // Sets the label "level" of `levelLine` to the player's level, "%d".
    static void showLevel(engine::Node* levelLine);
    // The gold label "diamondnum" in "buybg_diamond" of `root`, set to the player's gold, "%d".
    static engine::Node* bindGoldLabel(engine::Node* root);
    // "buylife" clicked: the click sound, then the life shop added to `owner` unless the lives
    // are full.
    static void buyLife(engine::Node* owner);

    // "Button_list": RANKS over `owner` (starting on `start` when given) when a score history is
    // installed, else the host's "ShowLeaderboards".
    static void openRanks(engine::Node* owner, const PlayedSong* start);

    // Calls a "()V" host method of the host activity.
    static void callHost(const char* method);

    // A self-removing tip ("s_bg.png" with `text` on it) in the middle of the window, added to
    // `owner` above its other children. False (nothing shown) when the frame is missing.
    static bool showTip(engine::Node* owner, const std::string& text);
    // A button of the song list's kind ("m_row.png" stretched to `size`) titled `title` at
    // `position`, added to `parent` under `name`; a click plays the click sound and runs
    // `onClick`. Null when the frame is missing.
    static engine::Button* addTextButton(engine::Node* parent, const std::string& name,
                                         const std::string& title, engine::Size size,
                                         engine::Vec2 position, float fontSize,
                                         std::function<void()> onClick);
};
