// The scroll speed changes only the pictures: at 0.4, 1.1 and 2.0 s the same presses are judged
// alike (the moments, the lane draw and the holds keep the 1.1 s fall), every key is drawn on
// the band's middle at its moment and falls at the drawn speed, and a hold body is drawn scaled:
// its tail reaches the band's top when the rules say the hold may be let go.
#include "GameplayHarness.h"

#include "Classes/Game/play/PlayDetail.h"
#include "Classes/Game/play/model/KeyMotion.h"
#include "Classes/Game/record/PlayHistory.h"
#include "Classes/Game/settings/GameSettings.h"
#include "engine/core/events/EventDispatcher.h"
#include "engine/storage/UserDefault.h"

#include <cstdlib>
#include <vector>

using namespace gameplay_test;

namespace {

// Plays one fixed chart to its end at several scroll speeds and compares the outcomes. Each run
// stores the speed, seeds the random numbers and starts the play, in that order, then feeds the
// same timed presses in song time while the loop measures the drawn sprites against KeyMotion on
// each frame. The hash and score come from the last play's summary once the field has ended, and
// the 1.1 s run is the yardstick for the rest. A second test changes the speed by key during a
// play and reads the changes back from the field and the summary.
MusicKeyVec scrollChart() {
    MusicKeyVec chart;
    // Holds fall on i = 4, 9 and 14, at 4200, 6450 and 8700 ms; the last key is at 9150 ms, well
    // inside the 12 s song.
    for (int i = 0; i < 16; ++i) {
        chart.push_back(i % 5 == 4 ? holdAt(2400 + 450 * i, 300) : tapAt(2400 + 450 * i));
    }
    return chart;
}

// Press errors in ms, negative for early, taken in turn by key index. The spread gives the judging
// something to differ on if the scroll speed leaked into it.
constexpr double kOffsets[] = {-70, -30, -8, 0, 12, 35, 60, -90};

struct ScrollRun {
    std::uint64_t hash = 0;
    int score = 0;
    double worstKeyPoints = 0;  // a key's drawn y against the drawn fall at the song time
    double worstTailPoints = 0; // a held body's drawn tail against the scaled tail
    double tailAtHoldEndY = 0;  // the drawn tail on the frame nearest a hold's end
    // Set when a key has a sprite while the rules still have it waiting.
    bool drawnBeforeSpawn = false;
};

} // namespace

class ScrollSpeedTest : public GameplayTest {
protected:
    ScrollRun play(double scrollSeconds) {
        engine::UserDefault::getInstance()->setDoubleForKey(GameSettings::kScrollSecondsKey,
                                                            scrollSeconds);
        // The lanes are drawn at random, so each run needs the same seed before the play starts;
        // otherwise the hashes could not be compared.
        srand48(11);
        fx.song().length = 12.0;
        Game4KeyLayer* field = startPlay(scrollChart());
        EXPECT_DOUBLE_EQ(field->scrollSeconds(), scrollSeconds);
        std::vector<play::LaneInput> presses;
        std::size_t next = 0;
        field->setInputFeed([&](Game4KeyLayer& f, double upto) {
            // Built on the first call, because the lanes and moments are read from the session's
            // own keys. The lambda refers to locals of this run, so it serves this field only.
            if (presses.empty()) {
                const auto& keys = f.session.keys();
                for (std::size_t i = 0; i < keys.size(); ++i) {
                    if (keys[i].key.fate != play::PlayKey::Fate::Falls) {
                        continue;
                    }
                    // The index counts keys that do not fall too, so a key keeps its error in each
                    // run: key 0 is pressed 70 ms early, key 3 exactly on its moment.
                    const play::Micros at =
                        keys[i].moment + play::toMicros(kOffsets[i % std::size(kOffsets)]);
                    // A hold is kept until its offScreen time, a tap is let go 40 ms after its
                    // press.
                    const play::Micros lift = keys[i].key.isHold() ? keys[i].offScreen : at + 40000;
                    presses.push_back({at, keys[i].key.lane, play::LaneInput::Kind::Press});
                    presses.push_back({lift, keys[i].key.lane, play::LaneInput::Kind::Release});
                }
                // The loop below stops at the first input that is still to come, so the list must
                // be in time order. A stable sort keeps the order of inputs with equal times.
                std::stable_sort(presses.begin(), presses.end(),
                                 [](const auto& a, const auto& b) { return a.at < b.at; });
            }
            while (next < presses.size() && presses[next].at <= play::toMicros(upto)) {
                f.laneInput(presses[next++]);
            }
        });
        ScrollRun run;
        const double fallMs = scrollSeconds * 1000.0;
        double nearestHoldEnd = 1e9;
        // 3000 frames are 50 s, far more than the song needs; the limit stops a play that never
        // ends, and the check after the loop then fails.
        for (int frame = 0; !field->hasEnded() && frame < 3000; ++frame) {
            fx.app().frames(1, 1 / 60.0f);
            if (field->hasEnded()) {
                break;
            }
            const double songMs = field->songTimeMs();
            const auto& keys = field->session.keys();
            for (std::size_t i = 0; i < keys.size(); ++i) {
                const engine::Sprite* key = field->keySprite(int(i));
                // A key without a sprite is not drawn, and one with running actions is not moved
                // by the fall alone, so neither is measured.
                if (key == nullptr || key->getNumberOfRunningActions() > 0) {
                    continue;
                }
                if (keys[i].status == play::PlaySession::KeyState::Status::Waiting) {
                    run.drawnBeforeSpawn = true;
                }
                const double y = play::KeyMotion::y(
                    play::KeyMotion::drawnFraction(play::toMs(keys[i].moment), songMs, fallMs));
                run.worstKeyPoints =
                    std::max(run.worstKeyPoints, std::abs(key->getPositionY() - y));
            }
            for (int lane = 1; lane <= 4; ++lane) {
                const int held = field->session.heldKey(lane);
                engine::Node* body = field->getChildByTag(400 + 10 * lane);
                if (held < 0 || body == nullptr) {
                    continue;
                }
                const auto& state = keys[std::size_t(held)];
                const double tail = play::KeyMotion::drawnTailY(
                    lane, state.key.holdLength, play::toMs(state.appear), play::toMs(state.holdEnd),
                    songMs, fallMs);
                const double drawn = Game4KeyLayer::drawnTopY(body);
                if (tail < 700) { // on screen
                    run.worstTailPoints = std::max(run.worstTailPoints, std::abs(drawn - tail));
                }
                const double fromEnd = std::abs(songMs - play::toMs(state.holdEnd));
                // One minimum serves all holds, so the tail kept is from the frame closest to any
                // hold's end. At 60 frames a second that is at most about 8.33 ms away.
                if (fromEnd < nearestHoldEnd) {
                    nearestHoldEnd = fromEnd;
                    run.tailAtHoldEndY = drawn;
                }
            }
        }
        EXPECT_TRUE(field->hasEnded());
        run.hash = PlayHistory::lastPlay().hash;
        run.score = PlayHistory::lastPlay().score;
        return run;
    }
};

