// The wall-clock seam: std::time by default, localtime_r for the local breakdown.
#include "Classes/Game/record/LocalClock.h"

#include <utility>

namespace {

LocalClock::Source& source() {
    static LocalClock::Source s;
    return s;
}

} // namespace

std::time_t LocalClock::now() {
    const Source& s = source();
    return s ? s() : std::time(nullptr);
}

std::tm LocalClock::localNow() {
    const std::time_t t = now();
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

LocalClock::Source LocalClock::setSource(Source s) {
    Source previous = std::move(source());
    source() = std::move(s);
    return previous;
}
