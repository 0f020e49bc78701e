// The song list: the catalogue in both modes, rows and their numbers, starting a song or opening
// the shop, lives, refill marks and countdown, the scroll buttons, and leaving the scene.
#include "Classes/Game/menus/GameMainScene.h"
#include "Classes/Game/app/SelectionGlobals.h"
#include "Classes/Game/app/StartScene.h"
#include "Classes/Game/charts/BuiltinTables.h"
#include "Classes/Game/charts/MusicFileProcess.h"
#include "Classes/Game/menus/LifeShopLayer.h"
#include "Classes/Game/menus/MenuScreen.h"
#include "Classes/Game/play/GameScene.h"
#include "Classes/Game/play/PlaySetup.h"
#include "Classes/Game/record/PlayHistory.h"
#include "Classes/Game/record/UserData.h"
#include "Classes/Game/settings/GameSettings.h"
#include "Classes/Lumo/Lumo_TipSprite.h"
#include "engine/core/events/TextInput.h"
#include "engine/storage/UserDefault.h"
#include "engine/ui/labels/Label.h"
#include "engine/ui/widgets/ListView.h"
#include "tests/game/menus/MenuFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

using namespace engine;
using engine::HostValue;
using menus_test::MenuFixture;

namespace {

class GameMainSceneTest : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        loadSheets();
        createRecord();
    }

    // A main scene with its screen built (0.5 s) and, with `untilTouchable`, the curtain gone.
    GameMainScene* showMain(bool untilTouchable = true) {
        show(GameMainScene::create());
        app.advance(untilTouchable ? 1.35 : 0.55);
        return running<GameMainScene>();
    }
    ListView* list() const { return dynamic_cast<ListView*>(node("songListView")); }
    Node* rowButton(size_t row) const {
        Widget* item = list() != nullptr ? list()->getItem(row) : nullptr;
        return item != nullptr ? item->getChildByName("Button") : nullptr;
    }
    std::string rowText(size_t row, const char* label) const {
        return text(find(rowButton(row), label));
    }
    // Number of the six refill marks shown, and whether exactly the first ones are.
    std::vector<bool> marks() const {
        std::vector<bool> shownMarks;
        for (int i = 0; i < 6; ++i) {
            shownMarks.push_back(node("lifeline_bg/triangle_" + std::to_string(i))->isVisible());
        }
        return shownMarks;
    }
    std::vector<bool> lifeIcons() const {
        std::vector<bool> icons;
        for (int i = 0; i < 5; ++i) {
            const std::string n = std::to_string(i);
            icons.push_back(node("leveline_bg/lifeblack_" + n + "/lifegray_" + n)->isVisible());
        }
        return icons;
    }
    Node* shop() const {
        for (Node* child : app.director().getRunningScene()->getChildren()) {
            if (dynamic_cast<LifeShopLayer*>(child) != nullptr) {
                return child;
            }
        }
        return nullptr;
    }
};

TEST_F(GameMainSceneTest, ConstructionSetsSongUrlToNullAndBuildsTheScreenHalfASecondLater) {
    EXPECT_EQ(songURL, "");
    show(GameMainScene::create());
    EXPECT_EQ(songURL, "null");
    EXPECT_EQ(screenRoot(), nullptr);
    app.advance(0.45);
    EXPECT_EQ(screenRoot(), nullptr);
    app.advance(0.1);
    ASSERT_NE(screenRoot(), nullptr);
    EXPECT_EQ(text(node("leveline_bg/level")), "1");
    EXPECT_EQ(text(node("buybg_diamond/diamondnum")), "100");
}

TEST_F(GameMainSceneTest, BuiltInModeListsTheFirstFiveSongsNumberedFromOne) {
    GameMainScene* scene = showMain(false);
    ASSERT_NE(scene, nullptr);
    const std::vector<std::string> titles = {"Battleground", "Fire Breather", "Gut Check", "Run",
                                             "The Fiery Furnace"};
    ASSERT_EQ(list()->getItemCount(), 5u);
    EXPECT_EQ(scene->getRowCount(), 5);
    for (size_t i = 0; i < titles.size(); ++i) {
        EXPECT_EQ(rowText(i, "num"), std::to_string(i + 1) + ".");
        EXPECT_EQ(rowText(i, "song"), titles[i]);
        EXPECT_EQ(rowButton(i)->getTag(), static_cast<int>(i));
    }
    EXPECT_EQ(scene->getMusicList()[4].path, "res/music/The_Fiery_Furnace.mp3");
    EXPECT_TRUE(log.contains("url =    res/music/Battleground.mp3"));
    // The host's library is reset in built-in mode too, and its lists are not read.
    EXPECT_EQ(hostCalls("resetMusicData"), 1);
    EXPECT_EQ(hostCalls("getMusicName"), 0);

    // Rebuilding gives the same list, not a doubled one.
    scene->resetMusicLibrary();
    EXPECT_EQ(scene->getMusicList().size(), 5u);
}

TEST_F(GameMainSceneTest, TouchingRowThreeStartsGutCheckWithAFade) {
    showMain();
    tapNode(rowButton(2));
    EXPECT_EQ(clickCount(), 1);
    EXPECT_EQ(builtinIndex, 2);
    EXPECT_EQ(songURL, "res/music/Gut_Check.mp3");
    EXPECT_EQ(UserData::getInstance()->getLifeCount(), 5); // the play takes lives, not the list
    app.frames(1);
    EXPECT_TRUE(app.director().isInTransition());
    EXPECT_NE(advanceUntilRunning<GameScene>(0.4), nullptr);
}

