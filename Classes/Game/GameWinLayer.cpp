// The song-cleared banner, its blinking star and the hand-over to the win results scene.
#include "Classes/Game/GameWinLayer.h"

#include "Classes/Game/GameWinScoreScene.h"
#include "Classes/Lumo/Lumo_TouchLayer.h"
#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/RefPtr.h"
#include "engine/core/TransitionFade.h"
#include "engine/ui/scene/SceneFileLoader.h"

using namespace engine;

namespace {
constexpr int kBackdropTag = 222;
constexpr float kDesignWidth = 1280.0f;
} // namespace

GameWinLayer* GameWinLayer::create() {
    return createAndInit<GameWinLayer>();
}

bool GameWinLayer::init() {
    if (!LayerColor::init()) {
        return false;
    }
    // The dimming is the overlay's own; the banner keeps its full opacity.
    setCascadeOpacityEnabled(false);
    Lumo_TouchLayer* backdrop = Lumo_TouchLayer::create();
    backdrop->setTag(kBackdropTag);
    addChild(backdrop);
    setColor(Color3B(0, 0, 0));
    setOpacity(50);

    Node* banner = nullptr;
    if (Node* root = SceneFileLoader::createNode("GameWinLayer.csb")) {
        root->setContentSize(Director::getInstance()->getVisibleSize());
        SceneFileLoader::doLayout(root);
        addChild(root);
        banner = root->getChildByName("winbg_1");
    }
    if (Node* star = banner ? banner->getChildByName("win_5") : nullptr) {
        star->runAction(RepeatForever::create(
            Sequence::create(FadeTo::create(0.4f, 100), FadeTo::create(0.4f, 200),
                             FadeTo::create(0.4f, 100), FadeTo::create(0.4f, 255))));
    }
    enterAtion(banner);
    return true;
}

void GameWinLayer::enterAtion(Node* banner) {
    if (!banner) {
        // A scene file without its banner would otherwise leave the player on a frozen field.
        runAction(CallFunc::create([this] { showResults(); }));
        return;
    }
    const Vec2 target = banner->getPosition();
    banner->setPosition(banner->getContentSize().width / 2 + kDesignWidth, target.y);
    banner->runAction(Sequence::create(EaseSineOut::create(MoveTo::create(0.2f, target)),
                                       DelayTime::create(1.5f),
                                       CallFuncN::create([this](Node* n) { quiteAtion(n); })));
}

void GameWinLayer::quiteAtion(Node* banner) {
    if (!banner) {
        return;
    }
    const Vec2 exit(0 - banner->getContentSize().width / 2, banner->getPositionY());
    banner->runAction(Sequence::create(EaseSineOut::create(MoveTo::create(0.2f, exit)),
                                       CallFunc::create([this] { showResults(); })));
    if (auto* backdrop = dynamic_cast<Lumo_TouchLayer*>(getChildByTag(kBackdropTag))) {
        backdrop->quitAtion();
    }
}

void GameWinLayer::showResults() {
    // Removing the overlay may free it: keep it alive until the hand-over is done.
    RefPtr<GameWinLayer> self(this);
    removeFromParent();
    if (auto* results = TransitionFade::create(1.0f, GameWinScoreScene::create())) {
        Director::getInstance()->replaceScene(results);
    }
}
