// Hears the mouse wheel. Every mouse listener hears every wheel event, in priority order (the
// node drawn on top first), unless one stops propagation.
#pragma once

#include "engine/core/events/EventListener.h"
#include "engine/core/events/EventMouse.h"

#include <functional>

namespace engine {

class EventListenerMouse : public EventListener {
public:
    static constexpr const char* LISTENER_ID = "__engine_mouse";

    static EventListenerMouse* create();
    bool checkAvailable() const override;

    std::function<void(EventMouse*)> onMouseScroll;

protected:
    EventListenerMouse();
    ENGINE_ALLOW_CREATE;
    bool init() { return true; }
};

} // namespace engine
