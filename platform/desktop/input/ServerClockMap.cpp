// The window system's clock on ours.
#include "platform/desktop/input/ServerClockMap.h"

#include <algorithm>
#include <cmath>

namespace desktop {

namespace {
constexpr double kWrap = 4294967296.0; // 2^32 ms
} // namespace

double ServerClockMap::unwrap(std::uint32_t serverMs, double aroundMs) {
    // The value congruent to serverMs modulo 2^32 nearest aroundMs.
    const double turns = std::round((aroundMs - double(serverMs)) / kWrap);
    return double(serverMs) + turns * kWrap;
}

void ServerClockMap::intersect(double& low, double& high) const {
    low = m_trips.front().low;
    high = m_trips.front().high;
    for (const Trip& t : m_trips) {
        low = std::max(low, t.low);
        high = std::min(high, t.high);
    }
}

void ServerClockMap::addRoundTrip(double sentMs, double backMs, std::uint32_t serverMs) {
    if (!(backMs >= sentMs)) {
        return;
    }
    // Unwrapped near the server time the known offset predicts (or its own value at first).
    double around = double(serverMs);
    if (known()) {
        double low = 0;
        double high = 0;
        intersect(low, high);
        around = sentMs - (low + high) / 2.0;
    }
    const double server = unwrap(serverMs, around);
    m_trips.push_back({sentMs - server - 1.0, backMs - server});
    while (m_trips.size() > kKept) {
        m_trips.pop_front();
    }
    // The newest round trip is right about now: older ones that contradict it go.
    for (;;) {
        double low = 0;
        double high = 0;
        intersect(low, high);
        if (low < high || m_trips.size() == 1) {
            break;
        }
        m_trips.pop_front();
    }
}

std::optional<double> ServerClockMap::lowMs() const {
    if (!known()) {
        return std::nullopt;
    }
    double low = 0;
    double high = 0;
    intersect(low, high);
    return low;
}

std::optional<double> ServerClockMap::highMs() const {
    if (!known()) {
        return std::nullopt;
    }
    double low = 0;
    double high = 0;
    intersect(low, high);
    return high;
}

double ServerClockMap::toLocalMs(std::uint32_t serverMs, double nearMs) const {
    if (!known()) {
        return nearMs;
    }
    double low = 0;
    double high = 0;
    intersect(low, high);
    const double offset = (low + high) / 2.0;
    return unwrap(serverMs, nearMs - offset) + 0.5 + offset;
}

} // namespace desktop
