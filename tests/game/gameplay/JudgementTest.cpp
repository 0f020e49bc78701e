// Touch judgement: lanes of touches, the windows at their exact edges, the bookkeeping of each
// judgement, the pictures and the score count-up.
#include "GameplayHarness.h"

#include "engine/storage/UserDefault.h"
#include "engine/ui/armature/Armature.h"
#include "engine/ui/widgets/TextAtlas.h"

using namespace gameplay_test;
using engine::Node;
using engine::Vec2;

namespace {

struct Window {
    const char* where;
    float y;
    int code;
};

} // namespace

TEST_F(GameplayTest, TouchesBelongToTheFirstLaneWhoseBoxHoldsThem) {
    Game4KeyLayer* field = startPlay({});
    struct Case {
        Vec2 at;
        int lane;
    };
    for (const Case& c :
         {Case{{0, 0}, 1}, Case{{350, 200}, 1}, Case{{351, 0}, 2}, Case{{640, 100}, 2},
          Case{{645, 100}, 2}, Case{{650, 100}, 2}, Case{{651, 100}, 3}, Case{{900, 50}, 3},
          Case{{901, 50}, 4}, Case{{1280, 200}, 4}, Case{{100, 201}, 0}, Case{{1281, 10}, 0}}) {
        engine::Touch touch;
        touch.setTouchInfo(7, c.at);
        EXPECT_EQ(field->containsTouchLocation(&touch), c.lane) << c.at.x << "," << c.at.y;
    }
}

TEST_F(GameplayTest, WindowsAreJudgedAtTheirExactEdgesInMsOfTheSongClock) {
    Game4KeyLayer* field = startPlay({});
    pastCurtain();
    ASSERT_FLOAT_EQ(field->hitBand.getMinY(), 80);
    ASSERT_FLOAT_EQ(field->hitBand.getMaxY(), 140);
    // The band's pixel windows as ms of the fall: a key's centre at y is (y - 110) * 1100 /
    // 812.18 ms early.
    const double perfect = play::kPerfectWindowMs;
    const double nice = play::kNiceWindowMs;
    const double great = play::kGreatEarlyMs;
    const struct {
        const char* where;
        double offsetMs;
        int code;
    } windows[] = {
        // Song times are whole microseconds: 2 us inside or outside each edge.
        {"band top (early)", -perfect + 0.002, 1},
        {"band bottom (late)", perfect - 0.002, 1},
        {"just below the band (late)", perfect + 0.002, 2},
        {"top + h/2", -nice + 0.002, 2},
        {"just above top + h/2", -nice - 0.002, 3},
        {"top + h/1.5", -great + 0.002, 3},
        {"just above top + h/1.5", -great - 0.002, 0},
        {"bottom - h/2", nice - 0.002, 2},
    };
    int touchId = 0;
    for (const auto& w : windows) {
        engine::RefPtr<engine::Sprite> key = keyAtOffset(field, 2, w.offsetMs);
        ASSERT_NE(key, nullptr) << w.where;
        ASSERT_EQ(field->laneKeys[2].size(), 1u);
        ASSERT_FLOAT_EQ(key->getContentSize().height, 60);
        EXPECT_NEAR(key->getPositionY(), 110 - w.offsetMs * play::kFallPoints / 1100, 0.01)
            << w.where << ": drawn where the song time puts it";
        const int before[] = {field->perfectCount, field->niceCount, field->greatCount};
        fx.app().touchBegan(touchId, {500, 100});
        const int after[] = {field->perfectCount, field->niceCount, field->greatCount};
        for (int code = 1; code <= 3; ++code) {
            EXPECT_EQ(after[code - 1] - before[code - 1], code == w.code ? 1 : 0) << w.where;
        }
        if (w.code == 0) {
            ASSERT_EQ(field->laneKeys[2].size(), 1u) << w.where << ": the key falls on";
            Node* click = field->getChildByTag(touchId + 1000);
            ASSERT_NE(click, nullptr) << w.where;
            EXPECT_EQ(click->getName(), "finger");
            field->removeKeyMiss(field->laneKeys[2][0].get());
        } else {
            EXPECT_TRUE(field->laneKeys[2].empty()) << w.where;
            EXPECT_EQ(key->getParent(), field) << "it fades out for 0.1 s first";
        }
        fx.app().touchEnded(touchId, {500, 100});
        // The click goes with the finger; a hit effect plays out by itself.
        EXPECT_EQ(field->getChildByTag(touchId + 1000) == nullptr, w.code == 0) << w.where;
        fx.frames(8);
        EXPECT_EQ(key->getParent(), nullptr);
        ++touchId;
    }
    EXPECT_EQ(field->missCount, 1) << "the key taken off as missed";
    // A key past its last window has been missed: the touch finds no key.
    keyAtOffset(field, 2, nice + 0.002);
    EXPECT_EQ(field->missCount, 2);
    EXPECT_TRUE(field->laneKeys[2].empty());
    fx.app().touchBegan(touchId, {500, 100});
    EXPECT_EQ(field->getChildByTag(touchId + 1000), nullptr) << "no key, no click";
}

