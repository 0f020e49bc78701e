// SETTINGS from the title and free play: a setting switched from the keyboard or by a click is
// kept in the settings store outside the player record; with free play on, a song starts and a
// play is retried without a life, a quit play costs none, and the song list says so.
#include "Classes/Game/app/SelectionGlobals.h"
#include "Classes/Game/app/StartScene.h"
#include "Classes/Game/menus/GameMainScene.h"
#include "Classes/Game/menus/LifeShopLayer.h"
#include "Classes/Game/play/GameScene.h"
#include "Classes/Game/play/PauseLayer.h"
#include "Classes/Game/record/UserData.h"
#include "Classes/Game/results/GameOverScoreScene.h"
#include "Classes/Game/settings/GameSettings.h"
#include "Classes/Game/settings/SettingsScene.h"
#include "engine/storage/UserDefault.h"
#include "engine/ui/widgets/Button.h"
#include "engine/ui/widgets/ListView.h"
#include "engine/ui/widgets/Text.h"
#include "tests/game/menus/MenuFixture.h"

#include <gtest/gtest.h>

using namespace engine;
using menus_test::MenuFixture;

namespace {

class SettingsTest : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        loadSheets();
        createRecord();
    }
    SettingsScene* settings() { return advanceUntilRunning<SettingsScene>(); }
    std::string freePlayRow() {
        return settings()->rowButton(SettingsScene::FreePlay)->getTitleText();
    }
    bool shopOpen() const {
        for (Node* child : app.director().getRunningScene()->getChildren()) {
            if (dynamic_cast<LifeShopLayer*>(child) != nullptr) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(SettingsTest, FreePlayIsSwitchedByKeyOrClickAndKeptOutsideTheRecord) {
    show(StartScene::create());
    EXPECT_FALSE(GameSettings::freePlay()) << "off by default";
    app.pressKey(EventKeyboard::KeyCode::KEY_S);
    ASSERT_NE(settings(), nullptr);
    EXPECT_EQ(freePlayRow(), "Free play   Off");
    app.pressKey(EventKeyboard::KeyCode::KEY_ENTER); // the first row is highlighted
    EXPECT_TRUE(GameSettings::freePlay());
    EXPECT_EQ(freePlayRow(), "Free play   On");
    EXPECT_TRUE(UserDefault::getInstance()->getBoolForKey("fallbeat.freePlay"));
    tapNode(settings()->rowButton(SettingsScene::FreePlay));
    EXPECT_FALSE(GameSettings::freePlay());
    app.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    EXPECT_NE(advanceUntilRunning<StartScene>(), nullptr) << "Escape went back to the title";

    tapNode(node("Button_settings"));
    ASSERT_NE(settings(), nullptr);
    EXPECT_EQ(freePlayRow(), "Free play   Off") << "as stored";
    EXPECT_EQ(settings()->rowText(SettingsScene::NoFail), "No fail   Off");
    app.pressKey(EventKeyboard::KeyCode::KEY_DOWN_ARROW);
    app.pressKey(EventKeyboard::KeyCode::KEY_ENTER);
    EXPECT_TRUE(GameSettings::noFail());
    EXPECT_FALSE(GameSettings::freePlay());
    EXPECT_EQ(settings()->rowButton(SettingsScene::NoFail)->getTitleText(), "No fail   On");
    EXPECT_TRUE(UserDefault::getInstance()->getBoolForKey("fallbeat.noFail"));
}

TEST_F(SettingsTest, WithFreePlayASongStartsAndRetriesWithoutALifeAndAQuitCostsNone) {
    UserData* record = UserData::getInstance();
    record->saveGameTime();
    record->setLifeCount(0);
    GameSettings::setFreePlay(true);
    gameMode = 0;
    show(GameMainScene::create());
    app.advance(1.35);
    auto* note = dynamic_cast<Text*>(node("freeplay"));
    ASSERT_NE(note, nullptr) << "the list says free play is on";
    EXPECT_EQ(note->getString(), "FREE PLAY");
    auto* list = dynamic_cast<ListView*>(node("songListView"));
    ASSERT_NE(list, nullptr);
    tapNode(list->getItem(1)->getChildByName("Button"));
    EXPECT_FALSE(shopOpen());
    ASSERT_NE(advanceUntilRunning<GameScene>(0.4), nullptr);
    app.advance(1.0);
    app.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE); // pause
    app.pressKey(EventKeyboard::KeyCode::KEY_Q);      // quit the play
    EXPECT_NE(advanceUntilRunning<GameMainScene>(0.5), nullptr);
    EXPECT_EQ(record->getLifeCount(), 0) << "a quit play costs no life";

    show(GameOverScoreScene::create());
    app.pressKey(EventKeyboard::KeyCode::KEY_R);
    EXPECT_FALSE(shopOpen());
    EXPECT_NE(advanceUntilRunning<GameScene>(0.4), nullptr);

    GameSettings::setFreePlay(false);
    show(GameMainScene::create());
    app.advance(1.35);
    EXPECT_EQ(node("freeplay"), nullptr);
}

} // namespace
