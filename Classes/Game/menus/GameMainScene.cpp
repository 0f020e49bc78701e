// The song-selection scene.
#include "Classes/Game/menus/GameMainScene.h"

#include "Classes/Game/app/ChangerLayer.h"
#include "Classes/Game/app/SelectionGlobals.h"
#include "Classes/Game/app/StartScene.h"
#include "Classes/Game/charts/BuiltinTables.h"
#include "Classes/Game/charts/MusicFileProcess.h"
#include "Classes/Game/menus/LifeShopLayer.h"
#include "Classes/Game/menus/MenuScreen.h"
#include "Classes/Game/menus/MusicCatalogue.h"
#include "Classes/Game/menus/NaturalOrder.h"
#include "Classes/Game/menus/PracticeLayer.h"
#include "Classes/Game/play/GameScene.h"
#include "Classes/Game/record/PlayHistory.h"
#include "Classes/Game/record/UserData.h"
#include "Classes/Game/settings/GameSettings.h"
#include "Classes/Lumo/Lumo_KeyFocus.h"
#include "Classes/Lumo/Lumo_MusicManager.h"
#include "engine/base/Log.h"
#include "engine/base/PrintableText.h"
#include "engine/base/Utf8Text.h"
#include "engine/core/actions/Actions.h"
#include "engine/core/director/Director.h"
#include "engine/core/director/TransitionFade.h"
#include "engine/core/events/EventDispatcher.h"
#include "engine/core/events/EventListenerCustom.h"
#include "engine/core/events/EventListenerKeyboard.h"
#include "engine/core/events/TextInput.h"
#include "engine/storage/UserDefault.h"
#include "engine/ui/labels/Label.h"
#include "engine/ui/labels/TextFit.h"
#include "engine/ui/labels/TextRasterizer.h"
#include "engine/ui/widgets/Button.h"
#include "engine/ui/widgets/ListView.h"
#include "engine/ui/widgets/Text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

using namespace engine;

namespace {

// The curtain lies above the screen that enterFinish adds later at the default order; the practice
// dialog uses 200 and so lies above the curtain too.
constexpr int kCurtainZOrder = 100;
constexpr float kBuildDelay = 0.5f;
constexpr float kSceneFade = 0.3f;

std::string numberedRow(int row) {
    char text[24];
    std::snprintf(text, sizeof text, "%d%s", row, ".");
    return text;
}

// Puts one string into `format`, which has to hold exactly one %s. The buffer cuts the result at
// 63 bytes, plenty for the minutes and seconds that setTime passes.
std::string formatted(const char* format, const std::string& value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value.c_str());
    return text;
}

// The font of the grade, the filter and the row details.
constexpr const char* kGradeFont = "DejaVuSans-Bold.ttf";

// MY MUSIC's filter: the typed text in the list's header, each row's artist and length.
constexpr std::size_t kFilterMaxLength = 20;
constexpr float kFilterFontSize = 22.0f;
constexpr float kFilterX = 30.0f; // left of the list's title
constexpr float kFilterY = 578.0f;
constexpr float kDetailFontSize = 18.0f;
// Measured from the row's right end to the right edge of the detail. It is 35 points more than
// kGradeRight, which leaves the grade its place beyond the detail.
constexpr float kDetailRight = 95.0f;
// The widest a row's artist and length may be.
constexpr float kDetailMaxWidth = 240.0f;
// A row's title ends this far before the detail or the grade, or before the row's right end.
constexpr float kTitleGap = 16.0f;
constexpr float kTitleRightMargin = 30.0f;

engine::TextStyle detailStyle() {
    engine::TextStyle style;
    style.fontFile = kGradeFont;
    style.fontSize = kDetailFontSize;
    return style;
}

// The printable characters of `text` beyond ASCII, in order.
std::string beyondAscii(const std::string& text) {
    const std::string printable = engine::printableText(text);
    std::string out;
    for (std::size_t i = 0; i < printable.size();) {
        char32_t cp = 0;
        // A decode that reports zero bytes still moves on by one, so the loop ends on malformed
        // text as well.
        const std::size_t n = std::max<std::size_t>(1, engine::utf8Decode(printable, i, cp));
        if (cp >= 0x80 && cp != 0xFFFD) { // U+FFFD stands for what was not printable
            out.append(printable, i, n);
        }
        i += n;
    }
    return out;
}

// The character a key types into the filter ('\0' for none).
char typedChar(EventKeyboard::KeyCode key) {
    using K = EventKeyboard::KeyCode;
    // The range tests and the subtraction rely on the key codes of A to Z and of 0 to 9 being
    // consecutive. Letters come out in lower case, which is enough because applyFilter compares
    // without regard to case.
    if (key >= K::KEY_A && key <= K::KEY_Z) {
        return char('a' + (int(key) - int(K::KEY_A)));
    }
    if (key >= K::KEY_0 && key <= K::KEY_9) {
        return char('0' + (int(key) - int(K::KEY_0)));
    }
    return key == K::KEY_SPACE ? ' ' : '\0';
}

// The first row while the host reads the device's music: "Reading music… 1,234 files".
std::string readingMessage(int files) {
    // Built by appending: GCC 12 at -O3 warns falsely on inserting into the digits.
    const std::string digits = std::to_string(std::max(0, files));
    std::string text = "Reading music\u2026 ";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits left are a multiple of three. For "1234" that is at
        // i = 1, with three digits left, giving "1,234". The test i > 0 keeps "123" from starting
        // with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text += ',';
        }
        text += digits[i];
    }
    text += files == 1 ? " file" : " files";
    return text;
}

// "Artist · 3:07", either part left out when unknown. A long artist is cut with an ellipsis so
// the whole stays within kDetailMaxWidth and the title keeps room.
std::string rowDetail(const Music& music) {
    std::string artist = engine::printableText(music.artist);
    if (music.seconds <= 0) {
        return engine::fitTextToWidth(artist, detailStyle(), kDetailMaxWidth);
    }
    // Minutes are not folded into hours: 187 seconds gives "3:07" and 3725 seconds gives "62:05".
    char length[24];
    std::snprintf(length, sizeof length, "%d:%02d", music.seconds / 60, music.seconds % 60);
    const std::string tail = std::string(" \u00B7 ") + length;
    // The tail is measured first and the artist gets what remains, so a long artist is shortened
    // and the length stays whole.
    const float room =
        kDetailMaxWidth - engine::TextRasterizer::getInstance()->measure(tail, detailStyle()).width;
    artist = engine::fitTextToWidth(artist, detailStyle(), room);
    return artist.empty() ? std::string(length) : artist + tail;
}

constexpr const char* kUnplayableTip = "This song cannot be played";
// The best grade at the right end of a song's row.
constexpr float kGradeFontSize = 30.0f;
constexpr float kGradeRight = 60.0f;
constexpr float kFreePlayFontSize = 26.0f;
constexpr float kFreePlayX = 1120.0f;
constexpr float kFreePlayY = 578.0f;

