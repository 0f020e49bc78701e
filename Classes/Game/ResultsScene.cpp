// The results scenes' shared set-up, buttons and life shop.
#include "Classes/Game/ResultsScene.h"

#include "Classes/Game/GameMainScene.h"
#include "Classes/Game/GameWinScoreScene.h"
#include "Classes/Game/MenuScreen.h"
#include "Classes/Game/SelectionGlobals.h"
#include "Classes/Game/StartScene.h"
#include "Classes/Game/UserData.h"
#include "engine/core/Director.h"
#include "engine/core/TransitionFade.h"
#include "engine/storage/UserDefault.h"

using namespace engine;

namespace {
constexpr float kSceneFade = 0.3f;
} // namespace

bool ResultsScene::init() {
    if (!Scene::init()) {
        return false;
    }
    enterFinish();
    MenuScreen::addKeyReleasedListener(this,
                                       [this](EventKeyboard::KeyCode key) { onKeyReleased(key); });
    MenuScreen::restartMenuTune();
    return true;
}

Node* ResultsScene::buildScreen(const std::string& sceneFile) {
    Node* root = MenuScreen::addScreen(this, sceneFile);

    Node* levelLine = MenuScreen::bindLevelLine(
        root, [this](Ref* sender) { menuBuyLifeCallBack(sender); }, lifeIcons);
    setLifeSp(UserData::getInstance()->getLifeCount());

    // Experience, level and total score are worked out once per visit, before the level shows.
    GameWinScoreScene::checkLevel();
    MenuScreen::showLevel(levelLine);

    goldLabel = MenuScreen::bindGoldLabel(root);

    scoreLabel = MenuScreen::child(root, "score");
    MenuScreen::setText(scoreLabel, "0");
    MenuScreen::setNumber(MenuScreen::child(root, "highscore"),
                          UserDefault::getInstance()->getIntegerForKey(songURL, 0));
    return root;
}

void ResultsScene::bindButtons(Node* root) {
    backHighlight = MenuScreen::bindTouchButton(
        root, "Button_back", "m_backon",
        [this](Ref* sender, Widget::TouchEventType type) { menuBackCallBack(sender, type); });
    exitHighlight = MenuScreen::bindTouchButton(
        root, "Button_exit", "exiton",
        [this](Ref* sender, Widget::TouchEventType type) { menuOverCallBack(sender, type); });
    listHighlight = MenuScreen::bindTouchButton(
        root, "Button_list", "m_backon",
        [this](Ref* sender, Widget::TouchEventType type) { menuListCallBack(sender, type); });
}

void ResultsScene::setLifeSp(int n) {
    MenuScreen::showLives(lifeIcons, n);
}

void ResultsScene::menuBuyLifeCallBack(Ref*) {
    MenuScreen::buyLife(this);
}

void ResultsScene::menuBackCallBack(Ref*, Widget::TouchEventType type) {
    MenuScreen::highlightTouch(type, backHighlight, [] {
        Director::getInstance()->replaceScene(
            TransitionFade::create(kSceneFade, GameMainScene::create()));
    });
}

void ResultsScene::menuListCallBack(Ref*, Widget::TouchEventType type) {
    MenuScreen::highlightTouch(type, listHighlight,
                               [] { MenuScreen::callHost("ShowLeaderboards"); });
}

void ResultsScene::onKeyReleased(EventKeyboard::KeyCode key) {
    if (MenuScreen::isBackKey(key)) {
        Director::getInstance()->replaceScene(StartScene::create());
    }
}
