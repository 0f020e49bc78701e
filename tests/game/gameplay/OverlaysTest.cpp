// The modal backdrop, the transition curtain, the pause overlay's look and the end-of-play
// banners' timelines and hand-overs.
#include "GameplayHarness.h"

#include "Classes/Game/app/ChangerLayer.h"
#include "Classes/Game/play/GameOverLayer.h"
#include "Classes/Game/play/GameWinLayer.h"
#include "Classes/Game/play/PauseLayer.h"
#include "Classes/Game/results/GameOverScoreScene.h"
#include "Classes/Game/results/GameWinScoreScene.h"
#include "Classes/Lumo/Lumo_TouchLayer.h"
#include "engine/core/director/TransitionFade.h"
#include "engine/core/events/EventDispatcher.h"
#include "engine/core/events/EventListenerTouchAllAtOnce.h"
#include "engine/core/nodes/Layer.h"
#include "engine/files/FileUtils.h"

#include <functional>

using namespace gameplay_test;
using engine::Node;
using engine::Vec2;

namespace {

// A layer that counts the touches its multi-touch listener hears, like the play field's.
struct TouchCounter {
    engine::Layer* layer = nullptr;
    int began = 0;
    int ended = 0;

    explicit TouchCounter(engine::Scene* scene) {
        layer = engine::Layer::create();
        auto* listener = engine::EventListenerTouchAllAtOnce::create();
        listener->onTouchesBegan = [this](const std::vector<engine::Touch*>& t, engine::Event*) {
            began += static_cast<int>(t.size());
        };
        listener->onTouchesEnded = [this](const std::vector<engine::Touch*>& t, engine::Event*) {
            ended += static_cast<int>(t.size());
        };
        layer->getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, layer);
        scene->addChild(layer);
    }
};

template <class T>
T* childOf(Node* parent) {
    for (Node* child : parent->getChildren()) {
        if (auto* found = dynamic_cast<T*>(child)) {
            return found;
        }
    }
    return nullptr;
}

int soundsPlayed(testing_support::GameFixture& fx, const std::string& name) {
    int n = 0;
    for (const auto& call : fx.audio().callsOf("playEffect")) {
        if (call.path.size() >= name.size() &&
            call.path.compare(call.path.size() - name.size(), name.size(), name) == 0) {
            EXPECT_FALSE(call.loop);
            EXPECT_EQ(call.pitch, 1.0f);
            EXPECT_EQ(call.pan, 0.0f);
            EXPECT_EQ(call.gain, 1.0f);
            ++n;
        }
    }
    return n;
}

// The fade to the next scene, pending or already running.
engine::TransitionFade* sceneFade() {
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* scene =
        director->getNextScene() ? director->getNextScene() : director->getRunningScene();
    return dynamic_cast<engine::TransitionFade*>(scene);
}

} // namespace

TEST_F(GameplayTest, TheTouchLayerFadesInAndSwallowsEveryTouchUntilItsOwnerRemovesIt) {
    engine::Scene* scene = engine::Scene::create();
    TouchCounter below(scene);
    Lumo_TouchLayer* backdrop = Lumo_TouchLayer::create();
    ASSERT_NE(backdrop, nullptr);
    scene->addChild(backdrop);
    fx.app().runScene(scene);
    EXPECT_EQ(backdrop->getOpacity(), 0);
    EXPECT_EQ(backdrop->getColor(), engine::Color3B(0, 0, 0));
    EXPECT_EQ(backdrop->getTag(), Node::INVALID_TAG);
    fx.app().tap({640, 360}, 1);
    fx.app().touchesBegan({{2, 10, 10}, {3, 1270, 710}});
    fx.app().touchesEnded({{2, 10, 10}, {3, 1270, 710}});
    EXPECT_EQ(below.began + below.ended, 0) << "blocked during its fade-in too";
    fx.advance(0.2);
    EXPECT_EQ(backdrop->getOpacity(), 150);

    backdrop->quitAtion();
    fx.advance(0.1);
    EXPECT_EQ(backdrop->getOpacity(), 0);
    fx.app().tap({640, 360}, 4);
    EXPECT_EQ(below.began, 0) << "an invisible backdrop still blocks";

    backdrop->removeFromParent();
    fx.app().tap({640, 360}, 5);
    EXPECT_EQ(below.began, 1);
    EXPECT_EQ(below.ended, 1);
}

