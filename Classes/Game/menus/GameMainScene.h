// The song-selection scene: the song list, lives, refill countdown, level and gold, with buttons
// back to the title, to the host's back handler and leaderboards, and to scroll the list.
#pragma once

#include "Classes/Game/menus/Music.h"
#include "Classes/Game/record/PlayHistory.h"
#include "engine/core/events/EventKeyboard.h"
#include "engine/core/nodes/Scene.h"
#include "engine/ui/widgets/Widget.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class Lumo_KeyFocus;

namespace engine {
class ListView;
class Node;
class Ref;
} // namespace engine

// Made by the start scene, both results scenes and the play's overlays. Constructing one sets
// songURL to "null". Its screen is built 0.5 s after set-up, behind the transition curtain; from
// then on its per-frame update refreshes lives, gold and the refill countdown (the countdown
// query is what credits refilled lives). Node references point into its own child tree.
// Main thread only.
class GameMainScene : public engine::Scene {
public:
    // Autoreleased, or null when set-up fails.
    static GameMainScene* create();
    bool init() override;
    // Lives, countdown and gold, every frame from the end of enterFinish.
    void update(float dt) override;

    // Builds the screen from "GameMainLayer.csb" and binds every part.
    void enterFinish();
    // Rebuilds musicList from the catalogue of gameMode (built-in table or the host's library).
    void resetMusicLibrary();
    // Fills the list: the scene file's first row for entry 0, copies of it for the others (rows
    // already in the list are filled again, missing ones added). With no entry at all the first
    // row shows a message and starts nothing.
    void initListView(int count);

    // A row: with a life, starts its song, unless a device song's analysis gives no keys (then
    // a tip "This song cannot be played" shows and the list stays); with none, the life shop.
    void menuStartCallBack(engine::Ref* sender);
    void menuBuyLifeCallBack(engine::Ref* sender);
    void menuBackCallBack(engine::Ref* sender, engine::Widget::TouchEventType type);
    void menuOverCallBack(engine::Ref* sender, engine::Widget::TouchEventType type);
    void menuListCallBack(engine::Ref* sender, engine::Widget::TouchEventType type);
    void buttomUpCallBack(engine::Ref* sender, engine::Widget::TouchEventType type);
    void buttomDownCallBack(engine::Ref* sender, engine::Widget::TouchEventType type);
    void onKeyReleased(engine::EventKeyboard::KeyCode key);
    // MY MUSIC's type-to-filter: a letter, digit or space extends the filter, Backspace deletes
    // its last character and Escape clears it; while it is empty Backspace and Escape go back as
    // before. True when the key belonged to the filter (its release then does nothing more).
    bool onKeyPressed(engine::EventKeyboard::KeyCode key);
    // Typed text (UTF-8) for the filter: its characters beyond ASCII extend it, since ASCII
    // letters, digits and space come with their key presses. When such text comes while the key
    // whose character the filter just took is still down, the text is what that key typed (a
    // dead key's "o" that became "ö", a Cyrillic layout's letter on the J key): it replaces that
    // character. True when the filter took the text.
    bool onTextInput(const std::string& text);

    // Shows only the device rows whose title or artist contains `text` (ignoring case, a plain
    // Latin letter also matching its accented forms); "" shows them all. At most 20 characters
    // are kept. Ignored in the built-in list.
    void setFilter(const std::string& text);
    const std::string& getFilter() const { return filterText; }

    // The song of row `index` as the score history knows it, with its title.
    PlayedSong songOfRow(int index) const;
    // The row's best grade from the installed score history, at its right end ("" for none).
    void showBestGrade(engine::Node* button, int index);
    // A device row's artist and length ("Artist · 3:07") left of the grade; "" shows nothing.
    void showDetail(engine::Node* button, const std::string& detail);
    // The row's title ("song"), cut with an ellipsis where it would reach the detail, the grade
    // or the row's end. Row `index` of the list, or the message of an empty list.
    void fitTitle(engine::Node* button, int index);
    // The whole title of row `index` (the message row's text when there is no such song).
    std::string rowTitle(int index) const;

    // Life icon i is visible exactly when i < n.
    void setLifeSp(int n);
    // Shows the refill countdown (credits refilled lives through UserData::getLifeTime).
    void setTime();
    // Refill mark i is visible exactly when i <= c.
    void setTimeSp(int c);

    // The difficulty switch: sets songLevel (kLevelEasy..kLevelHard; others are refused), keeps
    // it in the settings store under kDifficultyKey and shows it on the switch.
    void setSongLevel(int32_t level);
    // The next difficulty, from Hard back to Easy (the switch's Tab key).
    void nextSongLevel();
    // The switch's three buttons, Easy, Normal, Hard (null before enterFinish).
    engine::Widget* getLevelButton(int32_t level) const;
    // The stored difficulty: "easy", "normal" or "hard"; anything else reads as Normal.
    static constexpr const char* kDifficultyKey = "fallbeat.difficulty";
    static int32_t storedSongLevel();

