// Practice and watching a replay: a practice plays only its section (looping when asked), a
// watched replay is drawn again from its inputs and can be paused and sought; neither costs a
// life, keeps a history row, a best score or the record of the last play. The per-song offset
// moves the play's clock.
#include "GameplayHarness.h"

#include "Classes/Game/menus/GameMainScene.h"
#include "Classes/Game/play/AutoPlayer.h"
#include "Classes/Game/play/PauseLayer.h"
#include "Classes/Game/play/PlayDetail.h"
#include "Classes/Game/record/PlayHistory.h"
#include "engine/core/events/EventClock.h"
#include "engine/core/events/EventDispatcher.h"
#include "engine/storage/UserDefault.h"

#include <cstdlib>

using namespace gameplay_test;

namespace {

// Counts what is reported to it; knows one song's offset.
class CountingHistory : public PlayHistory {
public:
    CountingHistory() { PlayHistory::install(this); }
    ~CountingHistory() override { PlayHistory::install(nullptr); }
    void recordPlay(const PlaySummary&) override { ++recorded; }
    std::vector<PlayedSong> playedSongs() override { return {}; }
    std::vector<RankedPlay> bestPlays(const SongId&, std::size_t, int) override { return {}; }
    int bestGrade(const SongId&, int) override { return -1; }
    std::vector<RankedTotal> bestTotals(std::size_t) override { return {}; }
    double songOffsetMs(const SongId& song) override { return song == offsetSong ? offset : 0.0; }
    bool setSongOffsetMs(const SongId& song, double ms) override {
        offsetSong = song;
        offset = ms;
        return true;
    }
    int recorded = 0;
    SongId offsetSong;
    double offset = 0.0;
};

MusicKeyVec everyHalfSecond(int from, int to) {
    MusicKeyVec chart;
    for (int t = from; t <= to; t += 500) {
        chart.push_back(tapAt(t));
    }
    return chart;
}

} // namespace

class PracticeAndWatchTest : public GameplayTest {
protected:
    // A play of `setup` with `chart` (given as a replay's is: the field begins it 0.5 s later).
    Game4KeyLayer* startWith(PlaySetup setup, const MusicKeyVec& chart) {
        setup.chart = chart;
        GameScene* scene = GameScene::create(setup);
        fx.app().runScene(scene);
        return fieldOf(scene);
    }
    static PlaySetup practice(double from, double to, bool loop) {
        PlaySetup setup;
        setup.source = PlaySetup::Source::Builtin;
        setup.mode = PlaySetup::Mode::Practice;
        setup.practiceFromMs = from;
        setup.practiceToMs = to;
        setup.practiceLoop = loop;
        return setup;
    }
    CountingHistory history;
};

TEST_F(PracticeAndWatchTest, APracticePlaysItsSectionLoopsAndLeavesTheRecordAlone) {
    fx.song().length = 30.0;
    UserData* record = UserData::getInstance();
    record->setLifeCount(5); // full: a life taken would show, and none comes back meanwhile
    const std::string bestKey = songURL; // the song list sets songURL to "null"
    engine::UserDefault::getInstance()->setIntegerForKey(bestKey.c_str(), 777);
    PlayHistory::lastPlay() = PlaySummary();
    // Nothing is pressed: every key of the section is missed, more than a life's worth.
    Game4KeyLayer* field = startWith(practice(8000, 14000, true), everyHalfSecond(2000, 26000));
    untilBegun(field);
    EXPECT_GE(fx.song().position, 5.9) << "the song starts 2 s before the section";
    int inSection = 0;
    for (const auto& key : field->session.keys()) {
        const double moment = play::toMs(key.moment);
        if (key.status != play::PlaySession::KeyState::Status::NoKey) {
            ++inSection;
            EXPECT_GE(moment, 8000);
            EXPECT_LE(moment, 14000);
        }
    }
    EXPECT_EQ(inSection, 12);
    ASSERT_TRUE(fx.advanceUntil([&] { return field->practiceLoops() == 1; }, 12.0))
        << "the section starts again once its last key is done";
    EXPECT_NEAR(field->songTimeMs(), 6000, 40) << "from its lead-in";
    EXPECT_EQ(field->missCount, 0) << "a new round of the section";
    ASSERT_TRUE(fx.advanceUntil([&] { return field->practiceLoops() == 2; }, 12.0));
    EXPECT_FALSE(field->hasEnded()) << "twelve misses: a practice is never lost";

    // Quit from the pause overlay: no life taken.
    field->menuPauseCallBack(nullptr);
    auto* pause = dynamic_cast<PauseLayer*>(field->getChildByName("PauseLayer"));
    if (pause == nullptr) {
        for (engine::Node* child : field->getChildren()) {
            pause = pause ? pause : dynamic_cast<PauseLayer*>(child);
        }
    }
    ASSERT_NE(pause, nullptr);
    pause->menuQuietCallBack(nullptr);
    fx.advance(0.5);
    EXPECT_EQ(record->getLifeCount(), 5);
    EXPECT_EQ(history.recorded, 0) << "no history row";
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey(bestKey.c_str(), 0), 777)
        << "no best score";
    EXPECT_EQ(PlayHistory::lastPlay().detail, nullptr) << "no last play for the results";
}