TEST_F(GameplayTest, OnlyTheOldestKeyOfTheLaneIsJudgedAndAnOutsideFirstTouchEndsTheEvent) {
    Game4KeyLayer* field = startPlay({});
    pastCurtain();
    keyAtOffset(field, 1, 0);
    // The first touch of the event lies above the boxes: the second is not handled.
    fx.app().touchesBegan({{0, 175, 300}, {1, 175, 100}});
    EXPECT_EQ(field->laneKeys[1].size(), 1u);
    EXPECT_EQ(field->perfectCount, 0);
    fx.app().touchesEnded({{0, 175, 300}, {1, 175, 100}});
    // The other order judges it; the lane button shows pressed until a finger lifts.
    fx.app().touchesBegan({{1, 175, 100}, {0, 175, 300}});
    EXPECT_EQ(field->perfectCount, 1);
    EXPECT_EQ(field->laneButton[1]->getSpriteFrame(),
              engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("key_right_1.png"));
    EXPECT_EQ(field->laneTouchPoint[1], Vec2(175, 100));
    fx.app().touchesEnded({{1, 175, 100}});
    EXPECT_EQ(field->laneButton[1]->getSpriteFrame(),
              engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("key_gray_1.png"));
    // A lane with no key only shows pressed.
    fx.app().touchBegan(3, {1000, 100});
    EXPECT_EQ(field->perfectCount + field->niceCount + field->greatCount, 1);
    testing_support::LogCapture cancel;
    fx.app().touchCancelled(3, {1000, 100});
    EXPECT_TRUE(cancel.contains("canceID =  3"));
}

TEST_F(GameplayTest, JudgementsChangeCountersScorePowerAndLifeAsTheTableSays) {
    Game4KeyLayer* field = startPlay({});
    fx.frames(1);
    for (int i = 0; i < 3; ++i) {
        field->showCombo(2);
    }
    EXPECT_EQ(field->score, 0);
    EXPECT_NEAR(field->power, 0.6, 1e-6);
    field->showCombo(3);
    EXPECT_EQ(field->score, 0);
    EXPECT_NEAR(field->power, 0.7, 1e-6);
    field->showCombo(1);
    EXPECT_EQ(field->score, 150);
    EXPECT_NEAR(field->power, 1.0, 1e-6);
    EXPECT_EQ(field->niceStreak, 3);
    field->showCombo(0);
    EXPECT_EQ(field->score, 150);
    field->showCombo(4);
    EXPECT_EQ(field->missCount, 1);
    EXPECT_EQ(field->life, 90);
    EXPECT_EQ(field->perfectStreak + field->niceStreak + field->greatStreak, 0);
    field->stormActive = true;
    const float power = field->power;
    field->showCombo(1);
    field->showCombo(2);
    field->showCombo(3);
    EXPECT_EQ(field->score, 150 + 300 + 200 + 100);
    EXPECT_EQ(field->power, power) << "hits add no power during a storm";
    field->life = 5;
    field->showCombo(4);
    EXPECT_EQ(field->life, 0);
}

