// Pause and resume through the pause button, the overlay and the custom events.
#include "GameplayHarness.h"

#include "Classes/Game/app/AppDelegate.h"
#include "Classes/Game/play/PauseLayer.h"
#include "engine/core/events/EventDispatcher.h"
#include "engine/storage/UserDefault.h"
#include "engine/ui/widgets/Button.h"

using namespace gameplay_test;
using engine::Node;

namespace {

PauseLayer* pauseOverlay(Game4KeyLayer* field) {
    for (Node* child : field->getChildren()) {
        if (auto* overlay = dynamic_cast<PauseLayer*>(child)) {
            return overlay;
        }
    }
    return nullptr;
}

engine::Vec2 worldOf(Node* node) {
    return node->getParent()->convertToWorldSpace(node->getPosition());
}

Node* pauseButton(Game4KeyLayer* field) {
    return field->findDescendantByName("pausebt");
}

Node* overlayButton(PauseLayer* overlay, const char* name) {
    return overlay->findDescendantByName(name);
}

} // namespace

class PauseTest : public GameplayTest {
protected:
    // A play with a key falling, paused through the pause button.
    Game4KeyLayer* pausedPlay() {
        Game4KeyLayer* field = startPlay({tapAt(3000), tapAt(9000)});
        fx.advance(1.4); // past the curtain
        EXPECT_TRUE(fx.advanceUntil(
            [&] {
                return !field->laneKeys[1].empty() || !field->laneKeys[2].empty() ||
                       !field->laneKeys[3].empty() || !field->laneKeys[4].empty();
            },
            3.0));
        fx.frames(5);
        fx.app().tap(worldOf(pauseButton(field)), 9);
        return field;
    }
    engine::Sprite* fallingKey(Game4KeyLayer* field) {
        for (int lane = 1; lane <= 4; ++lane) {
            if (!field->laneKeys[lane].empty()) {
                return field->laneKeys[lane][0].get();
            }
        }
        return nullptr;
    }
};

TEST_F(PauseTest, PausingStopsKeysAndSongAndResumingContinuesThemWithNoOffset) {
    Game4KeyLayer* field = pausedPlay();
    PauseLayer* overlay = pauseOverlay(field);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->getLocalZOrder(), 999);
    EXPECT_TRUE(UserData::getInstance()->getPause());
    EXPECT_EQ(fx.host().callCount("pauseMusic"), 1);
    ASSERT_EQ(fx.audio().callsOf("playEffect").size(), 3u) << "the curtain twice, then the button";
    const auto click = fx.audio().callsOf("playEffect").back();
    EXPECT_NE(click.path.find("buttonEff.mp3"), std::string::npos);
    EXPECT_FALSE(click.loop);
    EXPECT_EQ(click.gain, 1.0f);
    engine::Sprite* key = fallingKey(field);
    ASSERT_NE(key, nullptr);
    const engine::Vec2 where = key->getPosition();
    const double songAt = fx.song().position;
    fx.advance(1.0);
    EXPECT_EQ(key->getPosition(), where);
    EXPECT_EQ(fx.song().position, songAt);
    EXPECT_EQ(overlay->getOpacity(), 90);

    // A touch in the lanes reaches nothing while the overlay is up.
    const int judged = field->perfectCount + field->niceCount + field->greatCount;
    fx.app().tap({175, 100}, 3);
    EXPECT_EQ(field->getChildByTag(1003), nullptr);
    EXPECT_EQ(field->perfectCount + field->niceCount + field->greatCount, judged);

    field->spawnOffsetMs = 250;
    fx.app().tap(worldOf(overlayButton(overlay, "btnresume")), 9);
    EXPECT_EQ(field->spawnOffsetMs, 0);
    EXPECT_FALSE(UserData::getInstance()->getPause());
    EXPECT_EQ(fx.host().callCount("playMusic"), 2);
    EXPECT_EQ(fx.audio().callsOf("playEffect").back().path.find("buttonEff.mp3") !=
                  std::string::npos,
              true);
    fx.frames(2);
    EXPECT_NE(key->getPosition(), where);
    EXPECT_GT(fx.song().position, songAt);
    fx.advance(0.25);
    EXPECT_EQ(pauseOverlay(field), nullptr) << "the overlay fades out and removes itself";
}

TEST_F(PauseTest, QuitCostsALifeAndRestartsTheRefillClockFromFiveLives) {
    Game4KeyLayer* field = pausedPlay();
    PauseLayer* overlay = pauseOverlay(field);
    ASSERT_NE(overlay, nullptr);
    ASSERT_EQ(UserData::getInstance()->getLifeCount(), 5);
    fx.app().tap(worldOf(overlayButton(overlay, "btnquit")), 9);
    EXPECT_EQ(UserData::getInstance()->getLifeCount(), 4);
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("hour"), 10);
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("year"), 2026);
    EXPECT_FALSE(UserData::getInstance()->getPause()) << "a left play leaves no pause flag";
    EXPECT_NE(engine::Director::getInstance()->getNextScene(), nullptr);
}

