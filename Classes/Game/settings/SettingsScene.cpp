// The settings screen.
#include "Classes/Game/settings/SettingsScene.h"

#include "Classes/Game/app/StartScene.h"
#include "Classes/Game/menus/MenuScreen.h"
#include "Classes/Game/settings/CalibrationLayer.h"
#include "Classes/Lumo/Lumo_KeyFocus.h"
#include "engine/core/director/Director.h"
#include "engine/core/director/TransitionFade.h"
#include "engine/core/events/EventDispatcher.h"
#include "engine/core/events/EventListenerKeyboard.h"
#include "engine/core/events/EventListenerTouchOneByOne.h"
#include "engine/ui/labels/Label.h"
#include "engine/ui/nodes/Sprite.h"
#include "engine/ui/widgets/Button.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace engine;

namespace {

// Shows one button per setting and turns clicks into changes that take effect at once. A click
// goes to step(), which edits m_settings, saves and applies it, and refresh() then rewrites the
// row titles through rowText(). Free play and no-fail bypass m_settings and live in the store
// alone. The lane keys row starts a small state machine instead: while m_bindingLane is 1 to 4,
// two listeners hold back keys and touches from the rest of the screen, and onBindingKey()
// collects four names before any of them is stored. Calibration runs in a child layer that hands
// its offset back through a callback.
constexpr float kSceneFade = 0.08f;
constexpr const char* kFont = "DejaVuSans-Bold.ttf";
constexpr float kRowX = 600.0f;
constexpr float kTopRowY = 590.0f;
constexpr float kRowGap = 47.0f;   // the rows stand 1 point apart, the last clear of BACK
// 64 x 0.72 is 46.08, so enlarging the rows needs a larger kRowGap or they overlap.
constexpr float kRowScale = 0.72f; // of the row frame (640 x 64) and its - and +
constexpr float kMessageY = 18.0f;

// Why a key the game uses elsewhere cannot play a lane.
std::string refusalOf(EventKeyboard::KeyCode key) {
    using Key = EventKeyboard::KeyCode;
    // Supplies only the wording; GameSettings::laneKeyName decides what is refused. A key newly
    // reserved there is still refused without a case here, but with the general text. Escape has
    // no case because onBindingKey handles it before asking for a reason.
    switch (key) {
    case Key::KEY_BACKSPACE:
        return "Backspace is used by the game";
    case Key::KEY_SPACE:
        return "Space is used by the game";
    case Key::KEY_ENTER:
    case Key::KEY_KP_ENTER:
        return "Return is used by the game";
    case Key::KEY_UP_ARROW:
    case Key::KEY_DOWN_ARROW:
    case Key::KEY_LEFT_ARROW:
    case Key::KEY_RIGHT_ARROW:
        return "The arrow keys are used by the game";
    case Key::KEY_F11:
        return "F11 is used by the game";
    case Key::KEY_F3:
    case Key::KEY_F4:
        return "F3 and F4 change the scroll speed";
    case Key::KEY_MENU:
        return "Menu is used by the game";
    default:
        return "That key cannot play a lane";
    }
}

bool isNumber(SettingsScene::Row row) {
    // These rows get a minus and a plus button in init(). The others toggle or start the key
    // binding, and step() ignores the direction for them.
    return row == SettingsScene::MusicVolume || row == SettingsScene::EffectsVolume ||
           row == SettingsScene::AudioOffset || row == SettingsScene::ScrollSpeed;
}

// Up from the top wraps to the bottom and down from the bottom to the top.
int stepVolume(int volume, int direction) {
    // The row itself only steps up, so the wrap lets it reach every level without the minus
    // button: 100 goes to 0. A stored 95 also goes to 0, since 105 is past the top.
    const int next = volume + direction * GameSettings::kVolumeStep;
    if (next > 100) {
        return 0;
    }
    if (next < 0) {
        return 100;
    }
    return next;
}

// Offsets stop at the ends of the range (a wrap from +500 to -500 would be a jump no one wants);
// an odd value from the command line lands on the step grid.
double stepOffset(double ms, int direction) {
    const double grid = std::round(ms / GameSettings::kOffsetStepMs) * GameSettings::kOffsetStepMs;
    // A value on the grid moves a full step, 10 to 15. One off the grid first goes to the nearest
    // grid point: 13 up gives 15 and 12 down gives 10.
    double next = grid == ms ? ms + direction * GameSettings::kOffsetStepMs : grid;
    // The nearest grid point can lie on the wrong side: 12 up would land on 10, so a step is added
    // to give 15, and 13 down goes from 15 to 10.
    if ((direction > 0 && next < ms) || (direction < 0 && next > ms)) {
        next += direction * GameSettings::kOffsetStepMs;
    }
    return std::clamp(next, -GameSettings::kOffsetLimitMs, GameSettings::kOffsetLimitMs);
}

} // namespace

