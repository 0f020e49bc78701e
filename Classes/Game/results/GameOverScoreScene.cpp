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

// The marks in the middle of the headline, where the won screen stamps its grade: "FAILED",
// and "NO FAIL" under it.
constexpr const char* kMarkFont = "DejaVuSans-Bold.ttf";
constexpr float kFailedFontSize = 64.0f;
constexpr float kNoFailFontSize = 28.0f;
constexpr float kMarkX = 640.0f;
constexpr float kFailedY = 470.0f;
constexpr float kNoFailY = 408.0f;
const Color3B kFailedColour(255, 120, 130);

} // namespace

GameOverScoreScene* GameOverScoreScene::create() {
    return createAndInit<GameOverScoreScene>();
}

void GameOverScoreScene::enterFinish() {
    Node* root = buildScreen("GameOverScoreLayer.csb");

    log("%s", FileUtils::getInstance()->getWritablePath().c_str());

    bindButtons(root);

    if (root != nullptr) {
        // The play was lost: the results say so where a won play shows its grade, and, when
        // the life ran out and the play went on, that too.
        if (Text* mark = Text::create("FAILED", kMarkFont, kFailedFontSize)) {
            mark->setName("failed");
            mark->setTextColor(kFailedColour);
            mark->setPosition(kMarkX, kFailedY);
            root->addChild(mark);
        }
        if (PlayHistory::lastPlay().noFail) {
            if (Text* mark = Text::create("NO FAIL", kMarkFont, kNoFailFontSize)) {
                mark->setName("nofail");
                mark->setTextColor(kFailedColour);
                mark->setPosition(kMarkX, kNoFailY);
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
