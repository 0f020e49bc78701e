// The hit-error bar: off by default; with the setting on, each judged touch marks its error
// under the hit line, early left of the centre tick and late right of it.
#include "Classes/Game/settings/GameSettings.h"
#include "engine/storage/UserDefault.h"
#include "tests/game/gameplay/GameplayHarness.h"

#include <gtest/gtest.h>

using namespace gameplay_test;

namespace {

TEST_F(GameplayTest, TheHitErrorBarMarksEarlyLeftAndLateRightOnlyWhenSwitchedOn) {
    Game4KeyLayer* off = startPlay({});
    EXPECT_EQ(off->getChildByName("hitErrorBar"), nullptr);

    engine::UserDefault::getInstance()->setBoolForKey(GameSettings::kHitErrorBarKey, true);
    Game4KeyLayer* field = startPlay({});
    pastCurtain();
    engine::Node* bar = field->getChildByName("hitErrorBar");
    ASSERT_NE(bar, nullptr);
    const float centre = field->hitBand.getMidY();
    struct Case {
        float y;
        bool early;
    };
    int touchId = 0;
    for (const Case c : {Case{centre + 20, true}, Case{centre - 20, false}}) {
        field->creatKey2Sp(tapAt(0));
        ASSERT_EQ(field->laneKeys[2].size(), 1u);
        freezeAt(field->laneKeys[2][0].get(), c.y);
        const size_t before = bar->getChildren().size();
        fx.app().touchBegan(touchId, {500, 100});
        fx.app().touchEnded(touchId, {500, 100});
        ASSERT_EQ(bar->getChildren().size(), before + 1) << c.y;
        engine::Node* mark = bar->getChildren().back();
        EXPECT_EQ(mark->getName(), "hitErrorMark");
        EXPECT_EQ(mark->getPositionX() < 0, c.early) << c.y;
        EXPECT_NEAR(std::abs(field->hitErrorMs(c.y)),
                    20.0f / (field->laneStart[1].y - field->laneEnd[1].y) * 1100.0f, 0.01f);
        ++touchId;
    }
    fx.advance(2.0);
    EXPECT_EQ(bar->getChildren().size(), 2u) << "the marks fade and go";
}

} // namespace
