// The clock input events are stamped on: the platform's monotonic clock, in milliseconds.
#pragma once

#include <functional>

namespace engine {

// A platform gives every touch and key the time it happened on this clock (Touch::getTimeMs,
// EventKeyboard::getTimeMs), and the game maps such a time to its own clocks by reading nowMs()
// beside them. The default source is std::chrono::steady_clock, which is CLOCK_MONOTONIC on
// Linux and Android: the clock of Android's SystemClock.uptimeMillis() and MotionEvent's event
// times, and the one the desktop maps its window system's event times to. Tests and headless
// runs install their own source (a fake or a virtual clock). Main thread only.
class EventClock {
public:
    using Source = std::function<double()>;

    static double nowMs();
    // Installs `source` (null: the default) and returns the one it replaces.
    static Source setSource(Source source);
    // The default source's reading, whatever source is installed.
    static double steadyMs();
};

} // namespace engine
