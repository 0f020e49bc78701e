// The song-cleared banner, its blinking star and the hand-over to the win results scene.
#include "Classes/Game/play/GameWinLayer.h"

#include "Classes/Game/results/GameWinScoreScene.h"
#include "engine/core/actions/Actions.h"

using namespace engine;

// Gives EndOfPlayLayer what is particular to a win: dimming, scene file, banner node, blinking
// star and results scene.
GameWinLayer::GameWinLayer() : EndOfPlayLayer(50, "GameWinLayer.csb") {}

GameWinLayer* GameWinLayer::create() {
    return createAndInit<GameWinLayer>();
}

Node* GameWinLayer::findBanner(Node* root) {
    return root->getChildByName("winbg_1");
}

void GameWinLayer::dressBanner(Node* banner) {
    // A banner without the star gets no blink.
    if (Node* star = banner->getChildByName("win_5")) {
        // Four 0.4 s fades make a 1.6 s cycle; ending at 255 lets each repeat start from full
        // opacity.
        star->runAction(RepeatForever::create(
            Sequence::create(FadeTo::create(0.4f, 100), FadeTo::create(0.4f, 200),
                             FadeTo::create(0.4f, 100), FadeTo::create(0.4f, 255))));
    }
}

Scene* GameWinLayer::createResults() {
    return GameWinScoreScene::create();
}
