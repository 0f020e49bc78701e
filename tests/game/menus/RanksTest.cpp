// RANKS over the results and the song list: the song's best plays as the history ranks them
// (won above lost, with grade, accuracy, streak and date), the totals board, song by song from
// the keyboard; each song row's best grade; the host's leaderboards when no history is installed.
#include "Classes/Game/app/SelectionGlobals.h"
#include "Classes/Game/menus/GameMainScene.h"
#include "Classes/Game/menus/RanksLayer.h"
#include "Classes/Game/play/Game4KeyLayer.h"
#include "Classes/Game/play/GameScene.h"
#include "Classes/Game/record/PlayHistory.h"
#include "Classes/Game/record/UserData.h"
#include "Classes/Game/results/GameWinScoreScene.h"
#include "Classes/Lumo/Lumo_KeyFocus.h"
#include "engine/ui/widgets/ListView.h"
#include "engine/ui/widgets/Text.h"
#include "tests/game/menus/MenuFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace engine;
using menus_test::MenuFixture;

namespace {

// A history in memory: plays by song, ranked as the real one ranks them.
class MemoryHistory : public PlayHistory {
public:
    MemoryHistory() { PlayHistory::install(this); }
    ~MemoryHistory() override { PlayHistory::install(nullptr); }
    void recordPlay(const PlaySummary& play) override {
        RankedPlay p{play.score, play.grade,     play.accuracy,  play.longestStreak,
                     play.won,   date,           play.noFail,    play.level,
                     true,       play.keyCounts, play.holdTicks, play.holdBreaks,
                     play.rate,  replay};
        summaries[key(play.song)].push_back(play);
        auto& list = plays[key(play.song)];
        list.push_back(p);
        std::stable_sort(list.begin(), list.end(), [](const RankedPlay& a, const RankedPlay& b) {
            return a.won != b.won ? a.won : a.score > b.score;
        });
        songs.erase(std::remove_if(songs.begin(), songs.end(),
                                   [&](const PlayedSong& s) { return s.song == play.song; }),
                    songs.end());
        songs.insert(songs.begin(), {play.song, play.title});
    }
    std::vector<PlayedSong> playedSongs() override { return songs; }
    std::string replay; // the replay file the next recorded play names
    std::vector<RankedPlay> bestPlays(const SongId& song, std::size_t count, int level) override {
        std::vector<RankedPlay> list;
        for (const RankedPlay& p : plays[key(song)]) {
            if (level == kAllLevels || p.level == level) {
                list.push_back(p);
            }
        }
        list.resize(std::min(count, list.size()));
        return list;
    }
    int bestGrade(const SongId& song, int level) override {
        int best = -1;
        for (const PlaySummary& p : summaries[key(song)]) {
            best = p.won && p.level == level ? std::max(best, p.grade) : best;
        }
        return best;
    }
    std::vector<RankedTotal> bestTotals(std::size_t count) override {
        std::vector<RankedTotal> out = totals;
        out.resize(std::min(count, out.size()));
        return out;
    }
    static std::string key(const SongId& s) {
        return s.isBuiltin() ? std::to_string(s.builtinIndex) : s.path;
    }
    // Replays by their file's name: "old" ones are of an older format.
    ReplayState replayState(const std::string& file) override {
        return file.empty()                            ? ReplayState::None
               : file.find("old") != std::string::npos ? ReplayState::OlderFormat
                                                       : ReplayState::Watchable;
    }
    bool loadReplay(const std::string& file, PlaySetup& watch, std::string&) override {
        watch = PlaySetup();
        watch.mode = PlaySetup::Mode::Watch;
        watch.chart = MusicKeyVec(1);
        watch.chart->front().time = 3000;
        watch.lanes = std::vector<int>{2};
        watch.watchInputs = {{play::toMicros(2810), 2, play::LaneInput::Kind::Press}};
        loaded = file;
        return true;
    }
    std::string loaded;
    std::map<std::string, std::vector<RankedPlay>> plays;
    std::map<std::string, std::vector<PlaySummary>> summaries;
    std::vector<PlayedSong> songs;
    std::vector<RankedTotal> totals;
    std::string date = "2026-12-24 10:00:00";
};

PlaySummary played(int index, const char* title, int score, bool won, int grade) {
    PlaySummary p;
    p.song = {index, "res/music/x.mp3"};
    p.title = title;
    p.score = score;
    p.won = won;
    p.grade = grade;
    p.accuracy = won ? 97.5 : 12.25;
    p.longestStreak = won ? 120 : 3;
    return p;
}

class RanksTest : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        loadSheets();
        createRecord();
        history.recordPlay(played(0, "Battleground", 50000, true, 4));
        history.recordPlay(played(2, "Gut Check", 90000, false, -1));
        history.recordPlay(played(2, "Gut Check", 30000, true, 1));
        history.recordPlay(played(2, "Gut Check", 40000, true, 3));
        history.totals = {{766, "2026-12-24 10:05:00"}, {289, "2026-12-23 09:00:00"}};
    }
    RanksLayer* ranks() const {
        return dynamic_cast<RanksLayer*>(
            app.director().getRunningScene()->getChildByName(RanksLayer::kName));
    }
    static std::string cell(Node* row, const char* name) {
        auto* label = dynamic_cast<Text*>(row->getChildByName(name));
        return label != nullptr ? label->getString() : "<none>";
    }
    MemoryHistory history;
};