TEST_F(GameMainSceneTest, TheDifficultySwitchIsRememberedAndChoosesThePlaysChart) {
    GameMainScene* main = showMain();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(songLevel, kLevelNormal); // the first run
    for (int32_t l = kLevelEasy; l <= kLevelHard; ++l) {
        ASSERT_NE(main->getLevelButton(l), nullptr);
        EXPECT_EQ(main->getLevelButton(l)->getOpacity(), l == kLevelNormal ? 255 : 110);
    }

    // Mouse: HARD is chosen, lit and stored.
    tapNode(node("level_hard"));
    EXPECT_EQ(clickCount(), 1);
    EXPECT_EQ(songLevel, kLevelHard);
    EXPECT_EQ(main->getLevelButton(kLevelHard)->getOpacity(), 255);
    EXPECT_EQ(main->getLevelButton(kLevelNormal)->getOpacity(), 110);
    EXPECT_EQ(UserDefault::getInstance()->getStringForKey(GameMainScene::kDifficultyKey), "hard");

    // Keyboard: Tab goes round from Hard to Easy and on to Normal.
    app.pressKey(EventKeyboard::KeyCode::KEY_TAB);
    EXPECT_EQ(songLevel, kLevelEasy);
    app.pressKey(EventKeyboard::KeyCode::KEY_TAB);
    EXPECT_EQ(songLevel, kLevelNormal);
    app.pressKey(EventKeyboard::KeyCode::KEY_TAB);
    EXPECT_EQ(songLevel, kLevelHard);

    // A later visit (another run reads the same store) starts at Hard, whatever the global says;
    // a damaged stored value reads as Normal.
    songLevel = kLevelNormal;
    main = showMain();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(songLevel, kLevelHard);
    EXPECT_EQ(main->getLevelButton(kLevelHard)->getOpacity(), 255);
    UserDefault::getInstance()->setStringForKey(GameMainScene::kDifficultyKey, "expert");
    EXPECT_EQ(GameMainScene::storedSongLevel(), kLevelNormal);
    UserDefault::getInstance()->setStringForKey(GameMainScene::kDifficultyKey, "hard");

    // The play of a row takes the chosen difficulty's chart.
    tapNode(rowButton(2));
    ASSERT_NE(advanceUntilRunning<GameScene>(1.0), nullptr);
    app.advance(0.2);
    EXPECT_EQ(MusicFileProcess::getInstance()->pixHeight, builtinHardHeights[2]);
}

TEST_F(GameMainSceneTest, WithNoLifeARowOpensTheShopAndKeepsTheSong) {
    UserData::getInstance()->saveGameTime(); // a fresh stamp: no life refilled yet
    UserData::getInstance()->setLifeCount(0);
    showMain();
    tapNode(rowButton(0));
    EXPECT_EQ(clickCount(), 1);
    EXPECT_EQ(songURL, "null");
    EXPECT_NE(shop(), nullptr);
    app.advance(0.5);
    EXPECT_NE(running<GameMainScene>(), nullptr);

    // Short of gold, the shop stays open and says so; Escape then closes the shop and nothing
    // more: the song list stays, touchable again.
    UserData::getInstance()->setGoldCount(87);
    Node* panel = nullptr;
    for (Node* child : shop()->getChildren()) {
        panel = panel != nullptr ? panel : child->getChildByName("s_life_bg_1");
    }
    ASSERT_NE(panel, nullptr);
    tapNode(find(panel, "Button_buy"));
    EXPECT_NE(shop(), nullptr);
    app.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    app.advance(0.2);
    EXPECT_EQ(shop(), nullptr);
    EXPECT_NE(running<GameMainScene>(), nullptr);
    EXPECT_FALSE(app.director().isInTransition());
    EXPECT_EQ(UserData::getInstance()->getLifeCount(), 0);
    tapNode(rowButton(0));
    EXPECT_NE(shop(), nullptr);
}

TEST_F(GameMainSceneTest, BuyLifeOpensTheShopOnlyBelowFiveLives) {
    showMain();
    tapNode(node("leveline_bg/buylife"));
    EXPECT_EQ(clickCount(), 1);
    EXPECT_EQ(shop(), nullptr);

    UserData::getInstance()->setLifeCount(4);
    tapNode(node("leveline_bg/buylife"));
    EXPECT_EQ(clickCount(), 2);
    EXPECT_NE(shop(), nullptr);
}

struct DeviceCase {
    const char* what;
    std::vector<std::string> names;
    std::vector<std::string> paths;
    std::vector<std::string> expectedTitles; // as the rows show them, in the list's order
    std::vector<size_t> order;               // the host's index of each row
};

class DeviceLibraryTest : public GameMainSceneTest,
                          public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceLibraryTest, PairsTitlesWithPathsInNaturalOrder) {
    const DeviceCase& c = GetParam();
    gameMode = 1;
    setDeviceLibrary(c.names, c.paths);
    GameMainScene* scene = showMain(false);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->getMusicList().size(), c.expectedTitles.size());
    EXPECT_EQ(scene->getRowCount(), static_cast<int>(c.expectedTitles.size()));
    ASSERT_EQ(list()->getItemCount(), c.expectedTitles.size());
    for (size_t k = 0; k < c.expectedTitles.size(); ++k) {
        EXPECT_EQ(scene->getMusicList()[k].title, c.names[c.order[k]]);
        EXPECT_EQ(scene->getMusicList()[k].path, c.paths[c.order[k]]);
        EXPECT_EQ(rowText(k, "song"), c.expectedTitles[k]);
    }
    // The reading is begun, found over (the fake host has no thread) and its result taken
    // before the lists are read.
    const std::vector<std::string> calls = host.callNames();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3),
              (std::vector<std::string>{"beginMusicScan", "isMusicScanning", "resetMusicData"}));
    EXPECT_EQ(hostCalls("getMusicName"), 1);
    EXPECT_EQ(hostCalls("getMusicURL"), 1);
    EXPECT_FALSE(log.contains("url =    res/music/Battleground.mp3"));
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, DeviceLibraryTest,
    ::testing::Values(
        DeviceCase{"ThreeSongs",
                   {"Morning Song", "Été à Paris", "Z"},
                   {"/sdcard/Music/a.mp3", "/sdcard/Music/b b.ogg", "/sdcard/Music/z.flac"},
                   {"Morning Song", "Z", "Été à Paris"},
                   {0, 2, 1}},
        DeviceCase{"NaturalOrder",
                   {"song 10", "The Song 3", "song 2", "a Ballad", "Song 1"},
                   {"/m/10.mp3", "/m/3.mp3", "/m/2.mp3", "/m/b.mp3", "/m/1.mp3"},
                   {"a Ballad", "Song 1", "song 2", "The Song 3", "song 10"},
                   {3, 4, 2, 1, 0}},
        DeviceCase{"MoreNamesThanPaths",
                   {"One", "Two", "Three"},
                   {"/m/1.mp3", "/m/2.mp3"},
                   {"One", "Two"},
                   {0, 1}},
        DeviceCase{"MorePathsThanNames", {"One"}, {"/m/1.mp3", "/m/2.mp3"}, {"One"}, {0}},
        DeviceCase{"ControlCharactersInTitles",
                   {"two\nlines", "bell\a\x1b[31mred"},
                   {"/m/1.mp3", "/m/2.mp3"},
                   {"bell\uFFFD\uFFFD[31mred", "two lines"},
                   {1, 0}}),
    [](const auto& info) { return std::string(info.param.what); });

