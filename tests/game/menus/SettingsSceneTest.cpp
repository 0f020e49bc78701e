// The settings screen: reached from the title by its button and by S or F2, every change put in
// force on the engine's players and the platform at once and kept under "fallbeat." keys, and
// damaged stored values read back as their defaults. The lane keys are asked for one lane after
// another, with the game's own keys and keys given twice refused.
#include "Classes/Game/settings/SettingsScene.h"
#include "Classes/Game/app/StartScene.h"
#include "Classes/Game/settings/GameSettings.h"
#include "engine/storage/UserDefault.h"
#include "engine/ui/widgets/Button.h"
#include "tests/game/menus/MenuFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

using namespace engine;
using menus_test::MenuFixture;
using Key = EventKeyboard::KeyCode;

namespace {

class SettingsSceneTest : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        loadSheets();
        GameSettings::setPlatformHook([this](const GameSettings& s) { applied.push_back(s); });
    }
    void TearDown() override {
        GameSettings::setPlatformHook(nullptr);
        MenuFixture::TearDown();
    }
    SettingsScene* openSettings() {
        show(SettingsScene::create());
        return running<SettingsScene>();
    }
    std::vector<GameSettings> applied;
};

TEST_F(SettingsSceneTest, TheTitleOpensItByButtonOrKeyAndTheBackKeyOrButtonReturns) {
    struct Case {
        const char* how;
        std::function<void()> open;
    };
    const std::vector<Case> cases = {
        {"button", [this] { app.tap(centreOf(node("Button_settings"))); }},
        {"S", [this] { app.pressKey(Key::KEY_S); }},
        {"F2", [this] { app.pressKey(Key::KEY_F2); }},
    };
    for (const Case& c : cases) {
        show(StartScene::create());
        ASSERT_NE(node("Button_app"), nullptr);
        ASSERT_NE(node("Button_settings"), nullptr);
        c.open();
        SettingsScene* settings = advanceUntilRunning<SettingsScene>();
        ASSERT_NE(settings, nullptr) << c.how;
        app.pressKey(Key::KEY_ESCAPE);
        EXPECT_NE(advanceUntilRunning<StartScene>(), nullptr) << c.how;
    }
    SettingsScene* settings = openSettings();
    app.tap(centreOf(settings->getChildByName("Button_back")));
    EXPECT_NE(advanceUntilRunning<StartScene>(), nullptr);
}

TEST_F(SettingsSceneTest, StepsWrapOrStopAndAreAppliedAndKeptAtOnce) {
    using Row = SettingsScene::Row;
    struct Case {
        Row row;
        int direction;
        double before; // the stored value
        double after;
        const char* key;
    };
    const std::vector<Case> cases = {
        {Row::MusicVolume, +1, 90, 100, GameSettings::kMusicVolumeKey}, // the top is a step
        {Row::MusicVolume, +1, 100, 0, GameSettings::kMusicVolumeKey},
        {Row::MusicVolume, -1, 0, 100, GameSettings::kMusicVolumeKey},
        {Row::EffectsVolume, -1, 60, 50, GameSettings::kEffectsVolumeKey},
        {Row::AudioOffset, +1, 500, 500, GameSettings::kAudioOffsetKey},
        {Row::AudioOffset, -1, -500, -500, GameSettings::kAudioOffsetKey},
        {Row::AudioOffset, +1, 12.3, 15, GameSettings::kAudioOffsetKey},
        {Row::AudioOffset, -1, 12.3, 10, GameSettings::kAudioOffsetKey},
        {Row::AudioOffset, -1, 13, 10, GameSettings::kAudioOffsetKey}, // down to the grid below
        {Row::AudioOffset, -1, 0, -5, GameSettings::kAudioOffsetKey},
        {Row::Fullscreen, +1, 0, 1, GameSettings::kFullscreenKey},
        {Row::HitErrorBar, -1, 1, 0, GameSettings::kHitErrorBarKey},
    };
    UserDefault* store = UserDefault::getInstance();
    for (const Case& c : cases) {
        if (c.row == Row::AudioOffset) {
            store->setDoubleForKey(c.key, c.before);
        } else if (c.row == Row::Fullscreen || c.row == Row::HitErrorBar) {
            store->setBoolForKey(c.key, c.before != 0);
        } else {
            store->setIntegerForKey(c.key, static_cast<int>(c.before));
        }
        SettingsScene* settings = openSettings();
        ASSERT_NE(settings, nullptr);
        audio->clear();
        applied.clear();
        settings->step(c.row, c.direction);
        const GameSettings reread = GameSettings::load();
        const GameSettings& shown = settings->settings();
        const double freePlay = GameSettings::freePlay();
        const double noFail = GameSettings::noFail();
        const double values[][2] = {{freePlay, freePlay},
                                    {noFail, noFail},
                                    {double(reread.musicVolume), double(shown.musicVolume)},
                                    {double(reread.effectsVolume), double(shown.effectsVolume)},
                                    {reread.audioOffsetMs, shown.audioOffsetMs},
                                    {double(reread.fullscreen), double(shown.fullscreen)},
                                    {double(reread.hitErrorBar), double(shown.hitErrorBar)}};
        EXPECT_DOUBLE_EQ(values[c.row][0], c.after) << c.key << " " << c.before;
        EXPECT_DOUBLE_EQ(values[c.row][1], c.after) << c.key << " " << c.before;
        ASSERT_EQ(applied.size(), 1u) << "the platform hears every change";
        EXPECT_DOUBLE_EQ(applied[0].audioOffsetMs, shown.audioOffsetMs);
        EXPECT_EQ(applied[0].fullscreen, shown.fullscreen);
        ASSERT_EQ(audio->callsOf("setBackgroundMusicVolume").size(), 1u);
        EXPECT_FLOAT_EQ(audio->callsOf("setBackgroundMusicVolume")[0].volume,
                        float(shown.musicVolume) / 100.0f);
        EXPECT_FLOAT_EQ(audio->callsOf("setEffectsVolume").at(0).volume,
                        float(shown.effectsVolume) / 100.0f);
        EXPECT_NE(settings->rowButton(c.row)->getTitleText().find(c.row == Row::AudioOffset ? "ms"
                                                                  : c.row <= Row::EffectsVolume
                                                                      ? "%"
                                                                      : "O"),
                  std::string::npos);
    }
}

