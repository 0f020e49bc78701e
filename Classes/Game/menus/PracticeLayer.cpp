// The practice set-up dialog.
#include "Classes/Game/menus/PracticeLayer.h"

#include "Classes/Game/menus/MenuScreen.h"
#include "Classes/Game/play/GameScene.h"
#include "Classes/Game/play/model/PlayTiming.h"
#include "Classes/Lumo/Lumo_KeyFocus.h"
#include "Classes/Lumo/Lumo_MusicManager.h"
#include "Classes/Lumo/Lumo_TouchLayer.h"
#include "engine/core/director/Director.h"
#include "engine/core/director/TransitionFade.h"
#include "engine/core/events/EventDispatcher.h"
#include "engine/core/events/EventListenerTouchOneByOne.h"
#include "engine/core/events/Touch.h"
#include "engine/ui/labels/Label.h"
#include "engine/ui/nodes/Sprite.h"
#include "engine/ui/widgets/Button.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace engine;

namespace {

// Shows a dialog for picking where a practice run starts and how long it loops, then starts a
// GameScene with that choice. The bar, the step buttons and the loop button change m_startSeconds
// or m_loop and end in refresh, which redraws the bar and texts from those two values.
// practiceSetup turns the same values into milliseconds when start is called. start and close
// share m_leaving, so whichever runs first shuts out the other.
constexpr const char* kFont = "DejaVuSans-Bold.ttf";
constexpr float kBarX = 190.0f;
constexpr float kBarY = 390.0f;
constexpr float kBarWidth = 900.0f;
constexpr float kBarHeight = 16.0f;

std::string clock(double seconds) {
    // Negative times count as 0 and fractions are cut off, not rounded: 125.9 gives "2:05".
    const int s = static_cast<int>(std::max(0.0, seconds));
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d", s / 60, s % 60);
    return text;
}

} // namespace