SettingsScene* SettingsScene::create() {
    return createAndInit<SettingsScene>();
}

SettingsScene::~SettingsScene() {
    // Needed besides onExit() because init() already registers the listeners, so a scene destroyed
    // without ever being shown still has them, and their callbacks hold this.
    removeListeners();
}

void SettingsScene::onExit() {
    removeListeners();
    Scene::onExit();
}

void SettingsScene::removeListeners() {
    if (m_keyListener != nullptr) {
        getEventDispatcher().removeEventListener(m_keyListener);
        // Cleared so that the second call, from the destructor after onExit(), does nothing.
        m_keyListener = nullptr;
    }
    if (m_touchListener != nullptr) {
        getEventDispatcher().removeEventListener(m_touchListener);
        m_touchListener = nullptr;
    }
}

bool SettingsScene::init() {
    if (!Scene::init()) {
        return false;
    }
    // Ahead of the highlight's keys and the buttons' touches: while a lane key is asked for,
    // every key goes to it, and the touches a lane key makes press nothing.
    m_keyListener = EventListenerKeyboard::create();
    m_keyListener->onKeyPressed = [this](EventKeyboard::KeyCode key, Event* event) {
        if (m_bindingLane > 0) {
            // The event is stopped whatever onBindingKey then does, even when that key ends the
            // binding. The Escape that cancels therefore does not also reach the back handler and
            // leave the screen.
            event->stopPropagation();
            onBindingKey(key);
        }
    };
    m_keyListener->onKeyReleased = [this](EventKeyboard::KeyCode, Event* event) {
        if (m_bindingLane > 0) {
            event->stopPropagation();
        }
    };
    getEventDispatcher().addEventListenerWithFixedPriority(m_keyListener, -1);
    m_touchListener = EventListenerTouchOneByOne::create();
    m_touchListener->setSwallowTouches(true);
    // Returning true claims the touch, and swallowing then keeps it from the buttons; false
    // outside a binding lets it through.
    m_touchListener->onTouchBegan = [this](Touch*, Event*) { return m_bindingLane > 0; };
    getEventDispatcher().addEventListenerWithFixedPriority(m_touchListener, -1);

    // The screen works on this copy from here on. Each save() writes all its fields, so a field
    // changed in the store by other code meanwhile would be overwritten by the next step.
    m_settings = GameSettings::load();
    if (Sprite* bg = Sprite::create("bg.jpg")) {
        bg->setAnchorPoint(Vec2(0, 0));
        bg->setPosition(0, 0);
        addChild(bg, 0);
    }
    if (Sprite* title = Sprite::createWithSpriteFrameName("set_title.png")) {
        title->setPosition(640, 654);
        addChild(title, 1);
    }
    Lumo_KeyFocus* focus = Lumo_KeyFocus::create();
    for (int i = 0; i < RowCount; ++i) {
        const Row row = static_cast<Row>(i);
        const float y = kTopRowY - kRowGap * static_cast<float>(i);
        Button* button = Button::create("set_row.png", "set_row_p.png");
        button->setName("row_" + std::to_string(i));
        button->setPosition(kRowX, y);
        button->setTitleFontName(kFont);
        button->setTitleFontSize(28);
        button->setScale(kRowScale);
        // The row is captured by value because the loop variable is gone when the click comes. A
        // click on the row body always counts as a step up.
        button->addClickEventListener([this, row](Ref*) {
            MenuScreen::playClickSound();
            step(row, +1);
        });
        addChild(button, 1);
        m_rows[i] = button;
        // The screen still works by touch when the focus could not be created, hence the null
        // checks here and below.
        if (focus != nullptr) {
            focus->addTarget(button);
        }
        if (!isNumber(row)) {
            continue;
        }
        Button* minus = Button::create("set_minus.png", "set_minus_p.png");
        Button* plus = Button::create("set_plus.png", "set_plus_p.png");
        minus->setName("minus_" + std::to_string(i));
        plus->setName("plus_" + std::to_string(i));
        // The scaled row reaches 230 points either side of its centre, to x = 830, so the buttons
        // at 900 and 970 stand clear of it.
        minus->setPosition(kRowX + 300.0f, y);
        plus->setPosition(kRowX + 370.0f, y);
        minus->setScale(kRowScale);
        plus->setScale(kRowScale);
        minus->addClickEventListener([this, row](Ref*) {
            MenuScreen::playClickSound();
            step(row, -1);
        });
        plus->addClickEventListener([this, row](Ref*) {
            MenuScreen::playClickSound();
            step(row, +1);
        });
        addChild(minus, 1);
        addChild(plus, 1);
        if (focus != nullptr) {
            focus->addTarget(minus);
            focus->addTarget(plus);
        }
    }
    m_message = Label::create("", kFont, 24);
    if (m_message != nullptr) {
        m_message->setPosition(640, kMessageY);
        addChild(m_message, 1);
    }
    Button* back = Button::create("set_back.png", "set_back_p.png");
    back->setName("Button_back");
    back->setPosition(640, 56);
    back->addClickEventListener([this](Ref*) { menuBackCallBack(); });
    addChild(back, 1);
    Button* calibrate = Button::create("set_calibrate.png", "set_calibrate_p.png");
    calibrate->setName("Button_calibrate");
    calibrate->setPosition(1080, 56);
    calibrate->addClickEventListener([this](Ref*) {
        MenuScreen::playClickSound();
        openCalibration();
    });
    addChild(calibrate, 1);
    if (focus != nullptr) {
        focus->addTarget(calibrate);
        focus->addTarget(back);
        // C can still be bound to a lane, since m_keyListener takes the key first while a binding
        // runs.
        focus->addHotKey(EventKeyboard::KeyCode::KEY_C, [this] { openCalibration(); });
        focus->setBackHandler([this] { menuBackCallBack(); });
        addChild(focus, 90);
    }
    // The row buttons have no titles until this call.
    refresh();
    return true;
}

