// The X server's side of input times: the server time of the X events SDL hands over
// (SDL_SYSWMEVENT), and timed round trips to the server behind an SDL window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

struct SDL_SysWMmsg;
struct SDL_Window;

namespace desktop {

// Lifetime: opened on a window and used while it exists; main thread only (the X connection is
// SDL's). A build without X11 (or a window on another video driver) opens none.
class X11Time {
public:
    // What an X event means for the SDL events around it.
    struct Input {
        // Keys, buttons (the wheel too), motion and crossing: SDL's events from it follow the
        // message. XInput 2 touch: SDL's finger event from it came just before the message.
        enum class Kind { NotInput, KeyDown, KeyUp, ButtonDown, ButtonUp, Motion, Touch };
        Kind kind = Kind::NotInput;
        std::uint32_t serverMs = 0;
    };

    // Null when the window is not on X11, or when its server cannot be asked.
    static std::unique_ptr<X11Time> open(SDL_Window* window);
    ~X11Time();
    X11Time(const X11Time&) = delete;
    X11Time& operator=(const X11Time&) = delete;

    // The server time of an X event in `msg`, with what it stands for; `xinputOpcode` is the X
    // Input extension's major opcode (0: not known). An event that is not X11's is NotInput.
    static Input inputOf(const SDL_SysWMmsg& msg, int xinputOpcode);
    int xinputOpcode() const { return m_xinputOpcode; }

    // One round trip: an empty change of a property of the window, whose notification carries
    // the server time; `clock` reads our clock before sending and once the server has answered.
    // False (nothing set) when the notification does not come.
    bool roundTrip(const std::function<double()>& clock, double& sentMs, double& backMs,
                   std::uint32_t& serverMs);

private:
    X11Time() = default;

    void* m_display = nullptr;  // Display*, SDL's
    unsigned long m_window = 0; // Window
    unsigned long m_atom = 0;   // Atom of the property changed
    int m_xinputOpcode = 0;
};

} // namespace desktop
