// A turn of the mouse wheel over a point of the design space.
#pragma once

#include "engine/core/events/Event.h"
#include "engine/core/math/Math.h"

namespace engine {

class EventMouse : public Event {
public:
    // `at` in design points; `scrollY` in wheel steps, positive away from the user (up).
    EventMouse(const Vec2& at, float scrollY) : Event(Type::MOUSE), m_at(at), m_scrollY(scrollY) {}

    const Vec2& getLocation() const { return m_at; }
    float getScrollY() const { return m_scrollY; }

private:
    Vec2 m_at;
    float m_scrollY;
};

} // namespace engine
