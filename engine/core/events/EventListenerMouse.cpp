// Mouse-wheel listeners.
#include "engine/core/events/EventListenerMouse.h"

namespace engine {

EventListenerMouse::EventListenerMouse() : EventListener(Type::MOUSE, LISTENER_ID) {}

EventListenerMouse* EventListenerMouse::create() {
    return createAndInit<EventListenerMouse>();
}

bool EventListenerMouse::checkAvailable() const {
    return static_cast<bool>(onMouseScroll);
}

} // namespace engine
