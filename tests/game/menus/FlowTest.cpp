// The whole game from launch, through the real scenes and play field with the autoplay bot:
// loading, title, song list, a won play to its results and back, a lost play to its results and
// the retry, the shop at no life, and the app going to the background during a play.
#include "Classes/Game/app/AppDelegate.h"
#include "Classes/Game/app/SelectionGlobals.h"
#include "Classes/Game/app/StartScene.h"
#include "Classes/Game/charts/BuiltinTables.h"
#include "Classes/Game/charts/DataGrouped.h"
#include "Classes/Game/menus/GameMainScene.h"
#include "Classes/Game/menus/LifeShopLayer.h"
#include "Classes/Game/play/AutoPlayer.h"
#include "Classes/Game/play/Game4KeyLayer.h"
#include "Classes/Game/play/GameOverLayer.h"
#include "Classes/Game/play/GameScene.h"
#include "Classes/Game/play/GameWinLayer.h"
#include "Classes/Game/play/PauseLayer.h"
#include "Classes/Game/record/LocalClock.h"
#include "Classes/Game/record/UserData.h"
#include "Classes/Game/results/GameOverScoreScene.h"
#include "Classes/Game/results/GameWinScoreScene.h"
#include "engine/core/actions/Actions.h"
#include "engine/core/director/Director.h"
#include "engine/core/nodes/Scene.h"
#include "engine/storage/UserDefault.h"
#include "engine/ui/nodes/Sprite.h"
#include "engine/ui/textures/SpriteFrameCache.h"
#include "engine/ui/widgets/ListView.h"
#include "engine/ui/widgets/Text.h"
#include "engine/ui/widgets/TextBMFont.h"
#include "tests/support/NodeTree.h"
#include "tests/support/game/GameFixture.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

using namespace engine;
using testing_support::GameFixture;

namespace {

template <class T>
T* findInTree(Node* root) {
    if (root == nullptr) {
        return nullptr;
    }
    if (auto* found = dynamic_cast<T*>(root)) {
        return found;
    }
    for (Node* child : root->getChildren()) {
        if (T* found = findInTree<T>(child)) {
            return found;
        }
    }
    return nullptr;
}

// The fake song player's song is shorter than the built-in chart: the chart is cut to the keys
// the song plays through (keys the song ends before are missed), before the play begins.
void fitChartToSong(Game4KeyLayer* field, double songSeconds) {
    if (field == nullptr) {
        return;
    }
    std::erase_if(field->chart, [songSeconds](const MusicTimeKey& key) {
        return key.time > (songSeconds - 1.0) * 1000.0;
    });
    field->chartSize = static_cast<int>(field->chart.size());
}

class FlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        LocalClock::setSource([this] { return now; });
        gameMode = 0;
        songURL.clear();
        builtinIndex = 0;
    }
    void TearDown() override { LocalClock::setSource(nullptr); }

    Scene* scene() const { return Director::getInstance()->getRunningScene(); }
    template <class T>
    T* running() const {
        return Director::getInstance()->isInTransition() ? nullptr : dynamic_cast<T*>(scene());
    }
    template <class T>
    T* waitFor(double seconds) {
        fx.advanceUntil([this] { return running<T>() != nullptr; }, seconds);
        return running<T>();
    }
    Node* screen(const std::string& path) const {
        return testing_support::findNodeByPath(scene()->getChildByTag(111), path);
    }
    void tap(Node* node) {
        ASSERT_NE(node, nullptr);
        const Size size = node->getContentSize();
        fx.app().tap(node->convertToWorldSpace(Vec2(size.width / 2, size.height / 2)), 20);
    }
    static std::string text(Node* label) {
        if (auto* bmFont = dynamic_cast<TextBMFont*>(label)) {
            return bmFont->getString();
        }
        if (auto* plain = dynamic_cast<Text*>(label)) {
            return plain->getString();
        }
        return "<no label>";
    }
    Node* row(size_t index) const {
        auto* list = dynamic_cast<ListView*>(screen("songListView"));
        Widget* item = list != nullptr ? list->getItem(index) : nullptr;
        return item != nullptr ? item->getChildByName("Button") : nullptr;
    }

    // From launch to a touchable built-in song list.
    void launchToSongList() {
        ASSERT_TRUE(fx.app().launch(delegate));
        fx.app().frames(1, 0.0f);
        // The record is written by the loading scene, before any title scene exists.
        EXPECT_TRUE(UserDefault::getInstance()->getBoolForKey("isHaveSaveFileXml"));
        EXPECT_EQ(UserData::getInstance()->getLifeCount(), 5);
        EXPECT_EQ(running<StartScene>(), nullptr);
        ASSERT_NE(waitFor<StartScene>(1.0), nullptr);
        tap(screen("Button_app"));
        ASSERT_NE(waitFor<GameMainScene>(1.0), nullptr);
        EXPECT_EQ(gameMode, 0);
        fx.advance(1.4); // the list is built at 0.5 s, the curtain gone at 1.3 s
        ASSERT_NE(row(4), nullptr);
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(text(row(i)->getChildByName("num")), std::to_string(i + 1) + ".");
        }
        EXPECT_EQ(row(5), nullptr);
    }
    // Touches row 3 and waits for the play to begin.
    Game4KeyLayer* playRowThree() {
        tap(row(2));
        EXPECT_EQ(builtinIndex, 2);
        EXPECT_EQ(songURL, "res/music/Gut_Check.mp3");
        if (waitFor<GameScene>(1.0) == nullptr) {
            return nullptr;
        }
        fitChartToSong(findInTree<Game4KeyLayer>(scene()), fx.song().length);
        fx.advance(0.6); // gameBegin 0.5 s after set-up
        EXPECT_EQ(fx.song().url, "res/music/Gut_Check.mp3");
        EXPECT_TRUE(fx.song().playing);
        return findInTree<Game4KeyLayer>(scene());
    }

    AppDelegate delegate;
    std::time_t now = 1798000000; // a fixed local time for the refill clock
    GameFixture fx{GameFixture::Options{.songSeconds = 20.0}};
};