// The difficulty switch: three buttons between BACK and RANKS, the chosen one lit.
constexpr const char* kLevelButtonNames[3] = {"level_easy", "level_normal", "level_hard"};
constexpr const char* kLevelTitles[3] = {"EASY", "NORMAL", "HARD"};
// The three arrays here are indexed by the song level itself, so the levels have to run from 0 to
// 2 in this order. The positions are 160 apart and the buttons 150 wide, which leaves a gap of 10.
constexpr float kLevelButtonX[3] = {480.0f, 640.0f, 800.0f};
constexpr float kLevelButtonY = 52.0f;
constexpr float kLevelButtonWidth = 150.0f;
constexpr float kLevelButtonHeight = 56.0f;
// Also dims the offset tool in refreshTools while no song row is highlighted or no history is
// installed.
constexpr uint8_t kUnchosenOpacity = 110;
const Color3B kChosenTitle(255, 214, 90);
const Color3B kUnchosenTitle(200, 200, 220);

// Analyses a device song before its play is set up: a song whose analysis gives no keys would
// leave the player on a field where nothing falls. The host keeps the analysis, so the play
// field's own request for it costs nothing more.
bool hasKeys(const std::string& path) {
    MusicFileProcess* source = MusicFileProcess::getInstance();
    // The analysis is made for the difficulty chosen now, and its result is read back from the
    // shared instance straight after the call. The answer therefore holds for this level only;
    // another level has to be asked again.
    source->process(path, songLevel);
    if (!source->musicKeyVec.empty()) {
        return true;
    }
    if (source->pixNum > 0) { // with no frames at all, the host has said why
        logWarning("song list: %s cannot be played: its analysis gives no keys", path.c_str());
    }
    return false;
}

} // namespace

GameMainScene::GameMainScene() {
    // A placeholder until menuStartCallBack stores the path of the chosen row.
    songURL = "null";
}

GameMainScene* GameMainScene::create() {
    return createAndInit<GameMainScene>();
}

// Sets up only what must exist at once: the curtain, the delayed call of enterFinish, the key
// focus and the input listeners. For the first half second there is no list and no filter label,
// yet keys can already arrive, which is why setFilter, refillList and their helpers test those
// pointers for null.
bool GameMainScene::init() {
    if (!Scene::init()) {
        return false;
    }
    if (ChangerLayer* curtain = ChangerLayer::create()) {
        addChild(curtain, kCurtainZOrder);
    }
    // The build waits as an action of this scene, so the curtain can be drawn before the work of
    // enterFinish begins. Per-frame updates start only at the end of enterFinish.
    runAction(Sequence::create(DelayTime::create(kBuildDelay),
                               CallFunc::create([this] { enterFinish(); })));
    // The keyboard's focus is there from the start: arrows pressed while the screen is built
    // behind the curtain, or while MY MUSIC is read, walk the list once it is filled.
    if ((keyFocus = MenuScreen::addKeyFocus(this, nullptr, {})) != nullptr) {
        keyFocus->setHoldNavigation(true);
    }
    MenuScreen::addKeyReleasedListener(this,
                                       [this](EventKeyboard::KeyCode key) { onKeyReleased(key); });
    EventListenerKeyboard* typing = EventListenerKeyboard::create();
    typing->onKeyPressed = [this](EventKeyboard::KeyCode key, Event* event) {
        // A key that the filter took stops here, so that listeners further on do not act on the
        // same press as well.
        if (onKeyPressed(key)) {
            event->stopPropagation();
        }
    };
    getEventDispatcher().addEventListenerWithSceneGraphPriority(typing, this);
    getEventDispatcher().addEventListenerWithSceneGraphPriority(
        EventListenerCustom::create(kTextInputEvent,
                                    [this](EventCustom* event) {
                                        if (onTextInput(textInputOf(event))) {
                                            event->stopPropagation();
                                        }
                                    }),
        this);
    MenuScreen::restartMenuTune();
    return true;
}

// Builds the screen in an order that matters: the list is looked up first, then the stored
// difficulty and sort are restored, then the songs are read and the rows filled. applyFilter sorts
// by m_sortBy and songLevel, so restoring those after the songs would list them in the wrong
// order.
void GameMainScene::enterFinish() {
    // Start of the time that logListed reports; the delay before this call is not part of it.
    builtAt = std::chrono::steady_clock::now();
    Node* root = MenuScreen::addScreen(this, "GameMainLayer.csb");

    Node* levelLine = MenuScreen::bindLevelLine(
        root, [this](Ref* sender) { menuBuyLifeCallBack(sender); }, lifeIcons);
    const int lives = UserData::getInstance()->getLifeCount();

    char name[32];
    Node* lifeLine = MenuScreen::child(root, "lifeline_bg");
    for (int i = 0; i < 6; ++i) {
        std::snprintf(name, sizeof name, "triangle_%d", i);
        refillMarks[i] = MenuScreen::child(lifeLine, name);
    }
    timeSecondLabel = MenuScreen::child(lifeLine, "timesecond");
    timeMinuteLabel = MenuScreen::child(lifeLine, "timeminute");

    MenuScreen::showLevel(levelLine);

    goldLabel = MenuScreen::bindGoldLabel(root);

    backHighlight = MenuScreen::bindTouchButton(
        root, "Button_back", "m_backon",
        [this](Ref* sender, Widget::TouchEventType type) { menuBackCallBack(sender, type); });
    exitHighlight = MenuScreen::bindTouchButton(
        root, "Button_exit", "exiton",
        [this](Ref* sender, Widget::TouchEventType type) { menuOverCallBack(sender, type); });

    // Sets the labels right for the first picture; from then on update decides in each frame
    // whether they show.
    if (lives == LifeShopLayer::kMaxLives) {
        MenuScreen::setVisible(timeMinuteLabel, false);
        MenuScreen::setVisible(timeSecondLabel, false);
    }

    listHighlight = MenuScreen::bindTouchButton(
        root, "Button_list", "m_backon",
        [this](Ref* sender, Widget::TouchEventType type) { menuListCallBack(sender, type); });

    songListView = dynamic_cast<ListView*>(MenuScreen::child(root, "songListView"));
    addLevelSwitch(root);
    addTools(root);

    if (GameSettings::freePlay() && root != nullptr) {
        // Free play is on: plays cost no life, so the list says so beside its title.
        if (Text* note = Text::create("FREE PLAY", kGradeFont, kFreePlayFontSize)) {
            note->setName("freeplay");
            note->setTextColor(Color3B(150, 255, 140));
            note->setPosition(kFreePlayX, kFreePlayY);
            root->addChild(note);
        }
    }

    if (root != nullptr) {
        if (Text* label = Text::create("", kGradeFont, kFilterFontSize)) {
            label->setName("filter");
            label->setTextColor(Color3B(255, 214, 90));
            label->setAnchorPoint(Vec2(0.0f, 0.5f));
            label->setPosition(kFilterX, kFilterY);
            root->addChild(label);
            filterLabel = label;
        }
    }

    if (gameMode == 1) {
        // The host reads the music on its own thread; a host that cannot reads as done at once.
        Lumo_MusicManager::beginMusicScan();
        // Asked right after the start of the scan. If it is already over, the library is filled a
        // few lines down; if not, followMusicReading does it from update once the host is done.
        readingMusic = Lumo_MusicManager::isMusicScanning();
        // The number already on show, so that the first row is written again only when the count
        // has changed.
        shownReadCount = readingMusic ? Lumo_MusicManager::getMusicScanCount() : -1;
    }
    if (!readingMusic) {
        resetMusicLibrary();
    }
    const int count = static_cast<int>(musicList.size());
    // Also needed with a count of 0: the first row is then filled with the message from rowTitle.
    initListView(count);
    // Kept for the two paging buttons, which wrap round at this number.
    rowCount = count;
    if (gameMode == 1 && !readingMusic) {
        logListed();
    }

    MenuScreen::addTouchListener(
        MenuScreen::child(MenuScreen::child(root, "main_kuang_you"), "Button_up"),
        [this](Ref* sender, Widget::TouchEventType type) { buttomUpCallBack(sender, type); });
    MenuScreen::addTouchListener(
        MenuScreen::child(MenuScreen::child(root, "main_kuang_zuo"), "Button_down"),
        [this](Ref* sender, Widget::TouchEventType type) { buttomDownCallBack(sender, type); });

    // The keyboard starts on the first song; arrows reach the rows and every button.
    if (Lumo_KeyFocus* focus = keyFocus) {
        // The paths name children of the loaded screen and the level buttons that addLevelSwitch
        // added to it, so this has to come after both.
        MenuScreen::addKeyTargets(focus, root,
                                  {"Button_back", "Button_exit", "Button_list",
                                   "leveline_bg/buylife", "main_kuang_you/Button_up",
                                   "main_kuang_zuo/Button_down", kLevelButtonNames[0],
                                   kLevelButtonNames[1], kLevelButtonNames[2]});
        focus->addHotKey(EventKeyboard::KeyCode::KEY_TAB, [this] { nextSongLevel(); });
        focus->addHotKey(EventKeyboard::KeyCode::KEY_F1, [this] { openPractice(); });
        focus->addHotKey(EventKeyboard::KeyCode::KEY_F5, [this] { nextSort(); });
        focus->addHotKey(EventKeyboard::KeyCode::KEY_F6, [this] { stepRate(-1); });
        focus->addHotKey(EventKeyboard::KeyCode::KEY_F7, [this] { stepRate(+1); });
        focus->addHotKey(EventKeyboard::KeyCode::KEY_F8, [this] { stepSongOffset(-1); });
        focus->addHotKey(EventKeyboard::KeyCode::KEY_F9, [this] { stepSongOffset(+1); });
        for (const char* name : {"tool_sort", "tool_rate_down", "tool_rate_up", "tool_offset_down",
                                 "tool_offset_up", "tool_practice"}) {
            if (Node* tool = MenuScreen::child(root, name)) {
                focus->addTarget(tool);
            }
        }
        // "Button" is the name of the touchable child in each row. highlightedRow and
        // menuListCallBack test for the same name to tell a song row from the other buttons.
        focus->setList(songListView, "Button");
        if (songListView != nullptr && !songListView->getItems().empty()) {
            focus->focus(songListView->getItems().front()->getChildByName("Button"));
        }
        // While the music is still being read the presses stay held; followMusicReading releases
        // them once there are rows to walk.
        if (!readingMusic) {
            focus->setHoldNavigation(false);
        }
    }

    // Updates start last because update works on the labels, the list and the focus that were
    // bound above.
    scheduleUpdate();
}

