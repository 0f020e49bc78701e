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

#include <cstdio>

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

    Node* levelLine = MenuScreen::child(root, "leveline_bg");
    if (auto* buyLife = dynamic_cast<Widget*>(MenuScreen::child(levelLine, "buylife"))) {
        buyLife->addClickEventListener([this](Ref* sender) { menuBuyLifeCallBack(sender); });
    }
    char name[32];
    for (int i = 0; i < 5; ++i) {
        std::snprintf(name, sizeof name, "lifeblack_%d", i);
        Node* slot = MenuScreen::child(levelLine, name);
        std::snprintf(name, sizeof name, "lifegray_%d", i);
        lifeIcons[i] = MenuScreen::child(slot, name);
    }
    setLifeSp(record->getLifeCount());

    GameWinScoreScene::checkLevel();
    MenuScreen::setNumber(MenuScreen::child(levelLine, "level"), record->getLevel());

    goldLabel = MenuScreen::child(MenuScreen::child(root, "buybg_diamond"), "diamondnum");
    MenuScreen::setNumber(goldLabel, record->getGold());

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

    Node* back = MenuScreen::child(root, "Button_back");
    if (auto* button = dynamic_cast<Widget*>(back)) {
        button->addTouchEventListener(
            [this](Ref* sender, Widget::TouchEventType type) { menuBackCallBack(sender, type); });
    }
    backHighlight = MenuScreen::child(back, "m_backon");
    Node* exit = MenuScreen::child(root, "Button_exit");
    if (auto* button = dynamic_cast<Widget*>(exit)) {
        button->addTouchEventListener(
            [this](Ref* sender, Widget::TouchEventType type) { menuOverCallBack(sender, type); });
    }
    exitHighlight = MenuScreen::child(exit, "exiton");
    Node* list = MenuScreen::child(root, "Button_list");
    if (auto* button = dynamic_cast<Widget*>(list)) {
        button->addTouchEventListener(
            [this](Ref* sender, Widget::TouchEventType type) { menuListCallBack(sender, type); });
    }
    listHighlight = MenuScreen::child(list, "m_backon");

    scheduleUpdate();
}

void GameOverScoreScene::setLifeSp(int n) {
    for (int i = 0; i < 5; ++i) {
        MenuScreen::setVisible(lifeIcons[i], i < n);
    }
}

void GameOverScoreScene::update(float) {
    UserData* record = UserData::getInstance();
    setLifeSp(record->getLifeCount());
    MenuScreen::setNumber(goldLabel, record->getGold());
    MenuScreen::setText(scoreLabel, GameWinScoreScene::changeDigit(MenuScreen::numberOf(scoreLabel),
                                                                   record->getScore()));
}

void GameOverScoreScene::menuBuyLifeCallBack(Ref*) {
    MenuScreen::playClickSound();
    if (UserData::getInstance()->getLifeCount() < LifeShopLayer::kMaxLives) {
        if (LifeShopLayer* shop = LifeShopLayer::create()) {
            addChild(shop);
        }
    }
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
