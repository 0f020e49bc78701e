// The over results scene.
#include "Classes/Game/results/GameOverScoreScene.h"

#include "Classes/Game/menus/MenuScreen.h"
#include "Classes/Game/record/PlayHistory.h"
#include "Classes/Game/record/UserData.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/ui/widgets/Text.h"

using namespace engine;

namespace {

// The marks under the title (centred at 770): "FAILED", and "NO FAIL" beside it.
constexpr const char* kMarkFont = "DejaVuSans-Bold.ttf";
constexpr float kFailedFontSize = 34.0f;
constexpr float kNoFailFontSize = 28.0f;
constexpr float kFailedX = 770.0f;
constexpr float kMarkSpread = 90.0f;
constexpr float kMarkY = 604.0f;
const Color3B kFailedColour(255, 120, 130);

} // namespace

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

    if (root != nullptr) {
        // The play was lost: the results say so under their title, and, when the life ran out
        // and the play went on, that too.
        const bool noFail = PlayHistory::lastPlay().noFail;
        if (Text* mark = Text::create("FAILED", kMarkFont, kFailedFontSize)) {
            mark->setName("failed");
            mark->setTextColor(kFailedColour);
            mark->setPosition(noFail ? kFailedX - kMarkSpread : kFailedX, kMarkY);
            root->addChild(mark);
        }
        if (noFail) {
            if (Text* mark = Text::create("NO FAIL", kMarkFont, kNoFailFontSize)) {
                mark->setName("nofail");
                mark->setTextColor(kFailedColour);
                mark->setPosition(kFailedX + kMarkSpread, kMarkY);
                root->addChild(mark);
            }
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