// Looks the stored name up among the names of the levels. A missing setting reads as "normal", and
// a name that matches none gives the normal level too, so the result is in range for the arrays
// indexed by level.
int32_t GameMainScene::storedSongLevel() {
    const std::string name = UserDefault::getInstance()->getStringForKey(kDifficultyKey, "normal");
    for (int32_t level = kLevelEasy; level <= kLevelHard; ++level) {
        if (name == songLevelName(level)) {
            return level;
        }
    }
    return kLevelNormal;
}

void GameMainScene::addLevelSwitch(Node* root) {
    if (root == nullptr) {
        return;
    }
    for (int32_t level = kLevelEasy; level <= kLevelHard; ++level) {
        Button* button = Button::create("m_row.png");
        if (button == nullptr) {
            continue;
        }
        button->setScale9Enabled(true, {24.0f, 24.0f, 16.0f, 16.0f});
        button->setContentSize(Size(kLevelButtonWidth, kLevelButtonHeight));
        button->setPosition(Vec2(kLevelButtonX[level], kLevelButtonY));
        button->setName(kLevelButtonNames[level]);
        button->setTitleText(kLevelTitles[level]);
        button->setTitleFontSize(24.0f);
        // `level` is captured by value, so each button keeps its own level after the loop has
        // moved on.
        button->addClickEventListener([this, level](Ref*) {
            MenuScreen::playClickSound();
            setSongLevel(level);
        });
        root->addChild(button);
        levelButtons[std::size_t(level)] = button;
    }
    // Has to follow the loop: it lights the chosen button and dims the others, so they must exist
    // by now.
    setSongLevel(storedSongLevel());
}

// The one place where the difficulty changes, used at the start, by the buttons and by the Tab
// key. It stores the choice, lights the button and rewrites the grades in the rows. A level out of
// range is ignored, so the global stays a valid index.
void GameMainScene::setSongLevel(int32_t level) {
    if (level < kLevelEasy || level > kLevelHard) {
        return;
    }
    songLevel = level;
    UserDefault* store = UserDefault::getInstance();
    // Writes to storage only on a real change. The empty default differs from each real name, so
    // the first run stores the level as well.
    if (store->getStringForKey(kDifficultyKey, "") != songLevelName(level)) {
        store->setStringForKey(kDifficultyKey, songLevelName(level));
        store->flush();
    }
    for (int32_t l = kLevelEasy; l <= kLevelHard; ++l) {
        if (auto* button = dynamic_cast<Button*>(levelButtons[std::size_t(l)])) {
            button->setOpacity(l == level ? 255 : kUnchosenOpacity);
            button->setTitleColor(l == level ? kChosenTitle : kUnchosenTitle);
        }
    }
    // Each row shows its best grade at the chosen difficulty.
    if (songListView != nullptr) {
        const std::vector<Widget*> items = songListView->getItems();
        // Both bounds are needed: with no songs the list still has its one message row, and that
        // row has no entry in musicList.
        for (std::size_t i = 0; i < items.size() && i < musicList.size(); ++i) {
            if (Node* button = items[i]->getChildByName("Button")) {
                showBestGrade(button, int(i));
                // After the grade, because a grade that appears, goes or changes width alters the
                // room left for the title.
                fitTitle(button, int(i));
            }
        }
    }
}

void GameMainScene::nextSongLevel() {
    MenuScreen::playClickSound();
    setSongLevel(songLevel >= kLevelHard ? kLevelEasy : songLevel + 1);
}

Widget* GameMainScene::getLevelButton(int32_t level) const {
    return level >= kLevelEasy && level <= kLevelHard ? levelButtons[std::size_t(level)] : nullptr;
}

