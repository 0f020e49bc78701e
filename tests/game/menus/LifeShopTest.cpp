// The life shop: quantity limits, purchases (exact gold, one short, full lives, never above 5),
// closing, and the self-removing tip it shows.
#include "Classes/Game/menus/LifeShopLayer.h"
#include "Classes/Game/record/UserData.h"
#include "Classes/Lumo/Lumo_TipSprite.h"
#include "Classes/Lumo/Lumo_TouchLayer.h"
#include "engine/core/events/EventDispatcher.h"
#include "engine/core/events/EventListenerTouchOneByOne.h"
#include "engine/core/memory/RefPtr.h"
#include "engine/core/nodes/Scene.h"
#include "engine/ui/textures/SpriteFrameCache.h"
#include "tests/game/menus/MenuFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;
using menus_test::MenuFixture;

namespace {

class LifeShopTest : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        loadSheets();
        createRecord();
        UserData::getInstance()->saveGameTime(); // no refill while the shop is open
    }
    // Opens the shop over a plain scene with `lives` and `gold`, and waits for its panel.
    LifeShopLayer* open(int lives, int gold) {
        UserData::getInstance()->setLifeCount(lives);
        UserData::getInstance()->setGoldCount(gold);
        scene = Scene::create();
        shop = LifeShopLayer::create();
        scene->addChild(shop.get());
        show(scene);
        app.advance(0.25);
        return shop.get();
    }
    Node* panel() const {
        for (Node* child : shop->getChildren()) {
            if (Node* found = child->getChildByName("s_life_bg_1")) {
                return found;
            }
        }
        return nullptr;
    }
    void press(const char* button) { tapNode(find(panel(), button)); }
    std::string quantity() const { return text(shop->getNumLabel()); }
    std::string total() const { return text(shop->getTotalPriceLabel()); }
    Lumo_TipSprite* tip() const {
        for (Node* child : shop->getChildren()) {
            if (auto* found = dynamic_cast<Lumo_TipSprite*>(child)) {
                return found;
            }
        }
        return nullptr;
    }
    bool isOpen() const { return shop->getParent() == scene; }

    Scene* scene = nullptr;
    RefPtr<LifeShopLayer> shop; // kept alive past the shop closing itself
};

TEST_F(LifeShopTest, OpensWithOneLifeAt88AndPopsItsPanelIn) {
    UserData::getInstance()->setLifeCount(2);
    scene = Scene::create();
    shop = LifeShopLayer::create();
    scene->addChild(shop.get());
    show(scene);
    EXPECT_EQ(shop->getOpacity(), 100);
    EXPECT_EQ(text(shop->getPriceLabel()), "88");
    EXPECT_EQ(quantity(), "1");
    EXPECT_EQ(total(), "88");
    auto* backdrop = dynamic_cast<Lumo_TouchLayer*>(shop->getChildByTag(222));
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(shop->getChildren().front(), backdrop);
    EXPECT_EQ(panel()->getScale(), 0.0f);
    EXPECT_EQ(panel()->getOpacity(), 0);
    app.advance(0.2);
    EXPECT_FLOAT_EQ(panel()->getScale(), 1.0f);
    EXPECT_EQ(panel()->getOpacity(), 255);
    EXPECT_EQ(panel()->getDisplayedOpacity(), 255) << "the shop's dimming is not the panel's";
    EXPECT_EQ(backdrop->getOpacity(), 150);
    EXPECT_EQ(backdrop->getDisplayedOpacity(), 150);
}

TEST_F(LifeShopTest, TheQuantityStaysWithinOneAndFiveMinusLives) {
    struct Case {
        int lives;
        const char* most;
        const char* mostTotal;
    };
    for (const Case& c : {Case{0, "5", "440"}, Case{3, "2", "176"}, Case{4, "1", "88"}}) {
        open(c.lives, 1000);
        for (int i = 0; i < 7; ++i) {
            press("add");
        }
        EXPECT_EQ(quantity(), c.most) << c.lives << " lives";
        EXPECT_EQ(total(), c.mostTotal) << c.lives << " lives";
        for (int i = 0; i < 7; ++i) {
            press("decrease");
            EXPECT_EQ(std::stoi(total()), std::stoi(quantity()) * 88);
        }
        EXPECT_EQ(quantity(), "1");
        EXPECT_EQ(total(), "88");
    }
    EXPECT_EQ(clickCount(), 3 * 14);
    EXPECT_EQ(UserData::getInstance()->getGold(), 1000); // nothing bought
}

TEST_F(LifeShopTest, ExactGoldBuysAndShowsTheTipInTheMiddleWhileTheShopStays) {
    open(3, 176);
    press("add");
    press("Button_buy");
    EXPECT_EQ(UserData::getInstance()->getGold(), 0);
    EXPECT_EQ(UserData::getInstance()->getLifeCount(), 5);
    EXPECT_TRUE(isOpen());
    EXPECT_EQ(quantity(), "2");
    EXPECT_EQ(total(), "176");
    Lumo_TipSprite* shownTip = tip();
    ASSERT_NE(shownTip, nullptr);
    EXPECT_EQ(shownTip->getPosition(), Vec2(640, 360));
    EXPECT_EQ(shop->getChildren().back(), shownTip); // drawn above the panel
    ASSERT_EQ(shownTip->getChildrenCount(), 1u);
    auto* message = dynamic_cast<Sprite*>(shownTip->getChildren().front());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->getSpriteFrame(),
              SpriteFrameCache::getInstance()->getSpriteFrameByName("paysucess.png"));
    EXPECT_EQ(message->getPosition(),
              Vec2(shownTip->getContentSize().width / 2, shownTip->getContentSize().height / 2));
}

