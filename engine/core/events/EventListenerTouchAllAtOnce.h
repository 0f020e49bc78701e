// Hears every touch of an event together (those not swallowed by a one-by-one listener).
#pragma once

#include "engine/core/events/EventListener.h"

#include <functional>
#include <vector>

namespace engine {

class Event;
class Touch;

class EventListenerTouchAllAtOnce : public EventListener {
public:
    static constexpr const char* LISTENER_ID = "__engine_touch_all_at_once";

    static EventListenerTouchAllAtOnce* create();
    bool checkAvailable() const override;

    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesBegan;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesMoved;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesEnded;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesCancelled;

protected:
    EventListenerTouchAllAtOnce();
    ENGINE_ALLOW_CREATE;
    bool init() { return true; }
};

} // namespace engine
