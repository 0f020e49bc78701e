// The title scene.
#include "Classes/Game/app/StartScene.h"

#include "Classes/Game/app/SelectionGlobals.h"
#include "Classes/Game/menus/GameMainScene.h"
#include "Classes/Game/menus/MenuScreen.h"
#include "Classes/Game/settings/SettingsScene.h"
#include "Classes/Lumo/Lumo_KeyFocus.h"
#include "engine/core/director/Director.h"
#include "engine/core/director/TransitionFade.h"
#include "engine/ui/widgets/Widget.h"

using namespace engine;

namespace {

constexpr float kSceneFade = 0.08f;

void openSongList(int32_t mode) {
    MenuScreen::playClickSound();
    gameMode = mode;
    Director::getInstance()->replaceScene(
        TransitionFade::create(kSceneFade, GameMainScene::create()));
}

} // namespace

StartScene* StartScene::create() {
    return createAndInit<StartScene>();
}

bool StartScene::init() {
    if (!Scene::init()) {
        return false;
    }
    Node* root = MenuScreen::addScreen(this, "StartScene.csb");
    if (auto* builtin = dynamic_cast<Widget*>(MenuScreen::child(root, "Button_app"))) {
        builtin->addClickEventListener([this](Ref* sender) { menuAPPCallBack(sender); });
    }
    if (auto* device = dynamic_cast<Widget*>(MenuScreen::child(root, "Button_local"))) {
        device->addClickEventListener([this](Ref* sender) { menuLocalCallBack(sender); });
    }
    if (auto* settings = dynamic_cast<Widget*>(MenuScreen::child(root, "Button_settings"))) {
        settings->addClickEventListener([this](Ref* sender) { menuSettingsCallBack(sender); });
    }
    if (Lumo_KeyFocus* focus = MenuScreen::addKeyFocus(
            this, root, {"Button_app", "Button_local", "Button_settings"})) {
        for (auto key : {EventKeyboard::KeyCode::KEY_S, EventKeyboard::KeyCode::KEY_F2}) {
            focus->addHotKey(key, [this] { menuSettingsCallBack(nullptr); });
        }
    }
    MenuScreen::restartMenuTune();
    MenuScreen::addKeyReleasedListener(this,
                                       [this](EventKeyboard::KeyCode key) { onKeyReleased(key); });
    return true;
}

void StartScene::menuAPPCallBack(Ref*) {
    openSongList(0);
}

void StartScene::menuLocalCallBack(Ref*) {
    openSongList(1);
}

void StartScene::menuSettingsCallBack(Ref*) {
    if (m_leaving) {
        return;
    }
    m_leaving = true;
    MenuScreen::playClickSound();
    Director::getInstance()->replaceScene(
        TransitionFade::create(kSceneFade, SettingsScene::create()));
}

void StartScene::onKeyReleased(EventKeyboard::KeyCode key) {
    if (MenuScreen::isBackKey(key)) {
        MenuScreen::callHost("KeyBackClick");
    }
}
