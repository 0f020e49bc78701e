// The play on the song clock without any picture: presses judged in ms, keys missed past their
// last window, holds ticking on song time, the storm draining per 1/60 s of song, the lane draw
// with its busy rule, and the end of a play (also of a song that ends before its chart).
#include "Classes/Game/play/model/PlaySession.h"
#include "Classes/Game/play/model/KeyMotion.h"
#include "Classes/Game/play/model/PlayChart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using play::LaneInput;
using play::PlayEvent;
using play::PlayKey;
using play::PlaySession;

namespace {

PlayKey tap(int time, int lane) {
    PlayKey key;
    key.time = time;
    key.lane = lane;
    return key;
}

PlayKey hold(int time, int lane, float length) {
    PlayKey key = tap(time, lane);
    key.keyType = 4;
    key.holdLength = length;
    return key;
}

double momentOf(int time) {
    return time - play::kHitLeadMs;
}

int count(const std::vector<PlayEvent>& events, PlayEvent::Kind kind) {
    int n = 0;
    for (const PlayEvent& e : events) {
        n += e.kind == kind ? 1 : 0;
    }
    return n;
}

// The play field's pixel rule before the song clock, as a reference: a key spawned on the first
// 60 Hz frame after its spawn time (8.33 ms later on average, exactly that here) falls 812.18
// points in 1100 ms; a touch judges it by its centre against the band 80..140 and its height 60,
// bounds computed in double and rounded to float.
Judgement pixelJudgement(double offsetMs) {
    const double tSinceSpawn = play::kAppearToMomentMs + offsetMs;
    const float y = static_cast<float>(775.82 - 812.18 * tSinceSpawn / 1100.0);
    const float bottom = 80, top = 140;
    const double h = 60;
    const float lowLoose = static_cast<float>(bottom - h / 2);
    const float highNice = static_cast<float>(top + h / 2);
    const float highGreat = static_cast<float>(top + h / 1.5);
    if (bottom <= y && y <= top) {
        return Judgement::Perfect;
    }
    if (lowLoose <= y && y <= highNice) {
        return Judgement::Nice;
    }
    if (lowLoose <= y && y <= highGreat) {
        return Judgement::Great;
    }
    return Judgement::None;
}

} // namespace

TEST(PlaySessionTest, AKeySpawnedHalfAFrameLateIsJudgedAsThePixelRuleJudgedIt) {
    // Away from the windows' edges (within float rounding of them) the two rules agree on every
    // offset from 120 ms early to 100 ms late.
    const double edges[] = {play::kPerfectWindowMs, play::kNiceWindowMs, play::kGreatEarlyMs};
    int compared = 0;
    for (int hundredths = -12000; hundredths <= 10000; ++hundredths) {
        const double offset = hundredths / 100.0;
        bool nearEdge = false;
        for (double edge : edges) {
            nearEdge = nearEdge || std::abs(std::abs(offset) - edge) < 0.01;
        }
        if (nearEdge) {
            continue;
        }
        ++compared;
        ASSERT_EQ(PlayRules::judge(offset), pixelJudgement(offset)) << offset;
    }
    EXPECT_GT(compared, 21000);
}

TEST(PlaySessionTest, APressIsJudgedByItsOwnSongTimeAgainstTheOldestKeyOfItsLane) {
    struct Case {
        double offsetMs;
        Judgement judgement;
    };
    for (const Case& c :
         {Case{0, Judgement::Perfect}, Case{-40, Judgement::Perfect},
          Case{40.6, Judgement::Perfect}, Case{-81, Judgement::Nice}, Case{81.2, Judgement::Nice},
          Case{-90, Judgement::Great}, Case{-96, Judgement::None}}) {
        PlaySession session;
        session.begin({tap(3000, 2), tap(3500, 2)});
        session.press(2, momentOf(3000) + c.offsetMs);
        const std::vector<PlayEvent> events = session.takeEvents();
        ASSERT_FALSE(events.empty());
        const PlayEvent& last = events.back();
        if (c.judgement == Judgement::None) {
            EXPECT_EQ(last.kind, PlayEvent::Kind::PressUnjudged) << c.offsetMs;
            EXPECT_EQ(session.keys()[0].status, PlaySession::KeyState::Status::Falling);
            continue;
        }
        EXPECT_EQ(last.kind, PlayEvent::Kind::KeyJudged) << c.offsetMs;
        EXPECT_EQ(last.key, 0) << "the oldest key of the lane";
        EXPECT_EQ(last.judgement, c.judgement) << c.offsetMs;
        EXPECT_NEAR(last.offsetMs, c.offsetMs, 0.001);
    }
    // A press in a lane whose keys have not yet appeared judges nothing; the next key waits.
    PlaySession session;
    session.begin({tap(3000, 2)});
    session.press(2, 100);
    session.press(3, momentOf(3000));
    EXPECT_EQ(count(session.takeEvents(), PlayEvent::Kind::KeyJudged), 0);
    EXPECT_EQ(session.inputs().size(), 2u) << "every input is kept for the replay";
}