TEST_F(PracticeAndWatchTest, APracticeWithoutALoopGoesBackToTheSongListAtTheSongsEnd) {
    fx.song().length = 12.0;
    UserData::getInstance()->setLifeCount(5);
    Game4KeyLayer* field = startWith(practice(7000, 0, false), everyHalfSecond(2000, 11000));
    untilBegun(field);
    ASSERT_TRUE(fx.advanceUntil([&] { return field->hasEnded(); }, 10.0));
    fx.advance(1.0);
    EXPECT_NE(dynamic_cast<GameMainScene*>(engine::Director::getInstance()->getRunningScene()),
              nullptr);
    EXPECT_EQ(UserData::getInstance()->getLifeCount(), 5);
    EXPECT_EQ(history.recorded, 0);
}

TEST_F(PracticeAndWatchTest, AWatchedReplayIsTheRecordedPlaySoughtAndPausedAtWillAndKeepsNothing) {
    // The play to watch: the bot's, with a hand-made miss pattern so the hash says something.
    fx.song().length = 16.0;
    srand48(5);
    AutoPlayer bot;
    Game4KeyLayer* played = startPlay(everyHalfSecond(2000, 14000));
    fx.advanceUntil(
        [&] {
            bot.step();
            return played->hasEnded();
        },
        30.0);
    ASSERT_TRUE(played->hasEnded());
    const PlaySummary recorded = PlayHistory::lastPlay();
    ASSERT_NE(recorded.detail, nullptr);
    const int rowsBefore = history.recorded;
    bot.step(); // lets go of the field

    PlaySetup watch = recorded.detail->setup;
    std::vector<int> lanes;
    for (const auto& key : recorded.detail->keys) {
        lanes.push_back(key.key.fate == play::PlayKey::Fate::Falls ? key.key.lane : 0);
    }
    watch.lanes = lanes;
    watch.seed = recorded.detail->seed;
    watch.mode = PlaySetup::Mode::Watch;
    watch.watchInputs = recorded.detail->inputs;
    watch.watchSongEndMs = recorded.detail->songEndMs.value_or(0.0);
    const int lives = UserData::getInstance()->getLifeCount();
    Game4KeyLayer* field = startWith(watch, *recorded.detail->setup.chart);
    untilBegun(field);
    fx.advance(5.0);
    const double before = field->songTimeMs();
    EXPECT_TRUE(field->watchKey(engine::EventKeyboard::KeyCode::KEY_RIGHT_ARROW));
    EXPECT_NEAR(field->songTimeMs(), before + 5000, 1);
    EXPECT_NEAR(fx.song().position * 1000, before + 5000, 1) << "the song went with it";
    EXPECT_GT(field->perfectCount, 0) << "the inputs up to there are played";
    EXPECT_TRUE(field->watchKey(engine::EventKeyboard::KeyCode::KEY_SPACE));
    EXPECT_TRUE(field->watchPaused());
    const double paused = field->songTimeMs();
    fx.advance(1.0);
    EXPECT_DOUBLE_EQ(field->songTimeMs(), paused) << "paused";
    EXPECT_TRUE(field->watchKey(engine::EventKeyboard::KeyCode::KEY_LEFT_ARROW));
    EXPECT_NEAR(field->songTimeMs(), paused - 5000, 1) << "sought while paused";
    EXPECT_TRUE(field->watchKey(engine::EventKeyboard::KeyCode::KEY_SPACE));
    ASSERT_TRUE(fx.advanceUntil([&] { return field->session.ended(); }, 20.0));
    EXPECT_EQ(field->session.rules().hash(), recorded.hash) << "judged as it was played";
    EXPECT_EQ(field->score, recorded.score);
    fx.advance(1.0);
    EXPECT_EQ(history.recorded, rowsBefore) << "watching keeps no row";
    EXPECT_EQ(UserData::getInstance()->getLifeCount(), lives);
}

