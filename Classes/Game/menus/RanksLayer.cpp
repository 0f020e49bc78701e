// The RANKS overlay.
#include "Classes/Game/menus/RanksLayer.h"

#include "Classes/Game/app/SelectionGlobals.h"
#include "Classes/Game/menus/MenuScreen.h"
#include "Classes/Game/play/GameScene.h"
#include "Classes/Game/settings/GameSettings.h"
#include "Classes/Lumo/Lumo_KeyFocus.h"
#include "Classes/Lumo/Lumo_MusicManager.h"
#include "Classes/Lumo/Lumo_TouchLayer.h"
#include "engine/base/Log.h"
#include "engine/base/PrintableText.h"
#include "engine/core/actions/Actions.h"
#include "engine/core/director/Director.h"
#include "engine/core/director/TransitionFade.h"
#include "engine/ui/nodes/Sprite.h"
#include "engine/ui/widgets/Button.h"
#include "engine/ui/widgets/Text.h"

#include <cstdio>
#include <string>

using namespace engine;

namespace {

// Builds a panel of empty, named text cells once, then refills those cells whenever the song or
// the difficulty changes. Set-up lays out the panel, loads the songs and the rate, and calls
// setLevelFilter, which ends in showSong; the arrows, the LEVEL button and the hot keys refill the
// rows by the same route. showSong keeps the plays in m_plays and a replay state per row, and
// update and watch go by those row indexes, so the three must stay in step. Both ways out, close
// and watch, share m_closed, so the overlay is left only once.
constexpr const char* kFont = "DejaVuSans-Bold.ttf";
constexpr float kOpenTime = 0.15f;
constexpr float kRowFont = 18.0f;
constexpr float kHeadFont = 15.0f;
constexpr float kFirstRowY = 444.0f;
// With eight rows the centres run 444, 404 and so on down to 164, which leaves the replay line at
// 132 below them. The row buttons are 36 high, so neighbours stay 4 apart.
constexpr float kRowStep = 40.0f;
constexpr float kHeadY = 488.0f;
constexpr float kSongY = 548.0f;
// Counted in bytes of UTF-8, not in letters: a title in a multi-byte script is cut after fewer
// characters.
constexpr std::size_t kTitleChars = 34;
// A play row's replay: the row itself is its button (a faint frame behind the row's texts, from
// the rank to the date); the line under the rows says what the highlighted row offers.
constexpr float kRowButtonX = 510.0f;
// Centred on 510, the button reaches from 60 to 960: past the centres of the outer play columns at
// 80 and 890, and short of the totals' first column at 988.
constexpr float kRowButtonWidth = 900.0f;
constexpr float kReplayLineY = 132.0f;
constexpr const char* kWatchLine = "Return or a click on this play watches its replay";
constexpr const char* kOldLine = "This play's replay is of an older format: it cannot be watched";

const Color3B kWhite(240, 236, 255);
const Color3B kGold(255, 210, 90);
const Color3B kCyan(120, 230, 255);
const Color3B kLost(255, 120, 130);
const Color3B kDim(170, 150, 230);
// Each difficulty's colour, as a play's level and on the LEVEL button.
const Color3B kLevelColours[3] = {Color3B(150, 255, 140), Color3B(255, 214, 90),
                                  Color3B(255, 160, 80)};
// Indexed by the level itself, as kLevelColours is, so kLevelEasy to kLevelHard must lie within 0
// to 2. Check the range before indexing either table.
constexpr const char* kLevelTexts[3] = {"EASY", "NORMAL", "HARD"};
// The LEVEL button, under the song board left of BACK.
constexpr float kLevelButtonX = 330.0f;
constexpr float kLevelButtonY = 82.0f;
constexpr float kLevelButtonWidth = 230.0f;
constexpr float kLevelButtonHeight = 56.0f;

// A level outside the difficulties, PlayHistory::kAllLevels among them, reads "ALL" instead of
// indexing past the table.
const char* levelText(int level) {
    return level >= kLevelEasy && level <= kLevelHard ? kLevelTexts[level] : "ALL";
}

// The name is the key by which setRowText finds a cell in its row, and it also ends the name of
// the column's head. Renaming a column here means changing the calls that fill it.
struct Column {
    const char* name;
    const char* head;
    float x;
};
// Design x of each column's centre. The key judgements (taps and hold heads; the misses with
// the holds let go too early) stand apart from the ticks of held holds.
constexpr Column kPlayColumns[] = {
    {"rank", "#", 80},       {"score", "SCORE", 140},       {"level", "LEVEL", 225},
    {"grade", "GRADE", 305}, {"accuracy", "ACCURACY", 393}, {"perfect", "PERFECT", 486},
    {"nice", "NICE", 553},   {"great", "GREAT", 614},       {"miss", "MISS", 672},
    {"ticks", "TICKS", 730}, {"streak", "STREAK", 796},     {"date", "DATE", 890}};
constexpr Column kTotalColumns[] = {
    {"rank", "#", 988}, {"total", "TOTAL", 1042}, {"date", "DATE", 1145}};
// The colours of the judgement columns' heads, as the results show them.
const Color3B kPerfectHead(255, 214, 90);
const Color3B kNiceHead(120, 230, 255);
const Color3B kGreatHead(150, 255, 140);
const Color3B kMissHead(255, 120, 130);

// The parent keeps the text alive and the returned pointer is only borrowed. When the text cannot
// be created nothing is added and the result is null.
Text* addText(Node* parent, const std::string& name, const std::string& text, float size,
              const Color3B& color, float x, float y) {
    Text* label = Text::create(text, kFont, size);
    if (label == nullptr) {
        return nullptr;
    }
    label->setName(name);
    label->setTextColor(color);
    label->setPosition(x, y);
    parent->addChild(label);
    return label;
}

// Looks the cell up by name on every call. A null row, an unknown name or a child that is not a
// Text is passed over silently, so a mistyped column shows up as a cell that never changes.
void setRowText(Node* row, const char* name, const std::string& text, const Color3B& color) {
    if (auto* label = dynamic_cast<Text*>(row != nullptr ? row->getChildByName(name) : nullptr)) {
        label->setString(text);
        label->setTextColor(color);
    }
}

// Cuts the printable form, not the raw title, as that is the text whose bytes are shown. The dots
// come on top of the limit, so a cut title can take up to 37 bytes.
std::string shortTitle(const std::string& title) {
    const std::string shown = printableText(title);
    if (shown.size() <= kTitleChars) {
        return shown;
    }
    std::size_t cut = kTitleChars;
    // Bytes of the form 10xxxxxx continue a character. If byte 34 is the second byte of a two-byte
    // letter, the cut steps back to 33 and drops the letter whole; half of it would be invalid
    // text. Reading shown[cut] is in range because the string is longer than the limit here.
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) {
        --cut; // not inside a UTF-8 sequence
    }
    return shown.substr(0, cut) + "...";
}

} // namespace