void SettingsScene::step(Row row, int direction) {
    switch (row) {
    case FreePlay:
        // Returns rather than breaks: the setter has already flushed the store, and nothing in
        // m_settings changed that would need saving or applying.
        GameSettings::setFreePlay(!GameSettings::freePlay());
        refresh();
        return;
    case NoFail:
        GameSettings::setNoFail(!GameSettings::noFail());
        refresh();
        return;
    case MusicVolume:
        m_settings.musicVolume = stepVolume(m_settings.musicVolume, direction);
        break;
    case EffectsVolume:
        m_settings.effectsVolume = stepVolume(m_settings.effectsVolume, direction);
        break;
    case AudioOffset:
        m_settings.audioOffsetMs = stepOffset(m_settings.audioOffsetMs, direction);
        break;
    case Fullscreen:
        m_settings.fullscreen = !m_settings.fullscreen;
        break;
    case HitErrorBar:
        m_settings.hitErrorBar = !m_settings.hitErrorBar;
        break;
    case HitOffsets:
        m_settings.hitOffsets = !m_settings.hitOffsets;
        break;
    case ScrollSpeed:
        // 0.4 .. 2.0 s, stopping at the ends.
        m_settings.scrollSeconds = GameSettings::clampScroll(m_settings.scrollSeconds +
                                                             direction * GameSettings::kScrollStep);
        break;
    case SameLanes:
        m_settings.sameLanes = !m_settings.sameLanes;
        break;
    case LaneKeys:
        // Nothing is saved yet; onBindingKey saves after the fourth key.
        beginLaneKeys();
        return;
    case RowCount:
        return;
    }
    // Each change is stored and in force at once, so leaving the screen has nothing to confirm or
    // undo.
    m_settings.save();
    m_settings.apply();
    refresh();
}

std::string SettingsScene::rowText(Row row) const {
    char text[64];
    switch (row) {
    case FreePlay:
        std::snprintf(text, sizeof text, "Free play   %s", GameSettings::freePlay() ? "On" : "Off");
        break;
    case NoFail:
        std::snprintf(text, sizeof text, "No fail   %s", GameSettings::noFail() ? "On" : "Off");
        break;
    case MusicVolume:
        std::snprintf(text, sizeof text, "Music volume   %d %%", m_settings.musicVolume);
        break;
    case EffectsVolume:
        std::snprintf(text, sizeof text, "Effects volume   %d %%", m_settings.effectsVolume);
        break;
    case AudioOffset:
        // The sign is always shown, so 5 reads "+5 ms" and zero reads "+0 ms".
        std::snprintf(text, sizeof text, "Audio offset   %+.0f ms", m_settings.audioOffsetMs);
        break;
    case Fullscreen:
        std::snprintf(text, sizeof text, "Fullscreen   %s", m_settings.fullscreen ? "On" : "Off");
        break;
    case HitErrorBar:
        std::snprintf(text, sizeof text, "Hit-error bar   %s",
                      m_settings.hitErrorBar ? "On" : "Off");
        break;
    case SameLanes:
        std::snprintf(text, sizeof text, "Same lanes every play   %s",
                      m_settings.sameLanes ? "On" : "Off");
        break;
    case HitOffsets:
        std::snprintf(text, sizeof text, "Hit offsets in ms   %s",
                      m_settings.hitOffsets ? "On" : "Off");
        break;
    case ScrollSpeed:
        std::snprintf(text, sizeof text, "Scroll speed   %.1f s fall", m_settings.scrollSeconds);
        break;
    case LaneKeys: {
        // While asking: the keys given so far, "_" for the lane asked for, "." after it.
        std::string keys;
        for (int lane = 1; lane <= 4; ++lane) {
            // With D and F given and lane 3 asked for, the title reads "Lane 3 key?   D  F  _  .".
            // Outside a binding the keys in m_settings are shown.
            const std::string key = m_bindingLane == 0      ? m_settings.laneKeys[lane - 1]
                                    : lane < m_bindingLane  ? m_pendingKeys[lane - 1]
                                    : lane == m_bindingLane ? "_"
                                                            : ".";
            keys += (lane > 1 ? "  " : "") + key;
        }
        if (m_bindingLane > 0) {
            return "Lane " + std::to_string(m_bindingLane) + " key?   " + keys;
        }
        return "Lane keys   " + keys;
    }
    case RowCount:
        return "";
    }
    return text;
}

