// Hears key presses and releases. Every keyboard listener hears every key event, in priority
// order, unless one stops propagation.
#pragma once

#include "engine/core/events/EventKeyboard.h"
#include "engine/core/events/EventListener.h"

#include <functional>

namespace engine {

class EventListenerKeyboard : public EventListener {
public:
    static constexpr const char* LISTENER_ID = "__engine_keyboard";

    static EventListenerKeyboard* create();
    bool checkAvailable() const override;

    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyPressed;
    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyReleased;

protected:
    EventListenerKeyboard();
    ENGINE_ALLOW_CREATE;
    bool init() { return true; }
};

} // namespace engine
