// The hit-error bar: on by default, gone when switched off; each judged touch marks its error
// under the hit line, early left of the centre tick and late right of it.
#include "Classes/Game/settings/GameSettings.h"
#include "engine/storage/UserDefault.h"
#include "tests/game/gameplay/GameplayHarness.h"

#include <gtest/gtest.h>

using namespace gameplay_test;

namespace {

TEST_F(GameplayTest, TheHitErrorBarMarksEarlyLeftAndLateRightUnlessSwitchedOff) {
    engine::UserDefault::getInstance()->setBoolForKey(GameSettings::kHitErrorBarKey, false);
    Game4KeyLayer* off = startPlay({});
    EXPECT_EQ(off->getChildByName("hitErrorBar"), nullptr);

    engine::UserDefault::getInstance()->deleteValueForKey(GameSettings::kHitErrorBarKey);
    Game4KeyLayer* field = startPlay({});
    pastCurtain();
    engine::Node* bar = field->getChildByName("hitErrorBar");
    ASSERT_NE(bar, nullptr);
    struct Case {
        double offsetMs;
        bool early;
    };
    int touchId = 0;
    for (const Case c : {Case{-27, true}, Case{27, false}}) {
        ASSERT_NE(keyAtOffset(field, 2, c.offsetMs), nullptr);
        const size_t before = bar->getChildren().size();
        fx.app().touchBegan(touchId, {500, 100});
        fx.app().touchEnded(touchId, {500, 100});
        ASSERT_EQ(bar->getChildren().size(), before + 1) << c.offsetMs;
        engine::Node* mark = bar->getChildren().back();
        EXPECT_EQ(mark->getName(), "hitErrorMark");
        EXPECT_EQ(mark->getPositionX() < 0, c.early) << c.offsetMs;
        EXPECT_NEAR(mark->getPositionX() + 2.0f, 2 * c.offsetMs, 0.01) << "two points per ms";
        ++touchId;
    }
    engine::Node* mean = bar->getChildByName("hitErrorMean");
    ASSERT_NE(mean, nullptr);
    EXPECT_NEAR(mean->getPositionX() + 2.0f, 0.0, 0.01) << "the mean of -27 and 27";
    fx.advance(2.5);
    for (engine::Node* child : bar->getChildren()) {
        EXPECT_NE(child->getName(), "hitErrorMark") << "the marks fade and go";
    }
}

} // namespace