TEST_F(GameplayTest, TheJudgementPictureIsReplacedShowsTheStreakAndAMissShakesTheKeyboard) {
    Game4KeyLayer* field = startPlay({});
    fx.frames(1);
    field->showCombo(1);
    engine::RefPtr<Node> first = field->getChildByName("Praise");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getPosition(), Vec2(640, 480));
    EXPECT_EQ(first->getLocalZOrder(), 100);
    fx.frames(3);
    field->showCombo(1);
    Node* second = field->getChildByName("Praise");
    EXPECT_NE(second, first.get());
    EXPECT_EQ(first->getParent(), nullptr);
    auto streakOf = [](Node* picture) {
        for (Node* child : picture->getChildren()) {
            if (auto* number = dynamic_cast<engine::TextAtlas*>(child)) {
                return number->getString();
            }
        }
        return std::string("none");
    };
    EXPECT_EQ(streakOf(second), "2");
    for (int i = 0; i < 3; ++i) {
        field->showCombo(1);
    }
    field->showCombo(4);
    Node* miss = field->getChildByName("Praise");
    EXPECT_EQ(streakOf(miss), "none");
    EXPECT_EQ(dynamic_cast<engine::Sprite*>(miss)->getSpriteFrame(),
              engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("miss.png"));
    fx.frames(1);
    EXPECT_NE(field->keyboard->getPosition(), field->keyboardHome) << "shaking";
    fx.advance(0.1);
    EXPECT_EQ(field->keyboard->getPosition(), field->keyboardHome);
    field->showCombo(2);
    EXPECT_EQ(streakOf(field->getChildByName("Praise")), "1");
    field->showCombo(0);
    EXPECT_NE(field->getChildByName("Praise"), nullptr) << "code 0 leaves the picture";
    fx.advance(0.45);
    EXPECT_EQ(field->getChildByName("Praise"), nullptr) << "a picture lives 0.4 s";
}

TEST_F(GameplayTest, TheJudgementPictureGrowsInRisesFadesAndCarriesItsRisingStreak) {
    Game4KeyLayer* field = startPlay({});
    fx.frames(1);
    struct Case {
        int code;
        bool centred; // the streak sits at the picture's half width (sprites) or at x 0
        float offsetY;
        float rise;
        const char* digits;
    };
    for (const Case& c : {Case{1, false, -90, 20, "digit/perfectdigit.png"},
                          Case{2, true, -80, 25, "digit/nicedigit.png"},
                          Case{3, true, -80, 25, "digit/greatdigit.png"}}) {
        field->showCombo(c.code);
        engine::RefPtr<Node> picture = field->getChildByName("Praise");
        ASSERT_NE(picture, nullptr) << c.code;
        EXPECT_EQ(picture->getScale(), 0.1f) << c.code;
        EXPECT_EQ(picture->getOpacity(), 0) << c.code;
        ASSERT_EQ(picture->getChildrenCount() > 0, true) << c.code;
        engine::TextAtlas* number = nullptr;
        for (Node* child : picture->getChildren()) {
            number = number ? number : dynamic_cast<engine::TextAtlas*>(child);
        }
        ASSERT_NE(number, nullptr) << c.code;
        const Vec2 offset(c.centred ? picture->getContentSize().width / 2 : 0, c.offsetY);
        EXPECT_EQ(number->getPosition(), offset) << c.code;
        fx.frames(9); // 0.15 s: the entry (0.1 s) and the streak's rise (0.15 s) are done
        EXPECT_EQ(picture->getPosition(), Vec2(640, 490)) << c.code;
        EXPECT_EQ(picture->getScale(), 1.0f) << c.code;
        EXPECT_EQ(number->getPosition(), offset + Vec2(0, c.rise)) << c.code;
        EXPECT_LT(picture->getOpacity(), 255) << c.code << ": fading towards 100";
        EXPECT_GT(picture->getOpacity(), 200) << c.code;
        fx.frames(14); // 0.383 s
        EXPECT_NEAR(picture->getOpacity(), 100, 12) << c.code;
        EXPECT_LT(number->getDisplayedOpacity(), 120) << c.code << ": the streak fades with it";
        fx.frames(2);
        EXPECT_EQ(picture->getParent(), nullptr) << c.code;
    }
}