TEST_F(PracticeAndWatchTest, TheSongsOwnOffsetMovesThePlaysClock) {
    fx.song().length = 10.0;
    history.offsetSong = SongId{0, "res/music/Battleground.mp3"};
    history.offset = 40.0;
    PlaySetup setup;
    setup.source = PlaySetup::Source::Builtin;
    setup.builtinIndex = 0;
    Game4KeyLayer* field = startWith(setup, {tapAt(8000)});
    untilBegun(field);
    fx.advance(2.0);
    EXPECT_DOUBLE_EQ(field->songOffsetMs(), 40.0);
    EXPECT_NEAR(field->songTimeMs(), fx.song().position * 1000 - 40.0, 0.01)
        << "a later sound: the keys come later";

    // In the pause overlay F9 and F8 step it, kept under the song, in force on resume.
    field->menuPauseCallBack(nullptr);
    for (auto key :
         {engine::EventKeyboard::KeyCode::KEY_F9, engine::EventKeyboard::KeyCode::KEY_F9,
          engine::EventKeyboard::KeyCode::KEY_F9, engine::EventKeyboard::KeyCode::KEY_F8}) {
        engine::Director::getInstance()->getEventDispatcher().handleKey(key, true);
        engine::Director::getInstance()->getEventDispatcher().handleKey(key, false);
    }
    EXPECT_DOUBLE_EQ(field->songOffsetMs(), 50.0);
    EXPECT_DOUBLE_EQ(history.offset, 50.0);
    EXPECT_EQ(history.offsetSong, (SongId{0, "res/music/Battleground.mp3"}));
    engine::Director::getInstance()->getEventDispatcher().dispatchCustomEvent(
        "gamepauseresume_event", nullptr);
    fx.advance(0.5);
    EXPECT_NEAR(field->songTimeMs(), fx.song().position * 1000 - 50.0, 0.01);
}

// At a rate a touch's age on the platform's clock (real ms) is `rate` times as many song ms.
TEST_F(PracticeAndWatchTest, AtARateATouchsAgeCountsInSongMsAtThatRate) {
    const engine::EventClock::Source previous = engine::EventClock::setSource(
        [this] { return 90000.0 + fx.song().position * 1000.0 / 1.5; });
    fx.song().length = 20.0;
    PlaySetup setup;
    setup.source = PlaySetup::Source::Builtin;
    setup.rate = 1.5;
    Game4KeyLayer* field = startWith(setup, {tapAt(12000)});
    untilBegun(field);
    pastCurtain();
    EXPECT_DOUBLE_EQ(field->session.options().rate, 1.5) << "the host plays at the rate";
    fx.app().frames(1);
    const double frameMs = play::toMs(field->session.now());
    fx.song().position += 0.030; // 30 song ms (20 real) go by before the handler runs
    const double stamp = engine::EventClock::nowMs() - 12.0;
    fx.app().touchesBegan({{7, 770, 100, stamp}});
    const auto& inputs = field->session.inputs();
    ASSERT_FALSE(inputs.empty());
    EXPECT_NEAR(play::toMs(inputs.back().at), frameMs + 30.0 - 18.0, 0.0015);
    engine::EventClock::setSource(previous);
}

// A looping section at the song's end: the song has played out when the section starts again,
// and plays again from the section's lead-in.
TEST_F(PracticeAndWatchTest, ALoopAtTheSongsEndPlaysTheSongAgain) {
    fx.song().length = 12.0;
    Game4KeyLayer* field = startWith(practice(9000, 12000, true), everyHalfSecond(2000, 11900));
    untilBegun(field);
    ASSERT_TRUE(fx.advanceUntil([&] { return field->practiceLoops() == 1; }, 8.0));
    EXPECT_TRUE(fx.song().playing);
    EXPECT_NEAR(fx.song().position, 7.0, 0.05);
    fx.advance(1.0);
    EXPECT_GT(fx.song().position, 7.9);
}
