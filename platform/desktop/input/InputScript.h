// Timed input for `--input` and `--record`: key presses and releases by name, touches at design
// points, wheel turns and typed text, each at a time in ms of the game's clock. The text format is
// in docs/desktop.md.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>
#include <vector>

namespace desktop {

struct ScriptEvent {
    enum class Kind { KeyDown, KeyUp, TouchDown, TouchMove, TouchUp, Wheel, Text };
    double ms = 0.0; // the game's clock: the sum of the frame times before and of this frame
    Kind kind = Kind::KeyDown;
    SDL_Keycode key = SDLK_UNKNOWN; // keys
    int id = 0;                     // touches
    float x = 0.0f;                 // design points, origin lower left
    float y = 0.0f;
    float steps = 0.0f;    // the wheel: notches, up positive
    std::string text = {}; // typed text, UTF-8

    bool operator==(const ScriptEvent&) const = default;
};

// Pure text work: no SDL initialisation needed, no files but the ones named.
class InputScript {
public:
    // The events of `text` in order of time (stable for equal times); lines end in LF or CRLF.
    // On a fault: nothing, and `error` says "line N: ..." (a time going backwards or past 10^12
    // ms, an unknown key or kind, a bad number or one beyond a float, a control byte, text that is
    // not UTF-8 or a bad escape in it). What it accepts, format() writes back to the same events.
    static std::optional<std::vector<ScriptEvent>> parse(const std::string& text,
                                                         std::string& error);
    // parse() of a file; `error` also for a file that cannot be read.
    static std::optional<std::vector<ScriptEvent>> load(const std::string& path,
                                                        std::string& error);
    // One line of the format, without the line break.
    static std::string format(const ScriptEvent& event);
    // The key's name in the format ("Escape", "Space", "D", "Up"); "" for a key without one.
    static std::string keyName(SDL_Keycode key);
    // SDLK_UNKNOWN for an unknown name. Case does not matter.
    static SDL_Keycode keyFromName(const std::string& name);
};

} // namespace desktop
