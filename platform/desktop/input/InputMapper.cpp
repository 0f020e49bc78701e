// SDL events to engine touches and keys.
#include "platform/desktop/input/InputMapper.h"

#include <algorithm>
#include <cstring>

namespace desktop {

using engine::EventKeyboard;
using Key = EventKeyboard::KeyCode;
using Kind = InputAction::Kind;

Key InputMapper::keyCodeFor(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) {
        return Key(int(Key::KEY_A) + (key - SDLK_a));
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return Key(int(Key::KEY_0) + (key - SDLK_0));
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        return Key(int(Key::KEY_F1) + (key - SDLK_F1));
    }
    switch (key) {
    case SDLK_ESCAPE:
        return Key::KEY_ESCAPE;
    case SDLK_AC_BACK:
        return Key::KEY_BACK;
    case SDLK_BACKSPACE:
        return Key::KEY_BACKSPACE;
    case SDLK_RETURN:
    case SDLK_RETURN2:
        return Key::KEY_ENTER;
    case SDLK_KP_ENTER:
        return Key::KEY_KP_ENTER;
    case SDLK_TAB:
        return Key::KEY_TAB;
    case SDLK_SPACE:
        return Key::KEY_SPACE;
    case SDLK_DELETE:
        return Key::KEY_DELETE;
    case SDLK_INSERT:
        return Key::KEY_INSERT;
    case SDLK_HOME:
        return Key::KEY_HOME;
    case SDLK_END:
        return Key::KEY_END;
    case SDLK_PAGEUP:
        return Key::KEY_PG_UP;
    case SDLK_PAGEDOWN:
        return Key::KEY_PG_DOWN;
    case SDLK_LEFT:
        return Key::KEY_LEFT_ARROW;
    case SDLK_RIGHT:
        return Key::KEY_RIGHT_ARROW;
    case SDLK_UP:
        return Key::KEY_UP_ARROW;
    case SDLK_DOWN:
        return Key::KEY_DOWN_ARROW;
    case SDLK_LSHIFT:
        return Key::KEY_LEFT_SHIFT;
    case SDLK_RSHIFT:
        return Key::KEY_RIGHT_SHIFT;
    case SDLK_LCTRL:
        return Key::KEY_LEFT_CTRL;
    case SDLK_RCTRL:
        return Key::KEY_RIGHT_CTRL;
    case SDLK_LALT:
        return Key::KEY_LEFT_ALT;
    case SDLK_RALT:
        return Key::KEY_RIGHT_ALT;
    case SDLK_MENU:
        return Key::KEY_MENU;
    default:
        return Key::KEY_NONE;
    }
}

namespace {

std::array<SDL_Keycode, 4>& laneKeyTable() {
    static std::array<SDL_Keycode, 4> keys = InputMapper::kDefaultLaneKeys;
    return keys;
}

} // namespace

int InputMapper::laneForKey(SDL_Keycode key) {
    const auto& keys = laneKeyTable();
    for (int lane = 1; lane <= 4; ++lane) {
        if (key != SDLK_UNKNOWN && keys[lane - 1] == key) {
            return lane;
        }
    }
    return 0;
}

void InputMapper::setLaneKeys(const std::array<SDL_Keycode, 4>& keys) {
    laneKeyTable() = keys;
}

const std::array<SDL_Keycode, 4>& InputMapper::laneKeys() {
    return laneKeyTable();
}

std::array<SDL_Keycode, 4> InputMapper::laneKeysFromNames(const std::array<std::string, 4>& names) {
    std::array<SDL_Keycode, 4> keys{};
    for (int lane = 0; lane < 4; ++lane) {
        keys[lane] = SDL_GetKeyFromName(names[lane].c_str());
        if (keys[lane] == SDLK_UNKNOWN || keyCodeFor(keys[lane]) == Key::KEY_NONE) {
            return kDefaultLaneKeys;
        }
        for (int other = 0; other < lane; ++other) {
            if (keys[other] == keys[lane]) {
                return kDefaultLaneKeys;
            }
        }
    }
    return keys;
}

engine::Vec2 InputMapper::laneTouchPoint(int lane) {
    struct Box {
        float x, width;
    };
    static constexpr Box kBoxes[4] = {{0, 350}, {350, 300}, {640, 260}, {900, 380}};
    if (lane < 1 || lane > 4) {
        return {};
    }
    const Box& b = kBoxes[lane - 1];
    return {b.x + b.width / 2.0f, 100.0f};
}

engine::Vec2 InputMapper::fingerToWindow(float nx, float ny, int windowWidth, int windowHeight) {
    return {nx * float(windowWidth), ny * float(windowHeight)};
}

int InputMapper::fingerId(SDL_FingerID finger, bool allocate) {
    auto it = m_fingers.find(finger);
    if (it != m_fingers.end()) {
        return it->second;
    }
    if (!allocate) {
        return -1;
    }
    int id = kFirstFingerId;
    while (std::any_of(m_fingers.begin(), m_fingers.end(),
                       [id](const auto& entry) { return entry.second == id; })) {
        ++id;
    }
    m_fingers[finger] = id;
    return id;
}