// Fills `library` from the host's lists (mode 1) or the built-in tables (mode 0), then sorts and
// filters it into musicList. It does not touch the rows on screen: the caller has to run
// initListView or refillList afterwards, or row tags and songs no longer match.
void GameMainScene::resetMusicLibrary() {
    Lumo_MusicManager::resetMusicData();
    library.clear();

    std::vector<std::string> names;
    std::vector<std::string> paths;
    std::vector<std::string> artists;
    std::vector<int32_t> lengths;
    if (gameMode == 1) {
        names = Lumo_MusicManager::getMusicName();
        paths = Lumo_MusicManager::getMusicURL();
        artists = Lumo_MusicManager::getMusicArtist();
        lengths = Lumo_MusicManager::getMusicLength();
    } else if (gameMode == 0) {
        for (int i = 0; i < MusicCatalogue::kBuiltinListCount; ++i) {
            names.emplace_back(MusicCatalogue::kBuiltinTitles[i]);
            paths.emplace_back(MusicCatalogue::kBuiltinPaths[i]);
            artists.emplace_back(MusicCatalogue::kBuiltinArtist);
            // The length from the song's analysis table: its last frame's time.
            const int frames = builtinFrameCounts[i];
            // Rounds milliseconds to the nearest second: a last frame at 187400 gives 187 and one
            // at 187500 gives 188. A table without frames gives 0, which rowDetail treats as
            // unknown.
            lengths.push_back(frames > 0 ? (builtinTimes[i][frames - 1] + 500) / 1000 : 0);
            log("url =    %s", MusicCatalogue::kBuiltinPaths[i]);
        }
    }

    // A host may hand back lists of different lengths: only rows with both a title and a path
    // are offered, so no row can start a song without a path.
    const size_t rows = std::min(names.size(), paths.size());
    library.reserve(rows);
    for (size_t k = 0; k < rows; ++k) {
        library.emplace_back(names[k], paths[k]);
        // Artists and lengths are optional. A list that is shorter than the rows leaves the
        // remaining songs with their defaults instead of dropping them.
        if (k < artists.size()) {
            library.back().artist = artists[k];
        }
        if (k < lengths.size() && lengths[k] > 0) {
            library.back().seconds = lengths[k];
        }
        if (gameMode == 0) {
            // The index into the built-in tables travels with the song, so it still finds the
            // right table after musicList has been filtered or sorted into another order.
            library.back().builtinIndex = static_cast<int32_t>(k);
        }
    }
    // The device's songs in the order of the device's collation when the host has one, else in
    // natural order of their titles; both leave a leading article out. The built-in songs keep
    // the order of their tables, whose index is the row.
    if (gameMode == 1) {
        sortLibrary();
    }
    applyFilter();
}

// Sends one key per song to the host and reads back row numbers: order[i] is the library row that
// belongs at place i. With {2, 0, 1} the third song comes first. If the answer is not usable the
// songs are sorted here by title.
void GameMainScene::sortLibrary() {
    std::vector<std::string> keys;
    keys.reserve(library.size());
    for (const Music& music : library) {
        keys.emplace_back(naturalSortKey(music.title));
    }
    const std::vector<int32_t> order = Lumo_MusicManager::sortTitles(keys);
    // The host's order is taken only when it is one: each row exactly once.
    std::vector<bool> seen(library.size(), false);
    // Equal size, each number in range and no number twice together prove that no row is missing.
    // An empty library with an empty order passes and stays empty.
    bool whole = order.size() == library.size();
    for (std::size_t i = 0; whole && i < order.size(); ++i) {
        const int32_t row = order[i];
        whole = row >= 0 && std::size_t(row) < library.size() && !seen[std::size_t(row)];
        if (whole) {
            seen[std::size_t(row)] = true;
        }
    }
    if (!whole) {
        // An empty answer for a library with songs means that the host gave no order, so it falls
        // back without a warning.
        if (!order.empty()) {
            logWarning("song list: the host's order of %zu titles is not one of them (%zu rows); "
                       "natural order instead",
                       library.size(), order.size());
        }
        std::stable_sort(library.begin(), library.end(), [](const Music& a, const Music& b) {
            return naturalLess(a.title, b.title);
        });
        return;
    }
    std::vector<Music> sorted;
    sorted.reserve(library.size());
    for (int32_t row : order) {
        // Moving the songs out relies on the check above: a row named twice would give an emptied
        // song the second time, and a row left out would be lost.
        sorted.push_back(std::move(library[std::size_t(row)]));
    }
    library = std::move(sorted);
}

// Rebuilds musicList from the whole library each time, not from the last result, so deleting a
// character brings songs back. The library itself stays unchanged. A song matches by title or by
// artist. Row numbers change here, so the rows have to be refilled afterwards.
void GameMainScene::applyFilter() {
    const std::string& needle = filterText;
    musicList.clear();
    for (const Music& music : library) {
        if (needle.empty() || containsCaseless(music.title, needle) ||
            containsCaseless(music.artist, needle)) {
            musicList.push_back(music);
        }
    }
    sortRows();
}

// Orders musicList in place after applyFilter has rebuilt it. The sorts are stable, so songs that
// compare equal keep the order they have in the library.
void GameMainScene::sortRows() {
    // The library is in title order; the other orders keep it among equals, and songs without
    // the value go last.
    if (m_sortBy == SortBy::List) {
        return;
    }
    if (m_sortBy == SortBy::Title) {
        // Only the built-in songs need sorting here; the device's songs come out of sortLibrary in
        // title order and the filter keeps it.
        if (gameMode == 0) {
            std::stable_sort(
                musicList.begin(), musicList.end(), [](const Music& a, const Music& b) {
                    return naturalLess(naturalSortKey(a.title), naturalSortKey(b.title));
                });
        }
        return;
    }
    if (m_sortBy == SortBy::Artist) {
        std::stable_sort(musicList.begin(), musicList.end(), [](const Music& a, const Music& b) {
            // When just one of the two has no artist, the one with an artist goes first. Comparing
            // the names alone would put the empty ones at the top.
            if (a.artist.empty() != b.artist.empty()) {
                return b.artist.empty();
            }
            return naturalLess(naturalSortKey(a.artist), naturalSortKey(b.artist));
        });
        return;
    }
    if (m_sortBy == SortBy::Length) {
        std::stable_sort(musicList.begin(), musicList.end(), [](const Music& a, const Music& b) {
            // The same pattern for lengths: 0 means unknown and would otherwise sort as the
            // shortest song.
            if ((a.seconds > 0) != (b.seconds > 0)) {
                return a.seconds > 0;
            }
            return a.seconds < b.seconds;
        });
        return;
    }
    // Best grade and last played come from the score history.
    struct Stat {
        // -1 stands for no grade. It is below any real grade, so in the descending order those
        // songs go last without a case of their own.
        int grade = -1;
        std::string last;
    };
    std::map<std::string, Stat> stats;
    // The prefixes keep the two kinds of song apart: built-in song 3 becomes "b:3", while a path
    // "3" becomes "p:3".
    auto keyOf = [](const SongId& id) {
        return id.isBuiltin() ? "b:" + std::to_string(id.builtinIndex) : "p:" + id.path;
    };
    // Without a history the map stays empty, so all songs compare equal and keep their order.
    if (PlayHistory* history = PlayHistory::installed()) {
        for (const SongStats& stat : history->songStats(songLevel)) {
            stats[keyOf(stat.song)] = {stat.bestGrade, stat.lastPlayed};
        }
    }
    std::vector<std::pair<Stat, Music>> rows;
    rows.reserve(musicList.size());
    for (Music& music : musicList) {
        const SongId id{music.builtinIndex, music.path};
        auto it = stats.find(keyOf(id));
        // The song is moved out of musicList, so its id has to be built and looked up before this
        // line. musicList is then cleared and filled again from the sorted pairs.
        rows.emplace_back(it != stats.end() ? it->second : Stat(), std::move(music));
    }
    const bool byGrade = m_sortBy == SortBy::Grade;
    std::stable_sort(rows.begin(), rows.end(), [byGrade](const auto& a, const auto& b) {
        if (byGrade) {
            return a.first.grade > b.first.grade;
        }
        if (a.first.last.empty() != b.first.last.empty()) {
            return b.first.last.empty();
        }
        // The times are compared as text, with the greatest first. This puts the latest play on
        // top as long as the text sorts in the order of time.
        return a.first.last > b.first.last;
    });
    musicList.clear();
    for (auto& row : rows) {
        musicList.push_back(std::move(row.second));
    }
}