TEST_F(SettingsSceneTest, KeysAndMouseReachEveryControl) {
    SettingsScene* settings = openSettings();
    ASSERT_NE(settings, nullptr);
    // Return on the music row steps it up (100 wraps to 0); Right goes to its minus.
    app.pressKey(Key::KEY_DOWN_ARROW);
    app.pressKey(Key::KEY_DOWN_ARROW);
    app.pressKey(Key::KEY_ENTER);
    EXPECT_EQ(settings->settings().musicVolume, 0);
    app.pressKey(Key::KEY_RIGHT_ARROW);
    app.pressKey(Key::KEY_ENTER);
    EXPECT_EQ(settings->settings().musicVolume, 100);
    // On to its plus, then down to the plus of the effects: 100 wraps to 0.
    app.pressKey(Key::KEY_RIGHT_ARROW);
    app.pressKey(Key::KEY_DOWN_ARROW);
    app.pressKey(Key::KEY_ENTER);
    EXPECT_EQ(settings->settings().effectsVolume, 0);
    EXPECT_EQ(settings->settings().musicVolume, 100);
    app.tap(centreOf(settings->getChildByName("minus_4")));
    EXPECT_DOUBLE_EQ(settings->settings().audioOffsetMs, -5.0);
    app.tap(centreOf(settings->rowButton(SettingsScene::HitErrorBar)));
    EXPECT_FALSE(settings->settings().hitErrorBar) << "on by default, a tap switches it off";
    EXPECT_FALSE(GameSettings::load().hitErrorBar);
}

TEST_F(SettingsSceneTest, DamagedStoredValuesReadAsTheirDefaults) {
    UserDefault* store = UserDefault::getInstance();
    store->setIntegerForKey(GameSettings::kMusicVolumeKey, 250);
    store->setIntegerForKey(GameSettings::kEffectsVolumeKey, -1);
    for (double bad : {501.0, -1e9, std::numeric_limits<double>::quiet_NaN()}) {
        store->setDoubleForKey(GameSettings::kAudioOffsetKey, bad);
        const GameSettings s = GameSettings::load();
        EXPECT_EQ(s.musicVolume, 100);
        EXPECT_EQ(s.effectsVolume, 100);
        EXPECT_DOUBLE_EQ(s.audioOffsetMs, 0.0) << bad;
        EXPECT_FALSE(s.fullscreen);
        EXPECT_TRUE(s.hitErrorBar);
    }
}