// A host with a collation orders MY MUSIC: it is handed the titles without their leading
// article and answers their order; an answer that is no order of them leaves natural order.
TEST_F(GameMainSceneTest, TheHostsCollationOrdersTheDeviceSongs) {
    using Args = std::span<const HostValue>;
    std::vector<std::string> handed;
    std::vector<int32_t> answer;
    host.defineHandler("sortTitles", "([Ljava/lang/String;)[I", [&](Args args) {
        handed = *args[0].stringArray();
        return std::optional<HostValue>(HostValue::ofIntArray(answer));
    });
    gameMode = 1;
    setDeviceLibrary({"Z\u0142ota \u0141\u00F3d\u017A", "An Ending", "\u00C9mile's Waltz"},
                     {"/m/z.mp3", "/m/e.mp3", "/m/w.mp3"});
    struct Case {
        std::vector<int32_t> answer;
        std::vector<std::string> titles;
    };
    for (const Case& c :
         {Case{{2, 1, 0}, {"\u00C9mile's Waltz", "An Ending", "Z\u0142ota \u0141\u00F3d\u017A"}},
          // Not an order of the three: natural order (bytes beyond ASCII after Z).
          Case{{2, 2, 0}, {"An Ending", "Z\u0142ota \u0141\u00F3d\u017A", "\u00C9mile's Waltz"}},
          Case{{0, 1}, {"An Ending", "Z\u0142ota \u0141\u00F3d\u017A", "\u00C9mile's Waltz"}},
          Case{{}, {"An Ending", "Z\u0142ota \u0141\u00F3d\u017A", "\u00C9mile's Waltz"}}}) {
        answer = c.answer;
        GameMainScene* scene = showMain(false);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(handed, (std::vector<std::string>{"Z\u0142ota \u0141\u00F3d\u017A", "Ending",
                                                    "\u00C9mile's Waltz"}));
        std::vector<std::string> titles;
        for (const Music& music : scene->getMusicList()) {
            titles.push_back(music.title);
        }
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(rowText(0, "song"), c.titles[0]);
    }
}

TEST_F(GameMainSceneTest, AnEmptyDeviceLibraryShowsAMessageRowThatStartsNothing) {
    gameMode = 1;
    GameMainScene* scene = showMain();
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->getMusicList().empty());
    EXPECT_EQ(scene->getRowCount(), 0);
    ASSERT_EQ(list()->getItemCount(), 1u);
    EXPECT_EQ(rowText(0, "song"), "No music found on this device");
    EXPECT_EQ(rowText(0, "num"), "");

    tapNode(rowButton(0));
    app.advance(0.5);
    EXPECT_EQ(running<GameMainScene>(), scene);
    EXPECT_EQ(songURL, "null");
    EXPECT_EQ(shop(), nullptr);

    // The scroll buttons have nowhere to go and stay harmless.
    tapNode(node("main_kuang_you/Button_up"));
    tapNode(node("main_kuang_zuo/Button_down"));
    EXPECT_EQ(scene->getNextIndex(), -1);
    app.advance(1.1);
    EXPECT_EQ(list()->getScrollOffset(), 0.0f);
}

// MY MUSIC's type-to-filter over titles and artists, and each device row's artist and length.
class MyMusicFilterTest : public GameMainSceneTest {
protected:
    GameMainScene* showLibrary() {
        gameMode = 1;
        setDeviceLibrary({"Rain", "Night Drive", "Morning Song", "Quiet"},
                         {"/m/rain.mp3", "/m/night.mp3", "/m/morning.mp3", "/m/quiet.wav"});
        host.define("getMusicArtist", "()[Ljava/lang/String;",
                    HostValue::ofStringArray({"Morning Glory", "The Drivers", "Aurora"}));
        host.define("getMusicLength", "()[I", HostValue::ofIntArray({187, 59, 0, 3600}));
        return showMain();
    }
    void type(const std::string& letters) {
        for (char c : letters) {
            app.pressKey(
                c == ' ' ? EventKeyboard::KeyCode::KEY_SPACE
                         : EventKeyboard::KeyCode(int(EventKeyboard::KeyCode::KEY_A) + (c - 'a')));
        }
    }
    // Text as the platform sends what the keyboard typed.
    void typeText(const std::string& text) {
        dispatchTextInput(app.director().getEventDispatcher(), text);
    }
    std::vector<std::string> shownTitles() const {
        std::vector<std::string> titles;
        for (size_t row = 0; row < list()->getItemCount(); ++row) {
            titles.push_back(rowText(row, "song"));
        }
        return titles;
    }
};