TEST_F(RanksTest, ResultsOpenTheSongJustPlayedWithWonPlaysAboveLostOnesAndTheTotals) {
    gameMode = 0;
    builtinIndex = 2;
    songURL = "res/music/Gut_Check.mp3";
    show(GameWinScoreScene::create());
    tapNode(node("Button_list"));
    EXPECT_EQ(hostCalls("ShowLeaderboards"), 0) << "the game's own screen, not the host's";
    RanksLayer* layer = ranks();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getSongTitle()->getString(), "Gut Check");
    struct Row {
        const char *rank, *score, *grade, *accuracy, *streak, *date;
    };
    const std::vector<Row> expected = {{"1", "40000", "A", "97.50%", "120", "2026-12-24"},
                                       {"2", "30000", "C", "97.50%", "120", "2026-12-24"},
                                       {"3", "90000", "LOST", "12.25%", "3", "2026-12-24"},
                                       {"", "", "", "", "", ""}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        Node* row = layer->getPlayRow(int(i));
        EXPECT_EQ(cell(row, "rank"), expected[i].rank) << i;
        EXPECT_EQ(cell(row, "score"), expected[i].score) << i;
        EXPECT_EQ(cell(row, "grade"), expected[i].grade) << i;
        EXPECT_EQ(cell(row, "accuracy"), expected[i].accuracy) << i;
        EXPECT_EQ(cell(row, "streak"), expected[i].streak) << i;
        EXPECT_EQ(cell(row, "date"), expected[i].date) << i;
    }
    EXPECT_EQ(cell(layer->getTotalRow(0), "total"), "766");
    EXPECT_EQ(cell(layer->getTotalRow(1), "total"), "289");
    EXPECT_EQ(cell(layer->getTotalRow(1), "date"), "2026-12-23");
    EXPECT_EQ(cell(layer->getTotalRow(2), "total"), "");

    // Right and Left switch the song, wrapping round; Escape closes and the results stay.
    app.pressKey(EventKeyboard::KeyCode::KEY_RIGHT_ARROW);
    EXPECT_EQ(layer->getSongTitle()->getString(), "Battleground");
    EXPECT_EQ(cell(layer->getPlayRow(0), "grade"), "S");
    app.pressKey(EventKeyboard::KeyCode::KEY_RIGHT_ARROW);
    EXPECT_EQ(layer->getSongTitle()->getString(), "Gut Check");
    app.pressKey(EventKeyboard::KeyCode::KEY_LEFT_ARROW);
    EXPECT_EQ(layer->getSongTitle()->getString(), "Battleground");
    app.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    EXPECT_EQ(ranks(), nullptr);
    EXPECT_NE(running<GameWinScoreScene>(), nullptr) << "the back key closed RANKS only";
}