PracticeLayer* PracticeLayer::create(const PlaySetup& setup, const std::string& title,
                                     double songSeconds) {
    auto* layer = new (std::nothrow) PracticeLayer();
    // A layer that fails to initialise is deleted here, since nobody else holds it yet. On success
    // autorelease takes over, so the caller must add the layer to a parent to keep it.
    if (layer == nullptr || !layer->initWith(setup, title, songSeconds)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool PracticeLayer::initWith(const PlaySetup& setup, const std::string& title, double songSeconds) {
    if (!LayerColor::init(Color4B(0, 0, 0, 0))) {
        return false;
    }
    setName(kName);
    // The layer's own colour has alpha 0. Handed down to the children, that opacity would make the
    // whole dialog invisible.
    setCascadeOpacityEnabled(false);
    m_setup = setup;
    m_songSeconds = songSeconds;
    // Without a given length, the song is taken to end two seconds after the chart's last entry: a
    // time of 90500 ms gives 92.5 s.
    if (m_songSeconds <= 0 && setup.chart && !setup.chart->empty()) {
        m_songSeconds = setup.chart->back().time / 1000.0 + 2.0;
    }
    // At least one second, because refresh divides by this value.
    m_songSeconds = std::max(m_songSeconds, 1.0);
    if (Lumo_TouchLayer* backdrop = Lumo_TouchLayer::create()) {
        addChild(backdrop, 0);
    }
    // RANKS' panel, under everything of the dialog.
    if (Sprite* frame = Sprite::createWithSpriteFrameName("k_panel.png")) {
        frame->setPosition(640, 350);
        addChild(frame, 1);
    }
    if (Label* heading = Label::create("PRACTICE", kFont, 40)) {
        heading->setPosition(640, 560);
        heading->setColor(Color3B(150, 255, 200));
        addChild(heading, 2);
    }
    if (Label* name = Label::create(title, kFont, 28)) {
        name->setPosition(640, 500);
        addChild(name, 2);
    }
    m_bar = LayerColor::create(Color4B(255, 255, 255, 60), kBarWidth, kBarHeight);
    m_bar->setPosition(kBarX, kBarY);
    m_bar->setName("seekBar");
    m_bar->setCascadeOpacityEnabled(false); // its section and marker keep their own
    addChild(m_bar, 2);
    // Created with no width. The refresh at the end of this method gives it its place and size,
    // and also fills in the empty text and loop button title.
    m_section = LayerColor::create(Color4B(48, 224, 255, 160), 0, kBarHeight);
    m_bar->addChild(m_section);
    m_marker = LayerColor::create(Color4B(255, 210, 90, 255), 4, kBarHeight + 24);
    m_bar->addChild(m_marker);
    m_text = Label::create("", kFont, 24);
    if (m_text != nullptr) {
        m_text->setPosition(640, 330);
        addChild(m_text, 2);
    }
    Lumo_KeyFocus* focus = Lumo_KeyFocus::create();
    const Size size(150, 56);
    Button* back = MenuScreen::addTextButton(this, "practice_back", "BACK", size, Vec2(220, 200),
                                             22, [this] { close(); });
    Button* earlier =
        MenuScreen::addTextButton(this, "practice_earlier", "\u2212 5 s", size, Vec2(420, 200), 22,
                                  [this] { moveStart(-kStepSeconds); });
    Button* later = MenuScreen::addTextButton(this, "practice_later", "+ 5 s", size, Vec2(590, 200),
                                              22, [this] { moveStart(kStepSeconds); });
    m_loopButton = MenuScreen::addTextButton(this, "practice_loop", "", Size(190, 56),
                                             Vec2(790, 200), 22, [this] { nextLoop(); });
    Button* go = MenuScreen::addTextButton(this, "practice_start", "START", size, Vec2(1010, 200),
                                           22, [this] { start(); });
    if (focus != nullptr) {
        // Targets are added in the order the buttons stand on the screen, left to right.
        for (Button* button : {back, earlier, later, m_loopButton, go}) {
            if (button != nullptr) {
                button->setLocalZOrder(3); // over the panel
                focus->addTarget(button);
            }
        }
        focus->addHotKey(EventKeyboard::KeyCode::KEY_L, [this] { nextLoop(); });
        focus->setBackHandler([this] { close(); });
        focus->setModal(true);
        addChild(focus, 5);
        // Puts the highlight on START, although BACK was added first.
        focus->focus(go);
    }
    // A click or a drag on the bar puts the start there (ahead of the backdrop's swallowing).
    auto* touches = EventListenerTouchOneByOne::create();
    touches->setSwallowTouches(true);
    // The result decides whether the touch is claimed: a hit on the bar is swallowed, a miss goes
    // on to the other listeners.
    touches->onTouchBegan = [this](Touch* touch, Event*) { return touchOnBar(touch); };
    // The result is ignored here, so a drag that strays too far only stops moving the start, and
    // takes effect again once it returns to the bar.
    touches->onTouchMoved = [this](Touch* touch, Event*) { touchOnBar(touch); };
    getEventDispatcher().addEventListenerWithSceneGraphPriority(touches, m_bar);
    refresh();
    return true;
}

bool PracticeLayer::touchOnBar(Touch* touch) {
    const Vec2 at = m_bar->convertToNodeSpace(touch->getLocation());
    // The bar is only 16 high, so touches count from 30 below to 30 above it, and 10 past either
    // end. startAtFraction cuts off the overshoot at the ends.
    if (at.x < -10 || at.x > kBarWidth + 10 || at.y < -30 || at.y > kBarHeight + 30) {
        return false;
    }
    startAtFraction(at.x / kBarWidth);
    return true;
}

void PracticeLayer::moveStart(double seconds) {
    // Leaves at least one second to play: in a 180 s song, a step of 5 from 178 stops at 179.
    m_startSeconds = std::clamp(m_startSeconds + seconds, 0.0, std::max(0.0, m_songSeconds - 1.0));
    refresh();
}

void PracticeLayer::startAtFraction(double fraction) {
    // moveStart adds to the current start, so it is zeroed first to make the fraction an absolute
    // place: 0.25 of 200 s gives 50 s.
    m_startSeconds = 0;
    moveStart(std::clamp(fraction, 0.0, 1.0) * m_songSeconds);
}

void PracticeLayer::nextLoop() {
    // Wraps round to the first choice after the last. A choice whose loopSeconds() is not above 0
    // counts as no loop in refresh and practiceSetup.
    m_loop = (m_loop + 1) % std::size(kLoopChoices);
    refresh();
}

PlaySetup PracticeLayer::practiceSetup() const {
    // Works on a copy, so m_setup stays as it was handed in.
    PlaySetup setup = m_setup;
    setup.mode = PlaySetup::Mode::Practice;
    setup.practiceFromMs = m_startSeconds * 1000.0;
    setup.practiceLoop = loopSeconds() > 0;
    // The loop is cut at the end of the song: a start at 170 s with a 30 s loop in a 180 s song
    // ends at 180000 ms. Without a loop the value is 0.
    setup.practiceToMs =
        setup.practiceLoop ? std::min(m_songSeconds, m_startSeconds + loopSeconds()) * 1000.0 : 0;
    return setup;
}

void PracticeLayer::refresh() {
    // Scales seconds to bar units: a start at 45 s of 180 s lies at 225 of 900, and a 30 s loop
    // makes the section 150 wide.
    const float from = static_cast<float>(m_startSeconds / m_songSeconds) * kBarWidth;
    const double end =
        loopSeconds() > 0 ? std::min(m_songSeconds, m_startSeconds + loopSeconds()) : m_songSeconds;
    // The marker is 4 wide and 24 taller than the bar, so these offsets centre it on the start
    // point and let it stand out by 12 above and below.
    m_marker->setPosition(from - 2, -12);
    m_section->setPosition(from, 0);
    m_section->setContentSize(
        Size(static_cast<float>((end - m_startSeconds) / m_songSeconds) * kBarWidth, kBarHeight));
    std::string text = "From " + clock(m_startSeconds) + " of " + clock(m_songSeconds);
    text += loopSeconds() > 0 ? "   looping to " + clock(end) : "   to the end";
    text += "   no life is spent, nothing is kept";
    if (m_text != nullptr) {
        m_text->setString(text);
    }
    if (m_loopButton != nullptr) {
        m_loopButton->setTitleText(
            loopSeconds() > 0 ? "LOOP " + std::to_string(loopSeconds()) + " s" : "LOOP OFF");
    }
}

void PracticeLayer::start() {
    // Another click or key press during the 0.3 s fade would otherwise replace the scene a second
    // time.
    if (m_leaving) {
        return;
    }
    m_leaving = true;
    Lumo_MusicManager::stopPreview();
    Director::getInstance()->replaceScene(
        TransitionFade::create(0.3f, GameScene::create(practiceSetup())));
}

void PracticeLayer::close() {
    if (!m_leaving) {
        m_leaving = true;
        // Must stay the last step: leaving the parent may destroy this layer, so no member may be
        // used after it.
        removeFromParent();
    }
}