void SettingsScene::refresh() {
    for (int i = 0; i < RowCount; ++i) {
        if (m_rows[i] != nullptr) {
            m_rows[i]->setTitleText(rowText(static_cast<Row>(i)));
        }
    }
}

CalibrationLayer* SettingsScene::openCalibration() {
    // A second click or C returns the open layer instead of stacking another. The lookup relies on
    // the name given to addChild below.
    if (auto* open = dynamic_cast<CalibrationLayer*>(getChildByName(CalibrationLayer::kName))) {
        return open;
    }
    // The layer starts from the offset in force, and its callback ends as step() does: save,
    // apply, refresh. The callback uses this, which holds because the layer is a child of this
    // scene.
    CalibrationLayer* layer =
        CalibrationLayer::create(m_settings.audioOffsetMs, [this](double offsetMs) {
            m_settings.audioOffsetMs = offsetMs;
            m_settings.save();
            m_settings.apply();
            refresh();
        });
    if (layer != nullptr) {
        addChild(layer, CalibrationLayer::kZOrder, CalibrationLayer::kName);
    }
    return layer;
}

void SettingsScene::beginLaneKeys() {
    // A value above 0 is what switches both listeners on. The lanes count from 1 here, so the
    // arrays are indexed with lane - 1.
    m_bindingLane = 1;
    m_pendingKeys = {};
    setMessage("Press the key of lane 1 (Escape cancels)");
    refresh();
}

void SettingsScene::onBindingKey(EventKeyboard::KeyCode key) {
    // Tested first because Escape is a reserved key and would otherwise be refused like Space.
    // m_settings is untouched until the fourth key, so cancelling only has to leave the state.
    if (key == EventKeyboard::KeyCode::KEY_ESCAPE) {
        m_bindingLane = 0;
        setMessage("Lane keys unchanged");
        refresh();
        return;
    }
    const std::string name = GameSettings::laneKeyName(key);
    // A refused key leaves m_bindingLane as it is, so the same lane is asked for again.
    if (name.empty()) {
        setMessage(refusalOf(key));
        return;
    }
    // Compares with the lanes already given. A repeat must not be stored, as load() would then put
    // all four lanes back on D F J K.
    for (int lane = 1; lane < m_bindingLane; ++lane) {
        if (m_pendingKeys[lane - 1] == name) {
            setMessage(name + " is already lane " + std::to_string(lane));
            return;
        }
    }
    m_pendingKeys[m_bindingLane - 1] = name;
    if (m_bindingLane < 4) {
        ++m_bindingLane;
        setMessage("Press the key of lane " + std::to_string(m_bindingLane) + " (Escape cancels)");
        refresh();
        return;
    }
    // Cleared before refresh(), so that rowText shows the new keys rather than the prompt. All
    // four are taken over together and never in part.
    m_bindingLane = 0;
    m_settings.laneKeys = m_pendingKeys;
    m_settings.save();
    m_settings.apply();
    setMessage("Lanes play on " + m_pendingKeys[0] + " " + m_pendingKeys[1] + " " +
               m_pendingKeys[2] + " " + m_pendingKeys[3]);
    refresh();
}

void SettingsScene::setMessage(const std::string& text) {
    // The label may not have been created; the screen then runs without messages and message()
    // returns "".
    if (m_message != nullptr) {
        m_message->setString(text);
    }
}

std::string SettingsScene::message() const {
    return m_message != nullptr ? m_message->getString() : "";
}

void SettingsScene::menuBackCallBack() {
    // The back button and the back key both come here and can fire again during the fade. Without
    // the flag a second press would build another StartScene and replace the scene twice.
    if (m_leaving) {
        return;
    }
    m_leaving = true;
    MenuScreen::playClickSound();
    Director::getInstance()->replaceScene(TransitionFade::create(kSceneFade, StartScene::create()));
}
