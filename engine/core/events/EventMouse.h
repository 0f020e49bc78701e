// A turn of the mouse wheel over a point of the design space.
#pragma once

#include "engine/core/events/Event.h"
#include "engine/core/math/Math.h"

#include <optional>

namespace engine {

class EventMouse : public Event {
public:
    // `at` in design points; `scrollY` in wheel steps, positive away from the user (up);
    // `timeMs` when the wheel turned, in ms on EventClock's clock (none: unknown).
    EventMouse(const Vec2& at, float scrollY, std::optional<double> timeMs = std::nullopt)
        : Event(Type::MOUSE), m_at(at), m_scrollY(scrollY), m_timeMs(timeMs) {}

    const Vec2& getLocation() const { return m_at; }
    float getScrollY() const { return m_scrollY; }
    std::optional<double> getTimeMs() const { return m_timeMs; }

private:
    Vec2 m_at;
    float m_scrollY;
    std::optional<double> m_timeMs;
};

} // namespace engine