TEST_F(GameplayTest, TheCurtainClosesOpensPlaysItsSoundTwiceAndIsGoneAfterOnePointThreeSeconds) {
    engine::Scene* scene = engine::Scene::create();
    TouchCounter below(scene);
    ChangerLayer* curtain = ChangerLayer::create();
    ASSERT_NE(curtain, nullptr);
    scene->addChild(curtain, 100);
    Node* up = curtain->getUpPanel();
    Node* down = curtain->getDownPanel();
    ASSERT_TRUE(up && down);
    const Vec2 upClosed(640, 540);
    const Vec2 downClosed(640, 180);
    const float upHeight = up->getContentSize().height;
    const float downHeight = down->getContentSize().height;
    EXPECT_EQ(up->getPosition(), upClosed + Vec2(0, upHeight));
    EXPECT_EQ(down->getPosition(), downClosed - Vec2(0, downHeight));
    fx.app().runScene(scene);
    EXPECT_EQ(soundsPlayed(fx, "showPlayer.mp3"), 1);

    fx.frames(9); // 0.15 s: t^5 of one half is 1/32 of the way
    EXPECT_NEAR(up->getPositionY(), upClosed.y + upHeight * (1 - 1.0 / 32), 1.0);
    fx.frames(9);
    EXPECT_EQ(up->getPosition(), upClosed);
    EXPECT_EQ(down->getPosition(), downClosed);
    fx.frames(41); // 0.98 s
    EXPECT_EQ(soundsPlayed(fx, "showPlayer.mp3"), 1);
    fx.frames(2);
    EXPECT_EQ(soundsPlayed(fx, "showPlayer.mp3"), 2);
    fx.app().tap({640, 360}, 1);
    EXPECT_EQ(below.began, 0);
    fx.frames(15); // 1.27 s
    EXPECT_EQ(curtain->getParent(), scene);
    fx.app().tap({640, 360}, 2);
    EXPECT_EQ(below.began, 0) << "touches are swallowed for the whole 1.3 s";
    fx.frames(3);
    EXPECT_EQ(childOf<ChangerLayer>(scene), nullptr);
    fx.app().tap({640, 360}, 3);
    EXPECT_EQ(below.began, 1);
    fx.advance(1.0);
    EXPECT_EQ(soundsPlayed(fx, "showPlayer.mp3"), 2);
}

TEST_F(GameplayTest, ThePauseOverlayTintsItselfAndKeepsItsPanelOpaque) {
    engine::Scene* scene = engine::Scene::create();
    PauseLayer* overlay = PauseLayer::create();
    ASSERT_NE(overlay, nullptr);
    scene->addChild(overlay, 999);
    fx.app().runScene(scene);
    Node* panel = overlay->findDescendantByName("pausebg");
    ASSERT_NE(panel, nullptr);
    const Vec2 at = panel->getPosition();
    EXPECT_EQ(overlay->getOpacity(), 0);
    fx.advance(0.5);
    EXPECT_EQ(overlay->getOpacity(), 90);
    EXPECT_EQ(panel->getDisplayedOpacity(), 255);
    EXPECT_EQ(panel->getPosition(), at) << "the panel is not animated";
    EXPECT_EQ(panel->getScale(), 1.0f);
}

struct BannerCase {
    const char* name;
    std::function<engine::LayerColor*()> make;
    const char* banner;
    uint8_t tint;
    std::function<bool(engine::Scene*)> isResults;
    friend void PrintTo(const BannerCase& c, std::ostream* out) { *out << c.name; }
};

class BannerTest : public GameplayTest, public ::testing::WithParamInterface<BannerCase> {};

