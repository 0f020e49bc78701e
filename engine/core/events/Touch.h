// One finger (or the mouse) from touch-down to lift; locations in design points.
// Owned by the EventDispatcher for the life of the touch; retain it to keep it longer.
#pragma once

#include "engine/core/math/Math.h"
#include "engine/core/memory/Ref.h"

#include <optional>

namespace engine {

class Touch : public Ref {
public:
    Touch() = default;

    int getID() const { return m_id; }
    Vec2 getLocation() const { return m_location; }
    Vec2 getPreviousLocation() const { return m_previousLocation; }
    Vec2 getStartLocation() const { return m_startLocation; }
    // Location minus previous location.
    Vec2 getDelta() const { return m_location - m_previousLocation; }
    // When the touch's latest phase (began, moved, ended or cancelled) happened, in ms on
    // EventClock's clock; none when the platform did not say (the event is then taken as
    // happening when it is handled).
    std::optional<double> getTimeMs() const { return m_timeMs; }
    void setTimeMs(std::optional<double> timeMs) { m_timeMs = timeMs; }

    // Starts the touch at `location` (previous = start = location).
    void setTouchInfo(int id, const Vec2& location);
    // Moves it: the old location becomes the previous one.
    void moveTo(const Vec2& location);

private:
    int m_id = 0;
    Vec2 m_location;
    Vec2 m_previousLocation;
    Vec2 m_startLocation;
    std::optional<double> m_timeMs;
};

} // namespace engine
