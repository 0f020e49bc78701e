// The time of each input event: the window system's clock mapped to ours by round trips, and the
// pairing of SDL's queued events with their times (fake clock, events pushed without a window).
#include "platform/desktop/input/EventStamper.h"
#include "platform/desktop/input/ServerClockMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

// Xlib's macros (None, Bool...) after GoogleTest's headers.
#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11_XINPUT2)
#include <X11/extensions/XInput2.h>
#endif

namespace {

using desktop::EventStamper;
using desktop::ServerClockMap;
using Source = EventStamper::Source;

// Round trips of `rttMs` to a server whose clock reads ours + `serverAheadMs` (truncated to
// whole ms), sent at `count` sub-millisecond phases from `fromMs`.
template <class Add>
void roundTrips(Add add, double fromMs, double serverAheadMs, int count, double rttMs = 0.04) {
    for (int i = 0; i < count; ++i) {
        const double sent = fromMs + 3.0 * i + 0.137 * i;
        const double handled = sent + rttMs / 2;
        add(sent, sent + rttMs, std::uint32_t(std::uint64_t(std::floor(handled + serverAheadMs))));
    }
}

TEST(ServerClockMap, RoundTripsAtSeveralPhasesPinTheOffsetAndMapEventsToTheirMillisecond) {
    struct Case {
        const char* what;
        double ahead;  // the server's clock minus ours
        double fromMs; // our clock at the first round trip
        std::uint32_t event;
    };
    const Case cases[] = {
        {"the same clock", 0.0, 5'000'000.0, 5'000'100},
        {"a server 3 s ahead, off the ms grid", 3000.37, 20'000.0, 23'125},
        {"a server whose 32-bit time has just wrapped", -4294967296.0 + 500.0, 4294967000.0, 300},
        {"an event just before the wrap, read after it", -4294967296.0 + 500.0, 4294967000.0,
         4294967295u},
    };
    for (const Case& c : cases) {
        ServerClockMap map;
        EXPECT_FALSE(map.known());
        EXPECT_EQ(map.toLocalMs(c.event, 42.0), 42.0) << c.what << ": nothing known yet";
        roundTrips([&](double a, double b, std::uint32_t s) { map.addRoundTrip(a, b, s); },
                   c.fromMs, c.ahead, 12);
        ASSERT_TRUE(map.known());
        EXPECT_LE(*map.highMs() - *map.lowMs(), 0.2) << c.what;
        EXPECT_GT(-c.ahead, *map.lowMs()) << c.what;
        EXPECT_LE(-c.ahead, *map.highMs()) << c.what;
        // The event happened within its server millisecond [event, event + 1) on the server's
        // clock: its middle on ours.
        double server = double(c.event);
        const double near = c.fromMs + 40.0;
        while (server - c.ahead < near - 2147483648.0) {
            server += 4294967296.0;
        }
        while (server - c.ahead > near + 2147483648.0) {
            server -= 4294967296.0;
        }
        EXPECT_NEAR(map.toLocalMs(c.event, near), server + 0.5 - c.ahead, 0.1) << c.what;
    }
}

TEST(ServerClockMap, AServerClockThatStepsIsFollowedAndBadRoundTripsAreIgnored) {
    ServerClockMap map;
    auto add = [&](double a, double b, std::uint32_t s) { map.addRoundTrip(a, b, s); };
    roundTrips(add, 10'000.0, 250.0, 12);
    map.addRoundTrip(10'100.0, 10'099.0, 1); // answered before it was sent: ignored
    EXPECT_NEAR(*map.lowMs(), -250.0, 0.2);
    // The server's clock is set 40 ms back: the next round trips contradict the old ones.
    roundTrips(add, 11'000.0, 210.0, 1);
    EXPECT_NEAR(*map.lowMs(), -210.0, 1.01);
    EXPECT_NEAR(*map.highMs(), -210.0, 1.01);
    roundTrips(add, 11'100.0, 210.0, 11);
    EXPECT_NEAR(*map.lowMs(), -210.0, 0.2);
    EXPECT_NEAR(*map.highMs(), -210.0, 0.2);
}

class EventStamperTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static SDL_Event key(Uint32 type, SDL_Keycode sym) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        return e;
    }
    static SDL_Event text(const char* t) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, t, sizeof e.text.text);
        return e;
    }
    // What SDL hands over of an X event (the message must live until it is polled).
    void pushX(SDL_SysWMmsg& msg) {
        SDL_Event e{};
        e.type = SDL_SYSWMEVENT;
        e.syswm.msg = &msg;
        push(e);
    }
    // Every input event in the queue with its stamp.
    std::vector<std::pair<Uint32, EventStamper::Stamp>> pollAll(EventStamper& stamper) {
        std::vector<std::pair<Uint32, EventStamper::Stamp>> out;
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) {
            const EventStamper::Stamp stamp = stamper.stampOf(e);
            if (EventStamper::isInput(e.type)) {
                out.emplace_back(e.type, stamp);
            }
        }
        return out;
    }

    double now = 7000.0;
};

