// The input events' clock.
#include "engine/core/events/EventClock.h"

#include <chrono>
#include <utility>

namespace engine {

namespace {

EventClock::Source& installed() {
    static EventClock::Source source;
    return source;
}

} // namespace

double EventClock::steadyMs() {
    using Ms = std::chrono::duration<double, std::milli>;
    return Ms(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double EventClock::nowMs() {
    const Source& source = installed();
    return source ? source() : steadyMs();
}

EventClock::Source EventClock::setSource(Source source) {
    return std::exchange(installed(), std::move(source));
}

} // namespace engine
