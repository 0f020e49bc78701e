// Input event times.
#include "platform/desktop/input/EventStamper.h"

#include "platform/desktop/input/X11Time.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace desktop {

namespace {

// Round trips at the start (their sub-millisecond phases narrow the map), then one this often.
constexpr int kBurst = 16;
constexpr double kTripEveryMs = 2000.0;
// The most events remembered that the loop has not taken yet.
constexpr std::size_t kMaxQueued = 4096;

std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
    return a * 0x100000001B3ull ^ b;
}

} // namespace

EventStamper::EventStamper(Clock clock) : m_clock(std::move(clock)) {
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_AddEventWatch(&EventStamper::watch, this);
}

EventStamper::~EventStamper() {
    SDL_DelEventWatch(&EventStamper::watch, this);
    SDL_EventState(SDL_SYSWMEVENT, SDL_IGNORE);
}

bool EventStamper::isInput(Uint32 type) {
    switch (type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
        return true;
    default:
        return false;
    }
}

std::uint64_t EventStamper::identityOf(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return mix(mix(std::uint64_t(e.key.keysym.scancode), std::uint64_t(e.key.keysym.sym)),
                   e.key.repeat);
    case SDL_TEXTINPUT: {
        std::uint64_t h = 0;
        for (std::size_t i = 0; i < sizeof e.text.text && e.text.text[i] != '\0'; ++i) {
            h = mix(h, static_cast<unsigned char>(e.text.text[i]));
        }
        return h;
    }
    case SDL_MOUSEMOTION:
        return mix(mix(std::uint64_t(std::uint32_t(e.motion.x)), std::uint32_t(e.motion.y)),
                   e.motion.which);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return mix(mix(e.button.button, std::uint64_t(std::uint32_t(e.button.x))),
                   std::uint32_t(e.button.y));
    case SDL_MOUSEWHEEL:
        return mix(std::uint32_t(e.wheel.x), std::uint32_t(e.wheel.y));
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
        return mix(std::uint64_t(e.tfinger.touchId), std::uint64_t(e.tfinger.fingerId));
    default:
        return 0;
    }
}

bool EventStamper::pairs(X11Time::Input::Kind x, Uint32 type, bool taken) {
    // What SDL makes of each X event: one key, button or motion event, and after a key press
    // the text it typed. Anything else (a key an input method sent later, an event SDL made up)
    // is not this message's.
    using Kind = X11Time::Input::Kind;
    switch (x) {
    case Kind::KeyDown:
        return type == SDL_TEXTINPUT || (type == SDL_KEYDOWN && !taken);
    case Kind::KeyUp:
        return type == SDL_KEYUP && !taken;
    case Kind::ButtonDown:
        return (type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEWHEEL) && !taken;
    case Kind::ButtonUp:
        return type == SDL_MOUSEBUTTONUP && !taken;
    case Kind::Motion:
        return type == SDL_MOUSEMOTION && !taken;
    default:
        return false;
    }
}

int EventStamper::watch(void* self, SDL_Event* event) {
    static_cast<EventStamper*>(self)->queued(*event);
    return 1;
}

EventStamper::Stamp EventStamper::windowTime(std::uint32_t serverMs, double queuedMs) {
    const double ms = m_map.toLocalMs(serverMs, queuedMs);
    if (ms > queuedMs + 1.0) {
        // An event cannot have happened after SDL queued it: the server's clock moved.
        m_resync = true;
        return {queuedMs, Source::Queued};
    }
    return {std::min(ms, queuedMs), Source::Window};
}