// Sets the filter text and brings label, songs and rows into line with it. While the music is
// being read the library is empty, so only the text is kept in effect; resetMusicLibrary applies
// it to the songs later.
void GameMainScene::setFilter(const std::string& text) {
    const std::string limited = utf8Prefix(text, kFilterMaxLength);
    // Unchanged text returns early, for instance a key typed when the filter is full. Going on
    // would throw the list back to its top and move the highlight for nothing.
    if (limited == filterText) {
        return;
    }
    filterText = limited;
    if (filterLabel != nullptr) {
        MenuScreen::setText(filterLabel, filterText.empty() ? "" : "FILTER  " + filterText + "_");
    }
    applyFilter();
    refillList();
}

void GameMainScene::refillList() {
    if (songListView == nullptr) {
        return;
    }
    // The rows there are are filled again (the first is the scene file's own and the template
    // of the others: it stays); only those beyond the new count go.
    const int count = static_cast<int>(musicList.size());
    // With 40 rows and 3 matches, 37 rows go. With no match one row stays, to carry the message.
    while (songListView->getItemCount() > std::max<std::size_t>(1, std::size_t(count))) {
        songListView->removeLastItem();
    }
    initListView(count);
    rowCount = count;
    songListView->jumpToTop();
    if (keyFocus != nullptr && !songListView->getItems().empty()) {
        // The highlight goes back to the first row, because the row that had it may have been
        // removed or may now show another song.
        keyFocus->focus(songListView->getItems().front()->getChildByName("Button"));
    }
}

// Fills the rows from musicList, with `count` as the number wanted. Row 0 is the scene file's
// panel and also the model for the rest: missing rows are copied from it and existing ones are
// filled again. It adds rows but removes none, which is why refillList takes the surplus away
// first.
void GameMainScene::initListView(int count) {
    if (songListView == nullptr) {
        return;
    }
    // The first call finds the panel as a child of the list; later calls use the model that the
    // first one set.
    auto* panel = songListView->getItemModel() != nullptr
                      ? songListView->getItemModel()
                      : dynamic_cast<Widget*>(songListView->getChildByName("Panel"));
    if (panel == nullptr) {
        return;
    }
    auto fillRow = [this](Widget* item, int index) {
        auto* button = dynamic_cast<Widget*>(item->getChildByName("Button"));
        if (button == nullptr) {
            return;
        }
        // The tag is the row's index in musicList. menuStartCallBack, menuListCallBack and
        // highlightedRow read the song from it, so it has to be set anew whenever the list is
        // filled.
        button->setTag(index);
        button->addClickEventListener([this](Ref* sender) { menuStartCallBack(sender); });
        if (index < static_cast<int>(musicList.size())) {
            MenuScreen::setText(button->getChildByName("num"), numberedRow(index + 1));
            showBestGrade(button, index);
            // A built-in row shows its length: every one is the game's own.
            Music shown = musicList[index];
            if (shown.builtinIndex >= 0) {
                shown.artist.clear();
            }
            showDetail(button, rowDetail(shown));
        } else {
            // An empty library or no match for the filter: the first row says so and starts
            // nothing.
            MenuScreen::setText(button->getChildByName("num"), "");
            showBestGrade(button, -1);
            showDetail(button, "");
        }
        // Comes last, because it measures the detail and the grade just set to find the room for
        // the title.
        fitTitle(button, index);
    };
    // Row 0 is filled even when there are no songs. Its tag is then 0 with an empty musicList, and
    // the bounds checks of the callbacks make it do nothing.
    fillRow(panel, 0);
    songListView->setItemModel(panel);
    for (int i = 1; i < count; ++i) {
        const auto row = static_cast<std::size_t>(i);
        if (row >= songListView->getItemCount()) {
            songListView->pushBackDefaultItem();
        }
        Widget* item = songListView->getItem(row);
        if (item == nullptr) {
            return;
        }
        fillRow(item, i);
    }
}

// Gives a song's title or, for an index without a song, the message for the first row. The order
// of the tests matters: while reading, the library is empty as well, and the progress has to win
// over the message for an empty library.
std::string GameMainScene::rowTitle(int index) const {
    if (index >= 0 && index < static_cast<int>(musicList.size())) {
        return engine::printableText(musicList[static_cast<std::size_t>(index)].title);
    }
    if (readingMusic) {
        return readingMessage(shownReadCount);
    }
    return library.empty() ? MusicCatalogue::kEmptyLibraryMessage
                           : "No song matches \"" + filterText + "\"";
}

// Fits the text into the space up to the nearest obstacle. In a row 900 wide the limit starts at
// 870; a detail 205 wide that ends at 805 begins at 600, so the limit drops to 584. A title that
// starts at 120 then gets 464.
void GameMainScene::fitTitle(Node* button, int index) {
    auto* title = dynamic_cast<Text*>(button->getChildByName("song"));
    if (title == nullptr) {
        return;
    }
    // The title runs from its left end to the nearest of the detail, the grade and the row's end.
    float right = button->getContentSize().width - kTitleRightMargin;
    for (const char* name : {"detail", "grade"}) {
        auto* label = dynamic_cast<Text*>(button->getChildByName(name));
        if (label != nullptr && label->isVisible() && !label->getString().empty()) {
            const float left =
                label->getPositionX() - label->getAnchorPoint().x * label->getContentSize().width;
            right = std::min(right, left - kTitleGap);
        }
    }
    const float start =
        title->getPositionX() - title->getAnchorPoint().x * title->getContentSize().width;
    // Starts from the full title, not from the label's present text, so a title shortened earlier
    // gets its letters back when there is more room.
    title->setString(
        engine::fitTextToWidth(rowTitle(index), title->getLabel()->getStyle(), right - start));
}

// Creates the label on first need and reuses it afterwards. An empty text makes no new label but
// does blank an existing one, since a copied row would otherwise keep the text of the row it was
// copied from.
void GameMainScene::showDetail(Node* button, const std::string& detail) {
    // Rows are copies of the first: a copied label is reused.
    auto* label = dynamic_cast<Text*>(button->getChildByName("detail"));
    if (label == nullptr) {
        if (detail.empty()) {
            return;
        }
        label = Text::create("", kGradeFont, kDetailFontSize);
        if (label == nullptr) {
            return;
        }
        label->setName("detail");
        label->setTextColor(Color3B(200, 200, 220));
        label->setAnchorPoint(Vec2(1.0f, 0.5f));
        label->setPosition(button->getContentSize().width - kDetailRight,
                           button->getContentSize().height / 2);
        button->addChild(label);
    }
    label->setString(detail);
}

void GameMainScene::showBestGrade(Node* button, int index) {
    // Rows are copies of the first: a copied grade label is reused.
    auto* label = dynamic_cast<Text*>(button->getChildByName("grade"));
    PlayHistory* history = PlayHistory::installed();
    // The message row passes an index without a song; it gets -1 just as a song without a grade
    // does. The test of the range also protects songOfRow, which has none of its own.
    const int grade = history != nullptr && index >= 0 && index < int(musicList.size())
                          ? history->bestGrade(songOfRow(index).song, songLevel)
                          : -1;
    if (label == nullptr) {
        if (grade < 0) {
            return;
        }
        label = Text::create("", kGradeFont, kGradeFontSize);
        if (label == nullptr) {
            return;
        }
        label->setName("grade");
        label->setTextColor(Color3B(255, 210, 90));
        label->setPosition(button->getContentSize().width - kGradeRight,
                           button->getContentSize().height / 2);
        button->addChild(label);
    }
    // Written even without a grade, to clear the text that a copied or refilled row still holds.
    // fitTitle passes over an empty label, so the title can use the space.
    label->setString(grade >= 0 ? PlayHistory::gradeText(grade) : "");
}

