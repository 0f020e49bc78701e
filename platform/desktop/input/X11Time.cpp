// X server times of input events, and round trips to the server.
#include "platform/desktop/input/X11Time.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(FALLBEAT_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#if defined(SDL_VIDEO_DRIVER_X11_XINPUT2)
#include <X11/extensions/XInput2.h>
#endif
// Set only when the build asks for X11 and SDL itself has that video driver. Without it the stubs
// at the end of the file are built, so callers need no conditional code of their own.
#define FALLBEAT_HAS_X11 1
#endif

namespace desktop {

#if defined(FALLBEAT_HAS_X11)

namespace {

// Handed to the predicate below through Xlib's untyped argument. Window and atom must both match,
// so that a change of another property stays in the queue for SDL.
struct PropertyMatch {
    Window window;
    Atom atom;
};

// Xlib calls this with the display locked, so it must only look at the event and make no Xlib
// calls.
Bool isOurNotification(Display*, XEvent* event, XPointer arg) {
    const auto* match = reinterpret_cast<const PropertyMatch*>(arg);
    return event->type == PropertyNotify && event->xproperty.window == match->window &&
           event->xproperty.atom == match->atom;
}

} // namespace

std::unique_ptr<X11Time> X11Time::open(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL fills in the info only for a version the caller has set beforehand.
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr) {
        return nullptr;
    }
    // The constructor is private, out of reach of make_unique. The object only borrows the display
    // and the window, which is why its destructor closes nothing.
    std::unique_ptr<X11Time> time(new X11Time());
    Display* display = info.info.x11.display;
    time->m_display = display;
    time->m_window = info.info.x11.window;
    time->m_atom = XInternAtom(display, "_FALLBEAT_CLOCK", False);
    int event = 0;
    int error = 0;
    // The server assigns the extension's opcode at run time. Where the extension is absent, 0
    // makes inputOf() pass over touches, while round trips still work.
    if (XQueryExtension(display, "XInputExtension", &time->m_xinputOpcode, &event, &error) !=
        True) {
        time->m_xinputOpcode = 0;
    }
    // SDL asks for property notifications on its windows; make sure of it all the same.
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, time->m_window, &attributes) != 0 &&
        (attributes.your_event_mask & PropertyChangeMask) == 0) {
        // XSelectInput replaces this client's whole mask for the window, so the present bits are
        // kept; PropertyChangeMask alone would stop SDL's key and pointer events.
        XSelectInput(display, time->m_window, attributes.your_event_mask | PropertyChangeMask);
    }
    return time;
}

X11Time::~X11Time() = default;

X11Time::Input X11Time::inputOf(const SDL_SysWMmsg& msg, int xinputOpcode) {
    Input in;
    if (msg.subsystem != SDL_SYSWM_X11) {
        return in;
    }
    const XEvent& e = msg.msg.x11.event;
    switch (e.type) {
    // Xlib's Time is an unsigned long, which may be 64 bits wide; the casts here keep the 32 bits
    // that a server time has.
    case KeyPress:
        in = {Input::Kind::KeyDown, std::uint32_t(e.xkey.time)};
        break;
    case KeyRelease:
        in = {Input::Kind::KeyUp, std::uint32_t(e.xkey.time)};
        break;
    case ButtonPress:
        in = {Input::Kind::ButtonDown, std::uint32_t(e.xbutton.time)};
        break;
    case ButtonRelease:
        in = {Input::Kind::ButtonUp, std::uint32_t(e.xbutton.time)};
        break;
    case MotionNotify:
        in = {Input::Kind::Motion, std::uint32_t(e.xmotion.time)};
        break;
    case EnterNotify:
    case LeaveNotify:
        in = {Input::Kind::Motion, std::uint32_t(e.xcrossing.time)};
        break;
#if defined(SDL_VIDEO_DRIVER_X11_XINPUT2)
    case GenericEvent: {
        // Its data is there only while SDL hands the message over (an event watch).
        const XGenericEventCookie& cookie = e.xcookie;
        // An evtype number has meaning only within its own extension, so the opcode is compared
        // first. The three touch types share the XIDeviceEvent layout, which the cast relies on.
        if (xinputOpcode != 0 && cookie.extension == xinputOpcode && cookie.data != nullptr &&
            (cookie.evtype == XI_TouchBegin || cookie.evtype == XI_TouchUpdate ||
             cookie.evtype == XI_TouchEnd)) {
            const auto* device = static_cast<const XIDeviceEvent*>(cookie.data);
            in = {Input::Kind::Touch, std::uint32_t(device->time)};
        }
        break;
    }
#endif
    default:
        break;
    }
    return in;
}

// The clock is read before the request is queued and after XSync returns, so the server's stamp
// falls between the two readings. Appending zero bytes leaves the property's content as it was but
// still raises a PropertyNotify.
bool X11Time::roundTrip(const std::function<double()>& clock, double& sentMs, double& backMs,
                        std::uint32_t& serverMs) {
    auto* display = static_cast<Display*>(m_display);
    const double sent = clock();
    XChangeProperty(display, m_window, m_atom, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
    // False keeps the events already queued; True would throw away input that SDL has yet to read.
    XSync(display, False); // the notification is queued by the time the answer is back
    const double back = clock();
    PropertyMatch match{m_window, m_atom};
    XEvent event;
    // Takes the first matching event out of the queue without waiting and leaves the others in
    // order.
    if (XCheckIfEvent(display, &event, &isOurNotification, reinterpret_cast<XPointer>(&match)) !=
        True) {
        return false;
    }
    // With sent 1000.2, back 1000.6 and server time 500, ServerClockMap bounds the offset between
    // 499.2 and 500.6.
    sentMs = sent;
    backMs = back;
    serverMs = std::uint32_t(event.xproperty.time);
    return true;
}

#else

// Null here is the same answer as for a window on another video driver.
std::unique_ptr<X11Time> X11Time::open(SDL_Window*) {
    return nullptr;
}

X11Time::~X11Time() = default;

X11Time::Input X11Time::inputOf(const SDL_SysWMmsg&, int) {
    return {};
}

bool X11Time::roundTrip(const std::function<double()>&, double&, double&, std::uint32_t&) {
    return false;
}

#endif

} // namespace desktop
