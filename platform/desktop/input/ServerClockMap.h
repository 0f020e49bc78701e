// Maps the event times of a window system's server (whole ms on its own clock, 32 bits, wrapping)
// to our monotonic clock, from timed round trips to the server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace desktop {

// A round trip is a request sent at our `sentMs` whose answer, back at our `backMs`, carries the
// server's time when it handled the request, in whole ms (its clock truncated). The server's
// reading then lies within the round trip, so the offset (our time - the server's) lies in
// (sentMs - serverMs - 1, backMs - serverMs]. The map keeps the intersection of the bounds of the
// recent round trips: a few at different sub-millisecond phases narrow it to about the round
// trip's length. Round trips that disagree with the newer ones (the server's clock was set or
// drifts) are dropped, oldest first. Plain data; one thread.
class ServerClockMap {
public:
    static constexpr std::size_t kKept = 24;

    void addRoundTrip(double sentMs, double backMs, std::uint32_t serverMs);
    bool known() const { return !m_trips.empty(); }
    // Our time of server time `serverMs` (the middle of its millisecond), for a time near
    // `nearMs` on our clock (within 24 days: the server's 32 bits wrap every 49.7 days).
    // `nearMs` when nothing is known yet.
    double toLocalMs(std::uint32_t serverMs, double nearMs) const;
    // The offset's bounds (our time - the server's), none before the first round trip.
    std::optional<double> lowMs() const;
    std::optional<double> highMs() const;
    // Forgets every round trip.
    void clear() { m_trips.clear(); }

private:
    struct Trip {
        double low;  // offset bounds of this round trip, exclusive below
        double high; // and inclusive above
    };
    // The server time `serverMs` unwrapped to the 64-bit value nearest `aroundMs`.
    static double unwrap(std::uint32_t serverMs, double aroundMs);
    void intersect(double& low, double& high) const;

    std::deque<Trip> m_trips; // oldest first
};

} // namespace desktop