TEST_P(BannerTest, SlidesInHoldsSlidesOutAndHandsOverWhileSwallowingEveryTouch) {
    const BannerCase& c = GetParam();
    engine::Scene* scene = engine::Scene::create();
    TouchCounter below(scene);
    engine::RefPtr<engine::LayerColor> overlay = c.make();
    ASSERT_NE(overlay.get(), nullptr);
    below.layer->addChild(overlay.get(), 999);
    engine::RefPtr<Node> banner = overlay->findDescendantByName(c.banner);
    ASSERT_NE(banner.get(), nullptr);
    const float halfWidth = banner->getContentSize().width / 2;
    const Vec2 rest(640, 400);
    EXPECT_EQ(banner->getPosition(), Vec2(halfWidth + 1280, rest.y));
    EXPECT_EQ(overlay->getOpacity(), c.tint);
    EXPECT_EQ(overlay->getChildByTag(222), overlay->getChildren().front());
    fx.app().runScene(scene);

    fx.frames(12);
    EXPECT_EQ(banner->getPosition(), rest);
    EXPECT_EQ(banner->getDisplayedOpacity() > 0, true);
    for (int i = 0; i < 5; ++i) {
        fx.frames(18);
        fx.app().tap({100.0f + 200 * i, 100}, i);
    }
    EXPECT_EQ(below.began, 0);
    // 1.7 s: the slide-out begins; the backdrop fades out by 1.8 s.
    fx.frames(3);
    EXPECT_LT(banner->getPositionX(), rest.x);
    fx.frames(7); // 1.867 s
    EXPECT_EQ(overlay->getChildByTag(222)->getOpacity(), 0);
    EXPECT_EQ(overlay->getParent(), below.layer);
    EXPECT_GT(banner->getPositionX(), -halfWidth);
    fx.frames(3); // 1.917 s
    EXPECT_EQ(overlay->getParent(), below.layer) << "it dims the field until the scene changes";
    EXPECT_EQ(overlay->getOpacity(), c.tint);
    engine::TransitionFade* fade = sceneFade();
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->getDuration(), 1.0f);
    EXPECT_TRUE(c.isResults(fade->getInScene()));
}

INSTANTIATE_TEST_SUITE_P(
    EndOfPlay, BannerTest,
    ::testing::Values(
        BannerCase{
            "GameOver", [] { return static_cast<engine::LayerColor*>(GameOverLayer::create()); },
            "gameover", 100,
            [](engine::Scene* s) { return dynamic_cast<GameOverScoreScene*>(s) != nullptr; }},
        BannerCase{
            "GameWin", [] { return static_cast<engine::LayerColor*>(GameWinLayer::create()); },
            "winbg_1", 50,
            [](engine::Scene* s) { return dynamic_cast<GameWinScoreScene*>(s) != nullptr; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameplayTest, TheWinBannerStarBlinksAsItSlides) {
    engine::Scene* scene = engine::Scene::create();
    GameWinLayer* overlay = GameWinLayer::create();
    scene->addChild(overlay);
    fx.app().runScene(scene);
    Node* star = overlay->findDescendantByName("win_5");
    ASSERT_NE(star, nullptr);
    fx.advance(0.4);
    EXPECT_NEAR(star->getOpacity(), 100, 2);
    fx.advance(0.4);
    EXPECT_NEAR(star->getOpacity(), 200, 2);
}

TEST_F(GameplayTest, ABannerOfTheWrongKindOrMissingGoesStraightToTheResults) {
    engine::FileUtils::getInstance()->addSearchPath(
        testing_support::GameFixture::sourceDir() + "/tests/game/gameplay/fixtures/nobanner", true);
    for (int win = 0; win < 2; ++win) {
        engine::Scene* scene = engine::Scene::create();
        engine::LayerColor* overlay =
            win ? static_cast<engine::LayerColor*>(GameWinLayer::create())
                : static_cast<engine::LayerColor*>(GameOverLayer::create());
        ASSERT_NE(overlay, nullptr);
        engine::RefPtr<engine::LayerColor> keep(overlay);
        scene->addChild(overlay, 999);
        fx.app().runScene(scene);
        fx.frames(1);
        EXPECT_EQ(overlay->getParent(), scene) << win << ": it dims the field through the fade";
        engine::TransitionFade* fade = sceneFade();
        ASSERT_NE(fade, nullptr) << win;
        if (win) {
            EXPECT_NE(dynamic_cast<GameWinScoreScene*>(fade->getInScene()), nullptr);
        } else {
            EXPECT_NE(dynamic_cast<GameOverScoreScene*>(fade->getInScene()), nullptr);
        }
        fx.advance(1.2);
    }
}