TEST_F(RanksTest, EachPlaySaysItsDifficultyAndTheLevelButtonFiltersThem) {
    PlaySummary hard = played(2, "Gut Check", 70000, true, 5);
    hard.level = kLevelHard;
    history.recordPlay(hard);
    gameMode = 0;
    builtinIndex = 2;
    songURL = "res/music/Gut_Check.mp3";
    songLevel = kLevelHard; // the play just ended was a Hard one
    show(GameWinScoreScene::create());
    tapNode(node("Button_list"));
    RanksLayer* layer = ranks();
    ASSERT_NE(layer, nullptr);
    auto column = [&](const char* name) {
        std::vector<std::string> out;
        for (int i = 0; i < RanksLayer::kRows && !cell(layer->getPlayRow(i), name).empty(); ++i) {
            out.push_back(cell(layer->getPlayRow(i), name));
        }
        return out;
    };
    using Texts = std::vector<std::string>;
    EXPECT_EQ(layer->getLevelFilter(), kLevelHard) << "opens on the difficulty played";
    EXPECT_EQ(column("score"), Texts{"70000"});
    EXPECT_EQ(column("level"), Texts{"HARD"});

    // Tab, or a click on LEVEL, goes round: all, Easy, Normal.
    app.pressKey(EventKeyboard::KeyCode::KEY_TAB);
    EXPECT_EQ(layer->getLevelFilter(), PlayHistory::kAllLevels);
    EXPECT_EQ(column("score"), (Texts{"70000", "40000", "30000", "90000"}));
    EXPECT_EQ(column("level"), (Texts{"HARD", "NORMAL", "NORMAL", "NORMAL"}));
    Node* button = layer->findDescendantByName("levelfilter");
    ASSERT_NE(button, nullptr);
    tapNode(button);
    EXPECT_EQ(layer->getLevelFilter(), kLevelEasy);
    EXPECT_EQ(cell(layer->getPlayRow(0), "score"), "No plays yet");
    tapNode(button);
    EXPECT_EQ(column("score"), (Texts{"40000", "30000", "90000"}));
    // The filter holds as the song changes.
    app.pressKey(EventKeyboard::KeyCode::KEY_RIGHT_ARROW);
    EXPECT_EQ(layer->getSongTitle()->getString(), "Battleground");
    EXPECT_EQ(column("level"), Texts{"NORMAL"});
    songLevel = kLevelNormal;
}

// Each play shows its key judgements apart from the ticks of its held holds (the holds let go
// too early among the misses); a play stored before they were kept shows none. The widest texts
// of every column stand clear of each other and of the totals board.
TEST_F(RanksTest, EachPlayShowsItsKeyJudgementsApartFromItsHoldTicks) {
    PlaySummary ticked = played(5, "Hard Lines", 88000, true, 4);
    ticked.keyCounts = {301, 25, 4, 2};
    ticked.holdTicks = 26;
    ticked.holdBreaks = 1;
    ticked.perfect = 327; // the sums the record keeps
    ticked.miss = 3;
    history.recordPlay(ticked);
    RankedPlay old;
    old.score = 100000;
    old.won = false;
    old.noFail = true;
    old.accuracy = 100.0;
    old.date = "2025-01-01 10:00:00";
    history.plays["5"].push_back(old); // ranked after the won play, a row of an older history
    history.totals.insert(history.totals.begin(), {1234567, "2026-12-25 10:00:00"});
    gameMode = 0;
    builtinIndex = 5;
    songURL = "res/music/Hard_Lines.mp3";
    show(GameWinScoreScene::create());
    tapNode(node("Button_list"));
    RanksLayer* layer = ranks();
    ASSERT_NE(layer, nullptr);
    Node* row = layer->getPlayRow(0);
    using Texts = std::vector<std::string>;
    auto cells = [&](Node* r) {
        Texts out;
        for (const char* name : {"perfect", "nice", "great", "miss", "ticks", "streak"}) {
            out.push_back(cell(r, name));
        }
        return out;
    };
    EXPECT_EQ(cells(row), (Texts{"301", "25", "4", "3", "26", "120"}));
    EXPECT_EQ(cells(layer->getPlayRow(1)), (Texts{"-", "-", "-", "-", "-", "0"}));
    EXPECT_EQ(cell(layer->getPlayRow(1), "grade"), "NO FAIL");

    // Widest texts: every column of a row, and the heads, side by side without overlapping.
    const std::vector<std::pair<const char*, const char*>> widest = {
        {"rank", "8"},           {"score", "1234567"}, {"level", "NORMAL"}, {"grade", "NO FAIL"},
        {"accuracy", "100.00%"}, {"perfect", "8888"},  {"nice", "8888"},    {"great", "8888"},
        {"miss", "8888"},        {"ticks", "8888"},    {"streak", "8888"},  {"date", "2026-12-24"}};
    std::vector<Rect> boxes;
    for (const auto& [name, textShown] : widest) {
        auto* label = dynamic_cast<Text*>(row->getChildByName(name));
        ASSERT_NE(label, nullptr) << name;
        label->setString(textShown);
        boxes.push_back(label->getBoundingBox());
        Node* head = layer->findDescendantByName(std::string("head_") + name);
        ASSERT_NE(head, nullptr) << name;
        boxes.push_back(head->getBoundingBox());
    }
    Node* total = layer->getTotalRow(0);
    for (const char* name : {"rank", "total", "date"}) {
        boxes.push_back(total->getChildByName(name)->getBoundingBox());
    }
    for (std::size_t a = 0; a < boxes.size(); ++a) {
        for (std::size_t b = a + 1; b < boxes.size(); ++b) {
            EXPECT_FALSE(boxes[a].intersectsRect(boxes[b])) << a << " and " << b;
        }
    }
    EXPECT_LT(boxes.back().getMaxX(), 1220.0f) << "the totals' date inside the panel";
}