TEST_F(MyMusicFilterTest, TypingKeepsTheRowsWhoseTitleOrArtistContainsTheText) {
    struct Case {
        const char* typed;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {"mor", {"Morning Song", "Rain"}}, // a title, and an artist ("Morning Glory")
        {"aur", {"Morning Song"}},         // an artist only
        {"driv", {"Night Drive"}},         // title and artist of one row: listed once
        {"ng s", {"Morning Song"}},        // a space inside the text
        {"qu", {"Quiet"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        GameMainScene* scene = showLibrary();
        ASSERT_NE(scene, nullptr);
        type(c.typed);
        EXPECT_EQ(scene->getFilter(), c.typed);
        EXPECT_EQ(text(node("filter")), std::string("FILTER  ") + c.typed + "_");
        EXPECT_EQ(shownTitles(), c.titles);
        EXPECT_EQ(scene->getRowCount(), int(c.titles.size()));
        EXPECT_EQ(rowText(0, "num"), "1.");
        // A row of the filtered list starts its own song.
        ASSERT_EQ(scene->getMusicList().size(), c.titles.size());
        EXPECT_EQ(scene->getMusicList()[0].title, c.titles[0]);
    }
}

// A space begins no filter (every title would match it, and the list would only flicker); after
// a letter it is part of the text.
TEST_F(MyMusicFilterTest, SpaceOnAnEmptyFilterTypesNothing) {
    GameMainScene* scene = showLibrary();
    ASSERT_NE(scene, nullptr);
    type("  ");
    EXPECT_EQ(scene->getFilter(), "");
    EXPECT_EQ(text(node("filter")), "");
    EXPECT_EQ(shownTitles().size(), 4u);
    type("g s");
    EXPECT_EQ(scene->getFilter(), "g s");
    EXPECT_EQ(shownTitles(), std::vector<std::string>{"Morning Song"});
}

TEST_F(MyMusicFilterTest, NoMatchShowsARowThatStartsNothing) {
    GameMainScene* scene = showLibrary();
    ASSERT_NE(scene, nullptr);
    type("zz");
    EXPECT_EQ(shownTitles(), std::vector<std::string>{"No song matches \"zz\""});
    EXPECT_EQ(rowText(0, "num"), "");
    EXPECT_EQ(rowText(0, "detail"), "");
    EXPECT_TRUE(scene->getMusicList().empty());
    tapNode(rowButton(0));
    app.advance(0.5);
    EXPECT_EQ(running<GameMainScene>(), scene);
    EXPECT_EQ(songURL, "null");
    EXPECT_EQ(hostCalls("processMusicFile"), 0);
}

TEST_F(MyMusicFilterTest, BackspaceDeletesAndEscapeClearsBeforeEitherLeavesTheList) {
    GameMainScene* scene = showLibrary();
    ASSERT_NE(scene, nullptr);
    type("ni");
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Morning Song", "Night Drive", "Rain"}));
    app.pressKey(EventKeyboard::KeyCode::KEY_BACKSPACE);
    EXPECT_EQ(scene->getFilter(), "n");
    app.pressKey(EventKeyboard::KeyCode::KEY_BACKSPACE); // deletes the last character only
    app.advance(0.1);
    EXPECT_EQ(running<GameMainScene>(), scene);
    EXPECT_EQ(scene->getFilter(), "");
    EXPECT_EQ(text(node("filter")), "");
    EXPECT_EQ(list()->getItemCount(), 4u);

    type("qu");
    EXPECT_EQ(list()->getItemCount(), 1u);
    app.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    app.advance(0.1);
    EXPECT_EQ(running<GameMainScene>(), scene);
    EXPECT_EQ(scene->getFilter(), "");
    EXPECT_EQ(shownTitles(),
              (std::vector<std::string>{"Morning Song", "Night Drive", "Quiet", "Rain"}));

    app.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE); // with no filter: back to the title
    app.advance(0.1);
    EXPECT_NE(running<StartScene>(), nullptr);
}

// Letters beyond ASCII come as typed text; the filter counts and deletes whole characters.
class MyMusicTextFilterTest : public MyMusicFilterTest {
protected:
    GameMainScene* showLibrary() {
        gameMode = 1;
        setDeviceLibrary({"J\u00F3ga", "Hopp\u00EDpolla", "Kickstart My Heart", "Bjork Covers"},
                         {"/m/1.mp3", "/m/2.mp3", "/m/3.mp3", "/m/4.mp3"});
        host.define("getMusicArtist", "()[Ljava/lang/String;",
                    HostValue::ofStringArray(
                        {"Bj\u00F6rk", "Sigur R\u00F3s", "M\u00D6TLEY CR\u00DCE", "Tribute"}));
        return showMain();
    }
};

TEST_F(MyMusicTextFilterTest, TextBeyondAsciiExtendsTheFilterAndMatchesIgnoringCase) {
    struct Case {
        const char* keys; // typed as key presses first
        const char* text; // then sent as typed text
        const char* filter;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {"bj", "\u00F6", "bj\u00F6", {"J\u00F3ga"}},           // "Bjork Covers" has no ö
        {"bjork", "", "bjork", {"Bjork Covers", "J\u00F3ga"}}, // plain letters match accented
        {"", "\u00F6", "\u00F6", {"J\u00F3ga", "Kickstart My Heart"}},   // "MÖTLEY" folded
        {"", "\u00DC", "\u00DC", {"Kickstart My Heart"}},                // typed as a capital
        {"", "\u00F3", "\u00F3", {"Hopp\u00EDpolla", "J\u00F3ga"}},      // artist and title
        {"", "x\u00F6 ", "\u00F6", {"J\u00F3ga", "Kickstart My Heart"}}, // ASCII is the keys'
        {"",
         "\x01\xff",
         "",
         {"Bjork Covers", "Hopp\u00EDpolla", "J\u00F3ga",
          "Kickstart My Heart"}}, // nothing printable beyond ASCII
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        GameMainScene* scene = showLibrary();
        ASSERT_NE(scene, nullptr);
        type(c.keys);
        typeText(c.text);
        EXPECT_EQ(scene->getFilter(), c.filter);
        EXPECT_EQ(shownTitles(), c.titles);
        if (*c.filter != '\0') {
            EXPECT_EQ(text(node("filter")), std::string("FILTER  ") + c.filter + "_");
        }
    }
}

TEST_F(MyMusicTextFilterTest, BackspaceDeletesAWholeCharacterAndTheLimitCountsCharacters) {
    GameMainScene* scene = showLibrary();
    ASSERT_NE(scene, nullptr);
    type("bj");
    typeText("\u00F6");
    app.pressKey(EventKeyboard::KeyCode::KEY_BACKSPACE);
    EXPECT_EQ(scene->getFilter(), "bj");
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Bjork Covers", "J\u00F3ga"}));

    app.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    type("abcdefghijklmnopq");            // 17 letters
    typeText("\u00E9\u00F6\u4E16\u00FC"); // the 18th to 20th fit, the 21st does not
    EXPECT_EQ(scene->getFilter(), "abcdefghijklmnopq\u00E9\u00F6\u4E16");
    typeText("\u00E9");
    type("z");
    EXPECT_EQ(scene->getFilter(), "abcdefghijklmnopq\u00E9\u00F6\u4E16") << "full";
    app.pressKey(EventKeyboard::KeyCode::KEY_BACKSPACE);
    app.pressKey(EventKeyboard::KeyCode::KEY_BACKSPACE);
    EXPECT_EQ(scene->getFilter(), "abcdefghijklmnopq\u00E9");
    app.advance(0.1);
    EXPECT_EQ(running<GameMainScene>(), scene);
}

// A key with a letter of its own whose press typed other text (a dead key's "o" that became
// "ö"; a Cyrillic layout's letter on the J key): the text replaces the key's letter.
TEST_F(MyMusicTextFilterTest, TextTypedByAKeyStillDownReplacesThatKeysLetter) {
    GameMainScene* scene = showLibrary();
    ASSERT_NE(scene, nullptr);
    type("bj");
    app.keyPressed(EventKeyboard::KeyCode::KEY_O);
    typeText("\u00F6");
    app.keyReleased(EventKeyboard::KeyCode::KEY_O);
    EXPECT_EQ(scene->getFilter(), "bj\u00F6");

    app.keyPressed(EventKeyboard::KeyCode::KEY_R);
    typeText("r"); // the key's own letter as text: typed once
    app.keyReleased(EventKeyboard::KeyCode::KEY_R);
    EXPECT_EQ(scene->getFilter(), "bj\u00F6r");

    type("k"); // pressed and released: text after it is new text
    typeText("\u00E9");
    EXPECT_EQ(scene->getFilter(), "bj\u00F6rk\u00E9");
    EXPECT_EQ(running<GameMainScene>(), scene);
}

TEST_F(MyMusicFilterTest, DeviceRowsShowArtistAndLengthWhenKnown) {
    GameMainScene* scene = showLibrary();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(shownTitles(),
              (std::vector<std::string>{"Morning Song", "Night Drive", "Quiet", "Rain"}));
    EXPECT_EQ(rowText(0, "detail"), "Aurora"); // no length
    EXPECT_EQ(rowText(1, "detail"), "The Drivers \u00B7 0:59");
    EXPECT_EQ(rowText(2, "detail"), "60:00"); // no artist
    EXPECT_EQ(rowText(3, "detail"), "Morning Glory \u00B7 3:07");
}

// A title too long for its row is cut with an ellipsis before the artist and length, or before
// the row's end when the row has none; one that fits is shown whole.
TEST_F(MyMusicFilterTest, LongTitlesStopShortOfTheDetailWithAnEllipsis) {
    const std::string longer = "Forty Characters Of Title Text Go Here!";
    const std::string longest(120, 'w');
    struct Row {
        std::string title, artist;
        int seconds;
        bool cut;
    };
    const std::vector<Row> rows = {
        {"1 Rain", "Aurora", 187, false},
        {"2 " + longer, "The Drivers", 59, true},
        {"3 " + longest, "", 0, true}, // no detail: up to the row's end
        {"4 " + longest, "Morning Glory With A Long Band Name", 3600, true},
        {"5 Quiet", "", 0, false},
    };
    gameMode = 1;
    std::vector<std::string> names, paths, artists;
    std::vector<int32_t> lengths;
    for (const Row& r : rows) {
        names.push_back(r.title);
        paths.push_back("/m/" + r.title.substr(0, 1) + ".mp3");
        artists.push_back(r.artist);
        lengths.push_back(r.seconds);
    }
    setDeviceLibrary(names, paths);
    host.define("getMusicArtist", "()[Ljava/lang/String;", HostValue::ofStringArray(artists));
    host.define("getMusicLength", "()[I", HostValue::ofIntArray(lengths));
    ASSERT_NE(showMain(), nullptr);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].title);
        Node* button = rowButton(i);
        Node* song = find(button, "song");
        ASSERT_NE(song, nullptr);
        const std::string shown = text(song);
        if (rows[i].cut) {
            const std::string ellipsis = "\u2026";
            ASSERT_GT(shown.size(), ellipsis.size());
            EXPECT_EQ(shown.substr(shown.size() - ellipsis.size()), ellipsis);
            EXPECT_EQ(rows[i].title.rfind(shown.substr(0, shown.size() - ellipsis.size()), 0), 0u);
        } else {
            EXPECT_EQ(shown, rows[i].title);
        }
        // It ends before the detail (or the row's end), and a cut one uses most of the room.
        const float titleRight = song->getPositionX() + song->getContentSize().width;
        Node* detail = find(button, "detail");
        const float limit = detail != nullptr && !text(detail).empty()
                                ? detail->getPositionX() - detail->getContentSize().width
                                : button->getContentSize().width;
        EXPECT_LE(titleRight, limit);
        if (rows[i].cut) {
            EXPECT_GT(titleRight, limit - 80);
        }
    }
    // A long artist is cut too, keeping the length, so the title keeps its room.
    const std::string detail = rowText(3, "detail");
    EXPECT_EQ(detail.rfind("Morning Glory", 0), 0u);
    EXPECT_NE(detail.find("\u2026 \u00B7 60:00"), std::string::npos) << detail;
}

