// Keyboard listeners.
#include "engine/core/events/EventListenerKeyboard.h"

namespace engine {

EventListenerKeyboard::EventListenerKeyboard() : EventListener(Type::KEYBOARD, LISTENER_ID) {}

EventListenerKeyboard* EventListenerKeyboard::create() {
    return createAndInit<EventListenerKeyboard>();
}

bool EventListenerKeyboard::checkAvailable() const {
    return onKeyPressed || onKeyReleased;
}

} // namespace engine