TEST(PlaySessionTest, AKeyIsMissedTheFirstMicrosecondAfterItsLastWindow) {
    PlaySession session;
    session.begin({tap(3000, 1), tap(3240, 1)});
    const PlaySession::KeyState& key = session.keys()[0];
    EXPECT_LE(play::toMs(key.miss - 1 - key.moment), play::kNiceWindowMs);
    EXPECT_GT(play::toMs(key.miss - key.moment), play::kNiceWindowMs);
    session.advanceTo(play::toMs(key.miss - 1));
    EXPECT_EQ(session.rules().missCount, 0);
    session.advanceTo(play::toMs(key.miss));
    EXPECT_EQ(session.rules().missCount, 1);
    EXPECT_EQ(session.rules().life, 90);
    // The next key of the lane takes the next press, 240 ms after the first: perfect.
    session.press(1, momentOf(3240) + 5);
    EXPECT_EQ(session.rules().keys.perfect, 1);
}

TEST(PlaySessionTest, AHoldTicksEvery150MsOfSongAndFollowsItsFingerOutAndBack) {
    auto heldPlay = [](double leaveAt, double returnAt) {
        PlaySession session;
        session.begin({hold(4000, 3, 500)});
        const double press = momentOf(4000) + 10;
        session.press(3, press);
        if (leaveAt > 0) {
            session.leave(3, press + leaveAt);
        }
        if (returnAt > 0) {
            session.enter(3, press + returnAt);
        }
        session.advanceTo(10000);
        return session;
    };
    // Held to the end: the head, then a perfect each 150 ms of song until the drawn tail is off
    // the screen, and no miss.
    const PlaySession whole = heldPlay(0, 0);
    const PlaySession::KeyState& key = whole.keys()[0];
    const double press = momentOf(4000) + 10;
    const int ticks = int(std::ceil((play::toMs(key.offScreen) - press) / 150.0)) - 1;
    EXPECT_EQ(whole.rules().holdTicks, ticks);
    EXPECT_GE(ticks, 5);
    EXPECT_EQ(whole.rules().keys.perfect, 1);
    EXPECT_EQ(whole.rules().missCount, 0);
    // Out of the box and back between two ticks: nothing lost.
    const PlaySession back = heldPlay(160, 290);
    EXPECT_EQ(back.rules().holdTicks, ticks);
    EXPECT_EQ(back.rules().missCount, 0);
    // Out over a tick: the hold ends there with one miss.
    const PlaySession broken = heldPlay(160, 310);
    EXPECT_EQ(broken.rules().holdTicks, 1);
    EXPECT_EQ(broken.rules().holdBreaks, 1);
    EXPECT_TRUE(broken.keys()[0].broken);
    // Let go once the tail has passed the band's top: no miss.
    PlaySession late;
    late.begin({hold(4000, 3, 500)});
    late.press(3, press);
    late.release(3, play::toMs(key.holdEnd));
    late.advanceTo(10000);
    EXPECT_EQ(late.rules().holdBreaks, 0);
    EXPECT_LT(late.rules().holdTicks, ticks);
}