// MY MUSIC while the host reads the device's music: the first row counts the files and starts
// nothing, the screen answers, and once the reading has ended the list is taken and filled. (A
// host without the reading methods reads as done at once: the other tests of MY MUSIC.)
TEST_F(MyMusicFilterTest, TheFirstRowCountsTheFilesWhileTheHostReadsThem) {
    using Args = std::span<const HostValue>;
    bool reading = true;
    int files = 0;
    host.defineHandler("isMusicScanning", "()Z", [&reading](Args) {
        return std::optional<HostValue>(HostValue::ofBoolean(reading));
    });
    host.defineHandler("getMusicScanCount", "()I", [&files](Args) {
        return std::optional<HostValue>(HostValue::ofInt(files));
    });
    GameMainScene* scene = showLibrary();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(hostCalls("beginMusicScan"), 1);
    EXPECT_EQ(hostCalls("resetMusicData"), 0);
    EXPECT_TRUE(scene->isReadingMusic());
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Reading music\u2026 0 files"}));
    struct Step {
        int files;
        const char* shown;
    };
    const Step steps[] = {{1, "Reading music\u2026 1 file"},
                          {999, "Reading music\u2026 999 files"},
                          {1234, "Reading music\u2026 1,234 files"},
                          {56789, "Reading music\u2026 56,789 files"}};
    for (const Step& step : steps) {
        files = step.files;
        app.frames(1);
        EXPECT_EQ(rowText(0, "song"), step.shown);
    }
    tapNode(rowButton(0));
    tapNode(node("level_hard"));
    EXPECT_EQ(songLevel, kLevelHard);
    app.frames(1);
    EXPECT_EQ(running<GameMainScene>(), scene);
    EXPECT_EQ(songURL, "null");

    reading = false;
    app.frames(1);
    EXPECT_FALSE(scene->isReadingMusic());
    EXPECT_EQ(hostCalls("resetMusicData"), 1);
    EXPECT_EQ(shownTitles(),
              (std::vector<std::string>{"Morning Song", "Night Drive", "Quiet", "Rain"}));
    EXPECT_EQ(rowText(1, "detail"), "The Drivers \u00B7 0:59");
    EXPECT_EQ(scene->getRowCount(), 4);
    app.frames(2);
    EXPECT_EQ(hostCalls("resetMusicData"), 1); // taken once
}

