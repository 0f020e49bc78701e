// What the menu screens share: the click sound, the menu tune, the back key, building a screen
// from its scene file over the background, and null-safe lookups and label writes.
#pragma once

#include "engine/core/EventKeyboard.h"
#include "engine/ui/widgets/Widget.h"

#include <functional>
#include <string>

namespace engine {
class Node;
}

// Stateless helpers; engine thread only. A scene-file node that is missing is a broken asset:
// the lookups then yield null and the writes do nothing, so a screen never crashes on one.
class MenuScreen {
public:
    // "buttonEff.mp3" once: no loop, pitch 1.0, pan 0.0, gain 1.0.
    static void playClickSound();
    // Stops (and releases) the background music if it is playing, then plays
    // "sounds/Opening_Night.mp3" looping, so the tune starts from its beginning.
    static void restartMenuTune();
    // Back/Escape, Backspace or Return.
    static bool isBackKey(engine::EventKeyboard::KeyCode key);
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

    // Calls a "()V" host method of the host activity.
    static void callHost(const char* method);
};