TEST_F(LifeShopTest, OneGoldShortSaysSoInTheOpenShopAndChangesNothing) {
    open(3, 175);
    const Color3B payable = shop->getTotalPriceLabel()->getColor();
    press("add");
    EXPECT_NE(shop->getTotalPriceLabel()->getColor(), payable) << "176 cannot be paid with 175";
    log.clear();
    press("Button_buy");
    EXPECT_TRUE(log.contains("金币不够"));
    EXPECT_TRUE(isOpen());
    ASSERT_NE(tip(), nullptr);
    auto* message = dynamic_cast<Sprite*>(tip()->getChildren().front());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->getSpriteFrame(),
              SpriteFrameCache::getInstance()->getSpriteFrameByName(LifeShopLayer::kNoGoldFrame));
    EXPECT_EQ(UserData::getInstance()->getGold(), 175);
    EXPECT_EQ(UserData::getInstance()->getLifeCount(), 3);

    // One life fewer is payable: the total shows so again within a frame, and buys.
    press("decrease");
    app.frames(1);
    EXPECT_EQ(shop->getTotalPriceLabel()->getColor(), payable);
    UserData::getInstance()->setGoldCount(10);
    app.frames(1);
    EXPECT_NE(shop->getTotalPriceLabel()->getColor(), payable) << "follows the gold too";
}

TEST_F(LifeShopTest, BuyingWithFiveLivesChangesNothing) {
    open(5, 500);
    press("Button_buy");
    EXPECT_TRUE(isOpen());
    EXPECT_EQ(tip(), nullptr);
    EXPECT_EQ(UserData::getInstance()->getGold(), 500);
    EXPECT_EQ(UserData::getInstance()->getLifeCount(), 5);
    EXPECT_EQ(clickCount(), 1);
}

TEST_F(LifeShopTest, APurchaseNeverRaisesLivesAboveFive) {
    // Two lives picked at 3 lives; a life comes back while the shop is open.
    open(3, 500);
    press("add");
    UserData::getInstance()->setLifeCount(4);
    press("Button_buy");
    EXPECT_EQ(UserData::getInstance()->getLifeCount(), 5);
    EXPECT_EQ(UserData::getInstance()->getGold(), 500 - 88); // only the life that fits is paid
    // A second purchase at 5 lives does nothing.
    press("Button_buy");
    EXPECT_EQ(UserData::getInstance()->getLifeCount(), 5);
    EXPECT_EQ(UserData::getInstance()->getGold(), 412);

    // Repeated purchases: one life at a time up to 5.
    open(3, 500);
    press("Button_buy");
    press("Button_buy");
    press("Button_buy");
    EXPECT_EQ(UserData::getInstance()->getLifeCount(), 5);
    EXPECT_EQ(UserData::getInstance()->getGold(), 500 - 2 * 88);
}

TEST_F(LifeShopTest, TheTipIsRemovedAfterOnePointSixSeconds) {
    open(1, 1000);
    press("Button_buy");
    Lumo_TipSprite* first = tip();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getOpacity(), 0);
    EXPECT_EQ(first->getScale(), 0.0f);
    app.advance(0.3);
    EXPECT_EQ(first->getOpacity(), 255);
    EXPECT_FLOAT_EQ(first->getScale(), 1.0f);
    app.advance(0.8);
    EXPECT_EQ(first->getOpacity(), 255);
    press("Button_buy"); // a second, independent tip
    EXPECT_EQ(shop->getChildrenCount(), 5u);
    app.advance(0.45);
    ASSERT_EQ(tip(), first);
    EXPECT_LT(first->getOpacity(), 60);
    app.advance(0.07); // 1.62 s after the first purchase
    EXPECT_EQ(shop->getChildrenCount(), 4u);
    EXPECT_NE(tip(), nullptr);
    app.advance(1.2);
    EXPECT_EQ(tip(), nullptr);
    EXPECT_EQ(UserData::getInstance()->getLifeCount(), 3);
}

TEST_F(LifeShopTest, BackShrinksThePanelFadesTheBackdropAndCloses) {
    open(2, 100);
    press("back");
    EXPECT_EQ(clickCount(), 1);
    EXPECT_TRUE(isOpen());
    app.frames(3);
    EXPECT_LT(dynamic_cast<Lumo_TouchLayer*>(shop->getChildByTag(222))->getOpacity(), 150);
    app.advance(0.1);
    EXPECT_EQ(shop->getParent(), nullptr);
}

TEST_F(LifeShopTest, TheShopSwallowsTouchesMeantForTheSceneBelow) {
    int below = 0;
    open(2, 100);
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&below](Touch*, Event*) {
        ++below;
        return true;
    };
    app.director().getEventDispatcher().addEventListenerWithFixedPriority(listener, 5);
    app.tap(Vec2(20, 20));
    EXPECT_EQ(below, 0);
}

TEST(TipSpriteTest, AnUnknownFrameGivesNoTipAfterTheAssertionLine) {
    testing_support::LogCapture log;
    EXPECT_EQ(Lumo_TipSprite::createWithSpriteFrameName("no-such-frame.png"), nullptr);
    EXPECT_TRUE(log.contains("Invalid spriteFrameName: no-such-frame.png"));
    EXPECT_EQ(Lumo_TipSprite::createWithSpriteFrame(nullptr), nullptr);
}

} // namespace