TEST_F(MyMusicFilterTest, TheBuiltInListIsFilteredTooAndItsRowsShowTheirLengths) {
    GameMainScene* scene = showMain();
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(find(rowButton(0), "detail"), nullptr);
    EXPECT_EQ(MenuScreen::textOf(find(rowButton(0), "detail")), "1:51")
        << "Battleground's length from its table; the artist is the game's own, not shown";
    type("ru");
    EXPECT_EQ(scene->getFilter(), "ru");
    ASSERT_EQ(scene->getMusicList().size(), 1u);
    EXPECT_EQ(scene->getMusicList()[0].title, "Run");
    EXPECT_EQ(scene->getMusicList()[0].builtinIndex, 3) << "its table's index, whatever its row";
    app.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    EXPECT_EQ(scene->getFilter(), "");
    EXPECT_EQ(list()->getItemCount(), 5u);
}

// A device song is analysed when its row is touched: one whose analysis gives no keys shows a
// tip and leaves the player on the list; one with keys starts its play. Silence gives frames
// without a rise, a file the host cannot decode gives none (the host logs why).
TEST_F(GameMainSceneTest, ADeviceSongWithoutKeysShowsATipAndStaysOnTheList) {
    gameMode = 1;
    setDeviceLibrary({"1 Silence", "2 Noise", "3 Song"}, // listed in this order
                     {"/m/silence.wav", "/m/noise.mp3", "/m/song.mp3"});
    host.defineHandler("processMusicFile", "(Ljava/lang/String;)V", [this](auto args) {
        const std::string path = *args[0].string();
        const int n = path == "/m/noise.mp3" ? 0 : builtinFrameCounts[0];
        std::vector<int32_t> heights(builtinHeights[0], builtinHeights[0] + n);
        if (path == "/m/silence.wav") {
            heights.assign(heights.size(), 0);
        }
        host.define("getPixHeight", "()[I", HostValue::ofIntArray(heights));
        host.define("getPixHeightMillTimes", "()[I",
                    HostValue::ofIntArray({builtinTimes[0], builtinTimes[0] + n}));
        host.define("getPixNumFrames", "()I", HostValue::ofInt(n));
        return HostValue();
    });
    GameMainScene* scene = showMain();
    ASSERT_NE(scene, nullptr);
    auto tipText = [scene]() -> std::string {
        for (Node* child : scene->getChildren()) {
            if (dynamic_cast<Lumo_TipSprite*>(child) != nullptr) {
                for (Node* t : child->getChildren()) {
                    if (auto* label = dynamic_cast<Label*>(t)) {
                        return label->getString();
                    }
                }
                return "(a tip without text)";
            }
        }
        return "";
    };

    tapNode(rowButton(0));
    EXPECT_EQ(tipText(), "This song cannot be played");
    EXPECT_TRUE(
        log.contains("song list: /m/silence.wav cannot be played: its analysis gives no keys"));
    EXPECT_EQ(songURL, "null");
    app.advance(1.7);
    EXPECT_EQ(running<GameMainScene>(), scene);
    EXPECT_EQ(tipText(), ""); // the tip has removed itself
    EXPECT_EQ(UserData::getInstance()->getLifeCount(), 5);

    log.clear();
    tapNode(rowButton(1));
    EXPECT_EQ(tipText(), "This song cannot be played");
    EXPECT_TRUE(log.contains("proces data error!"));
    EXPECT_EQ(songURL, "null");
    app.advance(1.7);

    tapNode(rowButton(2));
    EXPECT_EQ(tipText(), "");
    EXPECT_EQ(songURL, "/m/song.mp3");
    EXPECT_NE(advanceUntilRunning<GameScene>(0.4), nullptr);
}

TEST_F(GameMainSceneTest, WithFiveLivesTheTimerIsHiddenFromTheStart) {
    showMain(false);
    EXPECT_FALSE(node("lifeline_bg/timeminute")->isVisible());
    EXPECT_FALSE(node("lifeline_bg/timesecond")->isVisible());
    app.frames(3);
    EXPECT_FALSE(node("lifeline_bg/timeminute")->isVisible());
    EXPECT_EQ(lifeIcons(), std::vector<bool>(5, true));
}

TEST_F(GameMainSceneTest, CountdownAndRefillMarksFollowTheMinutesLeft) {
    UserData* record = UserData::getInstance();
    record->saveGameTime(); // stamp 10:00:00
    record->setLifeCount(3);
    addSeconds(30); // 4:29 to the next life
    showMain(false);
    app.frames(1);
    EXPECT_TRUE(node("lifeline_bg/timeminute")->isVisible());
    EXPECT_EQ(text(node("lifeline_bg/timeminute")), "04");
    EXPECT_EQ(text(node("lifeline_bg/timesecond")), "29");
    EXPECT_EQ(marks(), (std::vector<bool>{true, true, false, false, false, false}));
    EXPECT_EQ(lifeIcons(), (std::vector<bool>{true, true, true, false, false}));

    addSeconds(260); // 0:09 left
    app.frames(1);
    EXPECT_EQ(text(node("lifeline_bg/timeminute")), "00");
    EXPECT_EQ(text(node("lifeline_bg/timesecond")), "09");
    EXPECT_EQ(marks(), std::vector<bool>(6, true));
    EXPECT_EQ(record->getLifeCount(), 3);

    addSeconds(10); // the fourth life comes back, the clock restarts
    app.frames(1);
    EXPECT_EQ(record->getLifeCount(), 4);
    EXPECT_EQ(text(node("lifeline_bg/timeminute")), "04");
    EXPECT_EQ(text(node("lifeline_bg/timesecond")), "59");
    app.frames(1);
    EXPECT_EQ(lifeIcons(), (std::vector<bool>{true, true, true, true, false}));
}