TEST_F(ScrollSpeedTest, OnlyThePicturesFollowTheScrollSpeed) {
    const ScrollRun rule = play(1.1);
    for (double scroll : {0.4, 0.7, 2.0}) {
        SCOPED_TRACE(scroll);
        const ScrollRun run = play(scroll);
        EXPECT_EQ(run.hash, rule.hash) << "the same presses are judged alike";
        EXPECT_EQ(run.score, rule.score);
        EXPECT_LT(run.worstKeyPoints, 0.01) << "keys fall at the drawn speed";
        EXPECT_LT(run.worstTailPoints, 0.5) << "held bodies drawn scaled";
        // A frame is 16.7 ms: the tail is within that frame's fall of the band's top.
        EXPECT_NEAR(run.tailAtHoldEndY, play::kBandTopY,
                    8.34 * play::kFallPoints / (scroll * 1000));
        // At 2.0 s a key is drawn 0.9 s before the rules spawn it, as they keep the 1.1 s fall. At
        // 0.4 and 0.7 s it is drawn only after its spawn.
        EXPECT_EQ(run.drawnBeforeSpawn, scroll > 1.1)
            << "a slow scroll draws a key before the rules spawn it";
    }
    EXPECT_NEAR(rule.tailAtHoldEndY, play::kBandTopY, 8.34 * play::kFallPoints / 1100);
}

TEST_F(ScrollSpeedTest, F3AndF4ChangeTheSpeedDuringAPlayAndTheReplayKeepsEachChange) {
    // The speed is a stored setting, so the start value is written rather than taken from an
    // earlier run.
    engine::UserDefault::getInstance()->setDoubleForKey(GameSettings::kScrollSecondsKey, 1.1);
    fx.song().length = 6.0;
    Game4KeyLayer* field = startPlay({tapAt(5000)});
    untilBegun(field);
    fx.advance(1.0);
    auto press = [&](engine::EventKeyboard::KeyCode key) {
        engine::Director::getInstance()->getEventDispatcher().handleKey(key, true);
        engine::Director::getInstance()->getEventDispatcher().handleKey(key, false);
    };
    press(engine::EventKeyboard::KeyCode::KEY_F4);
    EXPECT_DOUBLE_EQ(field->scrollSeconds(), 1.0) << "F4: faster, a shorter fall";
    // Read before another frame runs, so it equals the song time stamped on the change.
    const double firstAt = field->songTimeMs();
    fx.advance(0.5);
    // From 1.0 s it takes ten steps of 0.1 to reach 2.0 s; the other ten presses change nothing.
    // With the one F4 step that makes 11 changes.
    for (int i = 0; i < 20; ++i) {
        press(engine::EventKeyboard::KeyCode::KEY_F3);
    }
    EXPECT_DOUBLE_EQ(field->scrollSeconds(), 2.0) << "F3: slower, up to 2.0 s";
    EXPECT_DOUBLE_EQ(GameSettings::load().scrollSeconds, 2.0) << "kept for the next play";
    ASSERT_EQ(field->scrollChanges().size(), 11u) << "each step a change, none past the end";
    EXPECT_EQ(field->scrollChanges().front().atUs, play::toMicros(firstAt));
    // The summary read below is that of a finished play, so the play must end first.
    fx.advanceUntil([&] { return field->hasEnded(); }, 10.0);
    const PlaySummary& last = PlayHistory::lastPlay();
    ASSERT_NE(last.detail, nullptr);
    EXPECT_DOUBLE_EQ(last.detail->setup.scrollSeconds.value_or(0), 1.1) << "the starting speed";
    EXPECT_EQ(last.detail->setup.scrollChanges.size(), 11u);
}
