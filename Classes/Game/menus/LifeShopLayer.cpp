// The life shop.
#include "Classes/Game/menus/LifeShopLayer.h"

#include "Classes/Game/menus/MenuScreen.h"
#include "Classes/Game/record/UserData.h"
#include "Classes/Lumo/Lumo_KeyFocus.h"
#include "Classes/Lumo/Lumo_TipSprite.h"
#include "Classes/Lumo/Lumo_TouchLayer.h"
#include "engine/base/Log.h"
#include "engine/core/actions/Actions.h"
#include "engine/core/director/Director.h"
#include "engine/ui/nodes/Sprite.h"
#include "engine/ui/widgets/Widget.h"

#include <algorithm>

using namespace engine;

namespace {

constexpr int kBackdropTag = 222;
// Opacity out of 255, so the black layer covers the scene at about 39%.
constexpr uint8_t kShopAlpha = 100;
constexpr float kOpenTime = 0.2f;
constexpr float kCloseTime = 0.1f;
const Color3B kPayable(255, 255, 255);
const Color3B kUnpayable(255, 70, 70);

// A node that is null or not a Widget is skipped, so a button absent from the scene file leaves
// the rest of the shop working.
void bindClick(Node* node, std::function<void(Ref*)> handler) {
    if (auto* button = dynamic_cast<Widget*>(node)) {
        button->addClickEventListener(std::move(handler));
    }
}

} // namespace

LifeShopLayer* LifeShopLayer::create() {
    return createAndInit<LifeShopLayer>();
}

// Binds the scene file's labels and buttons, then starts the opening animation and the per-frame
// colour check. The quantity and total live only in the label texts, which the button handlers
// read back with numberOf and rewrite.
bool LifeShopLayer::init() {
    if (!LayerColor::init()) {
        return false;
    }
    // The dimming is the shop's own: its panel and backdrop keep their opacity.
    setCascadeOpacityEnabled(false);
    setColor(Color3B(0, 0, 0));
    setOpacity(kShopAlpha);

    // Added before the scene file's nodes, so at equal z-order it lies beneath the panel.
    if (Lumo_TouchLayer* backdrop = Lumo_TouchLayer::create()) {
        backdrop->setTag(kBackdropTag);
        addChild(backdrop);
    }
    Node* root = MenuScreen::addSceneFile(this, "BuyLifeLayer.csb");
    Node* panel = MenuScreen::child(root, "s_life_bg_1");
    bindClick(MenuScreen::child(panel, "add"), [this](Ref* sender) { menuAddCallBack(sender); });
    bindClick(MenuScreen::child(panel, "decrease"),
              [this](Ref* sender) { menuJianCallBack(sender); });
    bindClick(MenuScreen::child(panel, "back"), [this](Ref* sender) { menuOverCallBack(sender); });

    priceLabel = MenuScreen::child(panel, "price");
    MenuScreen::setNumber(priceLabel, kPrice);
    numLabel = MenuScreen::child(panel, "num");
    MenuScreen::setText(numLabel, "1");
    Node* buy = MenuScreen::child(panel, "Button_buy");
    bindClick(buy, [this](Ref* sender) { menuRmbCallBack(sender); });
    totalPriceLabel = MenuScreen::child(buy, "totalprice");
    // One life is preselected, so the total starts at the unit price; plus and minus then keep it
    // at quantity × kPrice.
    MenuScreen::setNumber(totalPriceLabel, kPrice);

    // The keyboard: arrows over the four buttons (buy first), Return presses, Escape closes the
    // shop and nothing under it.
    if (Lumo_KeyFocus* focus = Lumo_KeyFocus::create()) {
        Node* back = MenuScreen::child(panel, "back");
        for (const char* name : {"Button_buy", "add", "decrease", "back"}) {
            focus->addTarget(MenuScreen::child(panel, name));
        }
        // menuOverCallBack finds the panel through its sender's parent, so Escape hands it the
        // back button, just as a click does.
        focus->setBackHandler([this, back] { menuOverCallBack(back); });
        focus->setModal(true);
        addChild(focus, 10);
    }

    if (panel != nullptr) {
        enterAtion(panel);
    }
    // Sets the colour at once instead of leaving it to the first update.
    showPayable();
    scheduleUpdate();
    return true;
}

void LifeShopLayer::update(float) {
    showPayable();
}

void LifeShopLayer::showPayable() {
    if (totalPriceLabel != nullptr) {
        totalPriceLabel->setColor(canPay() ? kPayable : kUnpayable);
    }
}

bool LifeShopLayer::canPay() const {
    // Compares with the total as displayed. Equality is enough: 88 gold pays for one life.
    return MenuScreen::numberOf(totalPriceLabel) <= UserData::getInstance()->getGold();
}