std::vector<InputAction> InputMapper::translate(const SDL_Event& event, int windowWidth,
                                                int windowHeight) {
    std::vector<InputAction> out;
    auto touch = [&out](Kind kind, int id, engine::Vec2 at, bool design) {
        InputAction a;
        a.kind = kind;
        a.touch = {id, at.x, at.y};
        a.design = design;
        out.push_back(a);
    };
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Touch screens also send mouse events made from the first finger: those are ignored,
        // the finger events carry the touch.
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) {
            break;
        }
        m_mouseAt = {float(event.button.x), float(event.button.y)};
        if (event.type == SDL_MOUSEBUTTONDOWN && !m_mouseDown) {
            m_mouseDown = true;
            touch(Kind::TouchBegan, kMouseTouchId, m_mouseAt, false);
        } else if (event.type == SDL_MOUSEBUTTONUP && m_mouseDown) {
            m_mouseDown = false;
            touch(Kind::TouchEnded, kMouseTouchId, m_mouseAt, false);
        }
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID) {
            break;
        }
        m_mouseAt = {float(event.motion.x), float(event.motion.y)}; // where the wheel acts
        if (!m_mouseDown) {
            break;
        }
        touch(Kind::TouchMoved, kMouseTouchId, m_mouseAt, false);
        break;
    case SDL_MOUSEWHEEL: {
        if (event.wheel.which == SDL_TOUCH_MOUSEID || event.wheel.y == 0) {
            break;
        }
        InputAction a;
        a.kind = Kind::Wheel;
        a.touch = {kMouseTouchId, m_mouseAt.x, m_mouseAt.y};
        a.wheel =
            float(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y);
        out.push_back(a);
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        const engine::Vec2 at =
            fingerToWindow(event.tfinger.x, event.tfinger.y, windowWidth, windowHeight);
        const int known = fingerId(event.tfinger.fingerId, false);
        if (event.type == SDL_FINGERDOWN) {
            if (known >= 0) {
                break; // already down: a duplicate
            }
            m_fingerAt[event.tfinger.fingerId] = at;
            touch(Kind::TouchBegan, fingerId(event.tfinger.fingerId, true), at, false);
        } else if (known >= 0 && event.type == SDL_FINGERMOTION) {
            m_fingerAt[event.tfinger.fingerId] = at;
            touch(Kind::TouchMoved, known, at, false);
        } else if (known >= 0) {
            m_fingers.erase(event.tfinger.fingerId);
            m_fingerAt.erase(event.tfinger.fingerId);
            touch(Kind::TouchEnded, known, at, false);
        }
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const SDL_Keycode sym = event.key.keysym.sym;
        const bool down = event.type == SDL_KEYDOWN;
        if (sym == SDLK_F11) {
            if (down && !event.key.repeat) {
                InputAction a;
                a.kind = Kind::ToggleFullscreen;
                out.push_back(a);
            }
            break;
        }
        // The lane this key holds down, else the lane it is bound to.
        int lane = 0;
        for (int l = 1; l <= 4 && lane == 0; ++l) {
            lane = m_laneDown[l] == sym ? l : 0;
        }
        const bool held = lane > 0;
        lane = held ? lane : laneForKey(sym);
        if (lane > 0 && (held || (down && !m_lettersAsKeys && m_laneDown[lane] == 0))) {
            if (down == held) {
                break; // a repeat
            }
            m_laneDown[lane] = down ? sym : 0;
            touch(down ? Kind::TouchBegan : Kind::TouchEnded, kFirstLaneKeyId + lane - 1,
                  laneTouchPoint(lane), true);
        } else if (lane > 0 && down && !m_lettersAsKeys) {
            break; // its lane is held by another key
        }
        const Key code = keyCodeFor(sym);
        if (code == Key::KEY_NONE) {
            break;
        }
        if (down == (m_keysDown.count(sym) > 0)) {
            break;
        }
        if (down) {
            m_keysDown[sym] = code;
        } else {
            m_keysDown.erase(sym);
        }
        InputAction a;
        a.kind = down ? Kind::KeyPressed : Kind::KeyReleased;
        a.key = code;
        out.push_back(a);
        break;
    }
    case SDL_TEXTINPUT: {
        // What the keyboard or an input method typed, after the key press that typed it.
        InputAction a;
        a.kind = Kind::Text;
        a.text.assign(event.text.text, strnlen(event.text.text, sizeof event.text.text));
        if (!a.text.empty()) {
            out.push_back(std::move(a));
        }
        break;
    }
    default:
        break;
    }
    return out;
}

std::vector<InputAction> InputMapper::releaseAll() {
    std::vector<InputAction> out;
    auto cancel = [&out](int id, engine::Vec2 at, bool design) {
        InputAction a;
        a.kind = Kind::TouchCancelled;
        a.touch = {id, at.x, at.y};
        a.design = design;
        out.push_back(a);
    };
    if (m_mouseDown) {
        m_mouseDown = false;
        cancel(kMouseTouchId, m_mouseAt, false);
    }
    for (const auto& [finger, id] : m_fingers) {
        cancel(id, m_fingerAt[finger], false);
    }
    m_fingers.clear();
    m_fingerAt.clear();
    for (int lane = 1; lane <= 4; ++lane) {
        if (m_laneDown[lane] != 0) {
            m_laneDown[lane] = 0;
            cancel(kFirstLaneKeyId + lane - 1, laneTouchPoint(lane), true);
        }
    }
    // Held keys are released, not cancelled: a key has no cancel. A back key released this way
    // would act as a press, so only keys other than the back keys are sent.
    for (const auto& [_, code] : m_keysDown) {
        if (code == Key::KEY_ESCAPE || code == Key::KEY_BACKSPACE || code == Key::KEY_ENTER) {
            continue;
        }
        InputAction a;
        a.kind = Kind::KeyReleased;
        a.key = code;
        out.push_back(a);
    }
    m_keysDown.clear();
    return out;
}

int InputMapper::touchesDown() const {
    int n = m_mouseDown ? 1 : 0;
    n += int(m_fingers.size());
    for (int lane = 1; lane <= 4; ++lane) {
        n += m_laneDown[lane] != 0 ? 1 : 0;
    }
    return n;
}

} // namespace desktop