    // --- Sort, rate, the song's offset, practice, preview ------------------------------------
    // The order of the rows, kept under kSortKey: as the catalogue gives them (the built-in
    // table's order; the device's collation of the titles), by title, artist, length (shortest
    // first), best grade at the chosen difficulty (best first) or last played (latest first);
    // songs without the value come after, in the catalogue's order.
    enum class SortBy { List, Title, Artist, Length, Grade, LastPlayed, Count };
    static constexpr const char* kSortKey = "fallbeat.sortBy";
    void setSortBy(SortBy by);
    SortBy sortBy() const { return m_sortBy; }
    void nextSort();
    // The playback rate of the next play (GameSettings::rate), by 0.1 within 0.5..2.0.
    void stepRate(int direction);
    // The highlighted song's own audio offset, by 5 ms within ±300 ms (kept by the history).
    void stepSongOffset(int direction);
    // The practice set-up for the highlighted song (F1 or PRACTICE).
    void openPractice();
    // The row the keyboard highlights (-1 when it is not on a row).
    int highlightedRow() const;
    // The song the preview plays ("" none): the highlighted row's, once it has stayed
    // kPreviewDelay on it.
    const std::string& previewing() const { return m_previewing; }
    static constexpr float kPreviewDelay = 0.35f;
    static constexpr double kSongOffsetStepMs = 5.0;
    static constexpr double kSongOffsetLimitMs = 300.0;
    void onExit() override;

    // MY MUSIC asks the host to read the device's music on its own thread. While it does, the
    // first row counts the files read ("Reading music… 1,234 files", every frame) and the
    // screen works as usual; when it has ended the list is filled. True until then.
    bool isReadingMusic() const { return readingMusic; }

    const std::vector<Music>& getMusicList() const { return musicList; }
    engine::ListView* getSongListView() const { return songListView; }
    int getNextIndex() const { return _nextIndex; }
    int getRowCount() const { return rowCount; }

protected:
    GameMainScene();
    ENGINE_ALLOW_CREATE;

private:
    // Builds the difficulty switch under `root` and shows the stored difficulty.
    void addLevelSwitch(engine::Node* root);

    // Orders library by the host's collation ("sortTitles" of the titles without a leading
    // article), or in natural order when the host has none or answers with no order of them.
    void sortLibrary();
    // musicList: the rows of library that match the filter.
    void applyFilter();
    // Rebuilds the rows from musicList and puts the highlight on the first.
    void refillList();
    // While the host reads the music: the count on the first row, or the list once it is done.
    void followMusicReading();
    // Logs how long MY MUSIC took to list its songs.
    void logListed() const;
    // Orders musicList by m_sortBy.
    void sortRows();
    void addTools(engine::Node* root);
    void refreshTools();
    // The preview follows the highlight.
    void followPreview(float dt);

    std::vector<Music> library;   // every row of the catalogue
    std::vector<Music> musicList; // the rows shown (library, filtered)
    std::string filterText;
    bool readingMusic = false;
    int shownReadCount = -1;                                // the count the first row shows
    std::chrono::steady_clock::time_point builtAt;          // when enterFinish began
    std::vector<engine::EventKeyboard::KeyCode> filterKeys; // pressed keys the filter took
    // The key whose character the filter took last, while it is down and no text came after it.
    engine::EventKeyboard::KeyCode typingKey = engine::EventKeyboard::KeyCode::KEY_NONE;
    engine::Node* filterLabel = nullptr;
    engine::ListView* songListView = nullptr;
    int32_t _nextIndex = 0;
    int32_t rowCount = 0;
    std::array<engine::Node*, 5> lifeIcons{};
    std::array<engine::Node*, 6> refillMarks{};
    engine::Node* timeSecondLabel = nullptr;
    engine::Node* timeMinuteLabel = nullptr;
    engine::Node* goldLabel = nullptr;
    engine::Node* backHighlight = nullptr;
    engine::Node* exitHighlight = nullptr;
    engine::Node* listHighlight = nullptr;
    Lumo_KeyFocus* keyFocus = nullptr; // child
    std::array<engine::Widget*, 3> levelButtons{};
    SortBy m_sortBy = SortBy::List;
    engine::Node* m_sortButton = nullptr;
    engine::Node* m_rateButton = nullptr;
    engine::Node* m_offsetButton = nullptr;
    int m_previewRow = -1;    // the highlighted row the preview waits on
    float m_previewWait = 0;  // how long it has stayed there
    std::string m_previewing; // the song previewing
};