// Starts the song whose index is in the button's tag. A play needs a life or free play, and
// without either the shop opens instead. The life is only checked here, not taken. The choice goes
// into songURL and builtinIndex before the play scene is created, so that it is in place by then.
void GameMainScene::menuStartCallBack(Ref* sender) {
    MenuScreen::playClickSound();
    auto* button = dynamic_cast<Node*>(sender);
    if (button == nullptr) {
        return;
    }
    const int index = button->getTag();
    if (index < 0 || index >= static_cast<int>(musicList.size())) {
        return; // the message row of an empty library
    }
    if (UserData::getInstance()->getLifeCount() > 0 || GameSettings::freePlay()) {
        // Checked before the scene changes, so a song without keys ends in a tip and the player
        // stays on the list.
        if (gameMode == 1 && !hasKeys(musicList[index].path)) {
            MenuScreen::showTip(this, kUnplayableTip);
            return;
        }
        songURL = musicList[index].path;
        // A negative index, which marks a song outside the built-in tables, becomes 0 so that the
        // value stays usable as an index.
        builtinIndex = std::max(0, musicList[index].builtinIndex);
        Lumo_MusicManager::stopPreview();
        // Cleared along with the stop, so onExit does not stop the preview a second time when this
        // scene is replaced.
        m_previewing.clear();
        Director::getInstance()->replaceScene(
            TransitionFade::create(kSceneFade, GameScene::create()));
    } else if (LifeShopLayer* shop = LifeShopLayer::create()) {
        addChild(shop);
    }
}

void GameMainScene::menuBuyLifeCallBack(Ref*) {
    MenuScreen::buyLife(this);
}

void GameMainScene::menuBackCallBack(Ref*, Widget::TouchEventType type) {
    MenuScreen::highlightTouch(type, backHighlight, [] {
        Director::getInstance()->replaceScene(
            TransitionFade::create(kSceneFade, StartScene::create()));
    });
}

void GameMainScene::menuOverCallBack(Ref*, Widget::TouchEventType type) {
    MenuScreen::highlightTouch(type, exitHighlight, [] { MenuScreen::callHost("KeyBackClick"); });
}

void GameMainScene::menuListCallBack(Ref*, Widget::TouchEventType type) {
    MenuScreen::highlightTouch(type, listHighlight, [this] {
        // RANKS opens on the highlighted song, if a song row is highlighted.
        Node* focused = keyFocus != nullptr ? keyFocus->getFocused() : nullptr;
        // The name is tested before the tag is read, because the highlight may be on one of the
        // other buttons, whose tag is not a row.
        const int row =
            focused != nullptr && focused->getName() == "Button" ? focused->getTag() : -1;
        if (row >= 0 && row < static_cast<int>(musicList.size())) {
            // `start` exists only during this callback, so the pointer passed on is good for the
            // length of the call.
            const PlayedSong start = songOfRow(row);
            MenuScreen::openRanks(this, &start);
        } else {
            MenuScreen::openRanks(this, nullptr);
        }
    });
}

// Builds the identity under which the history keeps a song. The caller has to pass a valid index,
// since none is checked here. A device song gets index -1, so that its path identifies it.
PlayedSong GameMainScene::songOfRow(int index) const {
    PlayedSong song;
    song.song.path = musicList[static_cast<std::size_t>(index)].path;
    song.song.builtinIndex =
        gameMode == 0 ? musicList[static_cast<std::size_t>(index)].builtinIndex : -1;
    song.title = musicList[static_cast<std::size_t>(index)].title;
    return song;
}

namespace {

// Index of the list item at the centre of the visible part (0 when there is none).
int centreIndex(ListView* list) {
    if (list == nullptr) {
        return 0;
    }
    // The index is negative when the item at the centre is not in the list; 0 then gives the
    // paging a valid place to start from.
    const long index = list->getIndex(list->getCenterItemInCurrentView());
    return index < 0 ? 0 : static_cast<int>(index);
}

// Scrolls the middle of item `index` to the middle of the view with the list's scroll time.
void scrollTo(ListView* list, int index) {
    if (list != nullptr && index >= 0 && static_cast<size_t>(index) < list->getItemCount()) {
        list->scrollToItem(static_cast<size_t>(index));
    }
}

} // namespace

// Pages towards higher row numbers. The target is worked out when the touch begins and the list
// scrolls when it ends. With 23 rows and row 20 at the centre, 25 is past the end and the target
// becomes row 0.
void GameMainScene::buttomUpCallBack(Ref*, Widget::TouchEventType type) {
    if (type == Widget::TouchEventType::BEGAN) {
        _nextIndex = centreIndex(songListView) + 5;
        if (_nextIndex >= rowCount) {
            _nextIndex = 0;
        }
        log("_nextIndex%d = ", _nextIndex);
    } else if (type == Widget::TouchEventType::ENDED) {
        scrollTo(songListView, _nextIndex);
    }
}

void GameMainScene::buttomDownCallBack(Ref*, Widget::TouchEventType type) {
    if (type == Widget::TouchEventType::BEGAN) {
        // Pages towards lower row numbers and wraps to the last row: from row 3 of 23, -2 becomes
        // 22. With no songs the result is -1, which scrollTo ignores.
        _nextIndex = centreIndex(songListView) - 5;
        if (_nextIndex < 0) {
            _nextIndex = rowCount - 1;
        }
        log("_nextIndex%d = ", _nextIndex);
    } else if (type == Widget::TouchEventType::ENDED) {
        scrollTo(songListView, _nextIndex);
    }
}

// Offers a key press to the filter and returns whether it was taken. The letter is added at once;
// if a text input event then brings a character beyond ASCII for the same press, onTextInput puts
// it in the letter's place. Each key taken is remembered so that onKeyReleased can swallow its
// release.
bool GameMainScene::onKeyPressed(EventKeyboard::KeyCode key) {
    if (keyFocus != nullptr && !keyFocus->isLive()) {
        return false; // a dialog over the list has the keys
    }
    const char typed = typedChar(key);
    bool took = false;
    typingKey = EventKeyboard::KeyCode::KEY_NONE;
    // A space is left alone while the filter is empty, so it cannot begin one and stays free for
    // other listeners.
    if (typed != '\0' && !(typed == ' ' && filterText.empty())) {
        const std::size_t before = filterText.size();
        setFilter(filterText + typed);
        // Remembered only if the letter really went in. With a full filter nothing was added, and
        // onTextInput would otherwise delete a character typed earlier.
        if (filterText.size() > before) {
            typingKey = key;
        }
        took = true;
    } else if (!filterText.empty() && key == EventKeyboard::KeyCode::KEY_BACKSPACE) {
        setFilter(utf8DropLast(filterText));
        took = true;
    } else if (!filterText.empty() && key == EventKeyboard::KeyCode::KEY_ESCAPE) {
        setFilter("");
        took = true;
    }
    // A held key can send several presses but only one release. A second entry would outlast that
    // release and swallow a later one.
    if (took && std::find(filterKeys.begin(), filterKeys.end(), key) == filterKeys.end()) {
        filterKeys.push_back(key);
    }
    return took;
}

