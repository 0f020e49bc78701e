// Android's hardware keys (android.view.KeyEvent codes) as the game's input: a keyboard's keys
// become the engine's keys; the lane keys (D F J K unless SETTINGS rebinds them) and a gamepad's
// shoulder buttons press the lanes as touches; a gamepad's pad and face buttons walk the menus.
#pragma once

#include "engine/core/events/EventKeyboard.h"
#include "engine/core/math/Math.h"

#include <array>
#include <map>
#include <optional>
#include <vector>

namespace android_app {

// What one key event asks of the engine, in order.
struct KeyAction {
    enum class Kind { TouchBegan, TouchEnded, TouchCancelled, KeyPressed, KeyReleased };
    Kind kind = Kind::KeyPressed;
    int touchId = 0; // touches: the lane's own id
    engine::Vec2 at; // touches: design points
    engine::EventKeyboard::KeyCode key = engine::EventKeyboard::KeyCode::KEY_NONE;

    bool operator==(const KeyAction& other) const {
        return kind == other.kind && touchId == other.touchId && at.x == other.at.x &&
               at.y == other.at.y && key == other.key;
    }
};

// Stateful only where the events need it: which lanes and keys are down, so that every lane
// touch that began also ends once and repeats are dropped. No engine calls; game thread.
class KeyInput {
public:
    // android.view.KeyEvent codes this mapping reads.
    enum AndroidKey : int {
        kKeyBack = 4,
        kKey0 = 7,
        kKey9 = 16,
        kDpadUp = 19,
        kDpadDown = 20,
        kDpadLeft = 21,
        kDpadRight = 22,
        kDpadCenter = 23,
        kKeyA = 29,
        kKeyZ = 54,
        kAltLeft = 57,
        kAltRight = 58,
        kShiftLeft = 59,
        kShiftRight = 60,
        kTab = 61,
        kSpace = 62,
        kEnter = 66,
        kDel = 67, // backspace
        kMenu = 82,
        kPageUp = 92,
        kPageDown = 93,
        kButtonA = 96,
        kButtonB = 97,
        kButtonX = 99,
        kButtonY = 100,
        kButtonL1 = 102,
        kButtonR1 = 103,
        kButtonL2 = 104,
        kButtonR2 = 105,
        kButtonStart = 108,
        kButtonSelect = 109,
        kEscape = 111,
        kForwardDel = 112,
        kCtrlLeft = 113,
        kCtrlRight = 114,
        kMoveHome = 122,
        kMoveEnd = 123,
        kInsert = 124,
        kF1 = 131,
        kF12 = 142,
        kNumpad0 = 144,
        kNumpad9 = 153,
        kNumpadEnter = 160,
    };

    // Lane N's touch id (beside the fingers' pointer ids, which count from 0).
    static constexpr int kFirstLaneTouchId = 101;

    // The engine key of an Android key code, or KEY_NONE. A gamepad's pad gives the arrows, A
    // and the pad's centre Return, B the back key, Start Space (pause), Select Tab (the song
    // list's difficulty), X and Y nothing.
    static engine::EventKeyboard::KeyCode keyCodeFor(int androidKey);
    // The lane (1..4) a gamepad button always presses: L2, L1, R1, R2 from left to right; 0
    // for any other key.
    static int gamepadLane(int androidKey);
    // The centre of lane N's touch box in design points, as the play field's boxes lie.
    static engine::Vec2 laneTouchPoint(int lane);

    // The engine keys that press lanes 1..4 (the settings' lane keys); KEY_NONE for none.
    void setLaneKeys(const std::array<engine::EventKeyboard::KeyCode, 4>& keys) {
        m_laneKeys = keys;
    }
    const std::array<engine::EventKeyboard::KeyCode, 4>& laneKeys() const { return m_laneKeys; }

    // The actions of one key going down or up. A lane key gives its lane's touch and then its own
    // key press (what the settings screen binds by); while `lettersAsKeys` (typing into MY
    // MUSIC's filter) the lane keys are plain keys, a lane already down still ending on its
    // key's release. Repeats (a second down without an up) give nothing.
    std::vector<KeyAction> translate(int androidKey, bool down, bool lettersAsKeys);
    // Cancels the lanes held down and releases the keys held (the app went to the background);
    // the back keys are not released (their release would act).
    std::vector<KeyAction> releaseAll();

private:
    std::array<engine::EventKeyboard::KeyCode, 4> m_laneKeys = {
        engine::EventKeyboard::KeyCode::KEY_D, engine::EventKeyboard::KeyCode::KEY_F,
        engine::EventKeyboard::KeyCode::KEY_J, engine::EventKeyboard::KeyCode::KEY_K};
    std::array<int, 5> m_laneDown = {}; // the Android key holding each lane, 0 when up
    std::map<int, engine::EventKeyboard::KeyCode> m_keysDown;
};

} // namespace android_app