// The layer joins the autorelease pool only after a successful init; a failed one is deleted
// directly. The caller has to add the result to a parent to keep it.
RanksLayer* RanksLayer::create(PlayHistory& history, const PlayedSong* start) {
    auto* layer = new RanksLayer();
    if (layer->init(history, start)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

RanksLayer* RanksLayer::showOn(Node* scene, const PlayedSong* start) {
    PlayHistory* history = PlayHistory::installed();
    if (scene == nullptr || history == nullptr) {
        return nullptr;
    }
    // An overlay that is already open is returned as it stands, and `start` is then ignored. The
    // lookup depends on the name given to addChild below.
    if (auto* shown = dynamic_cast<RanksLayer*>(scene->getChildByName(kName))) {
        return shown;
    }
    RanksLayer* layer = create(*history, start);
    if (layer != nullptr) {
        scene->addChild(layer, kZOrder, kName);
    }
    return layer;
}

// The order matters: setLevelFilter fills the rows straight away, so the title, the rows, the song
// list and the rate have to be in place before it is called.
bool RanksLayer::init(PlayHistory& history, const PlayedSong* start) {
    if (!LayerColor::init(Color4B(0, 0, 0, 0))) {
        return false;
    }
    m_history = &history;
    // The layer's own colour has alpha 0. Passed down to the children, that opacity would make the
    // whole panel invisible.
    setCascadeOpacityEnabled(false);
    if (Lumo_TouchLayer* backdrop = Lumo_TouchLayer::create()) {
        addChild(backdrop, 0);
    }
    const Size size = Director::getInstance()->getVisibleSize();
    // The contents hang on a node of their own, so the opening animation scales them and leaves
    // the backdrop at full size.
    Node* panel = Node::create();
    panel->setContentSize(size);
    addChild(panel, 1);
    if (Sprite* frame = Sprite::createWithSpriteFrameName("k_panel.png")) {
        frame->setPosition(size.width / 2, 350);
        panel->addChild(frame);
    }
    if (Sprite* heading = Sprite::createWithSpriteFrameName("k_title.png")) {
        heading->setPosition(size.width / 2, 616);
        panel->addChild(heading);
    }

    // The song board: the song between its arrows, the column heads, the rows.
    m_title = addText(panel, "song", "", 28, kWhite, 470, kSongY);
    Button* prev = Button::create("k_prev.png", "k_prev_p.png");
    Button* next = Button::create("k_next.png", "k_next_p.png");
    prev->setName("prev");
    next->setName("next");
    prev->setPosition(Vec2(100, kSongY));
    next->setPosition(Vec2(840, kSongY));
    prev->addClickEventListener([this](Ref*) {
        MenuScreen::playClickSound();
        switchSong(-1);
    });
    next->addClickEventListener([this](Ref*) {
        MenuScreen::playClickSound();
        switchSong(1);
    });
    panel->addChild(prev);
    panel->addChild(next);
    for (const Column& c : kPlayColumns) {
        // Made a std::string so that the comparisons below compare the text and not the pointers.
        const std::string name = c.name;
        const Color3B& colour = name == "perfect" ? kPerfectHead
                                : name == "nice"  ? kNiceHead
                                : name == "great" ? kGreatHead
                                : name == "miss"  ? kMissHead
                                                  : kDim;
        addText(panel, "head_" + name, c.head, kHeadFont, colour, c.x, kHeadY);
    }
    addText(panel, "totals_title", "TOTALS", 28, kGold, 1066, kSongY);
    for (const Column& c : kTotalColumns) {
        addText(panel, std::string("totalhead_") + c.name, c.head, kHeadFont, kDim, c.x, kHeadY);
    }
    char name[16];
    for (int i = 0; i < kRows; ++i) {
        const float y = kFirstRowY - kRowStep * static_cast<float>(i);
        std::snprintf(name, sizeof name, "play_%d", i);
        m_playRows[i] = Node::create();
        m_playRows[i]->setName(name);
        panel->addChild(m_playRows[i]);
        // Created before the row's texts, so that they are drawn over it. The handler captures the
        // row number, not a play: a click watches whatever play the row shows at that moment.
        m_watchButtons[i] =
            MenuScreen::addTextButton(m_playRows[i], "watch", "", Size(kRowButtonWidth, 36),
                                      Vec2(kRowButtonX, y), 13, [this, i] { watch(i); });
        if (m_watchButtons[i] != nullptr) {
            // An opacity of 70 out of 255 is a little over a quarter, which keeps the frame faint
            // behind the texts.
            m_watchButtons[i]->setOpacity(70);
            // Hidden until showSong finds a play with a replay for this row.
            m_watchButtons[i]->setVisible(false);
        }
        for (const Column& c : kPlayColumns) {
            addText(m_playRows[i], c.name, "", kRowFont, kWhite, c.x, y);
        }
        std::snprintf(name, sizeof name, "total_%d", i);
        m_totalRows[i] = Node::create();
        m_totalRows[i]->setName(name);
        panel->addChild(m_totalRows[i]);
        for (const Column& c : kTotalColumns) {
            addText(m_totalRows[i], c.name, "", kRowFont, kWhite, c.x, y);
        }
    }
    m_levelButton = Button::create("m_row.png");
    if (auto* level = dynamic_cast<Button*>(m_levelButton)) {
        level->setName("levelfilter");
        // Nine-slice drawing stretches the middle of the image to the size set below and keeps its
        // corners undistorted.
        level->setScale9Enabled(true, {24.0f, 24.0f, 16.0f, 16.0f});
        level->setContentSize(Size(kLevelButtonWidth, kLevelButtonHeight));
        level->setPosition(Vec2(kLevelButtonX, kLevelButtonY));
        level->setTitleFontSize(22.0f);
        level->addClickEventListener([this](Ref*) {
            MenuScreen::playClickSound();
            nextLevelFilter();
        });
        panel->addChild(level);
    }
    Button* back = Button::create("k_back.png", "k_back_p.png");
    back->setName("back");
    back->setPosition(Vec2(size.width / 2, 82));
    // No click sound here, because close plays it; adding one would sound it twice.
    back->addClickEventListener([this](Ref*) { close(); });
    panel->addChild(back);

    m_songs = history.playedSongs();
    m_song = 0;
    if (start != nullptr) {
        bool found = false;
        for (std::size_t i = 0; i < m_songs.size() && !found; ++i) {
            if (m_songs[i].song == start->song) {
                m_song = static_cast<int>(i);
                found = true;
            }
        }
        if (!found) {
            // m_song is still 0 when the search fails, so putting the song at the front also makes
            // it the one shown.
            m_songs.insert(m_songs.begin(), *start);
        }
    }
    // Read once, at opening: the title and the plays keep to this rate for as long as the overlay
    // is up.
    m_rate = GameSettings::rate();
    // An unusable songLevel opens on Normal. Handed to setLevelFilter as it is, it would have
    // turned into all levels.
    m_level = songLevel >= kLevelEasy && songLevel <= kLevelHard ? songLevel : kLevelNormal;
    setLevelFilter(m_level); // shows the song
    showTotals();

    m_replayLine = addText(panel, "replayline", "", 16.0f, kDim, 640, kReplayLineY);
    scheduleUpdate();
    if (Lumo_KeyFocus* focus = Lumo_KeyFocus::create()) {
        m_focus = focus;
        focus->addTarget(prev);
        focus->addTarget(m_levelButton);
        focus->addTarget(back);
        focus->addTarget(next);
        // The buttons of all rows are registered once, hidden ones too, since showSong changes
        // which of them are visible with each song or level.
        for (Widget* button : m_watchButtons) {
            if (button != nullptr) {
                focus->addTarget(button);
            }
        }
        // BACK holds the highlight at first, so Return closes the overlay until the player moves
        // to something else.
        focus->focus(back);
        focus->addHotKey(EventKeyboard::KeyCode::KEY_LEFT_ARROW, [this] { switchSong(-1); });
        focus->addHotKey(EventKeyboard::KeyCode::KEY_RIGHT_ARROW, [this] { switchSong(1); });
        focus->addHotKey(EventKeyboard::KeyCode::KEY_TAB, [this] {
            MenuScreen::playClickSound();
            nextLevelFilter();
        });
        focus->setBackHandler([this] { close(); });
        focus->setModal(true);
        addChild(focus, 2);
    }
    panel->setScale(0.9f);
    panel->runAction(EaseSineOut::create(ScaleTo::create(kOpenTime, 1.0f)));
    return true;
}

// Adding count before the second remainder handles steps below zero, as % keeps the sign in C++:
// with 5 songs, from 0 by -1, -1 % 5 is -1, plus 5 is 4, the last song. With fewer than two songs
// there is nowhere to go, and returning early also avoids a remainder by zero.
void RanksLayer::switchSong(int step) {
    const int count = static_cast<int>(m_songs.size());
    if (count < 2) {
        return;
    }
    m_song = ((m_song + step) % count + count) % count;
    showSong();
}

// Any value outside the difficulties is stored as kAllLevels, so m_level can index kLevelColours
// once that one case is ruled out. Refills the rows even when the level is unchanged, which init
// counts on for the first fill.
void RanksLayer::setLevelFilter(int level) {
    m_level = level >= kLevelEasy && level <= kLevelHard ? level : PlayHistory::kAllLevels;
    if (auto* button = dynamic_cast<Button*>(m_levelButton)) {
        button->setTitleText(std::string("LEVEL: ") + levelText(m_level));
        button->setTitleColor(m_level == PlayHistory::kAllLevels ? kWhite : kLevelColours[m_level]);
    }
    showSong();
}

// kAllLevels is tested first, so that its value is not taken for a difficulty to count on from.
void RanksLayer::nextLevelFilter() {
    setLevelFilter(m_level == PlayHistory::kAllLevels ? kLevelEasy
                   : m_level >= kLevelHard            ? PlayHistory::kAllLevels
                                                      : m_level + 1);
}

// Rewrites all the rows, including those left without a play, so nothing of the previous song
// remains when the new one has fewer plays.
void RanksLayer::showSong() {
    std::vector<RankedPlay>& plays = m_plays;
    // Cleared before the check for songs, so that with no songs watch finds no play behind any
    // row.
    plays.clear();
    if (m_songs.empty()) {
        m_title->setString("No plays yet");
    } else {
        const PlayedSong& song = m_songs[static_cast<std::size_t>(m_song)];
        // Plays rank apart by rate: those at the song list's rate.
        char rate[16];
        std::snprintf(rate, sizeof rate, "  %.1fx", m_rate);
        // The rate is shown only when it differs from 1.0: at 1.5 the title ends in "  1.5x".
        m_title->setString(shortTitle(song.title) + (m_rate != 1.0 ? rate : ""));
        plays = m_history->bestPlaysAt(song.song, kRows, m_level, m_rate);
    }
    char text[32];
    for (int i = 0; i < kRows; ++i) {
        Node* row = m_playRows[i];
        // The button and the replay state are reset before the early continue below; otherwise an
        // emptied row would keep the button of the play it showed before.
        if (m_watchButtons[i] != nullptr) {
            m_watchButtons[i]->setVisible(false);
        }
        m_replayStates[i] = PlayHistory::ReplayState::None;
        if (i >= static_cast<int>(plays.size())) {
            for (const Column& c : kPlayColumns) {
                setRowText(row, c.name, "", kWhite);
            }
            continue;
        }
        // A row with a replay can be highlighted: one to watch, or one of an older format
        // that says it cannot be.
        m_replayStates[i] = m_history->replayState(plays[std::size_t(i)].replay);
        if (m_watchButtons[i] != nullptr &&
            (m_replayStates[i] == PlayHistory::ReplayState::Watchable ||
             m_replayStates[i] == PlayHistory::ReplayState::OlderFormat)) {
            m_watchButtons[i]->setVisible(true);
        }
        const RankedPlay& p = plays[static_cast<std::size_t>(i)];
        const Color3B color = p.won ? kWhite : kLost;
        std::snprintf(text, sizeof text, "%d", i + 1);
        setRowText(row, "rank", text, kGold);
        std::snprintf(text, sizeof text, "%d", p.score);
        setRowText(row, "score", text, color);
        setRowText(row, "level", levelText(p.level),
                   p.level >= kLevelEasy && p.level <= kLevelHard ? kLevelColours[p.level]
                                                                  : kWhite);
        // A play that was not won has no grade to show: the cell tells a run with no fail from a
        // plain loss, both in the lost colour.
        setRowText(row, "grade",
                   p.won      ? PlayHistory::gradeText(p.grade)
                   : p.noFail ? "NO FAIL"
                              : "LOST",
                   p.won ? kGold : kLost);
        std::snprintf(text, sizeof text, "%.2f%%", p.accuracy);
        setRowText(row, "accuracy", text, color);
        // Plays stored before the key judgements were kept apart show none.
        const int counts[] = {p.keyCounts.perfect, p.keyCounts.nice, p.keyCounts.great,
                              p.keyCounts.miss + p.holdBreaks, p.holdTicks};
        // Paired with counts by index, so both lists must keep the same order. The miss figure is
        // a sum: 3 missed keys and 2 broken holds show as 5.
        const char* countColumns[] = {"perfect", "nice", "great", "miss", "ticks"};
        for (int c = 0; c < 5; ++c) {
            std::snprintf(text, sizeof text, "%d", counts[c]);
            setRowText(row, countColumns[c], p.keyCountsKnown ? text : "-", color);
        }
        std::snprintf(text, sizeof text, "%d", p.longestStreak);
        setRowText(row, "streak", text, color);
        // Keeps the first ten characters; a shorter or empty text passes through whole, as substr
        // accepts a length beyond the end.
        setRowText(row, "date", p.date.substr(0, 10), kCyan);
    }
    // The message borrows the score cell of the first row, which the loop has just blanked; the
    // next refill overwrites it. With no songs at all the title already says so.
    if (plays.empty() && !m_songs.empty()) {
        setRowText(m_playRows[0], "score", "No plays yet", kDim);
    }
}

// Depends on neither song, level nor rate, so init calls it once and switching songs leaves the
// board alone.
void RanksLayer::showTotals() {
    const std::vector<RankedTotal> totals = m_history->bestTotals(kRows);
    char text[32];
    for (int i = 0; i < kRows; ++i) {
        Node* row = m_totalRows[i];
        if (i >= static_cast<int>(totals.size())) {
            for (const Column& c : kTotalColumns) {
                setRowText(row, c.name, "", kWhite);
            }
            continue;
        }
        const RankedTotal& t = totals[static_cast<std::size_t>(i)];
        std::snprintf(text, sizeof text, "%d", i + 1);
        setRowText(row, "rank", text, kGold);
        // The cast makes the argument match %lld whatever integer type the total has.
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(t.total));
        setRowText(row, "total", text, kWhite);
        setRowText(row, "date", t.date.substr(0, 10), kCyan);
    }
    if (totals.empty()) {
        setRowText(m_totalRows[0], "total", "No totals yet", kDim);
    }
}

void RanksLayer::update(float) {
    // The line under the rows follows the highlight.
    Node* focused = m_focus != nullptr ? m_focus->getFocused() : nullptr;
    std::string line;
    for (int i = 0; i < kRows; ++i) {
        // A button counts only if it is highlighted now; with no match the line stays empty and
        // clears the old text. The state array is read at the same index as the button.
        if (focused != nullptr && focused == m_watchButtons[i]) {
            line = m_replayStates[i] == PlayHistory::ReplayState::Watchable ? kWatchLine : kOldLine;
        }
    }
    // Runs every frame, so the text is set only when it has changed.
    if (m_replayLine != nullptr && m_replayLine->getString() != line) {
        m_replayLine->setString(line);
    }
}

std::string RanksLayer::replayLine() const {
    return m_replayLine != nullptr ? m_replayLine->getString() : "";
}

// Checks the index against m_plays, as the rows can outnumber the plays, and does nothing once the
// overlay is being left.
void RanksLayer::watch(int i) {
    if (i < 0 || i >= static_cast<int>(m_plays.size()) || m_closed) {
        return;
    }
    if (m_replayStates[i] == PlayHistory::ReplayState::OlderFormat) {
        MenuScreen::showTip(this, "This replay is of an older format");
        return;
    }
    PlaySetup setup;
    std::string why;
    if (!m_history->loadReplay(m_plays[std::size_t(i)].replay, setup, why)) {
        engine::logWarning("ranks: the replay cannot be watched: %s", why.c_str());
        MenuScreen::showTip(this, "This replay cannot be watched");
        return;
    }
    // Set only after the replay has loaded: a failed load leaves the overlay open and usable. From
    // here on, further clicks during the fade are ignored.
    m_closed = true;
    Lumo_MusicManager::stopPreview();
    Director::getInstance()->replaceScene(TransitionFade::create(0.3f, GameScene::create(setup)));
}

void RanksLayer::close() {
    if (m_closed) {
        return;
    }
    m_closed = true;
    MenuScreen::playClickSound();
    // Comes last because the parent may hold the final reference: no member may be touched after
    // it.
    removeFromParent();
}
