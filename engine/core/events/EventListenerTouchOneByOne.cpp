// One-by-one touch listeners.
#include "engine/core/events/EventListenerTouchOneByOne.h"

namespace engine {

EventListenerTouchOneByOne::EventListenerTouchOneByOne()
    : EventListener(Type::TOUCH_ONE_BY_ONE, LISTENER_ID) {}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    return createAndInit<EventListenerTouchOneByOne>();
}

} // namespace engine
