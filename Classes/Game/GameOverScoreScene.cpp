// The over results scene.
#include "Classes/Game/GameOverScoreScene.h"

#include "Classes/Game/MenuScreen.h"
#include "Classes/Game/UserData.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"

using namespace engine;

GameOverScoreScene* GameOverScoreScene::create() {
    return createAndInit<GameOverScoreScene>();
}

void GameOverScoreScene::enterFinish() {
    UserData* record = UserData::getInstance();
    Node* root = buildScreen("GameOverScoreLayer.csb");

    log("%s", FileUtils::getInstance()->getWritablePath().c_str());

    MenuScreen::setNumber(MenuScreen::child(root, "misskey"), record->getMissKeyNum());
    MenuScreen::setNumber(MenuScreen::child(root, "storm"), record->getStormNum());
    MenuScreen::setNumber(MenuScreen::child(root, "nicenum"), record->getNiceNum());
    MenuScreen::setNumber(MenuScreen::child(root, "perfectnum"), record->getPerfectNum());
    MenuScreen::setNumber(MenuScreen::child(root, "greatnum"), record->getGreatNum());

    bindButtons(root);

    scheduleUpdate();
}

void GameOverScoreScene::update(float) {
    UserData* record = UserData::getInstance();
    setLifeSp(record->getLifeCount());
    MenuScreen::setNumber(goldLabel, record->getGold());
    MenuScreen::setText(scoreLabel,
                        changeDigit(MenuScreen::numberOf(scoreLabel), record->getScore()));
}

void GameOverScoreScene::menuOverCallBack(Ref*, Widget::TouchEventType type) {
    MenuScreen::highlightTouch(type, exitHighlight, [this] { retry(); });
}