TEST_F(SettingsSceneTest, LaneKeysAreAskedInTurnRefusedWhenTakenOrReservedAndKept) {
    SettingsScene* settings = openSettings();
    ASSERT_NE(settings, nullptr);
    Button* row = settings->rowButton(SettingsScene::LaneKeys);
    EXPECT_EQ(row->getTitleText(), "Lane keys   D  F  J  K");

    // Escape part way leaves every key as it was, in the store and on the platform.
    app.tap(centreOf(row));
    app.pressKey(Key::KEY_Q);
    EXPECT_EQ(settings->bindingLane(), 2);
    app.pressKey(Key::KEY_ESCAPE);
    EXPECT_EQ(settings->bindingLane(), 0);
    EXPECT_NE(running<SettingsScene>(), nullptr) << "Escape cancelled, it did not leave";
    EXPECT_EQ(row->getTitleText(), "Lane keys   D  F  J  K");
    EXPECT_TRUE(applied.empty());

    // By the keyboard: down to the row, Return; the refusals keep the lane asked for.
    for (int i = 0; i < SettingsScene::LaneKeys; ++i) {
        app.pressKey(Key::KEY_DOWN_ARROW);
    }
    app.pressKey(Key::KEY_ENTER);
    ASSERT_EQ(settings->bindingLane(), 1);
    struct Press {
        Key key;
        int laneAfter;
        const char* message;
    };
    const std::vector<Press> presses = {
        {Key::KEY_J, 2, "Press the key of lane 2 (Escape cancels)"},
        {Key::KEY_J, 2, "J is already lane 1"},
        {Key::KEY_SPACE, 2, "Space is used by the game"},
        {Key::KEY_ENTER, 2, "Return is used by the game"},
        {Key::KEY_UP_ARROW, 2, "The arrow keys are used by the game"},
        {Key::KEY_F11, 2, "F11 is used by the game"},
        {Key::KEY_BACKSPACE, 2, "Backspace is used by the game"},
        {Key::KEY_K, 3, "Press the key of lane 3 (Escape cancels)"},
        {Key::KEY_D, 4, "Press the key of lane 4 (Escape cancels)"},
        {Key::KEY_LEFT_SHIFT, 0, "Lanes play on J K D Left Shift"},
    };
    for (const Press& p : presses) {
        app.pressKey(p.key);
        EXPECT_EQ(settings->bindingLane(), p.laneAfter) << p.message;
        EXPECT_EQ(settings->message(), p.message);
    }
    EXPECT_NE(running<SettingsScene>(), nullptr) << "no key acted on the screen meanwhile";
    EXPECT_TRUE(settings->settings().hitErrorBar) << "as it was";
    ASSERT_EQ(applied.size(), 1u) << "put in force once, at the fourth key";
    const std::array<std::string, 4> bound = {"J", "K", "D", "Left Shift"};
    EXPECT_EQ(applied[0].laneKeys, bound);
    EXPECT_EQ(row->getTitleText(), "Lane keys   J  K  D  Left Shift");
    UserDefault* store = UserDefault::getInstance();
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(store->getStringForKey(GameSettings::kLaneKeyKeys[lane], ""), bound[lane]);
    }
    EXPECT_EQ(GameSettings::load().laneKeys, bound);
    // A new visit shows them.
    show(StartScene::create());
    settings = openSettings();
    EXPECT_EQ(settings->rowButton(SettingsScene::LaneKeys)->getTitleText(),
              "Lane keys   J  K  D  Left Shift");
}

TEST_F(SettingsSceneTest, StoredLaneKeysThatCannotPlayFallBackToTheDefaults) {
    struct Case {
        std::array<const char*, 4> stored;
        std::array<std::string, 4> loaded;
    };
    const std::vector<Case> cases = {
        {{"q", "w", "page up", "F5"}, {"Q", "W", "J", "F5"}}, // a name that is none: its default
        {{"113", "87", "Space", "Escape"}, {"Q", "W", "J", "K"}}, // codes; reserved keys
        {{"F11", "", "x", "right ctrl"}, {"D", "F", "X", "Right Ctrl"}},
        {{"K", "zz", "Q", "W"}, {"K", "F", "Q", "W"}}, // lane 2's default F is free: kept...
        {{"F", "zz", "Q", "W"}, {"D", "F", "J", "K"}}, // ...but taken here: all four go back
    };
    UserDefault* store = UserDefault::getInstance();
    for (const Case& c : cases) {
        for (int lane = 0; lane < 4; ++lane) {
            store->setStringForKey(GameSettings::kLaneKeyKeys[lane], c.stored[lane]);
        }
        EXPECT_EQ(GameSettings::load().laneKeys, c.loaded) << c.stored[0] << " " << c.stored[1];
    }
}

} // namespace