bool GameMainScene::onTextInput(const std::string& text) {
    const EventKeyboard::KeyCode key = typingKey;
    // Used up by the first text event, so a second one for the same press adds its text without
    // removing another character.
    typingKey = EventKeyboard::KeyCode::KEY_NONE;
    if (keyFocus != nullptr && !keyFocus->isLive()) {
        return false;
    }
    const std::string typed = beyondAscii(text);
    if (typed.empty()) {
        return false; // ASCII text: its key press has typed it already
    }
    // What the key down typed is this text, not the key's own letter.
    const std::string kept =
        key != EventKeyboard::KeyCode::KEY_NONE ? utf8DropLast(filterText) : filterText;
    setFilter(kept + typed);
    return true;
}

void GameMainScene::onKeyReleased(EventKeyboard::KeyCode key) {
    if (key == typingKey) {
        typingKey = EventKeyboard::KeyCode::KEY_NONE;
    }
    // The release of a key the filter took on its press: the back key that cleared the filter
    // or deleted its last character does not also leave the list.
    const auto took = std::find(filterKeys.begin(), filterKeys.end(), key);
    if (took != filterKeys.end()) {
        filterKeys.erase(took);
        return;
    }
    if (MenuScreen::isBackKey(key)) {
        Director::getInstance()->replaceScene(StartScene::create());
    }
}

// Runs in each frame while the host reads the music. Until it is done only the count in the first
// row is renewed; then the songs are taken over, the rows filled and the held key presses let go,
// once.
void GameMainScene::followMusicReading() {
    if (Lumo_MusicManager::isMusicScanning()) {
        const int read = Lumo_MusicManager::getMusicScanCount();
        Widget* first = songListView != nullptr ? songListView->getItem(0) : nullptr;
        Node* button = first != nullptr ? first->getChildByName("Button") : nullptr;
        if (read != shownReadCount && button != nullptr) {
            shownReadCount = read;
            // The index -1 belongs to no song, so rowTitle returns the reading message with the
            // new count.
            fitTitle(button, -1);
        }
        return;
    }
    // Cleared before the rows are refilled: if no music was found, rowTitle would otherwise go on
    // showing the reading message.
    readingMusic = false;
    resetMusicLibrary(); // takes the host's result
    // The highlight goes to the first song unless it was on a button.
    Node* focused = keyFocus != nullptr ? keyFocus->getFocused() : nullptr;
    const bool onButton = focused != nullptr && focused->getName() != "Button";
    refillList();
    if (onButton) {
        keyFocus->focus(focused);
    }
    if (keyFocus != nullptr) {
        keyFocus->setHoldNavigation(false); // the presses made while reading walk the list now
    }
    logListed();
}

void GameMainScene::logListed() const {
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - builtAt)
            .count();
    // Counts the whole library, whatever the filter shows.
    log("song list: %zu songs listed %.0f ms after the screen began", library.size(), ms);
}

void GameMainScene::update(float dt) {
    // Comes before the preview, so that in the frame in which reading ends followPreview already
    // works with the new rows.
    if (readingMusic) {
        followMusicReading();
    }
    followPreview(dt);
    const int lives = UserData::getInstance()->getLifeCount();
    // With five lives or more there is nothing to wait for, so the countdown is hidden; below that
    // it is shown and renewed in each frame.
    if (lives > 4) {
        MenuScreen::setVisible(timeMinuteLabel, false);
        MenuScreen::setVisible(timeSecondLabel, false);
    } else {
        MenuScreen::setVisible(timeMinuteLabel, true);
        MenuScreen::setVisible(timeSecondLabel, true);
        setTime();
    }
    setLifeSp(lives);
    MenuScreen::setNumber(goldLabel, UserData::getInstance()->getGold());
}

void GameMainScene::setLifeSp(int n) {
    MenuScreen::showLives(lifeIcons, n);
}

// Splits the time until the next life at its colon and shows the two parts. For "4:07" the labels
// get "4" and "07", and 5 - 4 = 1 is passed on, which shows the first two marks. Text without a
// colon leaves the labels as they are.
void GameMainScene::setTime() {
    const std::string left = UserData::getInstance()->getLifeTime();
    if (left == "MAX") {
        return; // the next frame finds 5 lives and hides the labels
    }
    const size_t colon = left.find(':');
    if (colon == std::string::npos) {
        return;
    }
    const std::string minutes = left.substr(0, colon);
    MenuScreen::setText(timeMinuteLabel, formatted("%s", minutes));
    MenuScreen::setText(timeSecondLabel, formatted("%s", left.substr(colon + 1)));
    setTimeSp(5 - std::atoi(minutes.c_str()));
}

// Shows marks 0 to `c` and hides the rest, so more appear as the time runs down: one at five
// minutes, all six in the last minute. A negative `c` hides them all.
void GameMainScene::setTimeSp(int c) {
    for (int i = 0; i < 6; ++i) {
        MenuScreen::setVisible(refillMarks[i], i <= c);
    }
}

// --- Sort, rate, the song's offset, practice, preview ---------------------------------------

namespace {

// Indexed by SortBy, so the order has to match and each value below Count needs a name. In lower
// case these are also the words kept in storage: renaming one makes addTools miss a choice saved
// under the old name.
constexpr const char* kSortNames[] = {"LIST", "TITLE", "ARTIST", "LENGTH", "GRADE", "RECENT"};
constexpr float kToolX = 78.0f;
constexpr float kToolWidth = 144.0f;
constexpr float kToolFont = 17.0f;

} // namespace

// Restores the stored sort order and adds the tool buttons. It has to run before the songs are
// first listed, because sortRows reads m_sortBy. A stored word that matches no name leaves the
// order at its default.
void GameMainScene::addTools(Node* root) {
    if (root == nullptr) {
        return;
    }
    const std::string stored = UserDefault::getInstance()->getStringForKey(kSortKey, "list");
    for (int i = 0; i < int(SortBy::Count); ++i) {
        std::string name = kSortNames[i];
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (stored == name) {
            m_sortBy = SortBy(i);
        }
    }
    // A column left of the list: the sort, the rate, the highlighted song's offset, practice.
    const Size wide(kToolWidth, 48);
    // Each half is 72 - 4 = 68 wide. Placed 37 to either side of the column's middle, the pair
    // spans 142 of the 144 points and leaves a gap of 6 between the two.
    const Size half(kToolWidth / 2 - 4, 40);
    m_sortButton = MenuScreen::addTextButton(root, "tool_sort", "", wide, Vec2(kToolX, 545),
                                             kToolFont, [this] { nextSort(); });
    m_rateButton = MenuScreen::addTextButton(root, "tool_rate", "", wide, Vec2(kToolX, 470),
                                             kToolFont, [this] { stepRate(+1); });
    MenuScreen::addTextButton(root, "tool_rate_down", "\u2212", half, Vec2(kToolX - 37, 424), 22,
                              [this] { stepRate(-1); });
    MenuScreen::addTextButton(root, "tool_rate_up", "+", half, Vec2(kToolX + 37, 424), 22,
                              [this] { stepRate(+1); });
    m_offsetButton = MenuScreen::addTextButton(root, "tool_offset", "", wide, Vec2(kToolX, 350),
                                               kToolFont - 2, [this] { stepSongOffset(+1); });
    MenuScreen::addTextButton(root, "tool_offset_down", "\u2212", half, Vec2(kToolX - 37, 304), 22,
                              [this] { stepSongOffset(-1); });
    MenuScreen::addTextButton(root, "tool_offset_up", "+", half, Vec2(kToolX + 37, 304), 22,
                              [this] { stepSongOffset(+1); });
    MenuScreen::addTextButton(root, "tool_practice", "PRACTICE", wide, Vec2(kToolX, 230), kToolFont,
                              [this] { openPractice(); });
    // Three of the buttons were made with an empty title; this writes their first text.
    refreshTools();
}

