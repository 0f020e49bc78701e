// Hold keys: the head starts a hold, a perfect every 0.15 s while the finger stays in the lane,
// one miss when it leaves early.
#include "GameplayHarness.h"

using namespace gameplay_test;
using engine::Node;
using engine::Vec2;

namespace {

constexpr float kLaneX[] = {0, 175, 495, 770, 1090};

} // namespace

class HoldTest : public GameplayTest {
protected:
    // A hold key of `length` in `lane`, touched with finger `id` when its head is in the middle
    // of the band. Returns its body.
    engine::RefPtr<engine::Scale9Sprite> holdIn(Game4KeyLayer* field, int lane, int id,
                                                float length = 400) {
        switch (lane) {
        case 1:
            field->creatKey1Sp(holdAt(0, length));
            break;
        case 2:
            field->creatKey2Sp(holdAt(0, length));
            break;
        case 3:
            field->creatKey3Sp(holdAt(0, length));
            break;
        default:
            field->creatKey4Sp(holdAt(0, length));
            break;
        }
        engine::RefPtr<engine::Scale9Sprite> body = field->laneHoldBodies[lane].back();
        engine::Sprite* head = field->laneKeys[lane].back().get();
        EXPECT_TRUE(fx.advanceUntil([&] { return head->getPositionY() <= 116; }, 1.5));
        fx.app().touchBegan(id, {kLaneX[lane], 100});
        return body;
    }
};

TEST_F(HoldTest, HeldToTheEndScoresTheHeadThenAPerfectEveryStepAndNoMiss) {
    Game4KeyLayer* field = startPlay({});
    pastCurtain();
    auto body = holdIn(field, 1, 0);
    EXPECT_EQ(field->perfectCount, 1) << "the head";
    EXPECT_EQ(body->getTag(), 410);
    EXPECT_EQ(field->laneHoldTouchId[1], 0);
    Node* glow = field->getChildByTag(510);
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->getPosition(), field->hitKey[1]->getPosition());
    EXPECT_EQ(glow->getName(), "finger");
    fx.advance(0.14);
    EXPECT_EQ(field->perfectCount, 1);
    fx.advance(0.02);
    EXPECT_EQ(field->perfectCount, 2) << "first step 0.15 s after the head";
    ASSERT_TRUE(fx.advanceUntil([&] { return field->getChildByTag(510) == nullptr; }, 2.0));
    // Body top at 400 + 110 above the band: about (510 / 738.35) s / 0.15 s = 4 or 5 steps.
    EXPECT_GE(field->perfectCount, 5);
    EXPECT_LE(field->perfectCount, 6);
    EXPECT_EQ(field->missCount, 0);
    EXPECT_LE(body->getPositionY() + body->getContentSize().height, 0);
    EXPECT_FALSE(body->isGrey());
    EXPECT_FALSE(field->session.holding(1));
    fx.app().touchEnded(0, {175, 100});
    fx.advance(0.3);
    EXPECT_EQ(field->missCount, 0);
}

TEST_F(HoldTest, LiftedEarlyTheGlowGoesAtOnceAndTheNextStepIsOneMissWithAGreyBody) {
    Game4KeyLayer* field = startPlay({});
    pastCurtain();
    auto body = holdIn(field, 2, 4);
    fx.advance(0.2);
    const int perfects = field->perfectCount;
    EXPECT_EQ(perfects, 2);
    fx.app().touchEnded(4, {495, 100});
    EXPECT_EQ(field->getChildByTag(520), nullptr);
    EXPECT_EQ(field->laneTouchPoint[2], Vec2(-1, -1));
    EXPECT_EQ(field->missCount, 0);
    fx.advance(0.15);
    EXPECT_EQ(field->missCount, 1);
    EXPECT_EQ(field->perfectCount, perfects);
    EXPECT_TRUE(body->isGrey());
    EXPECT_EQ(body->getTag(), 420) << "a released body keeps its held tag";
    EXPECT_FALSE(field->session.holding(2));
    fx.advance(1.0);
    EXPECT_EQ(field->missCount, 1);
}

TEST_F(HoldTest, SlidingOutOfTheLaneIsOneMissAtTheNextStep) {
    Game4KeyLayer* field = startPlay({});
    pastCurtain();
    auto body = holdIn(field, 3, 2);
    fx.app().touchMoved(2, {720, 150});
    EXPECT_EQ(field->laneTouchPoint[3], Vec2(720, 150)) << "the holding finger is followed";
    fx.advance(0.16);
    EXPECT_EQ(field->perfectCount, 2);
    fx.app().touchMoved(2, {1000, 150}); // lane 4's box
    EXPECT_NE(field->getChildByTag(530), nullptr);
    fx.advance(0.15);
    EXPECT_EQ(field->missCount, 1);
    EXPECT_EQ(field->getChildByTag(530), nullptr);
    EXPECT_TRUE(body->isGrey());
}

