// Power, storm and the bars.
#include "GameplayHarness.h"

#include "engine/ui/widgets/LoadingBar.h"

#include <cmath>

using namespace gameplay_test;

TEST_F(GameplayTest, AStormStartsAtAFullBarSwitchesTheMarkersAStepLaterAndDrainsPerStepOfSong) {
    Game4KeyLayer* field = startPlay({tapAt(90000)});
    untilBegun(field);
    fx.frames(1);
    EXPECT_FALSE(field->stormMarkOn[0]->isVisible()) << "off markers at the start of a play";
    EXPECT_TRUE(field->stormMarkOff[1]->isVisible());

    // The power steps run every 1/60 s of song, not with the frames.
    constexpr double kStepMs = 1000.0 / 60.0;
    field->power = 99.9f;
    fx.frames(2);
    EXPECT_FALSE(field->stormActive) << "99.9 shows 99";
    field->power = 99.95f;
    field->showCombo(2); // +0.2 -> 100.15
    const double hit = field->songTimeMs();
    ASSERT_TRUE(fx.advanceUntil([&] { return field->stormActive; }, 0.1));
    EXPECT_LE(field->songTimeMs() - hit, 2 * kStepMs + 0.01) << "the next step sees the full bar";
    EXPECT_FLOAT_EQ(field->powerBar->getPercent(), 100);
    // The markers switch (and the storm is counted) one step later.
    ASSERT_TRUE(fx.advanceUntil([&] { return field->stormMarkOn[0]->isVisible(); }, 0.1));
    EXPECT_LE(field->songTimeMs() - hit, 3 * kStepMs + 0.01);
    EXPECT_TRUE(field->stormMarkOn[1]->isVisible());
    EXPECT_FALSE(field->stormMarkOff[0]->isVisible());
    EXPECT_EQ(field->stormCount, 1);
    const float atMarkers = field->power;
    const double markersAt = field->songTimeMs();
    fx.frames(10);
    const double steps = (field->songTimeMs() - markersAt) / kStepMs;
    EXPECT_NEAR(field->power, atMarkers - 0.1 * steps, 0.11) << "0.1 per step of song";

    const float power = field->power;
    const int score = field->score;
    field->showCombo(1);
    EXPECT_EQ(field->score, score + 300);
    EXPECT_EQ(field->power, power);

    // Drains until the bar shows 0, then the markers switch back one step later.
    ASSERT_TRUE(fx.advanceUntil([&] { return !field->stormActive; }, 20.0));
    EXPECT_LT(field->power, 1.0f);
    ASSERT_TRUE(fx.advanceUntil([&] { return !field->stormMarkOn[0]->isVisible(); }, 0.1));
    EXPECT_TRUE(field->stormMarkOff[0]->isVisible());
    EXPECT_EQ(field->stormCount, 1);
    const float rest = field->power;
    fx.frames(5);
    EXPECT_EQ(field->power, rest) << "no drain outside a storm";
}

TEST_F(GameplayTest, TheBarsFollowLifeAndSongPosition) {
    Game4KeyLayer* field = startPlay({tapAt(90000)});
    fx.frames(1);
    EXPECT_EQ(field->lifeBar->getPercent(), 0) << "bars start empty";
    EXPECT_EQ(field->musicBar->getPercent(), 0);
    untilBegun(field);
    fx.frames(1);
    EXPECT_EQ(field->lifeBar->getPercent(), 100);
    fx.song().position = 30;
    fx.frames(1);
    EXPECT_NEAR(field->musicBar->getPercent(), 30.0 / 120 * 100, 0.1);
    field->showCombo(4);
    fx.frames(1);
    EXPECT_EQ(field->lifeBar->getPercent(), 90);
}

TEST_F(GameplayTest, AHostPositionNoIntCanHoldIsClampedNotOverflowed) {
    Game4KeyLayer* field = startPlay({tapAt(90000)});
    untilBegun(field);
    fx.song().position = 1e12;
    fx.frames(1);
    EXPECT_EQ(field->musicBar->getPercent(), 100);
    EXPECT_EQ(field->nextEntry, 1u) << "the entry is due at the clamped position";
    fx.song().position = std::nan("");
    fx.frames(1);
    EXPECT_EQ(field->musicBar->getPercent(), 100) << "a position of 0 ms leaves the bar";
}