TEST_F(FlowTest, AWonPlayFromLaunchToItsResultsAndBackToTheList) {
    launchToSongList();
    Game4KeyLayer* field = playRowThree();
    ASSERT_NE(field, nullptr);

    AutoPlayer bot;
    fx.setAutoPlayer(&bot);
    bool bannerSeen = false;
    ASSERT_TRUE(fx.advanceUntil(
        [&] {
            bannerSeen = bannerSeen || findInTree<GameWinLayer>(scene()) != nullptr;
            return running<GameWinScoreScene>() != nullptr;
        },
        40.0));
    fx.setAutoPlayer(nullptr);
    EXPECT_TRUE(bannerSeen) << "the song-cleared banner came before the results";

    UserData* record = UserData::getInstance();
    EXPECT_EQ(record->getMissKeyNum(), 0);
    EXPECT_GT(record->getPixNum(), 0);
    EXPECT_GT(record->getScore(), 0);
    EXPECT_EQ(record->getLifeCount(), 5);
    EXPECT_EQ(text(screen("highscore")), std::to_string(record->getScore()));
    EXPECT_EQ(text(screen("misskey")), "0");
    EXPECT_EQ(fx.host().callCount("UpdateLeaderboards"), 1);

    // The score counts up to the play's score and the grade of the counts is stamped.
    fx.advance(5.0);
    EXPECT_EQ(text(screen("score")), std::to_string(record->getScore()));
    const int rank = GameWinScoreScene::checkScore();
    const std::vector<const char*> frames = {"d.png", "c.png", "b.png", "a.png", "s.png"};
    const size_t expectedLetters = rank < 4 ? 1 : static_cast<size_t>(rank - 3);
    const std::string expectedFrame = frames[rank < 4 ? rank : 4];
    size_t stamped = 0;
    for (Node* child : scene()->getChildren()) {
        auto* sprite = dynamic_cast<Sprite*>(child);
        if (sprite != nullptr &&
            sprite->getSpriteFrame() ==
                SpriteFrameCache::getInstance()->getSpriteFrameByName(expectedFrame)) {
            ++stamped;
        }
    }
    EXPECT_EQ(stamped, expectedLetters) << "rank " << rank;

    tap(screen("Button_back"));
    ASSERT_NE(waitFor<GameMainScene>(1.0), nullptr);
    fx.advance(1.4);
    EXPECT_EQ(text(row(2)->getChildByName("song")), "Gut Check");
}

