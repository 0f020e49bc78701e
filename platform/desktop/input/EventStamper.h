// The time each SDL input event happened, on our monotonic clock. SDL stamps its events in
// whole ms when they are pumped, between frames, so a press that came while a frame was drawn
// would be timed up to a frame late; this takes the window system's own time of the event where
// it gives one (X11's event time, mapped to our clock by timed round trips), else the moment SDL
// queued it.
#pragma once

#include "platform/desktop/input/ServerClockMap.h"
#include "platform/desktop/input/X11Time.h"

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace desktop {

// Watches SDL's queue (an event watch sees every event as it is queued, in order, and a window
// system message while its data is still there) and pairs each input event with its time; the
// frame loop asks for the time of each event it takes from the queue, in the same order.
//
// Threads: SDL queues input events on the main thread (the pump); the watch may also run on
// whatever thread pushes an event, so the pairing is kept under a lock. Everything else is for
// the main thread. Lifetime: the watch is removed by the destructor; SDL's events subsystem must
// outlive the stamper.
class EventStamper {
public:
    using Clock = std::function<double()>; // ms on our monotonic clock

    enum class Source {
        Window, // the window system's event time (X11)
        Queued, // when SDL queued the event (another video driver, or a pushed event)
        Polled, // when it was taken from the queue (queued before the stamper watched)
    };
    struct Stamp {
        double ms = 0.0;
        Source source = Source::Polled;
    };

    // `clock` also times the round trips to the window system.
    explicit EventStamper(Clock clock);
    ~EventStamper();
    EventStamper(const EventStamper&) = delete;
    EventStamper& operator=(const EventStamper&) = delete;

    // Maps the event times of `window`'s X server (nothing on another video driver): a burst of
    // round trips now, one more every few seconds from maintain().
    void watchWindow(SDL_Window* window);
    // Keeps the server's clock map fresh; once a frame.
    void maintain();
    // A round trip to the window system's server measured by other means (watchWindow makes
    // its own), and the X Input extension's opcode on that server (0: none), whose touch events
    // carry their own times.
    void addServerRoundTrip(double sentMs, double backMs, std::uint32_t serverMs);
    void setXInputOpcode(int opcode);
    bool mapsWindowTimes() const;
    // The map's bounds of the offset (our time - the server's), none before a round trip.
    std::optional<double> offsetLowMs() const;
    std::optional<double> offsetHighMs() const;

    // The time of an input event just taken from SDL's queue. Call it for every event polled,
    // in order (other events are passed over).
    Stamp stampOf(const SDL_Event& event);

    // True for the events that carry input: keys, text, mouse, wheel, fingers.
    static bool isInput(Uint32 type);

private:
    struct Entry {
        Uint32 type = 0;
        Uint32 timestamp = 0;
        std::uint64_t identity = 0;
        Stamp stamp;
        bool fromWindow = false;
    };
    static int watch(void* self, SDL_Event* event);
    // True when SDL's event of `type` is one SDL makes of an X event of kind `x`; `taken` once
    // the X event's key, button or motion event has been paired.
    static bool pairs(X11Time::Input::Kind x, Uint32 type, bool taken);
    void queued(const SDL_Event& event);
    static std::uint64_t identityOf(const SDL_Event& event);
    // The stamp of an X server time for an event queued at `queuedMs` (that time itself when
    // the server's would come after it).
    Stamp windowTime(std::uint32_t serverMs, double queuedMs);
    void roundTrips(int count);

    Clock m_clock;
    std::unique_ptr<X11Time> m_x11;
    ServerClockMap m_map;
    double m_lastTripMs = 0.0;
    bool m_resync = false;
    int m_xinputOpcode = 0;
    mutable std::mutex m_mutex; // guards the map and what follows (the watch's side)
    std::deque<Entry> m_queue;
    // The X event SDL is turning into events: its time and kind, and whether its one key,
    // button or motion event has been queued (the text a key types may follow).
    struct Pending {
        std::uint32_t serverMs = 0;
        int kind = 0; // X11Time::Input::Kind
        bool taken = false;
    };
    std::optional<Pending> m_pending;
};

} // namespace desktop
