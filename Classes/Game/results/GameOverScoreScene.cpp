// The over results scene.
#include "Classes/Game/results/GameOverScoreScene.h"

#include "Classes/Game/menus/MenuScreen.h"
#include "Classes/Game/record/PlayHistory.h"
#include "Classes/Game/record/UserData.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/ui/widgets/Text.h"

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

    if (PlayHistory::lastPlay().noFail && root != nullptr) {
        // The life ran out and the play went on: the results say so.
        if (Text* mark = Text::create("NO FAIL", "DejaVuSans-Bold.ttf", 28)) {
            mark->setName("nofail");
            mark->setTextColor(Color3B(255, 120, 130));
            mark->setPosition(770, 604);
            root->addChild(mark);
        }
    }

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