TEST_F(PauseTest, QuitWithFewerLivesLeavesTheStampAlone) {
    UserData::getInstance()->setLifeCount(3);
    Game4KeyLayer* field = pausedPlay();
    fx.app().tap(worldOf(overlayButton(pauseOverlay(field), "btnquit")), 9);
    EXPECT_EQ(UserData::getInstance()->getLifeCount(), 2);
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("year"), 0);
}

TEST_F(PauseTest, RestartCostsNoLifeAndBeginsANewPlayOfTheSameSong) {
    Game4KeyLayer* field = pausedPlay();
    fx.app().tap(worldOf(overlayButton(pauseOverlay(field), "btnrestart")), 9);
    EXPECT_FALSE(UserData::getInstance()->getPause());
    fx.frames(1);
    Game4KeyLayer* next = runningField();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, field);
    EXPECT_EQ(UserData::getInstance()->getLifeCount(), 5);
}

TEST_F(PauseTest, LeavingAPausedPlayStopsItsSongSoComingBackToTheForegroundCannotResumeIt) {
    struct Case {
        const char* button;
        bool newPlay; // restart begins a new play of the song 0.5 s after its set-up
    };
    for (const Case& c : {Case{"btnquit", false}, Case{"btnrestart", true}}) {
        Game4KeyLayer* field = pausedPlay();
        fx.app().tap(worldOf(overlayButton(pauseOverlay(field), c.button)), 9);
        fx.frames(1);
        AppDelegate shell;
        shell.applicationDidEnterBackground();
        shell.applicationWillEnterForeground();
        EXPECT_FALSE(fx.song().playing) << c.button << ": the left play's song stays silent";
        fx.advance(1.0);
        EXPECT_EQ(fx.song().playing, c.newPlay) << c.button;
    }
}

TEST_F(GameplayTest, TheCustomEventsPauseAndResumeAndLeavingTheStageRemovesTheirListeners) {
    Game4KeyLayer* field = startPlay({tapAt(9000)});
    untilBegun(field);
    engine::EventDispatcher& events = engine::Director::getInstance()->getEventDispatcher();
    events.dispatchCustomEvent("gamepause_event");
    EXPECT_NE(pauseOverlay(field), nullptr);
    EXPECT_TRUE(field->isExplicitlyPaused());
    events.dispatchCustomEvent("gamepauseresume_event", reinterpret_cast<void*>(intptr_t{120}));
    EXPECT_EQ(field->spawnOffsetMs, 120);
    EXPECT_FALSE(field->isExplicitlyPaused());

    int heard = 0;
    events.addCustomEventListener("gamepause_event", [&](engine::EventCustom*) { ++heard; });
    fx.app().runScene(engine::Scene::create());
    fx.frames(1);
    events.dispatchCustomEvent("gamepause_event");
    EXPECT_EQ(heard, 0) << "listeners of other objects for these names go too";
}

// The keyboard in a play: Escape or Space pause, on the overlay Escape or Space resume, R
// restarts and Q quits, each on its press; a pause key after the end of the play does nothing.
TEST_F(PauseTest, TheKeyboardPausesResumesRestartsAndQuits) {
    using Key = engine::EventKeyboard::KeyCode;
    for (Key pauseKey : {Key::KEY_ESCAPE, Key::KEY_SPACE}) {
        Game4KeyLayer* field = startPlay({tapAt(3000), tapAt(9000)});
        untilBegun(field);
        fx.app().keyPressed(pauseKey);
        ASSERT_NE(pauseOverlay(field), nullptr);
        EXPECT_TRUE(field->isExplicitlyPaused());
        fx.app().keyReleased(pauseKey);
        EXPECT_TRUE(field->isExplicitlyPaused()) << "the release of the pausing key is no resume";
        fx.frames(3);
        fx.app().keyPressed(Key::KEY_DOWN_ARROW); // moves the overlay's highlight only
        fx.app().keyPressed(pauseKey);
        EXPECT_FALSE(field->isExplicitlyPaused());
        EXPECT_FALSE(UserData::getInstance()->getPause());
        fx.app().keyReleased(pauseKey);
        fx.app().pressKey(pauseKey == Key::KEY_ESCAPE ? Key::KEY_SPACE : Key::KEY_ESCAPE);
        EXPECT_TRUE(field->isExplicitlyPaused()) << "the field hears the keys again at once";
        fx.app().pressKey(pauseKey);
        EXPECT_FALSE(field->isExplicitlyPaused());
        fx.advance(0.3);
        EXPECT_EQ(pauseOverlay(field), nullptr);
    }

    Game4KeyLayer* field = startPlay({tapAt(3000), tapAt(9000)});
    untilBegun(field);
    fx.app().pressKey(Key::KEY_SPACE);
    fx.app().pressKey(Key::KEY_R);
    fx.frames(1);
    Game4KeyLayer* restarted = runningField();
    ASSERT_NE(restarted, nullptr);
    EXPECT_NE(restarted, field);
    EXPECT_EQ(UserData::getInstance()->getLifeCount(), 5);

    untilBegun(restarted);
    fx.app().pressKey(Key::KEY_ESCAPE);
    fx.app().pressKey(Key::KEY_Q);
    EXPECT_EQ(UserData::getInstance()->getLifeCount(), 4);
    EXPECT_NE(engine::Director::getInstance()->getNextScene(), nullptr);
}

