// SDL events to engine touches and keys, without a window.
#include "platform/desktop/input/InputMapper.h"

#include "Classes/Game/settings/GameSettings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using desktop::InputAction;
using desktop::InputMapper;
using Kind = InputAction::Kind;
using Key = engine::EventKeyboard::KeyCode;

SDL_Event keyEvent(SDL_Keycode sym, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

SDL_Event mouseButton(bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

InputAction touch(Kind kind, int id, float x, float y, bool design) {
    InputAction a;
    a.kind = kind;
    a.touch = {id, x, y};
    a.design = design;
    return a;
}

TEST(InputMapper, KeyCodesOfTheBackKeysLettersAndOthers) {
    struct Case {
        SDL_Keycode sym;
        Key key;
    } cases[] = {
        {SDLK_ESCAPE, Key::KEY_ESCAPE}, {SDLK_BACKSPACE, Key::KEY_BACKSPACE},
        {SDLK_RETURN, Key::KEY_ENTER},  {SDLK_AC_BACK, Key::KEY_BACK},
        {SDLK_a, Key::KEY_A},           {SDLK_z, Key::KEY_Z},
        {SDLK_0, Key::KEY_0},           {SDLK_F12, Key::KEY_F12},
        {SDLK_SPACE, Key::KEY_SPACE},   {SDLK_CAPSLOCK, Key::KEY_NONE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InputMapper::keyCodeFor(c.sym), c.key) << SDL_GetKeyName(c.sym);
    }
    EXPECT_EQ(Key::KEY_ESCAPE, Key::KEY_BACK) << "Escape is the engine's back key";
}

TEST(InputMapper, LaneKeysTouchTheCentreOfTheirOwnBoxOnly) {
    const SDL_Keycode keys[] = {SDLK_d, SDLK_f, SDLK_j, SDLK_k};
    struct Box {
        float x, w;
    } boxes[] = {{0, 350}, {350, 300}, {640, 260}, {900, 380}};
    for (int lane = 1; lane <= 4; ++lane) {
        EXPECT_EQ(InputMapper::laneForKey(keys[lane - 1]), lane);
        const engine::Vec2 p = InputMapper::laneTouchPoint(lane);
        for (int other = 1; other <= 4; ++other) {
            const Box& b = boxes[other - 1];
            const bool inside = p.x >= b.x && p.x < b.x + b.w && p.y >= 0 && p.y < 200;
            EXPECT_EQ(inside, other == lane) << "lane " << lane << " point in box " << other;
        }
    }
    EXPECT_EQ(InputMapper::laneForKey(SDLK_s), 0);
}

TEST(InputMapper, ChordsAndHoldsOfLaneKeysHaveOneTouchEachAndRepeatsAreDropped) {
    InputMapper m;
    const engine::Vec2 p1 = InputMapper::laneTouchPoint(1);
    const engine::Vec2 p3 = InputMapper::laneTouchPoint(3);
    auto a = m.translate(keyEvent(SDLK_d, true), 1280, 720);
    ASSERT_EQ(a.size(), 2u) << "the lane's touch, then the key itself";
    EXPECT_EQ(a[0], touch(Kind::TouchBegan, 101, p1.x, p1.y, true));
    EXPECT_EQ(a[1].kind, Kind::KeyPressed);
    EXPECT_EQ(a[1].key, Key::KEY_D);
    a = m.translate(keyEvent(SDLK_j, true), 1280, 720);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0], touch(Kind::TouchBegan, 103, p3.x, p3.y, true));
    EXPECT_TRUE(m.translate(keyEvent(SDLK_d, true, true), 1280, 720).empty()) << "key repeat";
    EXPECT_EQ(m.touchesDown(), 2);
    a = m.translate(keyEvent(SDLK_d, false), 1280, 720);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0], touch(Kind::TouchEnded, 101, p1.x, p1.y, true));
    EXPECT_EQ(a[1].kind, Kind::KeyReleased);
    EXPECT_TRUE(m.translate(keyEvent(SDLK_d, false), 1280, 720).empty()) << "release twice";
    // Focus lost with lane 3 held: its touch is cancelled and its key released.
    a = m.releaseAll();
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0], touch(Kind::TouchCancelled, 103, p3.x, p3.y, true));
    EXPECT_EQ(a[1].kind, Kind::KeyReleased);
    EXPECT_EQ(a[1].key, Key::KEY_J);
    EXPECT_EQ(m.touchesDown(), 0);
}