void LifeShopLayer::enterAtion(Node* panel) {
    // The zero values must be set before the actions run, because ScaleTo starts from the node's
    // current scale.
    panel->setOpacity(0);
    panel->setScale(0.0f);
    panel->runAction(Spawn::create(FadeIn::create(kOpenTime), ScaleTo::create(kOpenTime, 1.0f)));
}

void LifeShopLayer::quiteAtion(Node* panel) {
    // A second press during the 0.1 s animation would otherwise queue another removal. The flag is
    // not reset, since the shop goes away afterwards.
    if (m_closing) {
        return;
    }
    m_closing = true;
    if (panel != nullptr) {
        // The removal is the last step of the sequence: taking the shop out sooner would take the
        // panel with it and cut the animation short.
        panel->runAction(Sequence::create(
            Spawn::create(FadeOut::create(kCloseTime), ScaleTo::create(kCloseTime, 0.0f)),
            CallFunc::create([this] { quite(); })));
    }
    if (auto* backdrop = dynamic_cast<Lumo_TouchLayer*>(getChildByTag(kBackdropTag))) {
        backdrop->quitAtion();
    }
}

void LifeShopLayer::quite() {
    // This may release the last reference to the shop, so no member may be touched after it.
    removeFromParent();
}

void LifeShopLayer::menuAddCallBack(Ref*) {
    MenuScreen::playClickSound();
    const int lives = UserData::getInstance()->getLifeCount();
    const int n = MenuScreen::numberOf(numLabel);
    // Limits the quantity to the free life slots. With 3 lives the limit is 2: the first press
    // goes from 1 to 2, and further ones only click.
    if (n < kMaxLives - lives) {
        MenuScreen::setNumber(numLabel, n + 1);
        MenuScreen::setNumber(totalPriceLabel, (n + 1) * kPrice);
        showPayable();
    }
}

void LifeShopLayer::menuJianCallBack(Ref*) {
    MenuScreen::playClickSound();
    const int n = MenuScreen::numberOf(numLabel);
    // The quantity stops at 1, the smallest purchase.
    if (n > 1) {
        MenuScreen::setNumber(numLabel, n - 1);
        MenuScreen::setNumber(totalPriceLabel, (n - 1) * kPrice);
        showPayable();
    }
}

void LifeShopLayer::menuRmbCallBack(Ref*) {
    MenuScreen::playClickSound();
    UserData* record = UserData::getInstance();
    const int n = MenuScreen::numberOf(numLabel);
    const int gold = record->getGold();
    const int lives = record->getLifeCount();
    const int total = MenuScreen::numberOf(totalPriceLabel);
    // With 5 or more lives there is nothing to sell. Returning here also keeps the upper bound of
    // the clamp below at 1 or more, as std::clamp needs a range that is not inverted.
    if (lives > kMaxLives - 1) {
        return;
    }
    // The quantity was limited when it was raised; lives credited since (or an earlier purchase)
    // may have made it too large, and lives never go above 5: buy only what fits, pay for that.
    const int bought = std::clamp(n, 0, kMaxLives - lives);
    // The displayed total holds only for the displayed quantity. With 3 chosen but 4 lives by now,
    // one life is bought for 88, not the 264 shown.
    const int cost = bought == n ? total : bought * kPrice;
    // Checked before either write, so a refused purchase changes neither gold nor lives.
    if (gold < cost) {
        // The shop stays open and says so: the player may buy fewer lives.
        log("金币不够");
        showTip(kNoGoldFrame);
        return;
    }
    // With 200 gold, 3 lives and a quantity of 2, this leaves 24 gold and 5 lives.
    record->setGoldCount(gold - cost);
    record->setLifeCount(lives + bought);
    showTip("paysucess.png");
}

void LifeShopLayer::showTip(const char* textFrame) {
    Lumo_TipSprite* tip = Lumo_TipSprite::createWithSpriteFrameName("s_bg.png");
    if (tip == nullptr) {
        return; // only the message is missing
    }
    // Order 20 puts the tip above the key focus at 10 and the children at the default order.
    addChild(tip, 20);
    if (Sprite* text = Sprite::createWithSpriteFrameName(textFrame)) {
        const Size size = tip->getContentSize();
        // Child positions count from the parent's lower left corner, so half the tip's size is its
        // middle.
        text->setPosition(size.width / 2, size.height / 2);
        tip->addChild(text);
    }
    const Size window = Director::getInstance()->getWinSize();
    tip->setPosition(window.width / 2, window.height / 2);
    tip->tipAtion();
}

void LifeShopLayer::menuOverCallBack(Ref* sender) {
    MenuScreen::playClickSound();
    auto* button = dynamic_cast<Node*>(sender);
    quiteAtion(button != nullptr ? button->getParent() : nullptr);
}
