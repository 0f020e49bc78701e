// Spawning: the lead time and its single-precision rule, one entry per frame, lane choice and
// the free test, and the shapes and motion of tap and hold keys.
#include "GameplayHarness.h"

#include "Classes/Game/play/model/KeyMotion.h"
#include "Classes/Game/settings/GameSettings.h"
#include "Classes/Lumo/Lumo_Random.h"
#include "engine/storage/UserDefault.h"

#include <cmath>
#include <cstdlib>

using namespace gameplay_test;
using engine::Node;

namespace {

int keysIn(const Game4KeyLayer* field) {
    int n = 0;
    for (int lane = 1; lane <= 4; ++lane) {
        n += static_cast<int>(field->laneKeys[lane].size());
    }
    return n;
}

} // namespace

TEST_F(GameplayTest, EntriesDueBeforeTheLeadArePassedOverAndLaterOnesSpawnOnTime) {
    Game4KeyLayer* field = startPlay({tapAt(1000), tapAt(1200)});
    untilBegun(field);
    // The 1000 ms entry is passed over on the first frame of the play: no key, no miss.
    fx.frames(1);
    EXPECT_EQ(field->nextEntry, 1u);
    EXPECT_EQ(keysIn(field), 0);
    ASSERT_TRUE(fx.advanceUntil([&] { return keysIn(field) == 1; }, 1.0));
    EXPECT_GE(fx.song().position, 0.1);
    EXPECT_LT(fx.song().position, 0.1 + 1.5 / 60);
    EXPECT_EQ(field->missCount, 0);
}

// The boundary itself: an entry at exactly the fall time would spawn at the music's start and is
// passed over; one a millisecond later spawns.
TEST_F(GameplayTest, AnEntryAtExactlyTheFallTimeIsPassedOverAndOneMillisecondLaterSpawns) {
    Game4KeyLayer* field = startPlay({tapAt(1100), tapAt(1101)});
    untilBegun(field);
    fx.frames(1);
    EXPECT_EQ(field->nextEntry, 2u) << "both are due on the first frame";
    EXPECT_EQ(keysIn(field), 1);
    EXPECT_EQ(field->session.keys()[0].key.fate, play::PlayKey::Fate::PassedOver);
    EXPECT_EQ(field->missCount, 0);
}

TEST_F(GameplayTest, EveryEntryDueInAFrameSpawnsInThatFrame) {
    // Entries 5 ms apart are due in the same frame and come in it together; so do the
    // passed-over ones.
    Game4KeyLayer* field = startPlay({tapAt(900), tapAt(950), tapAt(1505), tapAt(1510)});
    untilBegun(field);
    fx.frames(1);
    EXPECT_EQ(field->nextEntry, 2u);
    ASSERT_TRUE(fx.advanceUntil([&] { return keysIn(field) >= 1; }, 1.0));
    EXPECT_EQ(keysIn(field), 2);
    // Each appears at its own time: the later one 5 ms further up its lane.
    const auto& keys = field->session.keys();
    EXPECT_EQ(keys[3].appear - keys[2].appear, 5000);
}

TEST_F(GameplayTest, SpawnTimeIsComputedInSinglePrecisionWithTheResumeOffset) {
    Game4KeyLayer* field = startPlay({tapAt(2000)});
    field->spawnOffsetMs = 300; // the key comes 300 ms earlier
    untilBegun(field);
    ASSERT_TRUE(fx.advanceUntil([&] { return keysIn(field) == 1; }, 2.0));
    EXPECT_NEAR(fx.song().position, 0.6, 1.5 / 60);
}