TEST(InputMapper, WithLettersAsKeysTheLaneLettersAreKeysAndAHeldLaneStillEnds) {
    InputMapper m;
    const engine::Vec2 p2 = InputMapper::laneTouchPoint(2);
    ASSERT_EQ(m.translate(keyEvent(SDLK_f, true), 1280, 720).size(), 2u); // lane 2 down
    m.setLettersAsKeys(true);
    auto k = m.translate(keyEvent(SDLK_k, true), 1280, 720);
    ASSERT_EQ(k.size(), 1u);
    EXPECT_EQ(k[0].kind, Kind::KeyPressed);
    EXPECT_EQ(k[0].key, Key::KEY_K);
    k = m.translate(keyEvent(SDLK_k, false), 1280, 720);
    ASSERT_EQ(k.size(), 1u);
    EXPECT_EQ(k[0].kind, Kind::KeyReleased);
    auto f = m.translate(keyEvent(SDLK_f, false), 1280, 720);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0], touch(Kind::TouchEnded, 102, p2.x, p2.y, true));
    EXPECT_EQ(f[1].kind, Kind::KeyReleased);
    EXPECT_EQ(m.touchesDown(), 0);
    m.setLettersAsKeys(false);
    EXPECT_EQ(m.translate(keyEvent(SDLK_d, true), 1280, 720)[0].kind, Kind::TouchBegan);
}

TEST(InputMapper, BackKeysArePressedAndReleasedAndF11TogglesFullscreen) {
    InputMapper m;
    for (SDL_Keycode sym : {SDLK_ESCAPE, SDLK_BACKSPACE, SDLK_RETURN}) {
        auto down = m.translate(keyEvent(sym, true), 1280, 720);
        auto up = m.translate(keyEvent(sym, false), 1280, 720);
        ASSERT_EQ(down.size(), 1u);
        ASSERT_EQ(up.size(), 1u);
        EXPECT_EQ(down[0].kind, Kind::KeyPressed);
        EXPECT_EQ(up[0].kind, Kind::KeyReleased);
        EXPECT_EQ(up[0].key, InputMapper::keyCodeFor(sym));
    }
    // A back key held when focus goes is dropped, not released: a release would be a back.
    m.translate(keyEvent(SDLK_ESCAPE, true), 1280, 720);
    m.translate(keyEvent(SDLK_LEFT, true), 1280, 720);
    auto released = m.releaseAll();
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].key, Key::KEY_LEFT_ARROW);
    EXPECT_TRUE(m.translate(keyEvent(SDLK_ESCAPE, false), 1280, 720).empty());

    auto f11 = m.translate(keyEvent(SDLK_F11, true), 1280, 720);
    ASSERT_EQ(f11.size(), 1u);
    EXPECT_EQ(f11[0].kind, Kind::ToggleFullscreen);
    EXPECT_TRUE(m.translate(keyEvent(SDLK_F11, true, true), 1280, 720).empty());
    EXPECT_TRUE(m.translate(keyEvent(SDLK_F11, false), 1280, 720).empty());
}

TEST(InputMapper, LeftMouseButtonIsTouchZeroInWindowPixels) {
    InputMapper m;
    EXPECT_TRUE(m.translate(mouseButton(true, 5, 5, SDL_BUTTON_RIGHT), 1280, 720).empty());
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 10;
    motion.motion.y = 20;
    EXPECT_TRUE(m.translate(motion, 1280, 720).empty()) << "moves without a button are no touch";
    auto a = m.translate(mouseButton(true, 100, 200), 1280, 720);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0], touch(Kind::TouchBegan, 0, 100, 200, false));
    a = m.translate(motion, 1280, 720);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0], touch(Kind::TouchMoved, 0, 10, 20, false));
    a = m.translate(mouseButton(false, 11, 21), 1280, 720);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0], touch(Kind::TouchEnded, 0, 11, 21, false));
    // Mouse events SDL makes from a finger are ignored: the finger events carry that touch.
    EXPECT_TRUE(m.translate(mouseButton(true, 1, 1, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID), 1280, 720)
                    .empty());
}

TEST(InputMapper, EachFingerKeepsItsOwnIdWhileDownAndIdsAreReused) {
    InputMapper m;
    auto a = m.translate(finger(SDL_FINGERDOWN, 7001, 0.5f, 0.25f), 1280, 720);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0], touch(Kind::TouchBegan, 1, 640, 180, false));
    a = m.translate(finger(SDL_FINGERDOWN, 9002, 0.0f, 1.0f), 1280, 720);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].touch.id, 2);
    a = m.translate(finger(SDL_FINGERMOTION, 7001, 0.25f, 0.5f), 1280, 720);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0], touch(Kind::TouchMoved, 1, 320, 360, false));
    a = m.translate(finger(SDL_FINGERUP, 7001, 0.25f, 0.5f), 1280, 720);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0], touch(Kind::TouchEnded, 1, 320, 360, false));
    EXPECT_TRUE(m.translate(finger(SDL_FINGERUP, 7001, 0, 0), 1280, 720).empty());
    a = m.translate(finger(SDL_FINGERDOWN, 1234, 0.1f, 0.1f), 1280, 720);
    EXPECT_EQ(a[0].touch.id, 1) << "the lowest free id";
    EXPECT_EQ(m.touchesDown(), 2);
    EXPECT_EQ(m.releaseAll().size(), 2u);
}

} // namespace