// Rewrites the sort, rate and offset buttons from the values in force. It has to be called after
// each change of one of them, and also when the highlight moves, because the offset belongs to the
// highlighted song.
void GameMainScene::refreshTools() {
    char text[48];
    if (auto* sort = dynamic_cast<Button*>(m_sortButton)) {
        std::snprintf(text, sizeof text, "SORT %s", kSortNames[int(m_sortBy)]);
        sort->setTitleText(text);
    }
    if (auto* rate = dynamic_cast<Button*>(m_rateButton)) {
        std::snprintf(text, sizeof text, "RATE %.1fx", GameSettings::rate());
        rate->setTitleText(text);
    }
    if (auto* offset = dynamic_cast<Button*>(m_offsetButton)) {
        const int row = highlightedRow();
        PlayHistory* history = PlayHistory::installed();
        const double ms =
            row >= 0 && history != nullptr ? history->songOffsetMs(songOfRow(row).song) : 0.0;
        // The sign is printed for positive values too, so 10 reads "+10 ms" and no offset reads
        // "+0 ms".
        std::snprintf(text, sizeof text, "OFFSET %+.0f ms", ms);
        offset->setTitleText(text);
        offset->setOpacity(row >= 0 && history != nullptr ? 255 : kUnchosenOpacity);
    }
}

void GameMainScene::setSortBy(SortBy by) {
    // Count is the number of orders and not an order itself; it would index past the end of the
    // names.
    if (by == SortBy::Count) {
        return;
    }
    m_sortBy = by;
    std::string name = kSortNames[int(by)];
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    UserDefault::getInstance()->setStringForKey(kSortKey, name);
    UserDefault::getInstance()->flush();
    // While the music is being read there is nothing to sort. The choice is kept, and
    // resetMusicLibrary applies it when the songs arrive.
    if (!readingMusic) {
        applyFilter();
        refillList();
    }
    refreshTools();
}

void GameMainScene::nextSort() {
    // The remainder leads from the last order back to the first: RECENT is 5, and 6 % 6 gives 0,
    // which is LIST.
    setSortBy(SortBy((int(m_sortBy) + 1) % int(SortBy::Count)));
}

// Moves the rate by one step, with -1 for slower and +1 for faster. The button is then written
// from the stored setting, so it shows the value that the settings really hold.
void GameMainScene::stepRate(int direction) {
    GameSettings::setRate(GameSettings::rate() + direction * GameSettings::kRateStep);
    refreshTools();
}

// Gives the row of the highlighted song, or -1 when the highlight is on another button, nowhere,
// or on the message row, whose tag lies outside the empty musicList. Callers may use any other
// result as an index without a further check.
int GameMainScene::highlightedRow() const {
    Node* focused = keyFocus != nullptr ? keyFocus->getFocused() : nullptr;
    const int row = focused != nullptr && focused->getName() == "Button" ? focused->getTag() : -1;
    return row >= 0 && row < static_cast<int>(musicList.size()) ? row : -1;
}

void GameMainScene::stepSongOffset(int direction) {
    const int row = highlightedRow();
    PlayHistory* history = PlayHistory::installed();
    if (row < 0 || history == nullptr) {
        return;
    }
    const SongId song = songOfRow(row).song;
    const double now = history->songOffsetMs(song);
    // Rounds to the step grid first, then moves one step and clamps. With a step of 5, say, an
    // offset of 12 becomes 10 and a step up gives 15, so a value off the grid returns to it.
    const double next = std::clamp(std::round(now / kSongOffsetStepMs) * kSongOffsetStepMs +
                                       direction * kSongOffsetStepMs,
                                   -kSongOffsetLimitMs, kSongOffsetLimitMs);
    if (!history->setSongOffsetMs(song, next)) {
        logWarning("song list: the offset of %s could not be kept", song.path.c_str());
    }
    // Reads the offset back from the history, so if it could not be kept the button shows the
    // value still in force.
    refreshTools();
}

// Opens practice on the highlighted song. Unlike menuStartCallBack it asks for no life here and
// keeps the scene: the song, level, rate and chart are handed to a dialog on top of the list.
void GameMainScene::openPractice() {
    const int row = highlightedRow();
    // The F1 key and the button both lead here; the search by name prevents a second dialog over
    // the first.
    if (row < 0 || getChildByName(PracticeLayer::kName) != nullptr) {
        return;
    }
    const Music& music = musicList[static_cast<std::size_t>(row)];
    if (gameMode == 1 && !hasKeys(music.path)) {
        MenuScreen::showTip(this, kUnplayableTip);
        return;
    }
    PlaySetup setup;
    setup.source = gameMode == 1 ? PlaySetup::Source::Device : PlaySetup::Source::Builtin;
    setup.builtinIndex = std::max(0, music.builtinIndex);
    setup.path = gameMode == 1 ? music.path : std::string();
    setup.level = songLevel;
    setup.rate = GameSettings::rate();
    MusicFileProcess* source = MusicFileProcess::getInstance();
    if (setup.isBuiltin()) {
        source->processBuiltin(setup.builtinIndex, setup.level);
    } else {
        source->process(setup.path, setup.level);
    }
    // Taken straight after the processing above, because the source is shared and the next song
    // processed there replaces its result.
    setup.chart = source->getKeyTimeSpectrumVec();
    if (PracticeLayer* layer = PracticeLayer::create(setup, music.title, music.seconds)) {
        addChild(layer, 200);
    }
}

// Plays a song's preview once the highlight has rested on it for kPreviewDelay. Each move starts
// the wait again, so running through the list with the arrows does not start a preview for every
// row passed.
void GameMainScene::followPreview(float dt) {
    if (getChildByName(PracticeLayer::kName) != nullptr) {
        return; // the dialog keeps the song it was opened on
    }
    // While reading, the first row shows a message, so no row counts as highlighted.
    const int row = readingMusic ? -1 : highlightedRow();
    if (row != m_previewRow) {
        m_previewRow = row;
        m_previewWait = 0;
        refreshTools(); // the offset shown is the highlighted song's
        return;
    }
    if (row < 0) {
        return;
    }
    m_previewWait += dt;
    const std::string& path = musicList[static_cast<std::size_t>(row)].path;
    // The path is compared as well, because a new filter or sort can put another song in the same
    // row. It also keeps a preview from being started anew in each frame.
    if (m_previewWait >= kPreviewDelay && m_previewing != path) {
        m_previewing = path;
        Lumo_MusicManager::playPreview(path);
    }
}

void GameMainScene::onExit() {
    // Leaving by any way other than starting a song ends here with the preview still noted; it is
    // stopped so that it does not play on in the next scene.
    if (!m_previewing.empty()) {
        Lumo_MusicManager::stopPreview();
        m_previewing.clear();
    }
    Scene::onExit();
}
