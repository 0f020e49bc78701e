// All-at-once touch listeners.
#include "engine/core/events/EventListenerTouchAllAtOnce.h"

namespace engine {

EventListenerTouchAllAtOnce::EventListenerTouchAllAtOnce()
    : EventListener(Type::TOUCH_ALL_AT_ONCE, LISTENER_ID) {}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    return createAndInit<EventListenerTouchAllAtOnce>();
}

bool EventListenerTouchAllAtOnce::checkAvailable() const {
    return onTouchesBegan || onTouchesMoved || onTouchesEnded || onTouchesCancelled;
}

} // namespace engine