void EventStamper::queued(const SDL_Event& event) {
    if (event.type == SDL_SYSWMEVENT) {
        if (event.syswm.msg == nullptr) {
            return;
        }
        std::lock_guard lock(m_mutex);
        const X11Time::Input in = X11Time::inputOf(*event.syswm.msg, m_xinputOpcode);
        using Kind = X11Time::Input::Kind;
        if (in.kind != Kind::NotInput && in.kind != Kind::Touch && m_map.known()) {
            m_pending = Pending{in.serverMs, int(in.kind), false};
            return;
        }
        m_pending.reset();
        if (in.kind == X11Time::Input::Kind::Touch && m_map.known()) {
            // The finger event SDL made of it was queued just before the message.
            for (auto it = m_queue.rbegin(); it != m_queue.rend(); ++it) {
                if (it->type == SDL_FINGERDOWN || it->type == SDL_FINGERUP ||
                    it->type == SDL_FINGERMOTION) {
                    if (!it->fromWindow) {
                        it->stamp = windowTime(in.serverMs, it->stamp.ms);
                        it->fromWindow = true;
                    }
                    break;
                }
            }
        }
        return;
    }
    if (!isInput(event.type)) {
        return;
    }
    const double now = m_clock();
    Entry entry;
    entry.type = event.type;
    entry.timestamp = event.common.timestamp;
    entry.identity = identityOf(event);
    std::lock_guard lock(m_mutex);
    if (m_pending && pairs(X11Time::Input::Kind(m_pending->kind), event.type, m_pending->taken)) {
        entry.stamp = windowTime(m_pending->serverMs, now);
        entry.fromWindow = true;
        m_pending->taken = m_pending->taken || event.type != SDL_TEXTINPUT;
    } else {
        entry.stamp = {now, Source::Queued};
    }
    m_queue.push_back(entry);
    while (m_queue.size() > kMaxQueued) {
        m_queue.pop_front();
    }
}

EventStamper::Stamp EventStamper::stampOf(const SDL_Event& event) {
    if (!isInput(event.type)) {
        return {m_clock(), Source::Polled};
    }
    const Uint32 timestamp = event.common.timestamp;
    const std::uint64_t identity = identityOf(event);
    {
        std::lock_guard lock(m_mutex);
        // Events leave the queue in the order they came; entries of events that left it another
        // way (flushed) are passed over.
        for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
            if (it->type == event.type && it->timestamp == timestamp && it->identity == identity) {
                const Stamp stamp = it->stamp;
                m_queue.erase(m_queue.begin(), it + 1);
                return stamp;
            }
        }
    }
    return {m_clock(), Source::Polled};
}

void EventStamper::watchWindow(SDL_Window* window) {
    std::unique_ptr<X11Time> x11 = X11Time::open(window);
    {
        std::lock_guard lock(m_mutex);
        m_xinputOpcode = x11 ? x11->xinputOpcode() : 0;
        m_x11 = std::move(x11);
        m_map.clear();
        m_pending.reset();
    }
    if (m_x11) {
        roundTrips(kBurst);
    }
}

void EventStamper::roundTrips(int count) {
    for (int i = 0; i < count; ++i) {
        double sent = 0;
        double back = 0;
        std::uint32_t server = 0;
        if (m_x11->roundTrip(m_clock, sent, back, server)) {
            addServerRoundTrip(sent, back, server);
        }
        if (i + 1 < count) {
            // Spread over sub-millisecond phases of the server's clock.
            std::this_thread::sleep_for(std::chrono::microseconds(230));
        }
    }
    m_lastTripMs = m_clock();
}

void EventStamper::addServerRoundTrip(double sentMs, double backMs, std::uint32_t serverMs) {
    std::lock_guard lock(m_mutex);
    m_map.addRoundTrip(sentMs, backMs, serverMs);
}

void EventStamper::setXInputOpcode(int opcode) {
    std::lock_guard lock(m_mutex);
    m_xinputOpcode = opcode;
}

bool EventStamper::mapsWindowTimes() const {
    std::lock_guard lock(m_mutex);
    return m_map.known();
}

std::optional<double> EventStamper::offsetLowMs() const {
    std::lock_guard lock(m_mutex);
    return m_map.lowMs();
}

std::optional<double> EventStamper::offsetHighMs() const {
    std::lock_guard lock(m_mutex);
    return m_map.highMs();
}

void EventStamper::maintain() {
    if (!m_x11) {
        return;
    }
    bool resync = false;
    {
        std::lock_guard lock(m_mutex);
        resync = m_resync;
        m_resync = false;
        if (resync) {
            m_map.clear();
        }
    }
    if (resync) {
        roundTrips(kBurst);
    } else if (m_clock() - m_lastTripMs >= kTripEveryMs) {
        roundTrips(1);
    }
}

} // namespace desktop
