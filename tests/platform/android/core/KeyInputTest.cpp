// Android's hardware keys as the game's input: lane keys and a gamepad's shoulders press lanes
// as touches, the rest become engine keys, typing into MY MUSIC turns lane letters into letters.
#include "platform/android/KeyInput.h"

#include <gtest/gtest.h>

namespace {

using android_app::KeyAction;
using android_app::KeyInput;
using Key = engine::EventKeyboard::KeyCode;
using Kind = KeyAction::Kind;

// Builds the touch action expected for a lane. Lanes count from 1 and ids from kFirstLaneTouchId,
// so lane 4 has the id kFirstLaneTouchId + 3. The point comes from KeyInput itself, so the tests
// hold wherever the lanes lie.
KeyAction touch(Kind kind, int lane) {
    KeyAction a;
    a.kind = kind;
    a.touchId = KeyInput::kFirstLaneTouchId + lane - 1;
    a.at = KeyInput::laneTouchPoint(lane);
    return a;
}

// Builds the expected key action, leaving touchId and at with their default values.
KeyAction key(Kind kind, Key code) {
    KeyAction a;
    a.kind = kind;
    a.key = code;
    return a;
}

// Checks the table as one-way: several Android keys may share an engine key, as Back, Escape and
// button B do with KEY_BACK. Letters, digits and function keys are runs counted from their first
// code, so kF1 + 10 is F11. Shoulder L1 gives KEY_NONE because it serves as a lane, and codes
// outside the table, such as 0 and 9999, give KEY_NONE too.
TEST(KeyInput, AndroidKeyCodesBecomeTheEngineKeysTheMenusUse) {
    const struct {
        int android;
        Key engine;
    } cases[] = {
        {KeyInput::kKeyA, Key::KEY_A},
        {KeyInput::kKeyZ, Key::KEY_Z},
        {KeyInput::kKey0 + 7, Key::KEY_7},
        {KeyInput::kNumpad0 + 3, Key::KEY_3},
        {KeyInput::kF1 + 10, Key::KEY_F11},
        {KeyInput::kKeyBack, Key::KEY_BACK},
        {KeyInput::kEscape, Key::KEY_BACK},
        {KeyInput::kButtonB, Key::KEY_BACK},
        {KeyInput::kDel, Key::KEY_BACKSPACE},
        {KeyInput::kEnter, Key::KEY_ENTER},
        {KeyInput::kButtonA, Key::KEY_ENTER},
        {KeyInput::kDpadCenter, Key::KEY_ENTER},
        {KeyInput::kNumpadEnter, Key::KEY_KP_ENTER},
        {KeyInput::kButtonStart, Key::KEY_SPACE},
        {KeyInput::kButtonSelect, Key::KEY_TAB},
        {KeyInput::kDpadUp, Key::KEY_UP_ARROW},
        {KeyInput::kDpadRight, Key::KEY_RIGHT_ARROW},
        {KeyInput::kPageDown, Key::KEY_PG_DOWN},
        {KeyInput::kMoveHome, Key::KEY_HOME},
        {KeyInput::kShiftRight, Key::KEY_RIGHT_SHIFT},
        {KeyInput::kButtonX, Key::KEY_NONE},
        {KeyInput::kButtonL1, Key::KEY_NONE},
        {0, Key::KEY_NONE},
        {9999, Key::KEY_NONE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyInput::keyCodeFor(c.android), c.engine) << "Android key " << c.android;
    }
}

// The steps share one KeyInput and build on what the earlier ones left held, so their order
// matters.
TEST(KeyInput, LaneKeysPressTheirLanesOnceThenGiveTheirOwnKey) {
    KeyInput input;
    // The touch comes before the key in the list, both here and on release.
    EXPECT_EQ(
        input.translate(KeyInput::kKeyA + ('f' - 'a'), true, false),
        (std::vector<KeyAction>{touch(Kind::TouchBegan, 2), key(Kind::KeyPressed, Key::KEY_F)}));
    // A second down without an up between them gives nothing, so a key held long enough to repeat
    // cannot begin its lane twice.
    EXPECT_TRUE(input.translate(KeyInput::kKeyA + ('f' - 'a'), true, false).empty()) << "a repeat";
    EXPECT_EQ(
        input.translate(KeyInput::kKeyA + ('f' - 'a'), false, false),
        (std::vector<KeyAction>{touch(Kind::TouchEnded, 2), key(Kind::KeyReleased, Key::KEY_F)}));
    // A gamepad's shoulders press the four lanes from left to right and are no keys.
    const int shoulders[] = {KeyInput::kButtonL2, KeyInput::kButtonL1, KeyInput::kButtonR1,
                             KeyInput::kButtonR2};
    // The shoulders are left held after this loop; the next check needs lane 2 still taken by L1.
    for (int lane = 1; lane <= 4; ++lane) {
        EXPECT_EQ(input.translate(shoulders[lane - 1], true, true),
                  (std::vector<KeyAction>{touch(Kind::TouchBegan, lane)}))
            << "lane " << lane << ", also while typing";
    }
    // Its lane held by L1, the lane key F gives nothing, its key neither.
    EXPECT_EQ(input.translate(KeyInput::kKeyA + ('f' - 'a'), true, false),
              (std::vector<KeyAction>{}));
    // Rebound lanes: Q presses lane 1, D no longer does.
    input.setLaneKeys({Key::KEY_Q, Key::KEY_F, Key::KEY_J, Key::KEY_K});
    // Frees the lanes first: with L2 still holding lane 1, the press of Q below would give no
    // touch.
    for (int lane = 1; lane <= 4; ++lane) {
        input.translate(shoulders[lane - 1], false, false);
    }
    EXPECT_EQ(input.translate(KeyInput::kKeyA + ('d' - 'a'), true, false),
              (std::vector<KeyAction>{key(Kind::KeyPressed, Key::KEY_D)}));
    EXPECT_EQ(
        input.translate(KeyInput::kKeyA + ('q' - 'a'), true, false),
        (std::vector<KeyAction>{touch(Kind::TouchBegan, 1), key(Kind::KeyPressed, Key::KEY_Q)}));
}

// The third argument of translate says whether the player is typing. It decides what a press does,
// while a release follows what its press began.
TEST(KeyInput, TypingTurnsLaneLettersIntoLettersButALaneDownStillEnds) {
    KeyInput input;
    const int j = KeyInput::kKeyA + ('j' - 'a');
    const int k = KeyInput::kKeyA + ('k' - 'a');
    // While typing, J gives its key but no touch on lane 3.
    EXPECT_EQ(input.translate(j, true, true),
              (std::vector<KeyAction>{key(Kind::KeyPressed, Key::KEY_J)}));
    // No touch ended here, since the press began none.
    EXPECT_EQ(input.translate(j, false, true),
              (std::vector<KeyAction>{key(Kind::KeyReleased, Key::KEY_J)}));
    // K went down in a play and comes up on the filter: its lane ends all the same.
    input.translate(k, true, false);
    // If the release obeyed the typing flag instead, lane 4 would stay held with no key left to
    // end it.
    EXPECT_EQ(
        input.translate(k, false, true),
        (std::vector<KeyAction>{touch(Kind::TouchEnded, 4), key(Kind::KeyReleased, Key::KEY_K)}));
}

// Fills the held state from several sources: D holds lane 1, R2 holds lane 4, and the others are
// held as keys.
TEST(KeyInput, LeavingCancelsTheLanesAndReleasesAllButTheBackKeys) {
    KeyInput input;
    input.translate(KeyInput::kKeyA + ('d' - 'a'), true, false);
    input.translate(KeyInput::kButtonR2, true, false);
    input.translate(KeyInput::kDpadLeft, true, false);
    input.translate(KeyInput::kEscape, true, false);
    input.translate(KeyInput::kEnter, true, false);
    // Cancelled touches come first, in lane order, then the key releases. Those do not follow the
    // order of pressing: D went down first and is listed last. R2 adds a touch but no key, as it
    // has no engine key.
    EXPECT_EQ(
        input.releaseAll(),
        (std::vector<KeyAction>{touch(Kind::TouchCancelled, 1), touch(Kind::TouchCancelled, 4),
                                key(Kind::KeyReleased, Key::KEY_LEFT_ARROW),
                                key(Kind::KeyReleased, Key::KEY_D)}));
    // The first call forgot what was held, so a second one has nothing to give.
    EXPECT_TRUE(input.releaseAll().empty());
    EXPECT_TRUE(input.translate(KeyInput::kEscape, false, false).empty())
        << "the back key's release after leaving does not act";
}

} // namespace