TEST_F(RanksTest, RowsShowTheirBestWonGradeAndRanksStartsOnTheHighlightedSong) {
    gameMode = 0;
    show(GameMainScene::create());
    app.advance(1.35);
    auto* list = dynamic_cast<ListView*>(node("songListView"));
    ASSERT_NE(list, nullptr);
    auto grade = [&](std::size_t row) {
        return text(find(list->getItem(row)->getChildByName("Button"), "grade"));
    };
    EXPECT_EQ(grade(0), "S");
    EXPECT_EQ(grade(1), "");
    EXPECT_EQ(grade(2), "A") << "the lost play scored more but gives no grade";
    EXPECT_EQ(grade(3), "");

    // The grades are those of the chosen difficulty.
    PlaySummary hard = played(3, "Run", 900, true, 2);
    hard.level = kLevelHard;
    history.recordPlay(hard);
    tapNode(node("level_hard"));
    EXPECT_EQ(grade(0), "") << "its S was a Normal play";
    EXPECT_EQ(grade(3), "B");
    tapNode(node("level_normal"));
    EXPECT_EQ(grade(0), "S");
    EXPECT_EQ(grade(3), "");

    // A song never played opens with no plays; it is listed first.
    app.pressKey(EventKeyboard::KeyCode::KEY_DOWN_ARROW); // from the first row to the second
    tapNode(node("Button_list"));
    RanksLayer* layer = ranks();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getSongTitle()->getString(), "Fire Breather");
    EXPECT_EQ(cell(layer->getPlayRow(0), "score"), "No plays yet");
    EXPECT_EQ(layer->getSongs().size(), 4u); // with Run, played at Hard above
    // The modal focus starts on BACK: Return closes it.
    app.pressKey(EventKeyboard::KeyCode::KEY_ENTER);
    EXPECT_EQ(ranks(), nullptr);
}

// A play with a replay is a row to press: one to watch opens its replay in the play field, one
// of an older format says so and stays; the line under the rows says which the highlighted is.
TEST_F(RanksTest, APlaysReplayIsWatchedFromItsRowUnlessItIsOfAnOlderFormat) {
    history.replay = "/data/replays/old.json";
    history.recordPlay(played(3, "Run", 20000, true, 2));
    history.replay = "/data/replays/new.json";
    history.recordPlay(played(3, "Run", 30000, true, 3));
    history.replay.clear();
    history.recordPlay(played(3, "Run", 10000, true, 1));
    gameMode = 0;
    builtinIndex = 3;
    songURL = "res/music/Run.mp3";
    show(GameWinScoreScene::create());
    tapNode(node("Button_list"));
    RanksLayer* layer = ranks();
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->getPlays().size(), 3u);
    Node* watchNew = layer->getPlayRow(0)->getChildByName("watch");
    Node* watchOld = layer->getPlayRow(1)->getChildByName("watch");
    ASSERT_NE(watchNew, nullptr);
    EXPECT_TRUE(watchNew->isVisible());
    EXPECT_TRUE(watchOld->isVisible());
    EXPECT_FALSE(layer->getPlayRow(2)->getChildByName("watch")->isVisible()) << "no replay";
    // From BACK up to the plays with a replay.
    for (int i = 0; i < 4 && layer->replayLine().empty(); ++i) {
        app.pressKey(EventKeyboard::KeyCode::KEY_UP_ARROW);
        app.frames(1);
    }
    EXPECT_FALSE(layer->replayLine().empty()) << "the line says what the highlighted play offers";
    tapNode(watchOld);
    EXPECT_EQ(history.loaded, "") << "an older replay is not loaded";
    EXPECT_EQ(ranks(), layer) << "RANKS stays";
    tapNode(watchNew);
    EXPECT_EQ(history.loaded, "/data/replays/new.json");
    GameScene* scene = advanceUntilRunning<GameScene>(1.0);
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->field(), nullptr);
    EXPECT_EQ(scene->field()->setup().mode, PlaySetup::Mode::Watch);
}

TEST_F(RanksTest, WithoutAHistoryTheHostShowsItsLeaderboards) {
    PlayHistory::install(nullptr);
    show(GameWinScoreScene::create());
    tapNode(node("Button_list"));
    EXPECT_EQ(hostCalls("ShowLeaderboards"), 1);
    EXPECT_EQ(ranks(), nullptr);
}

} // namespace
