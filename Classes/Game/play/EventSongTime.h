// The song time at which an input event happened, from the time the platform stamped it with.
#pragma once

#include "engine/core/events/EventClock.h"

#include <algorithm>
#include <optional>

// `songNowMs` is the song clock read now and `clockNowMs` EventClock's reading beside it;
// `eventMs` is when the event happened on EventClock's clock (none: the platform did not say,
// so it happened now). The event's age on that clock is taken off the song time read now, so a
// press that waited for the frame loop is timed when it happened, on any host whose song clock
// runs in real time between its readings. An event stamped after now (a coarser clock's
// rounding) counts as now.
inline double eventSongMs(double songNowMs, std::optional<double> eventMs,
                          double clockNowMs = engine::EventClock::nowMs()) {
    if (!eventMs) {
        return songNowMs;
    }
    return songNowMs - std::max(0.0, clockNowMs - *eventMs);
}
