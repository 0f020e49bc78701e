// The calibration overlay.
#include "Classes/Game/settings/CalibrationLayer.h"

#include "Classes/Game/menus/MenuScreen.h"
#include "Classes/Game/play/EventSongTime.h"
#include "Classes/Game/settings/GameSettings.h"
#include "Classes/Lumo/Lumo_KeyFocus.h"
#include "Classes/Lumo/Lumo_MusicManager.h"
#include "Classes/Lumo/Lumo_TouchLayer.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/director/Director.h"
#include "engine/core/events/EventDispatcher.h"
#include "engine/core/events/EventListenerTouchOneByOne.h"
#include "engine/core/events/Touch.h"
#include "engine/files/FileUtils.h"
#include "engine/ui/nodes/Sprite.h"
#include "engine/ui/widgets/Button.h"
#include "engine/ui/widgets/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace engine;

namespace {

// Measures how far the player's taps fall from the clicks of a generated track and offers a new
// audio offset from their median. init builds the overlay, writes the track and starts the first
// run through restart. While m_playing is set, tap records errors and draws them on the bar;
// enough taps, or the end of the track as seen by update, lead to finish, which shows either APPLY
// or AGAIN. The caller gets the offset only through apply, and both apply and cancel leave through
// close.
constexpr const char* kFont = "DejaVuSans-Bold.ttf";
constexpr const char* kTrackFile = "calibration_clicks.wav";
constexpr float kBarWidth = 600.0f; // ±kOutlierMs
constexpr float kBarHeight = 36.0f;
constexpr float kBarY = 330.0f;
// Shared by all the tap markers, so restart can remove them without touching the centre line.
constexpr int kMarkerTag = 77;

const Color3B kWhite(240, 236, 255);
const Color3B kGold(255, 210, 90);
const Color3B kCyan(120, 230, 255);
const Color3B kDim(170, 150, 230);

Text* addText(Node* parent, const std::string& name, const std::string& text, float size,
              const Color3B& color, float x, float y) {
    Text* label = Text::create(text, kFont, size);
    if (label == nullptr) {
        return nullptr;
    }
    label->setName(name);
    label->setTextColor(color);
    label->setPosition(x, y);
    parent->addChild(label, 2);
    return label;
}

Button* addButton(Node* parent, const std::string& name, const std::string& title, float x,
                  float y) {
    Button* button = Button::create("set_row.png", "set_row_p.png");
    button->setName(name);
    button->setTitleFontName(kFont);
    // The settings row's pill at 0.6: 384 x 38 points, the title 24 points high inside it.
    button->setTitleFontSize(40);
    button->setTitleText(title);
    button->setScale(0.6f);
    button->setPosition(x, y);
    parent->addChild(button, 3);
    return button;
}

} // namespace