TEST_F(GameMainSceneTest, TheFifthLifeHidesTheTimerOnTheNextFrame) {
    UserData* record = UserData::getInstance();
    record->saveGameTime();
    record->setLifeCount(4);
    addSeconds(299);
    showMain(false);
    app.frames(1);
    EXPECT_EQ(text(node("lifeline_bg/timesecond")), "00");
    addSeconds(1);
    app.frames(1); // credits the fifth life: "MAX", labels left as they were
    EXPECT_EQ(record->getLifeCount(), 5);
    EXPECT_TRUE(node("lifeline_bg/timeminute")->isVisible());
    EXPECT_FALSE(lifeIcons()[4]);
    app.frames(1);
    EXPECT_FALSE(node("lifeline_bg/timeminute")->isVisible());
    EXPECT_FALSE(node("lifeline_bg/timesecond")->isVisible());
    EXPECT_TRUE(lifeIcons()[4]);
}

TEST_F(GameMainSceneTest, GoldFollowsTheRecordEveryFrame) {
    showMain(false);
    UserData::getInstance()->setGoldCount(12);
    app.frames(1);
    EXPECT_EQ(text(node("buybg_diamond/diamondnum")), "12");
}

TEST_F(GameMainSceneTest, UpAndDownScrollFiveRowsAndWrapAround) {
    gameMode = 1;
    std::vector<std::string> names, paths;
    for (int i = 0; i < 12; ++i) {
        names.push_back("Song " + std::to_string(i));
        paths.push_back("/m/" + std::to_string(i) + ".mp3");
    }
    setDeviceLibrary(names, paths);
    GameMainScene* scene = showMain();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(list()->getItemCount(), 12u);
    Node* up = node("main_kuang_you/Button_up");
    Node* down = node("main_kuang_zuo/Button_down");

    struct Case {
        Node* button;
        size_t centre;
        int expected;
    };
    for (const Case& c : {Case{up, 6, 11}, Case{up, 7, 0}, Case{down, 3, 11}, Case{down, 8, 3}}) {
        list()->jumpToItem(c.centre);
        ASSERT_EQ(list()->getIndex(list()->getCenterItemInCurrentView()),
                  static_cast<long>(c.centre));
        log.clear();
        app.touchBegan(0, centreOf(c.button));
        EXPECT_EQ(scene->getNextIndex(), c.expected) << "centre " << c.centre;
        EXPECT_TRUE(log.contains("_nextIndex" + std::to_string(c.expected) + " = "));
        app.touchEnded(0, centreOf(c.button));
        EXPECT_TRUE(list()->isAutoScrolling());
        app.advance(list()->getScrollTime() + 0.05);
        EXPECT_FALSE(list()->isAutoScrolling());
    }
    // The last scroll brought row 3 to the middle of the view.
    EXPECT_EQ(list()->getIndex(list()->getCenterItemInCurrentView()), 3);
    EXPECT_EQ(clickCount(), 0); // the scroll buttons make no click
}

TEST_F(GameMainSceneTest, BackButtonHighlightsAndLeavesForTheTitleWithAFade) {
    showMain();
    Node* back = node("Button_back");
    Node* highlight = node("Button_back/m_backon");
    app.touchBegan(0, centreOf(back));
    EXPECT_EQ(clickCount(), 1);
    EXPECT_TRUE(highlight->isVisible());
    app.touchMoved(0, Vec2(640, 360)); // slid off
    app.touchEnded(0, Vec2(640, 360));
    EXPECT_FALSE(highlight->isVisible());
    app.advance(0.5);
    ASSERT_NE(running<GameMainScene>(), nullptr);

    tapNode(back);
    EXPECT_FALSE(highlight->isVisible());
    app.frames(1);
    EXPECT_TRUE(app.director().isInTransition());
    EXPECT_NE(advanceUntilRunning<StartScene>(0.4), nullptr);
}

TEST_F(GameMainSceneTest, BackKeyLeavesForTheTitleAtOnce) {
    showMain();
    app.pressKey(EventKeyboard::KeyCode::KEY_SPACE);
    app.frames(1);
    ASSERT_NE(running<GameMainScene>(), nullptr);
    app.pressKey(EventKeyboard::KeyCode::KEY_BACK);
    app.frames(1);
    EXPECT_FALSE(app.director().isInTransition());
    EXPECT_NE(running<StartScene>(), nullptr);
}

TEST_F(GameMainSceneTest, ExitAndListButtonsCallTheHostAndStay) {
    showMain();
    tapNode(node("Button_exit"));
    tapNode(node("Button_list"));
    EXPECT_EQ(hostCalls("KeyBackClick"), 1);
    EXPECT_EQ(hostCalls("ShowLeaderboards"), 1);
    EXPECT_EQ(clickCount(), 2);
    EXPECT_FALSE(node("Button_exit/exiton")->isVisible());
    EXPECT_FALSE(node("Button_list/m_backon")->isVisible());
    app.advance(0.5);
    EXPECT_NE(running<GameMainScene>(), nullptr);
}

TEST_F(GameMainSceneTest, NothingIsTouchableUnderTheCurtain) {
    show(GameMainScene::create());
    app.advance(1.2);
    tapNode(node("Button_exit"));
    EXPECT_EQ(hostCalls("KeyBackClick"), 0);
    app.advance(0.15);
    tapNode(node("Button_exit"));
    EXPECT_EQ(hostCalls("KeyBackClick"), 1);
}

TEST_F(GameMainSceneTest, SettingUpRestartsTheMenuTune) {
    show(GameMainScene::create());
    ASSERT_FALSE(audio->callsOf("playBackgroundMusic").empty());
    const auto play = audio->callsOf("playBackgroundMusic").back();
    EXPECT_TRUE(play.path.ends_with("sounds/Opening_Night.mp3")) << play.path;
    EXPECT_TRUE(play.loop);
}

} // namespace