TEST_F(GameplayTest, TheScoreDisplayCountsUpATenthOfTheGapThenByOnes) {
    // The steps themselves are in the results scenes' table (ChangeDigitTest).
    Game4KeyLayer* field = startPlay({tapAt(60000)});
    untilBegun(field);
    field->score = 1000;
    fx.frames(1);
    EXPECT_EQ(field->scoreLabel->getString(), "100");
    ASSERT_TRUE(fx.advanceUntil([&] { return field->scoreLabel->getString() == "1000"; }, 2.0));
}

TEST_F(GameplayTest, HitsShowTheirTouchEffectAndHoldsTheirGlowByStorm) {
    Game4KeyLayer* field = startPlay({});
    pastCurtain();
    auto armatureOf = [](Node* node) {
        auto* armature = dynamic_cast<engine::Armature*>(node);
        return armature ? armature->getArmatureData().name : std::string("none");
    };
    struct Case {
        bool storm;
        const char* tap;
        const char* glow;
    };
    int id = 10;
    for (const Case& c :
         {Case{false, "green_glow", "green_glow"}, Case{true, "electricize", "electricize"}}) {
        field->stormActive = c.storm;
        const Vec2 at = keyAtOffset(field, 1, 0)->getPosition();
        fx.app().touchBegan(id, {175, 100});
        Node* effect = field->getChildByTag(id + 1000);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(armatureOf(effect), c.tap);
        EXPECT_EQ(effect->getPosition(), at) << "where the key was hit";
        EXPECT_NEAR(at.y, 110, 0.01);
        EXPECT_EQ(effect->getLocalZOrder(), 100);
        EXPECT_EQ(c.storm ? effect->getScale() : effect->getOpacity(), c.storm ? 0.5f : 100);
        fx.advance(0.25);
        EXPECT_EQ(field->getChildByTag(id + 1000), nullptr) << "it removes itself";
        fx.app().touchEnded(id, {175, 100});
        ++id;

        keyAtOffset(field, 2, 0, holdAt(0, 300));
        field->stormActive = c.storm; // an empty power bar ends a storm at every power step
        fx.app().touchBegan(id, {495, 100});
        EXPECT_EQ(field->getChildByTag(id + 1000), nullptr) << "a hold head has no touch effect";
        EXPECT_EQ(armatureOf(field->getChildByTag(520)), c.glow);
        fx.app().touchEnded(id, {495, 100});
        fx.advance(0.2);
        ++id;
        for (const auto& body : field->laneHoldBodies[2]) {
            body->removeFromParent();
        }
        field->laneHoldBodies[2].clear();
    }
}

TEST_F(GameplayTest, TheBestScoreIsStoredOnlyWhenBeaten) {
    Game4KeyLayer* field = startPlay({});
    engine::UserDefault* store = engine::UserDefault::getInstance();
    struct Case {
        int stored; // -1: none
        int score;
        int after;
    };
    for (const Case& c :
         {Case{-1, 300, 300}, Case{300, 300, 300}, Case{500, 300, 500}, Case{200, 450, 450}}) {
        if (c.stored < 0) {
            store->deleteValueForKey(songURL);
        } else {
            store->setIntegerForKey(songURL, c.stored);
        }
        field->score = c.score;
        field->saveData();
        EXPECT_EQ(store->getIntegerForKey(songURL), c.after) << c.stored << " " << c.score;
        EXPECT_EQ(UserData::getInstance()->getScore(), c.score);
    }
    // The stored value survives a reload of the store.
    store->setStorePath(fx.writablePath() + engine::UserDefault::kDefaultFileName);
    EXPECT_EQ(store->getIntegerForKey(songURL), 450);

    // A Hard play keeps its best apart: the path's value is Normal's.
    songLevel = kLevelHard;
    field->score = 900;
    field->saveData();
    EXPECT_EQ(store->getIntegerForKey(songURL), 450);
    EXPECT_EQ(UserData::getInstance()->getBestScore(songURL, kLevelHard), 900);
    songLevel = kLevelNormal;
}

