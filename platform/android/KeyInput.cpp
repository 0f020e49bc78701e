// Android key codes to the engine's keys and lane touches.
#include "platform/android/KeyInput.h"

namespace android_app {

using Key = engine::EventKeyboard::KeyCode;

// The range tests rely on letters, digits and function keys being consecutive on both sides:
// Android 32 is 32 - 29 = 3 past A, giving KEY_D.
Key KeyInput::keyCodeFor(int k) {
    if (k >= kKeyA && k <= kKeyZ) {
        return Key(int(Key::KEY_A) + (k - kKeyA));
    }
    if (k >= kKey0 && k <= kKey9) {
        return Key(int(Key::KEY_0) + (k - kKey0));
    }
    // Numpad digits become the same keys as the top row, 147 giving KEY_3, whereas the numpad's
    // Enter keeps a key of its own.
    if (k >= kNumpad0 && k <= kNumpad9) {
        return Key(int(Key::KEY_0) + (k - kNumpad0));
    }
    if (k >= kF1 && k <= kF12) {
        return Key(int(Key::KEY_F1) + (k - kF1));
    }
    switch (k) {
    case kKeyBack:
    case kEscape:
    case kButtonB:
        return Key::KEY_BACK;
    case kDel:
        return Key::KEY_BACKSPACE;
    case kForwardDel:
        return Key::KEY_DELETE;
    case kTab:
    case kButtonSelect:
        return Key::KEY_TAB;
    case kEnter:
    case kDpadCenter:
    case kButtonA:
        return Key::KEY_ENTER;
    case kNumpadEnter:
        return Key::KEY_KP_ENTER;
    case kSpace:
    case kButtonStart:
        return Key::KEY_SPACE;
    case kDpadUp:
        return Key::KEY_UP_ARROW;
    case kDpadDown:
        return Key::KEY_DOWN_ARROW;
    case kDpadLeft:
        return Key::KEY_LEFT_ARROW;
    case kDpadRight:
        return Key::KEY_RIGHT_ARROW;
    case kPageUp:
        return Key::KEY_PG_UP;
    case kPageDown:
        return Key::KEY_PG_DOWN;
    case kMoveHome:
        return Key::KEY_HOME;
    case kMoveEnd:
        return Key::KEY_END;
    case kInsert:
        return Key::KEY_INSERT;
    case kShiftLeft:
        return Key::KEY_LEFT_SHIFT;
    case kShiftRight:
        return Key::KEY_RIGHT_SHIFT;
    case kCtrlLeft:
        return Key::KEY_LEFT_CTRL;
    case kCtrlRight:
        return Key::KEY_RIGHT_CTRL;
    case kAltLeft:
        return Key::KEY_LEFT_ALT;
    case kAltRight:
        return Key::KEY_RIGHT_ALT;
    case kMenu:
        return Key::KEY_MENU;
    // The shoulder buttons end here too, so in translate they yield a lane touch but no key
    // action.
    default:
        return Key::KEY_NONE;
    }
}

int KeyInput::gamepadLane(int k) {
    switch (k) {
    case kButtonL2:
        return 1;
    case kButtonL1:
        return 2;
    case kButtonR1:
        return 3;
    case kButtonR2:
        return 4;
    default:
        return 0;
    }
}

engine::Vec2 KeyInput::laneTouchPoint(int lane) {
    // The play field's touch boxes are x 0-350, 350-650, 640-900 and 900-1280, y 0-200; each
    // centre lies in its own box only (lanes 2 and 3 overlap between x 640 and 650).
    struct Box {
        float x, width;
    };
    static constexpr Box kBoxes[4] = {{0, 350}, {350, 300}, {640, 260}, {900, 380}};
    // Guards the index below; a lane outside 1..4 gets a default point.
    if (lane < 1 || lane > 4) {
        return {};
    }
    const Box& b = kBoxes[lane - 1];
    // Lane 3 gives 640 + 260 / 2 = 770, clear of lane 2's end at 650; y 100 is half the box
    // height.
    return {b.x + b.width / 2.0f, 100.0f};
}

// With the default keys, pressing D (32) marks lane 1 as held, emits touch 101 at (175, 100) and
// then KEY_D pressed. Its release ends the touch first and then releases the key.
std::vector<KeyAction> KeyInput::translate(int androidKey, bool down, bool lettersAsKeys) {
    std::vector<KeyAction> out;
    if (androidKey <= 0) {
        return out;
    }
    const Key code = keyCodeFor(androidKey);
    // The lane this key holds down, else the lane it presses.
    int lane = 0;
    // Looks for the key that began the touch, not the current binding, so the touch still ends if
    // lanes were rebound or typing began in between.
    for (int l = 1; l <= 4 && lane == 0; ++l) {
        lane = m_laneDown[std::size_t(l)] == androidKey ? l : 0;
    }
    const bool held = lane > 0;
    const int padLane = gamepadLane(androidKey);
    if (!held) {
        lane = padLane;
        // A lane without a key stores KEY_NONE, which would match any unmapped button without this
        // test. If two lanes share a key, the lower one wins.
        for (int l = 1; l <= 4 && lane == 0 && code != Key::KEY_NONE; ++l) {
            lane = m_laneKeys[std::size_t(l - 1)] == code ? l : 0;
        }
    }
    // A gamepad's lane button is never a letter.
    const bool asLane = padLane > 0 || !lettersAsKeys;
    // A held key passes whatever the typing mode; a new press needs a free lane.
    if (lane > 0 && (held || (down && asLane && m_laneDown[std::size_t(lane)] == 0))) {
        if (down == held) {
            return out; // a repeat
        }
        m_laneDown[std::size_t(lane)] = down ? androidKey : 0;
        KeyAction touch;
        touch.kind = down ? KeyAction::Kind::TouchBegan : KeyAction::Kind::TouchEnded;
        touch.touchId = kFirstLaneTouchId + lane - 1;
        touch.at = laneTouchPoint(lane);
        out.push_back(touch);
    } else if (lane > 0 && down && asLane) {
        // The press is swallowed entirely and not recorded, so this key's later release yields
        // nothing either.
        return out; // its lane is held by another key
    }
    // Drops repeated downs, and ups whose down was not recorded, such as those arriving after
    // releaseAll.
    if (code == Key::KEY_NONE || down == (m_keysDown.count(androidKey) > 0)) {
        return out;
    }
    if (down) {
        // Stored per Android key, so Enter and button A are tracked apart although both give
        // KEY_ENTER.
        m_keysDown[androidKey] = code;
    } else {
        m_keysDown.erase(androidKey);
    }
    KeyAction key;
    key.kind = down ? KeyAction::Kind::KeyPressed : KeyAction::Kind::KeyReleased;
    key.key = code;
    out.push_back(key);
    return out;
}

std::vector<KeyAction> KeyInput::releaseAll() {
    std::vector<KeyAction> out;
    for (int lane = 1; lane <= 4; ++lane) {
        if (m_laneDown[std::size_t(lane)] != 0) {
            // Cleared so that the key's own release, if it still comes, does not end the touch a
            // second time.
            m_laneDown[std::size_t(lane)] = 0;
            KeyAction cancel;
            cancel.kind = KeyAction::Kind::TouchCancelled;
            cancel.touchId = kFirstLaneTouchId + lane - 1;
            cancel.at = laneTouchPoint(lane);
            out.push_back(cancel);
        }
    }
    for (const auto& [_, code] : m_keysDown) {
        // Backspace and Enter are skipped along with back, yet the clear below forgets them as
        // well, so their late releases are dropped.
        if (code == Key::KEY_BACK || code == Key::KEY_BACKSPACE || code == Key::KEY_ENTER) {
            continue;
        }
        KeyAction release;
        release.kind = KeyAction::Kind::KeyReleased;
        release.key = code;
        out.push_back(release);
    }
    m_keysDown.clear();
    return out;
}

} // namespace android_app