namespace {

// The history's view of which songs were played, with their grades and dates.
class StatsHistory : public PlayHistory {
public:
    StatsHistory() { PlayHistory::install(this); }
    ~StatsHistory() override { PlayHistory::install(nullptr); }
    void recordPlay(const PlaySummary&) override {}
    std::vector<PlayedSong> playedSongs() override { return {}; }
    std::vector<RankedPlay> bestPlays(const SongId&, std::size_t, int) override { return {}; }
    int bestGrade(const SongId&, int) override { return -1; }
    std::vector<RankedTotal> bestTotals(std::size_t) override { return {}; }
    std::vector<SongStats> songStats(int) override { return stats; }
    double songOffsetMs(const SongId& song) override {
        auto it = offsets.find(song.path);
        return it != offsets.end() ? it->second : 0.0;
    }
    bool setSongOffsetMs(const SongId& song, double ms) override {
        offsets[song.path] = ms;
        return true;
    }
    std::vector<SongStats> stats;
    std::map<std::string, double> offsets;
};

} // namespace

// Every order of both lists: the catalogue's, title, artist, length, best grade, last played;
// songs without the value after the others, in the catalogue's order. The order is kept.
TEST_F(MyMusicFilterTest, EveryListSortsByTitleArtistLengthGradeAndLastPlayed) {
    StatsHistory history;
    struct Stat {
        const char* path;
        int grade;
        const char* date;
    };
    for (const Stat& s : {Stat{"/m/quiet.wav", 2, "2026-12-01 10:00:00"},
                          Stat{"/m/rain.mp3", 5, "2026-11-01 10:00:00"},
                          Stat{"/m/morning.mp3", -1, "2026-12-24 09:00:00"}}) {
        SongStats stat;
        stat.song.path = s.path;
        stat.bestGrade = s.grade;
        stat.lastPlayed = s.date;
        history.stats.push_back(stat);
    }
    using Sort = GameMainScene::SortBy;
    struct Case {
        Sort by;
        std::vector<std::string> titles;
    };
    // Artists: Rain - Morning Glory, Night Drive - The Drivers, Morning Song - Aurora, Quiet -
    // none; lengths 187, 59, unknown, 3600.
    const Case cases[] = {
        {Sort::List, {"Morning Song", "Night Drive", "Quiet", "Rain"}},
        {Sort::Title, {"Morning Song", "Night Drive", "Quiet", "Rain"}},
        {Sort::Artist, {"Morning Song", "Night Drive", "Rain", "Quiet"}}, // The Drivers as D
        {Sort::Length, {"Night Drive", "Rain", "Quiet", "Morning Song"}},
        {Sort::Grade, {"Rain", "Quiet", "Morning Song", "Night Drive"}},
        {Sort::LastPlayed, {"Morning Song", "Quiet", "Rain", "Night Drive"}},
    };
    GameMainScene* scene = showLibrary();
    ASSERT_NE(scene, nullptr);
    for (const Case& c : cases) {
        scene->setSortBy(c.by);
        std::vector<std::string> titles;
        for (const Music& m : scene->getMusicList()) {
            titles.push_back(m.title);
        }
        EXPECT_EQ(titles, c.titles) << int(c.by);
    }
    app.pressKey(EventKeyboard::KeyCode::KEY_F5);
    EXPECT_EQ(scene->sortBy(), Sort::List) << "F5 steps round";
    scene->setSortBy(Sort::Length);
    gameMode = 0;
    GameMainScene* builtin = showMain();
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(builtin->sortBy(), Sort::Length) << "kept";
    const std::vector<Music>& rows = builtin->getMusicList();
    ASSERT_EQ(rows.size(), 5u);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_LE(rows[i - 1].seconds, rows[i].seconds) << "the built-in songs by length too";
    }
    builtin->setSortBy(Sort::Title);
    EXPECT_EQ(builtin->getMusicList().front().title, "Battleground");
    EXPECT_EQ(builtin->getMusicList()[1].title, "The Fiery Furnace") << "without its article";
}

// The song list's tools: the rate of the next play, the highlighted song's own offset (kept by
// the history under the song), and the preview of the highlighted song once the highlight has
// stayed on it.
TEST_F(MyMusicFilterTest, RateOffsetAndPreviewFollowTheHighlightedSong) {
    StatsHistory history;
    std::vector<std::string> previews;
    host.defineHandler("playPreview", "(Ljava/lang/String;)V", [&](auto args) {
        previews.push_back(*args[0].string());
        return std::optional<HostValue>(HostValue());
    });
    GameMainScene* scene = showLibrary();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->highlightedRow(), 0);
    app.advance(0.5);
    EXPECT_EQ(scene->previewing(), "/m/morning.mp3");
    EXPECT_EQ(previews, std::vector<std::string>{"/m/morning.mp3"}) << "asked of the host once";
    app.pressKey(EventKeyboard::KeyCode::KEY_DOWN_ARROW);
    app.advance(0.1);
    EXPECT_EQ(scene->previewing(), "/m/morning.mp3") << "not yet: the highlight may move on";
    app.advance(0.4);
    EXPECT_EQ(scene->previewing(), "/m/night.mp3");

    app.pressKey(EventKeyboard::KeyCode::KEY_F9);
    app.pressKey(EventKeyboard::KeyCode::KEY_F9);
    app.pressKey(EventKeyboard::KeyCode::KEY_F8);
    EXPECT_DOUBLE_EQ(history.offsets["/m/night.mp3"], 5.0);
    EXPECT_EQ(history.offsets.count("/m/morning.mp3"), 0u);
    for (int i = 0; i < 80; ++i) {
        app.pressKey(EventKeyboard::KeyCode::KEY_F8);
    }
    EXPECT_DOUBLE_EQ(history.offsets["/m/night.mp3"], -300.0) << "within 300 ms";

    for (int i = 0; i < 3; ++i) {
        app.pressKey(EventKeyboard::KeyCode::KEY_F7);
    }
    EXPECT_DOUBLE_EQ(GameSettings::rate(), 1.3);
    for (int i = 0; i < 30; ++i) {
        app.pressKey(EventKeyboard::KeyCode::KEY_F6);
    }
    EXPECT_DOUBLE_EQ(GameSettings::rate(), 0.5) << "from 0.5";
    EXPECT_DOUBLE_EQ(PlaySetup::fromSelection().rate, 0.5) << "the next play's";
    GameSettings::setRate(1.0);
}