TEST_F(FlowTest, ALostPlayGoesToTheOverResultsWhoseRetryReplaysTheSong) {
    launchToSongList();
    ASSERT_NE(playRowThree(), nullptr);

    AutoPlayer missAll(AutoPlayer::Mode::MissAll);
    fx.setAutoPlayer(&missAll);
    bool bannerSeen = false;
    ASSERT_TRUE(fx.advanceUntil(
        [&] {
            bannerSeen = bannerSeen || findInTree<GameOverLayer>(scene()) != nullptr;
            return running<GameOverScoreScene>() != nullptr;
        },
        30.0));
    fx.setAutoPlayer(nullptr);
    EXPECT_TRUE(bannerSeen);
    UserData* record = UserData::getInstance();
    EXPECT_EQ(record->getLifeCount(), 4);
    EXPECT_EQ(record->getMissKeyNum(), 10);
    EXPECT_EQ(text(screen("misskey")), "10");

    // Retry: the same song again, in the same mode, through a new play field.
    fx.host().clearCalls();
    tap(screen("Button_exit"));
    ASSERT_NE(waitFor<GameScene>(1.0), nullptr);
    fitChartToSong(findInTree<Game4KeyLayer>(scene()), fx.song().length);
    fx.advance(0.6);
    EXPECT_EQ(fx.song().url, "res/music/Gut_Check.mp3");
    EXPECT_EQ(fx.host().callCount("initPlayerWithURL"), 1);
    EXPECT_EQ(songURL, "res/music/Gut_Check.mp3");
    EXPECT_EQ(builtinIndex, 2);
    EXPECT_EQ(gameMode, 0);

    // Lose again, then find no life left: the retry opens the shop instead.
    fx.setAutoPlayer(&missAll);
    ASSERT_TRUE(fx.advanceUntil([&] { return running<GameOverScoreScene>() != nullptr; }, 30.0));
    fx.setAutoPlayer(nullptr);
    EXPECT_EQ(record->getLifeCount(), 3);
    record->setLifeCount(0);
    tap(screen("Button_exit"));
    EXPECT_NE(findInTree<LifeShopLayer>(scene()), nullptr);
    fx.advance(0.5);
    EXPECT_NE(running<GameOverScoreScene>(), nullptr);
}

TEST_F(FlowTest, TheBackgroundPausesAPlayAndLeavesAPausedOneAlone) {
    launchToSongList();
    Game4KeyLayer* field = playRowThree();
    ASSERT_NE(field, nullptr);
    fx.advance(1.0);
    const double position = fx.song().position;

    fx.app().enterBackground();
    EXPECT_FALSE(fx.song().playing);
    fx.advance(1.0); // the frame loop is stopped: nothing moves
    EXPECT_EQ(fx.song().position, position);
    fx.app().enterForeground();
    EXPECT_TRUE(fx.song().playing);
    fx.advance(0.5);
    EXPECT_GT(fx.song().position, position);

    // Paused through the pause button: the song stays paused across background and foreground.
    Node* pause = field->findDescendantByName("pausebt");
    ASSERT_NE(pause, nullptr);
    tap(pause);
    ASSERT_NE(findInTree<PauseLayer>(scene()), nullptr);
    EXPECT_TRUE(UserData::getInstance()->getPause());
    EXPECT_FALSE(fx.song().playing);
    fx.host().clearCalls();
    fx.app().enterBackground();
    fx.app().enterForeground();
    EXPECT_EQ(fx.host().callCount("pauseMusic"), 0);
    EXPECT_EQ(fx.host().callCount("playMusic"), 0);
    EXPECT_FALSE(fx.song().playing);
}

} // namespace