TEST(PlaySessionTest, TheDrawnTailReachesTheBandAndLeavesTheScreenWhereTheBodyIsDrawn) {
    for (int lane = 1; lane <= 4; ++lane) {
        for (float length : {50.0f, 400.0f, 1500.0f}) {
            const double appear = 1000;
            const double atBand =
                play::KeyMotion::timeDrawnTopReaches(lane, length, appear, play::kBandTopY);
            EXPECT_NEAR(
                play::KeyMotion::drawnTopY(lane, length, play::KeyMotion::fraction(appear, atBand)),
                play::kBandTopY, 1e-6)
                << lane << " " << length;
            const double gone = play::KeyMotion::bodyEndMs(lane, length, appear);
            EXPECT_NEAR(
                play::KeyMotion::drawnTopY(lane, length, play::KeyMotion::fraction(appear, gone)),
                play::kLaneEndY, 1e-6);
        }
    }
}

TEST(PlaySessionTest, AStormDrainsPerSixtiethOfASecondOfSongWhateverTheCallsAre) {
    auto storm = [](double stepMs) {
        PlaySession session;
        session.begin({tap(90000, 1)});
        session.rules().power = 99.95f;
        session.advanceTo(1000);
        session.record(Judgement::Nice); // 100.15: the bar is full
        for (double t = 1000; t < 3000; t += stepMs) {
            session.advanceTo(t);
        }
        session.advanceTo(3000);
        return session;
    };
    const PlaySession a = storm(16.667);
    const PlaySession b = storm(3.3);
    const PlaySession c = storm(500);
    EXPECT_TRUE(a.rules().stormActive);
    EXPECT_EQ(a.rules().stormCount, 1);
    // 2 s of song is 120 steps, less the one that starts the storm.
    EXPECT_NEAR(a.rules().power, 100.15 - 0.1 * 119, 0.01);
    EXPECT_EQ(a.rules().power, b.rules().power);
    EXPECT_EQ(a.rules().power, c.rules().power);
    EXPECT_EQ(a.rules().hash(), c.rules().hash());
}

TEST(PlaySessionTest, TheLastKeyJudgedAfterTheSongsEndWinsAndTheTenthMissLosesAtOnce) {
    PlaySession won;
    won.begin({tap(2000, 1), tap(2500, 2)});
    won.press(1, momentOf(2000));
    won.songEnded(2200);
    EXPECT_FALSE(won.ended()) << "a key is still falling";
    won.press(2, momentOf(2500));
    EXPECT_TRUE(won.won());

    std::vector<PlayKey> keys;
    for (int i = 0; i < 12; ++i) {
        keys.push_back(tap(2000 + 300 * i, 1 + i % 4));
    }
    PlaySession lost;
    lost.begin(keys);
    lost.advanceTo(momentOf(2000 + 300 * 9) + play::kNiceWindowMs + 0.001);
    EXPECT_TRUE(lost.lost()) << "at the tenth miss, not a frame later";
    EXPECT_EQ(lost.rules().missCount, 10);
    const std::vector<PlayEvent> events = lost.takeEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, PlayEvent::Kind::Lost);
}

TEST(PlaySessionTest, ASongThatEndsBeforeItsChartMissesTheKeysNeverShown) {
    std::vector<PlayKey> keys;
    for (int i = 0; i < 30; ++i) {
        keys.push_back(tap(2000 + 400 * i, 1 + i % 4));
    }
    auto play = [&](double endMs, bool noFail) {
        PlaySession session;
        play::SessionOptions options;
        options.noFail = noFail;
        session.begin(keys, options);
        for (int i = 0; i < 30; ++i) {
            const double t = momentOf(2000 + 400 * i);
            if (t > endMs) {
                break;
            }
            session.press(1 + i % 4, t);
        }
        session.songEnded(endMs);
        session.advanceTo(endMs + 5000);
        return session;
    };
    const PlaySession whole = play(20000, false);
    EXPECT_TRUE(whole.won());
    EXPECT_EQ(whole.neverShown(), 0);
    // Cut to a third: the keys that had not appeared when it ended are missed, ten of them lose.
    const PlaySession cut = play(6000, false);
    EXPECT_TRUE(cut.lost());
    EXPECT_GT(cut.neverShown(), 0);
    EXPECT_EQ(cut.rules().missCount, 10);
    // No fail: all of them missed, then lost at the end.
    const PlaySession noFail = play(6000, true);
    EXPECT_TRUE(noFail.lost());
    EXPECT_TRUE(noFail.lifeRanOut());
    EXPECT_EQ(noFail.rules().keys.miss + noFail.rules().keys.perfect, 30);
}

