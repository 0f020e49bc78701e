// The game-over banner and its hand-over to the over results scene.
#include "Classes/Game/play/GameOverLayer.h"

#include "Classes/Game/results/GameOverScoreScene.h"
#include "engine/ui/nodes/Sprite.h"

using namespace engine;

GameOverLayer::GameOverLayer() : EndOfPlayLayer(100, "GameOverLayer.csb") {}

GameOverLayer* GameOverLayer::create() {
    return createAndInit<GameOverLayer>();
}

Node* GameOverLayer::findBanner(Node* root) {
    return dynamic_cast<Sprite*>(root->getChildByName("gameover"));
}

Scene* GameOverLayer::createResults() {
    return GameOverScoreScene::create();
}