TEST_F(GameplayTest, AKeyPastEveryWindowIsMissedAndTheTouchGoesToTheNextKey) {
    // Two keys 0.22 s and 0.25 s apart: the first has passed its last window when the second
    // reaches the band; it is a miss then, not when it reaches its lane end.
    Game4KeyLayer* field = startPlay({});
    pastCurtain();
    struct Case {
        float dead, next; // where their centres are at the touch
        int perfect, nice;
    };
    int id = 0;
    for (const Case& c : {Case{-24.1f, 135.9f, 1, 0}, Case{-30.0f, 160.5f, 0, 1}}) {
        const int misses = field->missCount;
        engine::RefPtr<engine::Sprite> dead = keyAtOffset(field, 1, offsetOfY(c.dead));
        keyAtOffset(field, 1, offsetOfY(c.next));
        EXPECT_EQ(field->missCount, misses + 1) << c.next << ": missed as it passed its window";
        ASSERT_EQ(field->laneKeys[1].size(), 1u) << c.next;
        EXPECT_NE(field->laneKeys[1][0], dead);
        EXPECT_EQ(dead->getParent(), field) << "the missed key falls on to its lane end";
        const int perfect = field->perfectCount;
        const int nice = field->niceCount;
        fx.app().touchBegan(id, {175, 100});
        EXPECT_EQ(field->perfectCount - perfect, c.perfect) << c.next;
        EXPECT_EQ(field->niceCount - nice, c.nice) << c.next;
        EXPECT_TRUE(field->laneKeys[1].empty());
        fx.app().touchEnded(id++, {175, 100});
        ASSERT_TRUE(fx.advanceUntil([&] { return dead->getParent() == nullptr; }, 0.3));
        EXPECT_NEAR(dead->getPositionY(), field->laneEnd[1].y, 15) << "gone at its lane end";
    }
}

TEST_F(GameplayTest, LiftingOneFingerReleasesOnlyItsLaneAndAQuickTapKeepsItsHitEffect) {
    Game4KeyLayer* field = startPlay({});
    pastCurtain();
    auto shows = [&](int lane, const char* frame) {
        return field->laneButton[lane]->getSpriteFrame() ==
               engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
    };
    fx.app().touchBegan(1, {175, 100});
    fx.app().touchBegan(2, {770, 100});
    fx.app().touchEnded(1, {175, 100});
    EXPECT_TRUE(shows(1, "key_gray_1.png"));
    EXPECT_TRUE(shows(3, "key_right_3.png")) << "lane 3 is still held";
    fx.app().touchEnded(2, {770, 100});
    EXPECT_TRUE(shows(3, "key_gray_3.png"));

    // A tap lifted on the next frame: its hit effect plays out; a click goes with the finger.
    const Vec2 hit = keyAtOffset(field, 1, 0)->getPosition();
    fx.app().touchBegan(5, {175, 100});
    fx.frames(1);
    fx.app().touchMoved(5, {200, 60});
    fx.app().touchEnded(5, {200, 60});
    Node* effect = field->getChildByTag(1005);
    ASSERT_NE(effect, nullptr) << "the hit effect stays after the lift";
    EXPECT_EQ(effect->getPosition(), hit) << "and does not follow";
    fx.advance(0.25);
    EXPECT_EQ(field->getChildByTag(1005), nullptr);
    fx.app().touchBegan(6, {175, 100}); // no key: nothing
    keyAtOffset(field, 1, offsetOfY(400));
    fx.app().touchBegan(7, {175, 100});
    ASSERT_NE(field->getChildByTag(1007), nullptr) << "a click";
    fx.app().touchEnded(7, {175, 100});
    EXPECT_EQ(field->getChildByTag(1007), nullptr);
}