namespace {

TEST(InputMapper, TheMouseWheelActsWhereThePointerIs) {
    desktop::InputMapper mapper;
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 320;
    move.motion.y = 200;
    EXPECT_TRUE(mapper.translate(move, 1280, 720).empty()) << "no button down: no touch";
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -2;
    auto out = mapper.translate(wheel, 1280, 720);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, desktop::InputAction::Kind::Wheel);
    EXPECT_EQ(out[0].touch.x, 320.0f);
    EXPECT_EQ(out[0].touch.y, 200.0f);
    EXPECT_EQ(out[0].wheel, -2.0f);
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED; // "natural" scrolling reports it reversed
    EXPECT_EQ(mapper.translate(wheel, 1280, 720)[0].wheel, 2.0f);
    wheel.wheel.y = 0; // sideways only
    EXPECT_TRUE(mapper.translate(wheel, 1280, 720).empty());
}

TEST(InputMapper, TypedTextComesAsItsOwnAction) {
    desktop::InputMapper mapper;
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "\u00F6");
    auto out = mapper.translate(text, 1280, 720);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, desktop::InputAction::Kind::Text);
    EXPECT_EQ(out[0].text, "\u00F6");
    std::memset(text.text.text, 'x', sizeof text.text.text); // full, without an end
    out = mapper.translate(text, 1280, 720);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].text, std::string(sizeof text.text.text, 'x'));
    text.text.text[0] = '\0';
    EXPECT_TRUE(mapper.translate(text, 1280, 720).empty());
}

} // namespace

namespace {

using desktop::InputAction;
using desktop::InputMapper;

// Rebinds the lanes for one test and puts the defaults back after it.
class ReboundLanes : public ::testing::Test {
protected:
    void TearDown() override { InputMapper::setLaneKeys(InputMapper::kDefaultLaneKeys); }
};

TEST_F(ReboundLanes, EveryKeyTheSettingsCanStoreNamesItsOwnSdlKey) {
    int bindable = 0;
    for (int k = 0; k <= int(Key::KEY_F12); ++k) {
        const std::string name = GameSettings::laneKeyName(Key(k));
        if (name.empty()) {
            continue;
        }
        ++bindable;
        const SDL_Keycode sym = SDL_GetKeyFromName(name.c_str());
        EXPECT_EQ(InputMapper::keyCodeFor(sym), Key(k)) << name;
        EXPECT_EQ(GameSettings::laneKeyFromName(name), Key(k)) << name;
    }
    EXPECT_EQ(bindable, 26 + 10 + 9 + 13) << "letters, digits, F keys but F3, F4 and F11, named";
    struct Case {
        std::array<std::string, 4> names;
        std::array<SDL_Keycode, 4> keys;
    } cases[] = {
        {{"Q", "W", "Left Shift", "F5"}, {SDLK_q, SDLK_w, SDLK_LSHIFT, SDLK_F5}},
        {{"Q", "W", "Q", "E"}, InputMapper::kDefaultLaneKeys}, // one key twice
        {{"Q", "W", "nonsense", "E"}, InputMapper::kDefaultLaneKeys},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InputMapper::laneKeysFromNames(c.names), c.keys) << c.names[2];
    }
}

TEST_F(ReboundLanes, ReboundKeysPlayTheLanesAndAHeldLaneEndsOnItsOwnKey) {
    InputMapper m;
    auto a = m.translate(keyEvent(SDLK_d, true), 1280, 720); // lane 1, held over the rebinding
    ASSERT_EQ(a.size(), 2u);
    InputMapper::setLaneKeys({SDLK_q, SDLK_w, SDLK_o, SDLK_p});
    EXPECT_EQ(InputMapper::laneForKey(SDLK_d), 0);
    EXPECT_EQ(InputMapper::laneForKey(SDLK_o), 3);
    EXPECT_TRUE(m.translate(keyEvent(SDLK_q, true), 1280, 720).empty())
        << "lane 1 is still held by D";
    a = m.translate(keyEvent(SDLK_d, false), 1280, 720);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].kind, Kind::TouchEnded);
    EXPECT_EQ(a[0].touch.id, InputMapper::kFirstLaneKeyId);
    EXPECT_EQ(m.touchesDown(), 0);
    a = m.translate(keyEvent(SDLK_p, true), 1280, 720);
    ASSERT_EQ(a.size(), 2u);
    const engine::Vec2 p4 = InputMapper::laneTouchPoint(4);
    EXPECT_EQ(a[0], touch(Kind::TouchBegan, 104, p4.x, p4.y, true));
    // D is an ordinary key now.
    a = m.translate(keyEvent(SDLK_d, true), 1280, 720);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].kind, Kind::KeyPressed);
    EXPECT_EQ(a[0].key, Key::KEY_D);
}

} // namespace
