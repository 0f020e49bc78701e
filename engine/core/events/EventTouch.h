// A touch event: one phase for one or more touches.
#pragma once

#include "engine/core/events/Event.h"

#include <vector>

namespace engine {

class Touch;

class EventTouch : public Event {
public:
    enum class EventCode { BEGAN, MOVED, ENDED, CANCELLED };

    EventTouch() : Event(Type::TOUCH) {}

    EventCode getEventCode() const { return m_code; }
    const std::vector<Touch*>& getTouches() const { return m_touches; }
    void setEventCode(EventCode code) { m_code = code; }
    void setTouches(const std::vector<Touch*>& touches) { m_touches = touches; }

private:
    friend class EventDispatcher; // lends it a pooled list so dispatching does not allocate

    EventCode m_code = EventCode::BEGAN;
    std::vector<Touch*> m_touches;
};

} // namespace engine
