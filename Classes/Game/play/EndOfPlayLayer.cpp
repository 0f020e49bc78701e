// The end-of-play banner overlay: backdrop, banner timeline and hand-over to the results scene.
#include "Classes/Game/play/EndOfPlayLayer.h"

#include "Classes/Lumo/Lumo_TouchLayer.h"
#include "engine/core/actions/Actions.h"
#include "engine/core/director/Director.h"
#include "engine/core/director/TransitionFade.h"
#include "engine/core/memory/RefPtr.h"
#include "engine/core/nodes/Scene.h"
#include "engine/ui/scene/SceneFileLoader.h"

using namespace engine;

namespace {
constexpr int kBackdropTag = 222;
constexpr float kDesignWidth = 1280.0f;
} // namespace

bool EndOfPlayLayer::init() {
    if (!LayerColor::init()) {
        return false;
    }
    // The dimming is the overlay's own; the banner keeps its full opacity.
    setCascadeOpacityEnabled(false);
    Lumo_TouchLayer* backdrop = Lumo_TouchLayer::create();
    backdrop->setTag(kBackdropTag);
    addChild(backdrop);
    setColor(Color3B(0, 0, 0));
    setOpacity(m_dimOpacity);

    Node* banner = nullptr;
    if (Node* root = SceneFileLoader::createNode(m_sceneFile)) {
        root->setContentSize(Director::getInstance()->getVisibleSize());
        SceneFileLoader::doLayout(root);
        addChild(root);
        banner = findBanner(root);
    }
    if (banner) {
        dressBanner(banner);
    }
    enterAtion(banner);
    return true;
}

void EndOfPlayLayer::enterAtion(Node* banner) {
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

void EndOfPlayLayer::quiteAtion(Node* banner) {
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

void EndOfPlayLayer::showResults() {
    // The overlay stays on the field through the fade, so that its dimming lasts until the
    // results scene: removed first, it would show the bare field for the first half of the fade.
    if (auto* results = TransitionFade::create(1.0f, createResults())) {
        Director::getInstance()->replaceScene(results);
    }
}