TEST_F(GameplayTest, ABusyLaneSendsTheKeyToTheLowestFreeLaneAndFourBusyLanesDropIt) {
    Game4KeyLayer* field = startPlay({});
    untilBegun(field); // keys fall on the song clock, from the play's start
    // Lanes 1 and 3 busy: keys just made stay above 0.85 of the height for about 0.22 s.
    field->creatKey1Sp(tapAt(5000));
    field->creatKey3Sp(tapAt(5000));
    // A state of the lrand48 sequence whose next draw is the busy lane 3.
    unsigned short seed[3] = {0, 0, 0};
    for (unsigned short s = 1; s < 500; ++s) {
        seed[0] = s;
        seed48(seed);
        if (Lumo_Random::getInstance()->random(1, 4) == 3) {
            break;
        }
    }
    seed48(seed);
    field->creatKeySp(tapAt(5000));
    EXPECT_EQ(field->laneKeys[2].size(), 1u) << "lane 2 is the lowest free lane, not lane 4";
    EXPECT_TRUE(field->laneKeys[4].empty());
    EXPECT_EQ(field->laneFree, (Game4KeyLayer::PerLane<bool>{false, false, true, false, true}));
    field->creatKeySp(tapAt(5000)); // whatever the draw, lane 4 is the only free one
    EXPECT_EQ(field->laneKeys[4].size(), 1u);
    const int before = keysIn(field);
    field->creatKeySp(tapAt(5000));
    EXPECT_EQ(keysIn(field), before) << "four busy lanes drop the entry";
    EXPECT_EQ(field->missCount, 0);
    EXPECT_EQ(field->freeLanes, (Game4KeyLayer::PerLane<int>{0, 0, 0, 0, 0}));
    // The lanes are free again once the keys are below 612.
    fx.advance(0.25);
    field->checkKeyEable();
    EXPECT_EQ(field->freeLanes, (Game4KeyLayer::PerLane<int>{0, 1, 2, 3, 4}));
}

TEST_F(GameplayTest, TapKeysOfEveryTypeFallAlongTheirLaneAndMissPastTheirLastWindow) {
    Game4KeyLayer* field = startPlay({});
    untilBegun(field);
    struct Case {
        int lane;
        int keyType;
        int tag;
    };
    for (const Case& c : {Case{1, 1, 110}, Case{2, 2, 120}, Case{3, 3, 130}, Case{4, 1, 140}}) {
        switch (c.lane) {
        case 1:
            field->creatKey1Sp(tapAt(0, c.keyType));
            break;
        case 2:
            field->creatKey2Sp(tapAt(0, c.keyType));
            break;
        case 3:
            field->creatKey3Sp(tapAt(0, c.keyType));
            break;
        default:
            field->creatKey4Sp(tapAt(0, c.keyType));
            break;
        }
        ASSERT_EQ(field->laneKeys[c.lane].size(), 1u);
        engine::Sprite* key = field->laneKeys[c.lane][0].get();
        EXPECT_EQ(key->getTag(), c.tag);
        EXPECT_EQ(key->getPosition(), field->laneStart[c.lane]);
        EXPECT_EQ(key->getScale(), 0.0f);
    }
    field->creatKey1Sp(tapAt(0, 7)); // any other type makes nothing
    ASSERT_EQ(field->laneKeys[1].size(), 1u);

    engine::RefPtr<engine::Sprite> key = field->laneKeys[1][0];
    const double appear = play::toMs(field->session.keys()[1].appear);
    fx.frames(33); // half the fall
    // Where the song time of the frame puts it, exactly.
    const double half = play::KeyMotion::fraction(appear, field->songTimeMs());
    EXPECT_NEAR(half, 0.5, 0.02);
    EXPECT_FLOAT_EQ(key->getPositionX(), float(play::KeyMotion::x(1, half)));
    EXPECT_FLOAT_EQ(key->getPositionY(), float(play::KeyMotion::y(half)));
    EXPECT_FLOAT_EQ(key->getScale(), float(1.2 * half));
    // Past the last window (81 ms after the band's middle) each is a miss and leaves its lane's
    // list; it falls on to the lane end, then goes.
    ASSERT_TRUE(fx.advanceUntil([&] { return field->missCount == 4; }, 1.0));
    EXPECT_EQ(keysIn(field), 0);
    EXPECT_EQ(field->life, 60);
    EXPECT_GT(play::toMs(field->session.now()),
              play::toMs(field->session.keys()[1].moment) + play::kNiceWindowMs);
    EXPECT_EQ(key->getParent(), field);
    ASSERT_TRUE(fx.advanceUntil([&] { return key->getParent() == nullptr; }, 0.3));
    EXPECT_GE(field->songTimeMs() - appear, 1100);
}

