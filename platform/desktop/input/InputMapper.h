// Translates SDL input events into the engine's touches and keys: the mouse's left button is
// touch 0, each finger its own touch, the lane keys (D F J K by default) press lanes 1-4 as
// touches, F11 toggles fullscreen.
#pragma once

#include "engine/core/events/EventDispatcher.h"
#include "engine/core/events/EventKeyboard.h"
#include "engine/core/math/Math.h"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

// What one SDL event asks of the engine.
struct InputAction {
    enum class Kind {
        TouchBegan,
        TouchMoved,
        TouchEnded,
        TouchCancelled,
        KeyPressed,
        KeyReleased,
        ToggleFullscreen,
        Wheel, // the mouse wheel at `touch`'s place, `wheel` notches (up positive)
        Text,  // typed text (UTF-8) in `text`
    };
    Kind kind = Kind::TouchBegan;
    // Touches: the id and where. `design` tells whether x, y are design points (keyboard lanes)
    // or window pixels with the origin at the top left (mouse and fingers).
    engine::TouchPoint touch;
    bool design = false;
    engine::EventKeyboard::KeyCode key = engine::EventKeyboard::KeyCode::KEY_NONE;
    float wheel = 0.0f;
    std::string text;
    // When the event behind it happened, ms on our monotonic clock (none: when it is handled);
    // the frame loop sets it from the event's stamp.
    std::optional<double> timeMs;

    bool operator==(const InputAction& other) const {
        return kind == other.kind && touch.id == other.touch.id && touch.x == other.touch.x &&
               touch.y == other.touch.y && design == other.design && key == other.key &&
               wheel == other.wheel && text == other.text && timeMs == other.timeMs;
    }
};

// Stateful only where the events need it: which fingers and keys are down, so that every touch
// that began also ends once, key repeats are dropped, and a finger keeps its id while down.
// Pure otherwise: no SDL calls, no window; main thread.
class InputMapper {
public:
    // Touch ids: the mouse 0, fingers from kFirstFingerId (the lowest free id), keyboard lane N
    // kFirstLaneKeyId + N - 1, so that a finger, the mouse and all four keys can be down at once.
    static constexpr int kMouseTouchId = 0;
    static constexpr int kFirstFingerId = 1;
    static constexpr int kFirstLaneKeyId = 101;

    // The engine key of an SDL key, or KEY_NONE. Escape gives KEY_ESCAPE (the back key),
    // Backspace KEY_BACKSPACE (the game's back keys), Return KEY_ENTER (presses the highlight).
    static engine::EventKeyboard::KeyCode keyCodeFor(SDL_Keycode key);
    // 1..4 for the lane keys (by default D, F, J, K); 0 for any other key.
    static int laneForKey(SDL_Keycode key);
    // The lane keys of every mapper, lanes 1..4: four distinct keys. The default is D F J K.
    static void setLaneKeys(const std::array<SDL_Keycode, 4>& keys);
    static const std::array<SDL_Keycode, 4>& laneKeys();
    // The keys of four key names ("D", "Left Shift"); the defaults when a name is unknown or
    // two name one key.
    static std::array<SDL_Keycode, 4> laneKeysFromNames(const std::array<std::string, 4>& names);
    static constexpr std::array<SDL_Keycode, 4> kDefaultLaneKeys = {SDLK_d, SDLK_f, SDLK_j, SDLK_k};
    // The centre of lane N's touch box in design points; the boxes are (0,0,350,200),
    // (350,0,300,200), (640,0,260,200) and (900,0,380,200), and each centre lies in its own box
    // only (lanes 2 and 3 overlap between x 640 and 650).
    static engine::Vec2 laneTouchPoint(int lane);
    // A finger's normalised touch-device position (0..1) in window pixels.
    static engine::Vec2 fingerToWindow(float nx, float ny, int windowWidth, int windowHeight);

    // The actions of one event; `windowWidth` and `windowHeight` are the window's size in the
    // same pixels as mouse positions. Events of no interest give nothing. A lane key gives its
    // lane's touch and then its own key press or release (what the settings screen binds by);
    // a lane held while its key is rebound still ends on that key's release.
    std::vector<InputAction> translate(const SDL_Event& event, int windowWidth, int windowHeight);
    // Cancels every touch still down and releases every held key (focus lost, minimised).
    std::vector<InputAction> releaseAll();

    int touchesDown() const;
    // While on, the lane keys are plain keys (typing into MY MUSIC's filter) instead of lanes.
    // A lane already down keeps its touch until its key is released.
    void setLettersAsKeys(bool on) { m_lettersAsKeys = on; }

private:
    int fingerId(SDL_FingerID finger, bool allocate);

    bool m_mouseDown = false;
    engine::Vec2 m_mouseAt;
    std::map<SDL_FingerID, int> m_fingers;
    std::map<SDL_FingerID, engine::Vec2> m_fingerAt;
    SDL_Keycode m_laneDown[5] = {}; // the key holding each lane down, 0 when up
    bool m_lettersAsKeys = false;
    std::map<SDL_Keycode, engine::EventKeyboard::KeyCode> m_keysDown;
};

} // namespace desktop