TEST_F(HoldTest, TwoLanesHeldByTwoFingersKeepTheirOwnStepsPointsAndIds) {
    Game4KeyLayer* field = startPlay({});
    pastCurtain();
    field->creatKey1Sp(holdAt(0, 400));
    field->creatKey4Sp(holdAt(0, 400));
    engine::Sprite* head = field->laneKeys[1].back().get();
    ASSERT_TRUE(fx.advanceUntil([&] { return head->getPositionY() <= 116; }, 1.5));
    fx.app().touchesBegan({{5, 175, 100}, {6, 1090, 100}});
    EXPECT_EQ(field->perfectCount, 2);
    EXPECT_EQ(field->laneHoldTouchId[1], 5);
    EXPECT_EQ(field->laneHoldTouchId[4], 6);
    EXPECT_TRUE(field->session.holding(1));
    EXPECT_TRUE(field->session.holding(4));
    fx.advance(0.16);
    EXPECT_EQ(field->perfectCount, 4);
    fx.app().touchEnded(6, {1090, 100});
    fx.advance(0.15);
    EXPECT_EQ(field->missCount, 1) << "only lane 4 broke";
    EXPECT_TRUE(field->session.holding(1));
    EXPECT_EQ(field->perfectCount, 5);
}

TEST_F(HoldTest, AFingerIsFollowedInItsNewHoldWhateverItHeldBefore) {
    // Touch ids are reused from finger to finger: a hold the finger has left must not keep the id,
    // neither once it has ended nor while its step has yet to notice the lift.
    Game4KeyLayer* field = startPlay({});
    pastCurtain();
    struct Case {
        const char* before;
        int first, second; // lanes of the earlier and of the new hold
    };
    int id = 0;
    for (const Case& c : {Case{"ended", 1, 2}, Case{"lifted this frame", 3, 4}}) {
        const bool ended = c.first == 1;
        if (ended) {
            holdIn(field, c.first, id, 150);
            ASSERT_TRUE(fx.advanceUntil([&] { return field->laneHoldTouchId[c.first] == -1; }, 2));
            fx.app().touchEnded(id, {kLaneX[c.first], 100});
        } else {
            field->creatKey3Sp(holdAt(0, 400));
            field->creatKey4Sp(holdAt(0, 400));
            engine::Sprite* head = field->laneKeys[4].back().get();
            ASSERT_TRUE(fx.advanceUntil([&] { return head->getPositionY() <= 116; }, 1.5));
            fx.app().touchBegan(id, {kLaneX[c.first], 100});
            fx.app().touchEnded(id, {kLaneX[c.first], 100});
        }
        auto body = ended ? holdIn(field, c.second, id) : field->laneHoldBodies[4].back();
        if (!ended) {
            fx.app().touchBegan(id, {kLaneX[c.second], 100});
        }
        ASSERT_EQ(field->laneHoldTouchId[c.second], id) << c.before;
        fx.app().touchMoved(id, {kLaneX[1], 150});
        EXPECT_EQ(field->laneTouchPoint[c.second], Vec2(kLaneX[1], 150)) << c.before;
        fx.app().touchEnded(id, {kLaneX[1], 150}); // lifted outside the held lane
        const int misses = field->missCount;
        fx.advance(0.16);
        EXPECT_GE(field->missCount, misses + 1) << c.before << ": no points once the finger left";
        EXPECT_TRUE(body->isGrey()) << c.before;
        EXPECT_EQ(field->getChildByTag(500 + 10 * c.second), nullptr) << c.before;
        fx.advance(1.5);
        ++id;
    }
}

TEST_F(HoldTest, WhatIsScoredFollowsTheDrawnBodyInEveryLane) {
    // The body is drawn at scale 1.2 and leans with its lane: letting go as its drawn tail
    // reaches the hit line is no miss, and it leaves the screen before it is removed.
    Game4KeyLayer* field = startPlay({});
    pastCurtain();
    for (int lane = 1; lane <= 4; ++lane) {
        auto body = holdIn(field, lane, lane, 500);
        const int misses = field->missCount;
        ASSERT_TRUE(fx.advanceUntil(
            [&] { return Game4KeyLayer::drawnTopY(body.get()) <= field->hitBand.getMidY(); }, 2.0));
        EXPECT_EQ(field->missCount, misses) << lane << ": held to the hit line";
        fx.app().touchEnded(lane, {kLaneX[lane], 100});
        float lastTop = Game4KeyLayer::drawnTopY(body.get());
        for (int frame = 0; frame < 120 && body->getParent(); ++frame) {
            lastTop = Game4KeyLayer::drawnTopY(body.get());
            fx.frames(1);
        }
        EXPECT_EQ(body->getParent(), nullptr) << lane;
        EXPECT_LE(lastTop, 0) << lane << ": removed with its drawn end still on screen";
        EXPECT_EQ(field->missCount, misses) << lane;
        EXPECT_FALSE(body->isGrey()) << lane;
    }
}
