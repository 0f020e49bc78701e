// Power, storm and the bars.
#include "GameplayHarness.h"

#include "engine/ui/widgets/LoadingBar.h"

#include <cmath>

using namespace gameplay_test;

TEST_F(GameplayTest, AStormStartsAtAFullBarSwitchesTheMarkersAFrameLaterAndDrainsPerFrame) {
    Game4KeyLayer* field = startPlay({tapAt(90000)});
    untilBegun(field);
    fx.frames(1);
    EXPECT_FALSE(field->stormMarkOn[0]->isVisible()) << "off markers at the start of a play";
    EXPECT_TRUE(field->stormMarkOff[1]->isVisible());

    field->power = 99.9f;
    fx.frames(2);
    EXPECT_FALSE(field->stormActive) << "99.9 shows 99";
    field->power = 99.95f;
    field->showCombo(2); // +0.2 -> 100.15
    fx.frames(1);
    EXPECT_TRUE(field->stormActive);
    EXPECT_FLOAT_EQ(field->powerBar->getPercent(), 100);
    EXPECT_FALSE(field->stormMarkOn[0]->isVisible()) << "markers switch one frame later";
    EXPECT_EQ(field->stormCount, 0);
    fx.frames(1);
    EXPECT_TRUE(field->stormMarkOn[0]->isVisible());
    EXPECT_TRUE(field->stormMarkOn[1]->isVisible());
    EXPECT_FALSE(field->stormMarkOff[0]->isVisible());
    EXPECT_EQ(field->stormCount, 1);
    EXPECT_NEAR(field->power, 100.15 - 0.1, 1e-4);
    fx.frames(10);
    EXPECT_NEAR(field->power, 100.15 - 1.1, 1e-3);

    const float power = field->power;
    const int score = field->score;
    field->showCombo(1);
    EXPECT_EQ(field->score, score + 300);
    EXPECT_EQ(field->power, power);

    // Drains until the bar shows 0, then the markers switch back on the following frame.
    ASSERT_TRUE(fx.advanceUntil([&] { return !field->stormActive; }, 20.0));
    EXPECT_LT(field->power, 1.0f);
    EXPECT_TRUE(field->stormMarkOn[0]->isVisible());
    fx.frames(1);
    EXPECT_FALSE(field->stormMarkOn[0]->isVisible());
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