TEST_F(GameplayTest, AHoldKeyIsABodyAlongTheLaneUnderItsHeadAndBlocksTheLaneUntilItsTopIsLow) {
    Game4KeyLayer* field = startPlay({});
    untilBegun(field);
    field->creatKey1Sp(holdAt(0, 500));
    ASSERT_EQ(field->laneHoldBodies[1].size(), 1u);
    ASSERT_EQ(field->laneKeys[1].size(), 1u);
    engine::RefPtr<engine::Scale9Sprite> body = field->laneHoldBodies[1][0];
    engine::Sprite* head = field->laneKeys[1][0].get();
    EXPECT_EQ(body->getTag(), 310);
    EXPECT_EQ(head->getTag(), 210);
    EXPECT_EQ(body->getContentSize(), engine::Size(20, 500));
    EXPECT_EQ(body->getAnchorPoint(), engine::Vec2(0.5f, 0));
    EXPECT_NEAR(body->getRotation(), 30.45, 0.05);
    EXPECT_GT(field->getChildren().size(), 0u);
    ASSERT_EQ(body->getChildrenCount(), 1u);
    EXPECT_EQ(body->getChildren()[0]->getPosition(), engine::Vec2(10, 500));
    // The head is drawn above the body and moves with its lower end.
    fx.advance(0.5);
    EXPECT_NEAR(head->getPositionX(), body->getPositionX(), 0.5);
    EXPECT_NEAR(head->getPositionY(), body->getPositionY(), 0.5);
    // Busy while the unscaled top is above 612.
    field->checkKeyEable();
    EXPECT_EQ(field->freeLanes[1], 0);
    ASSERT_TRUE(fx.advanceUntil([&] { return body->getPositionY() + 500 <= 612; }, 2.0));
    field->checkKeyEable();
    EXPECT_EQ(field->freeLanes[1], 1);
    // The body moves on until its drawn top reaches the lane end, then removes itself.
    fx.advance(0.7);
    EXPECT_EQ(field->missCount, 1) << "the untouched head";
    EXPECT_TRUE(body->getState() == engine::Scale9Sprite::State::GRAY);
    EXPECT_EQ(field->laneTouchPoint[1], engine::Vec2(-1, -1));
    ASSERT_TRUE(fx.advanceUntil([&] { return field->laneHoldBodies[1].empty(); }, 1.5));
    EXPECT_EQ(body->getParent(), nullptr);
    EXPECT_NEAR(Game4KeyLayer::drawnTopY(body.get()), field->laneEnd[1].y, 13);
}

TEST_F(GameplayTest, TheLaneDrawGoesOnFromPlayToPlayUnlessTheSameLanesSettingIsOn) {
    MusicKeyVec chart;
    for (int i = 0; i < 40; ++i) {
        chart.push_back(tapAt(2000 + 300 * i));
    }
    auto lanesOfAPlay = [&] {
        Game4KeyLayer* field = startPlay(chart);
        EXPECT_TRUE(fx.advanceUntil([&] { return field->session.begun(); }, 1.0));
        std::vector<int> lanes;
        for (const auto& key : field->session.keys()) {
            lanes.push_back(key.key.lane);
        }
        EXPECT_TRUE(!GameSettings::load().sameLanes || field->seed() == field->setup().songSeed());
        return std::make_pair(lanes, field->seed());
    };
    const auto first = lanesOfAPlay();
    const auto second = lanesOfAPlay();
    EXPECT_NE(first.first, second.first) << "the process's lrand48 sequence goes on";
    EXPECT_NE(first.second, second.second);
    engine::UserDefault::getInstance()->setBoolForKey(GameSettings::kSameLanesKey, true);
    const auto third = lanesOfAPlay();
    const auto fourth = lanesOfAPlay();
    EXPECT_EQ(third.first, fourth.first) << "the song's own seed, every play";
    EXPECT_EQ(third.second, fourth.second);
}