TEST_F(EventStamperTest, EventsWithoutWindowTimesAreStampedWhenQueuedAndKeepTheirOrder) {
    push(key(SDL_KEYDOWN, SDLK_a)); // before the stamper watched: when it is taken
    EventStamper stamper([this] { return now; });
    now = 7003.25;
    push(key(SDL_KEYDOWN, SDLK_d));
    now = 7009.5;
    push(text("d"));
    now = 7011.0;
    push(key(SDL_KEYUP, SDLK_d));
    now = 7012.0;
    push(key(SDL_KEYDOWN, SDLK_f));
    now = 7013.0;
    push(key(SDL_KEYUP, SDLK_f));
    SDL_FlushEvent(SDL_KEYUP); // two events leave the queue another way: the pairing holds
    now = 7020.0;
    const auto polled = pollAll(stamper);
    ASSERT_EQ(polled.size(), 4u);
    const struct {
        Uint32 type;
        double ms;
        Source source;
    } expected[] = {{SDL_KEYDOWN, 7020.0, Source::Polled},
                    {SDL_KEYDOWN, 7003.25, Source::Queued},
                    {SDL_TEXTINPUT, 7009.5, Source::Queued},
                    {SDL_KEYDOWN, 7012.0, Source::Queued}};
    for (std::size_t i = 0; i < polled.size(); ++i) {
        EXPECT_EQ(polled[i].first, expected[i].type) << i;
        EXPECT_DOUBLE_EQ(polled[i].second.ms, expected[i].ms) << i;
        EXPECT_EQ(polled[i].second.source, expected[i].source) << i;
    }
}

#if defined(SDL_VIDEO_DRIVER_X11)
TEST_F(EventStamperTest, XEventTimesStampTheEventsSdlMakesOfThem) {
    EventStamper stamper([this] { return now; });
    // The server's clock reads ours + 1000.4 ms; frames are pumped long after the events.
    constexpr double kAhead = 1000.4;
    roundTrips([&](double a, double b, std::uint32_t s) { stamper.addServerRoundTrip(a, b, s); },
               6000.0, kAhead, 12);
    ASSERT_TRUE(stamper.mapsWindowTimes());
    auto xevent = [](int type, std::uint32_t time) {
        SDL_SysWMmsg msg{};
        SDL_VERSION(&msg.version);
        msg.subsystem = SDL_SYSWM_X11;
        msg.msg.x11.event.type = type;
        msg.msg.x11.event.xkey.time = time; // xbutton, xmotion, xcrossing keep it there too
        return msg;
    };
    // Server ms 8011 is 7010.6 to 7011.6 on our clock.
    SDL_SysWMmsg press = xevent(KeyPress, 8011);
    SDL_SysWMmsg focus = xevent(FocusIn, 0);
    SDL_SysWMmsg button = xevent(ButtonPress, 8020);
    SDL_SysWMmsg late = xevent(KeyRelease, 8100); // after it was queued: the clock moved
    now = 7030.0;                                 // the pump
    pushX(press);
    push(key(SDL_KEYDOWN, SDLK_d));
    push(text("d"));
    pushX(focus); // not input: what SDL makes of it has no window time
    push(key(SDL_KEYUP, SDLK_LSHIFT));
    pushX(button);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    push(click);
    pushX(late);
    push(key(SDL_KEYUP, SDLK_d));
    // A key an input method sends later, without a message of its own: not the press's.
    pushX(press);
    push(key(SDL_KEYDOWN, SDLK_f));
    push(key(SDL_KEYDOWN, SDLK_j));
    const auto polled = pollAll(stamper);
    ASSERT_EQ(polled.size(), 7u);
    const struct {
        double ms;
        Source source;
    } expected[] = {{8011.5 - kAhead, Source::Window}, {8011.5 - kAhead, Source::Window},
                    {7030.0, Source::Queued},          {8020.5 - kAhead, Source::Window},
                    {7030.0, Source::Queued},          {8011.5 - kAhead, Source::Window},
                    {7030.0, Source::Queued}};
    for (std::size_t i = 0; i < polled.size(); ++i) {
        EXPECT_NEAR(polled[i].second.ms, expected[i].ms, 0.1) << i;
        EXPECT_EQ(polled[i].second.source, expected[i].source) << i;
    }
}

#if defined(SDL_VIDEO_DRIVER_X11_XINPUT2)
TEST_F(EventStamperTest, AnXInputTouchStampsTheFingerEventQueuedBeforeIt) {
    EventStamper stamper([this] { return now; });
    roundTrips([&](double a, double b, std::uint32_t s) { stamper.addServerRoundTrip(a, b, s); },
               6000.0, 0.0, 12);
    constexpr int kOpcode = 131;
    stamper.setXInputOpcode(kOpcode);
    XIDeviceEvent touch{};
    touch.time = 7004;
    SDL_SysWMmsg msg{};
    SDL_VERSION(&msg.version);
    msg.subsystem = SDL_SYSWM_X11;
    msg.msg.x11.event.xcookie.type = GenericEvent;
    msg.msg.x11.event.xcookie.extension = kOpcode;
    msg.msg.x11.event.xcookie.evtype = XI_TouchBegin;
    msg.msg.x11.event.xcookie.data = &touch;
    now = 7016.0;
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 3;
    push(finger);
    pushX(msg);
    msg.msg.x11.event.xcookie.data = nullptr; // gone once SDL has handed it over
    const auto polled = pollAll(stamper);
    ASSERT_EQ(polled.size(), 1u);
    EXPECT_NEAR(polled[0].second.ms, 7004.5, 0.1);
    EXPECT_EQ(polled[0].second.source, Source::Window);
}
#endif
#endif

} // namespace
