// A key press or release. Platforms translate their key codes into KeyCode.
#pragma once

#include "engine/core/events/Event.h"

#include <optional>

namespace engine {

class EventKeyboard : public Event {
public:
    enum class KeyCode {
        KEY_NONE,
        // The device's back button, and Escape on a keyboard.
        KEY_BACK,
        KEY_ESCAPE = KEY_BACK,
        KEY_BACKSPACE,
        KEY_TAB,
        // Return on the main block.
        KEY_ENTER,
        KEY_KP_ENTER,
        KEY_SPACE,
        KEY_DELETE,
        KEY_INSERT,
        KEY_HOME,
        KEY_END,
        KEY_PG_UP,
        KEY_PG_DOWN,
        KEY_LEFT_ARROW,
        KEY_RIGHT_ARROW,
        KEY_UP_ARROW,
        KEY_DOWN_ARROW,
        KEY_LEFT_SHIFT,
        KEY_RIGHT_SHIFT,
        KEY_LEFT_CTRL,
        KEY_RIGHT_CTRL,
        KEY_LEFT_ALT,
        KEY_RIGHT_ALT,
        KEY_MENU,
        KEY_0,
        KEY_1,
        KEY_2,
        KEY_3,
        KEY_4,
        KEY_5,
        KEY_6,
        KEY_7,
        KEY_8,
        KEY_9,
        KEY_A,
        KEY_B,
        KEY_C,
        KEY_D,
        KEY_E,
        KEY_F,
        KEY_G,
        KEY_H,
        KEY_I,
        KEY_J,
        KEY_K,
        KEY_L,
        KEY_M,
        KEY_N,
        KEY_O,
        KEY_P,
        KEY_Q,
        KEY_R,
        KEY_S,
        KEY_T,
        KEY_U,
        KEY_V,
        KEY_W,
        KEY_X,
        KEY_Y,
        KEY_Z,
        KEY_F1,
        KEY_F2,
        KEY_F3,
        KEY_F4,
        KEY_F5,
        KEY_F6,
        KEY_F7,
        KEY_F8,
        KEY_F9,
        KEY_F10,
        KEY_F11,
        KEY_F12,
    };

    // `timeMs`: when the key went down or up, in ms on EventClock's clock (none: unknown).
    EventKeyboard(KeyCode code, bool pressed, std::optional<double> timeMs = std::nullopt)
        : Event(Type::KEYBOARD), m_code(code), m_pressed(pressed), m_timeMs(timeMs) {}

    KeyCode getKeyCode() const { return m_code; }
    bool isPressed() const { return m_pressed; }
    std::optional<double> getTimeMs() const { return m_timeMs; }

private:
    KeyCode m_code;
    bool m_pressed;
    std::optional<double> m_timeMs;
};

} // namespace engine
