// The over results scene.
#include "Classes/Game/GameOverScoreScene.h"

#include "Classes/Game/GameMainScene.h"
#include "Classes/Game/GameScene.h"
#include "Classes/Game/GameWinScoreScene.h"
#include "Classes/Game/LifeShopLayer.h"
#include "Classes/Game/MenuScreen.h"
#include "Classes/Game/SelectionGlobals.h"
#include "Classes/Game/StartScene.h"
#include "Classes/Game/UserData.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/TransitionFade.h"
#include "engine/storage/UserDefault.h"
#include "engine/ui/files/FileUtils.h"

using namespace engine;

namespace {
constexpr float kSceneFade = 0.3f;
} // namespace

GameOverScoreScene* GameOverScoreScene::create() {
    return createAndInit<GameOverScoreScene>();
}

bool GameOverScoreScene::init() {
    if (!Scene::init()) {
        return false;
    }
    enterFinish();
    MenuScreen::addKeyReleasedListener(this,
                                       [this](EventKeyboard::KeyCode key) { onKeyReleased(key); });
    MenuScreen::restartMenuTune();
    return true;
}

void GameOverScoreScene::enterFinish() {
    UserData* record = UserData::getInstance();
    Node* root = MenuScreen::addScreen(this, "GameOverScoreLayer.csb");

    Node* levelLine = MenuScreen::bindLevelLine(
        root, [this](Ref* sender) { menuBuyLifeCallBack(sender); }, lifeIcons);
    setLifeSp(record->getLifeCount());

    GameWinScoreScene::checkLevel();
    MenuScreen::showLevel(levelLine);

    goldLabel = MenuScreen::bindGoldLabel(root);

    scoreLabel = MenuScreen::child(root, "score");
    MenuScreen::setText(scoreLabel, "0");
    MenuScreen::setNumber(MenuScreen::child(root, "highscore"),
                          UserDefault::getInstance()->getIntegerForKey(songURL, 0));

    log("%s", FileUtils::getInstance()->getWritablePath().c_str());

    MenuScreen::setNumber(MenuScreen::child(root, "misskey"), record->getMissKeyNum());
    MenuScreen::setNumber(MenuScreen::child(root, "storm"), record->getStormNum());
    MenuScreen::setNumber(MenuScreen::child(root, "nicenum"), record->getNiceNum());
    MenuScreen::setNumber(MenuScreen::child(root, "perfectnum"), record->getPerfectNum());
    MenuScreen::setNumber(MenuScreen::child(root, "greatnum"), record->getGreatNum());

    backHighlight = MenuScreen::bindTouchButton(
        root, "Button_back", "m_backon",
        [this](Ref* sender, Widget::TouchEventType type) { menuBackCallBack(sender, type); });
    exitHighlight = MenuScreen::bindTouchButton(
        root, "Button_exit", "exiton",
        [this](Ref* sender, Widget::TouchEventType type) { menuOverCallBack(sender, type); });
    listHighlight = MenuScreen::bindTouchButton(
        root, "Button_list", "m_backon",
        [this](Ref* sender, Widget::TouchEventType type) { menuListCallBack(sender, type); });

    scheduleUpdate();
}

void GameOverScoreScene::setLifeSp(int n) {
    MenuScreen::showLives(lifeIcons, n);
}

void GameOverScoreScene::update(float) {
    UserData* record = UserData::getInstance();
    setLifeSp(record->getLifeCount());
    MenuScreen::setNumber(goldLabel, record->getGold());
    MenuScreen::setText(scoreLabel, GameWinScoreScene::changeDigit(MenuScreen::numberOf(scoreLabel),
                                                                   record->getScore()));
}

void GameOverScoreScene::menuBuyLifeCallBack(Ref*) {
    MenuScreen::buyLife(this);
}

void GameOverScoreScene::menuBackCallBack(Ref*, Widget::TouchEventType type) {
    MenuScreen::highlightTouch(type, backHighlight, [] {
        Director::getInstance()->replaceScene(
            TransitionFade::create(kSceneFade, GameMainScene::create()));
    });
}

void GameOverScoreScene::menuOverCallBack(Ref*, Widget::TouchEventType type) {
    MenuScreen::highlightTouch(type, exitHighlight, [this] {
        if (UserData::getInstance()->getLifeCount() > 0) {
            // The selection globals still hold the play that just ended.
            Director::getInstance()->replaceScene(
                TransitionFade::create(kSceneFade, GameScene::create()));
        } else if (LifeShopLayer* shop = LifeShopLayer::create()) {
            addChild(shop);
        }
    });
}

void GameOverScoreScene::menuListCallBack(Ref*, Widget::TouchEventType type) {
    MenuScreen::highlightTouch(type, listHighlight,
                               [] { MenuScreen::callHost("ShowLeaderboards"); });
}

void GameOverScoreScene::onKeyReleased(EventKeyboard::KeyCode key) {
    if (MenuScreen::isBackKey(key)) {
        Director::getInstance()->replaceScene(StartScene::create());
    }
}
