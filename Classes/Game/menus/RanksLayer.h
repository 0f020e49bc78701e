// RANKS: the score history in the game's own style, over the song list or a results scene: the
// best plays of one song (score, grade, accuracy, streak, date; won plays above lost ones),
// switched song by song, beside the player's totals board.
#pragma once

#include "Classes/Game/record/PlayHistory.h"
#include "engine/core/nodes/LayerColor.h"

#include <string>
#include <vector>

class Lumo_KeyFocus;

namespace engine {
class Node;
class Text;
class Widget;
} // namespace engine

// Ownership: a child of the scene it covers (above its overlays), removed by BACK or the back
// key, or with the scene. Reads the installed history when it opens and when the song changes;
// the history must stay installed while it is shown. Its backdrop swallows every touch; its
// keyboard focus is modal: Left and Right switch the song, Tab (or the LEVEL button) the
// difficulty shown, Return presses the highlighted button, Escape closes. Main thread only.
class RanksLayer : public engine::LayerColor {
public:
    static constexpr int kZOrder = 9000;
    static constexpr const char* kName = "RanksLayer";
    // Plays shown for a song and totals shown on the board.
    static constexpr int kRows = 8;

    // Autoreleased, or null when set-up fails. Starts on `start` (listed first when it has no
    // plays yet), else on the song played last.
    static RanksLayer* create(PlayHistory& history, const PlayedSong* start);
    // Opens RANKS on `scene` unless it is open there already; null without an installed history.
    static RanksLayer* showOn(engine::Node* scene, const PlayedSong* start);

    // To the song `step` places on (wrapping round).
    void switchSong(int step);
    // The plays shown: of one difficulty (kLevelEasy .. kLevelHard) or of all
    // (PlayHistory::kAllLevels). RANKS opens on the difficulty of songLevel (the one just played,
    // or chosen on the song list).
    void setLevelFilter(int level);
    int getLevelFilter() const { return m_level; }
    // Easy, Normal, Hard, all, and round again.
    void nextLevelFilter();
    void close();
    // Watches the replay of row `i` of the plays shown: its play drawn again in the play field;
    // a tip says why when it cannot be. A row with a replay is a button (a click, or Return on
    // it); the line under the rows says what the highlighted one offers: its replay to watch,
    // or that it is of an older format and cannot be watched.
    void watch(int i);
    void update(float dt) override;
    // The line under the rows ("" when the highlight is not on a play with a replay).
    std::string replayLine() const;
    // The plays shown now.
    const std::vector<RankedPlay>& getPlays() const { return m_plays; }

    const std::vector<PlayedSong>& getSongs() const { return m_songs; }
    int getSongIndex() const { return m_song; }
    // The texts of a row: play rows "rank", "score", "level", "grade", "accuracy", "streak",
    // "date";
    // total rows "rank", "total", "date". Empty rows hold "".
    engine::Node* getPlayRow(int i) const { return m_playRows[i]; }
    engine::Node* getTotalRow(int i) const { return m_totalRows[i]; }
    engine::Text* getSongTitle() const { return m_title; }

protected:
    RanksLayer() = default;
    ENGINE_ALLOW_CREATE;
    using engine::LayerColor::init; // made only with its history
    bool init(PlayHistory& history, const PlayedSong* start);

private:
    void showSong();
    void showTotals();

    PlayHistory* m_history = nullptr;
    std::vector<PlayedSong> m_songs;
    int m_song = 0;
    bool m_closed = false;
    int m_level = PlayHistory::kAllLevels;
    engine::Text* m_title = nullptr; // children
    engine::Widget* m_levelButton = nullptr;
    engine::Node* m_playRows[kRows] = {};
    engine::Widget* m_watchButtons[kRows] = {};
    PlayHistory::ReplayState m_replayStates[kRows] = {};
    engine::Text* m_replayLine = nullptr;
    Lumo_KeyFocus* m_focus = nullptr; // child
    std::vector<RankedPlay> m_plays;
    double m_rate = 1.0; // the plays shown are at this rate (the song list's)
    engine::Node* m_totalRows[kRows] = {};
};