CalibrationLayer* CalibrationLayer::create(double currentMs, ApplyCallback onApply) {
    // Two-step creation: the layer is autoreleased only after init succeeds, and a failed one is
    // deleted directly.
    auto* layer = new CalibrationLayer();
    if (layer->init(currentMs, std::move(onApply))) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

CalibrationLayer::~CalibrationLayer() = default;

bool CalibrationLayer::init(double currentMs, ApplyCallback onApply) {
    if (!LayerColor::init(Color4B(0, 0, 0, 0))) {
        return false;
    }
    m_currentMs = currentMs;
    m_onApply = std::move(onApply);
    // The layer itself is fully transparent; with cascading on, its zero opacity would carry over
    // to the children and hide them.
    setCascadeOpacityEnabled(false);
    if (Lumo_TouchLayer* backdrop = Lumo_TouchLayer::create()) {
        addChild(backdrop, 0);
    }
    const Size size = Director::getInstance()->getVisibleSize();
    const float cx = size.width / 2;
    if (Sprite* frame = Sprite::createWithSpriteFrameName("k_panel.png")) {
        frame->setPosition(cx, 350);
        addChild(frame, 1);
    }
    addText(this, "title", "CALIBRATE", 40, kGold, cx, 590);
    addText(this, "help", "Tap any lane key (or touch) on every click", 24, kWhite, cx, 530);
    m_status = addText(this, "status", "", 26, kCyan, cx, 470);
    m_last = addText(this, "last", "", 24, kWhite, cx, 410);

    // The error bar: early on the left, late on the right, the click at the centre.
    m_bar = LayerColor::create(Color4B(40, 24, 90, 220), kBarWidth, kBarHeight);
    m_bar->setName("bar");
    m_bar->setPosition(cx - kBarWidth / 2, kBarY - kBarHeight / 2);
    addChild(m_bar, 2);
    if (Node* centre = LayerColor::create(Color4B(255, 210, 90, 255), 3, kBarHeight + 12)) {
        // In the bar's own coordinates: centred on x 300, and reaching 6 points past the bar above
        // and below.
        centre->setPosition(kBarWidth / 2 - 1.5f, -6);
        m_bar->addChild(centre, 2);
    }
    char text[32];
    std::snprintf(text, sizeof text, "-%.0f ms early", OffsetCalibration::kOutlierMs);
    addText(this, "early", text, 18, kDim, cx - kBarWidth / 2 + 70, kBarY - 38);
    std::snprintf(text, sizeof text, "late +%.0f ms", OffsetCalibration::kOutlierMs);
    addText(this, "late", text, 18, kDim, cx + kBarWidth / 2 - 70, kBarY - 38);

    m_apply = addButton(this, "apply", "APPLY", cx - 210, 200);
    // Same place as APPLY. They never clash, because restart hides both and finish shows only one.
    m_again = addButton(this, "again", "AGAIN", cx - 210, 200);
    Button* cancelButton = addButton(this, "cancel", "CANCEL", cx, 200);
    m_cancel = cancelButton;
    m_apply->addClickEventListener([this](Ref*) { apply(); });
    m_again->addClickEventListener([this](Ref*) {
        MenuScreen::playClickSound();
        restart();
    });
    cancelButton->addClickEventListener([this](Ref*) { cancel(); });

    // Above the backdrop and below the buttons: every touch that no button takes is a tap.
    Node* taps = Node::create();
    addChild(taps, 1);
    m_listener = EventListenerTouchOneByOne::create();
    m_listener->setSwallowTouches(true);
    // Passes on the time the touch itself carries, not the time of this callback. Returning true
    // claims the touch even when tap ignores it.
    m_listener->onTouchBegan = [this](Touch* touch, Event*) {
        tap(touch->getTimeMs());
        return true;
    };
    getEventDispatcher().addEventListenerWithSceneGraphPriority(m_listener.get(), taps);

    if (Lumo_KeyFocus* focus = Lumo_KeyFocus::create()) {
        focus->addTarget(m_apply);
        focus->addTarget(m_again);
        focus->addTarget(cancelButton);
        // CANCEL is the only one of the three that is visible in every state, so it is the one to
        // start on.
        focus->focus(cancelButton);
        focus->setBackHandler([this] { cancel(); });
        focus->setModal(true);
        addChild(focus, 5);
    }

    m_trackPath = FileUtils::getInstance()->getWritablePath() + kTrackFile;
    // A failed write is only logged, and the overlay still opens.
    if (!OffsetCalibration::writeClickTrack(m_trackPath)) {
        logWarning("Calibration: cannot write %s", m_trackPath.c_str());
    }
    // The background music gives way before the clicks start; close resumes it.
    AudioEngine::getInstance()->pauseBackgroundMusic();
    restart();
    scheduleUpdate();
    return true;
}

void CalibrationLayer::restart() {
    m_calibration.clear();
    // Without this, a result from an earlier run could still be applied.
    m_offered.reset();
    // Each call removes one marker, hence the loop.
    while (m_bar->getChildByTag(kMarkerTag) != nullptr) {
        m_bar->removeChildByTag(kMarkerTag);
    }
    m_apply->setVisible(false);
    m_again->setVisible(false);
    // Alone while the track plays, CANCEL sits in the middle; beside APPLY or AGAIN at the end.
    m_cancel->setPositionX(Director::getInstance()->getVisibleSize().width / 2);
    Lumo_MusicManager::initPlayerWithURL(m_trackPath.c_str());
    Lumo_MusicManager::playMusic();
    // Must come before showTaps, which writes nothing while no run is on.
    m_playing = true;
    showTaps();
}

void CalibrationLayer::tap(std::optional<double> eventMs) {
    // Between finish and the next restart, and after close, touches still arrive but must not be
    // counted.
    if (!m_playing || m_closed) {
        return;
    }
    // Timed as the play field times a press: when it happened, on the song clock.
    const double songMs = eventSongMs(Lumo_MusicManager::getMusicCurTimes() * 1000.0, eventMs);
    // The music clock gives seconds, eventSongMs works in milliseconds and addTap takes seconds
    // again. The error comes back in milliseconds, negative for early.
    const double error = m_calibration.addTap(songMs / 1000.0);
    const double limit = OffsetCalibration::kOutlierMs;
    const bool usable = std::fabs(error) <= limit;
    // Maps -limit..limit onto the bar's 0..600: no error lands at 300, half the limit late at 450.
    // Errors beyond the limit are pinned to the ends and drawn in red.
    const float at =
        static_cast<float>((std::clamp(error, -limit, limit) / limit + 1.0) / 2.0) * kBarWidth;
    const Color4B color = usable ? Color4B(120, 230, 255, 255) : Color4B(255, 120, 130, 255);
    if (Node* marker = LayerColor::create(color, 4, kBarHeight - 8)) {
        // Half the marker's width of 4 is taken off, so its middle sits on the error.
        marker->setPosition(at - 2, 4);
        m_bar->addChild(marker, 1, kMarkerTag);
    }
    char text[48];
    std::snprintf(text, sizeof text, usable ? "%+.0f ms" : "%+.0f ms (left out)", error);
    m_last->setString(text);
    showTaps();
    // Checked last, so that finish's message replaces the tap count and is not overwritten by it.
    if (m_calibration.ready()) {
        finish();
    }
}

void CalibrationLayer::update(float) {
    if (!m_playing) {
        return;
    }
    // Either sign of the end will do: the player reporting it, or the clock passing the track's
    // length.
    if (Lumo_MusicManager::isMusicPlayEnd() ||
        Lumo_MusicManager::getMusicCurTimes() >= OffsetCalibration::trackSeconds()) {
        finish();
    }
}

void CalibrationLayer::finish() {
    // Cleared first, so later frames and taps fall through and a run finishes only once.
    m_playing = false;
    Lumo_MusicManager::stopMusic();
    // No median means there were too few usable taps; the run is then offered again instead of a
    // doubtful offset.
    if (const std::optional<double> median = m_calibration.medianErrorMs()) {
        m_offered =
            OffsetCalibration::offeredOffsetMs(m_currentMs, *median, GameSettings::kOffsetLimitMs);
        char text[96];
        std::snprintf(text, sizeof text, "Median %+.0f ms: audio offset %+.0f ms -> %+.0f ms",
                      *median, m_currentMs, *m_offered);
        m_status->setString(text);
        m_apply->setVisible(true);
        // CANCEL moves from the middle to the right, opposite the button that has just appeared at
        // 210 points left of it.
        m_cancel->setPositionX(Director::getInstance()->getVisibleSize().width / 2 + 210);
    } else {
        char text[96];
        std::snprintf(text, sizeof text, "Too few taps on the clicks (%d of %d): try again",
                      m_calibration.usableTaps(), OffsetCalibration::kTapsNeeded);
        m_status->setString(text);
        m_again->setVisible(true);
        m_cancel->setPositionX(Director::getInstance()->getVisibleSize().width / 2 + 210);
    }
}

void CalibrationLayer::showTaps() {
    if (!m_playing) {
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Taps %d of %d", m_calibration.usableTaps(),
                  OffsetCalibration::kTapsNeeded);
    m_status->setString(text);
    // Wipes the previous run's last reading when restart calls this with nothing recorded yet.
    if (m_calibration.errors().empty()) {
        m_last->setString("");
    }
}

void CalibrationLayer::apply() {
    // Guards against a second press after closing and against a run that produced no offset.
    if (m_closed || !m_offered) {
        return;
    }
    MenuScreen::playClickSound();
    if (m_onApply) {
        // Handed over before close, which removes the layer and may destroy it together with this
        // callback.
        m_onApply(*m_offered);
    }
    close();
}

void CalibrationLayer::cancel() {
    if (m_closed) {
        return;
    }
    MenuScreen::playClickSound();
    close();
}

void CalibrationLayer::close() {
    m_closed = true;
    // The click track is stopped before the background music resumes, so the two do not overlap.
    // With the flag cleared, onExit does not stop the music a second time.
    if (m_playing) {
        m_playing = false;
        Lumo_MusicManager::stopMusic();
    }
    AudioEngine::getInstance()->resumeBackgroundMusic();
    // Kept as the last step: the parent's reference may be the last one, so no member may be used
    // after it, here or in the callers.
    removeFromParent();
}

void CalibrationLayer::onExit() {
    LayerColor::onExit();
    // The listener's callback holds a bare pointer to this layer, so it must not stay registered
    // once the layer has left the stage.
    if (m_listener && m_listener->isRegistered()) {
        getEventDispatcher().removeEventListener(m_listener.get());
    }
    // Covers leaving without close, for instance when the whole scene is replaced during a run;
    // the track would otherwise play on.
    if (m_playing) {
        m_playing = false;
        Lumo_MusicManager::stopMusic();
    }
}