TEST_F(PauseTest, ThePauseKeysDoNothingOnceThePlayHasEnded) {
    Game4KeyLayer* field = startPlay({tapAt(3000)});
    untilBegun(field);
    field->gameWin();
    fx.app().pressKey(engine::EventKeyboard::KeyCode::KEY_ESCAPE);
    EXPECT_EQ(pauseOverlay(field), nullptr);
    EXPECT_FALSE(field->isExplicitlyPaused());
}

TEST_F(PauseTest, TouchesReachTheFieldFromTheMomentOfResume) {
    Game4KeyLayer* field = pausedPlay();
    PauseLayer* overlay = pauseOverlay(field);
    ASSERT_NE(overlay, nullptr);
    keyAtOffset(field, 1, 0); // on the band's middle, in front of any key of the chart
    fx.app().tap(worldOf(overlayButton(overlay, "btnresume")), 9);
    ASSERT_NE(pauseOverlay(field), nullptr) << "still fading out";
    const int perfects = field->perfectCount;
    fx.app().tap({175, 100}, 3);
    EXPECT_EQ(field->perfectCount, perfects + 1) << "the key at the band centre is judged";
}

TEST_F(GameplayTest, AHoldLiftedDuringAPauseEndsAtResumeAsARelease) {
    struct Case {
        const char* how;
        bool releaseAll; // the desktop's release of every touch on focus loss
    };
    for (const Case& c : {Case{"lifted", false}, Case{"released on focus loss", true}}) {
        Game4KeyLayer* field = startPlay({});
        pastCurtain();
        field->creatKey2Sp(holdAt(0, 500));
        engine::Sprite* head = field->laneKeys[2].back().get();
        ASSERT_TRUE(fx.advanceUntil([&] { return head->getPositionY() <= 116; }, 1.5));
        fx.app().touchBegan(4, {495, 100});
        fx.advance(0.16);
        ASSERT_EQ(field->perfectCount, 2) << c.how;
        field->gamePause(nullptr);
        if (c.releaseAll) {
            engine::Director::getInstance()->getEventDispatcher().cancelAllTouches();
        } else {
            fx.app().touchEnded(4, {495, 100});
        }
        EXPECT_NE(field->getChildByTag(520), nullptr)
            << c.how << ": the paused field hears nothing";
        fx.advance(0.5);
        engine::Director::getInstance()->getEventDispatcher().dispatchCustomEvent(
            "gamepauseresume_event");
        EXPECT_EQ(field->getChildByTag(520), nullptr) << c.how << ": released at resume";
        fx.advance(0.16);
        EXPECT_EQ(field->missCount, 1) << c.how;
        EXPECT_EQ(field->perfectCount, 2) << c.how;
        fx.advance(0.6);
        EXPECT_EQ(field->perfectCount, 2) << c.how << ": no perfects after the lift";
        EXPECT_EQ(field->missCount, 1) << c.how;
    }
}

TEST_F(GameplayTest, AHoldStillHeldThroughAPauseGoesOnAfterIt) {
    Game4KeyLayer* field = startPlay({});
    pastCurtain();
    field->creatKey3Sp(holdAt(0, 500));
    engine::Sprite* head = field->laneKeys[3].back().get();
    ASSERT_TRUE(fx.advanceUntil([&] { return head->getPositionY() <= 116; }, 1.5));
    fx.app().touchBegan(4, {770, 100});
    field->gamePause(nullptr);
    fx.advance(0.5);
    engine::Director::getInstance()->getEventDispatcher().dispatchCustomEvent(
        "gamepauseresume_event");
    fx.advance(0.31);
    EXPECT_EQ(field->perfectCount, 3);
    EXPECT_EQ(field->missCount, 0);
    EXPECT_NE(field->getChildByTag(530), nullptr);
}
