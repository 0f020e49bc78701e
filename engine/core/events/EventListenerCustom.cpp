// Custom event listeners.
#include "engine/core/events/EventListenerCustom.h"

namespace engine {

EventListenerCustom::EventListenerCustom(const std::string& eventName,
                                         std::function<void(EventCustom*)> cb)
    : EventListener(Type::CUSTOM, eventName), m_callback(std::move(cb)) {}

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 std::function<void(EventCustom*)> callback) {
    auto* listener = new (std::nothrow) EventListenerCustom(eventName, std::move(callback));
    if (listener != nullptr) {
        listener->autorelease();
    }
    return listener;
}

void EventListenerCustom::invoke(EventCustom* event) const {
    if (m_callback) {
        m_callback(event);
    }
}

} // namespace engine
