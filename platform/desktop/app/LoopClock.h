// The frame loop's clock: our monotonic clock in ms, and waiting on it. The window's loop, the
// input stamps and the game's EventClock read it; a test gives a fake one.
#pragma once

#include <memory>

namespace desktop {

class LoopClock {
public:
    virtual ~LoopClock() = default;
    // Now, ms (steady_clock: CLOCK_MONOTONIC, the clock X11's event times are on).
    virtual double nowMs() = 0;
    // Returns at `ms` or at once when it has passed.
    virtual void sleepUntilMs(double ms) = 0;
    // True for the system's clock; a loop on another one cannot play sound in real time.
    virtual bool isSteady() const { return false; }

    static std::shared_ptr<LoopClock> steady();
};

} // namespace desktop