TEST(PlaySessionTest, TheLaneDrawSendsABusyLanesKeyToTheLowestFreeLaneOrDropsIt) {
    // A key keeps its lane busy for about 222 ms after it appears (while it is above 612).
    std::vector<PlayKey> keys = {tap(2000, 0), tap(2050, 0), tap(2100, 0), tap(2150, 0),
                                 tap(2200, 0), tap(3000, 0), tap(900, 0)};
    std::sort(keys.begin(), keys.end(),
              [](const PlayKey& a, const PlayKey& b) { return a.time < b.time; });
    int draws = 0;
    play::drawLanes(keys, [&] {
        ++draws;
        return 3;
    });
    EXPECT_EQ(draws, 6) << "a passed-over entry draws no lane";
    EXPECT_EQ(keys[0].fate, PlayKey::Fate::PassedOver);
    const int lanes[] = {0, 3, 1, 2, 4, 0, 3};
    for (std::size_t i = 1; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].lane, lanes[i]) << i;
    }
    EXPECT_EQ(keys[5].fate, PlayKey::Fate::Dropped) << "four busy lanes drop the key";
    EXPECT_EQ(keys[6].fate, PlayKey::Fate::Falls) << "lane 3 is free again 1 s later";

    // A hold keeps its lane busy until its unscaled top is below 612.
    std::vector<PlayKey> withHold = {hold(2000, 0, 500), tap(2700, 0), tap(3200, 0)};
    play::drawLanes(withHold, [] { return 2; });
    EXPECT_EQ(withHold[1].lane, 1);
    EXPECT_EQ(withHold[2].lane, 2);
}

// At a playback rate the windows are the player's real ms: `rate` times as wide in song ms, the
// offsets reported in real ms, and a key missed once it is past the widened window; the moments
// stay where the chart puts them on song time.
TEST(PlaySessionRate, WindowsAreInThePlayersRealMs) {
    struct Case {
        double rate;
        double songOffsetMs; // press minus moment on song time
        Judgement judged;
        double realOffsetMs;
    };
    const Case cases[] = {
        {1.0, 55.0, Judgement::Nice, 55.0},     {1.5, 55.0, Judgement::Perfect, 36.667},
        {2.0, 160.0, Judgement::Nice, 80.0},    {2.0, 164.0, Judgement::None, 0.0},
        {0.5, 30.0, Judgement::Nice, 60.0},     {0.5, -19.0, Judgement::Perfect, -38.0},
        {1.5, -135.0, Judgement::Great, -90.0}, {1.0, 90.0, Judgement::None, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << "x, " << c.songOffsetMs << " song ms");
        PlaySession session;
        PlaySession::Options options;
        options.rate = c.rate;
        session.begin({tap(3000, 2)}, options);
        const double moment = play::toMs(session.keys()[0].moment);
        EXPECT_NEAR(moment, momentOf(3000), 0.001) << "the moment stays on song time";
        session.press(2, moment + c.songOffsetMs);
        const auto& key = session.keys()[0];
        if (c.judged == Judgement::None) {
            EXPECT_NE(key.status, PlaySession::KeyState::Status::Judged);
            continue;
        }
        EXPECT_EQ(key.judgement, c.judged);
        EXPECT_NEAR(key.offsetMs, c.realOffsetMs, 0.001);
    }
    // Missed just past the last window, in real ms at the rate.
    for (double rate : {0.5, 1.0, 2.0}) {
        PlaySession session;
        PlaySession::Options options;
        options.rate = rate;
        session.begin({tap(3000, 1)}, options);
        const double moment = play::toMs(session.keys()[0].moment);
        session.advanceTo(moment + play::kNiceWindowMs * rate - 0.01);
        EXPECT_EQ(session.keys()[0].status, PlaySession::KeyState::Status::Falling) << rate;
        session.advanceTo(moment + play::kNiceWindowMs * rate + 0.01);
        EXPECT_EQ(session.keys()[0].status, PlaySession::KeyState::Status::Missed) << rate;
    }
}
