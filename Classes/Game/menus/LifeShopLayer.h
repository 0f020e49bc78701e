// The life shop: a dialog that exchanges gold for lives at 88 gold a life, the quantity picked
// with plus and minus.
#pragma once

#include "engine/core/nodes/LayerColor.h"

namespace engine {
class Node;
class Ref;
} // namespace engine

// Opened (only with 4 lives or fewer) by the song list, both results scenes and the retry,
// added to their scene at the default z-order; it closes itself. Reads and writes only the
// player record. The labels' texts are its state. A purchase never raises lives above 5: it
// buys at most 5 - lives and charges only for those; without the gold for it the shop stays
// open and says so. Main thread only.
class LifeShopLayer : public engine::LayerColor {
public:
    static constexpr int kPrice = 88;   // gold per life
    static constexpr int kMaxLives = 5; // lives the shop fills up to
    // The tip's text when the gold does not cover the total.
    static constexpr const char* kNoGoldFrame = "s_nogold.png";

    // Autoreleased, or null when init fails.
    static LifeShopLayer* create();
    bool init() override;
    // Keeps the total shown as payable or not as the gold changes.
    void update(float dt) override;
    // The gold covers the total shown.
    bool canPay() const;

    // Pops the panel in: opacity 0 and scale 0, then fade-in and scale to 1 together over 0.2 s.
    void enterAtion(engine::Node* panel);
    // Shrinks and fades the panel (0.1 s) and then removes the shop; fades the backdrop out.
    void quiteAtion(engine::Node* panel);
    // Removes the shop from its parent.
    void quite();

    void menuAddCallBack(engine::Ref* sender);
    void menuJianCallBack(engine::Ref* sender);
    void menuRmbCallBack(engine::Ref* sender);
    void menuOverCallBack(engine::Ref* sender);

    engine::Node* getNumLabel() const { return numLabel; }
    engine::Node* getPriceLabel() const { return priceLabel; }
    engine::Node* getTotalPriceLabel() const { return totalPriceLabel; }

protected:
    LifeShopLayer() = default;
    ENGINE_ALLOW_CREATE;

private:
    // The total in red while the gold does not cover it.
    void showPayable();
    // The self-removing tip "s_bg.png" with `textFrame` in its middle, at the window's centre.
    void showTip(const char* textFrame);

    // Owned by the shop's child tree: quantity ("num"), unit price ("price"), total
    // ("totalprice").
    engine::Node* numLabel = nullptr;
    engine::Node* priceLabel = nullptr;
    engine::Node* totalPriceLabel = nullptr;
    bool m_closing = false; // closing animation running
};
