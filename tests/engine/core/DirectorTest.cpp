// The Director and the view: frame order, scene changes, fades, the frame loop and the fit of
// the design resolution.
#include "engine/core/director/Director.h"
#include "engine/core/actions/Actions.h"
#include "engine/core/director/Application.h"
#include "engine/core/director/ApplicationDelegate.h"
#include "engine/core/director/Scheduler.h"
#include "engine/core/director/TransitionFade.h"
#include "engine/core/director/View.h"
#include "engine/core/events/EventListenerTouchOneByOne.h"
#include "engine/core/events/Touch.h"
#include "engine/core/memory/AutoreleasePool.h"
#include "engine/core/nodes/Layer.h"
#include "engine/core/nodes/Scene.h"
#include "tests/support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace engine;
using testing_support::HeadlessApp;

// A scene that journals its enter and exit and draws a marker rectangle of its own colour.
class JournalScene : public Scene {
public:
    static JournalScene* create(std::string label, std::vector<std::string>* journal) {
        auto* s = createAndInit<JournalScene>();
        s->m_label = std::move(label);
        s->m_journal = journal;
        return s;
    }
    void onEnter() override {
        Scene::onEnter();
        m_journal->push_back("enter " + m_label);
    }
    void onExit() override {
        m_journal->push_back("exit " + m_label);
        Scene::onExit();
    }
    void draw(Renderer& r, const AffineTransform& t, uint8_t opacity) override {
        r.fillRect(Rect(0, 0, 1, 1), t, Color4B(m_label == "old" ? 1 : 2, 0, 0, opacity));
    }

protected:
    JournalScene() = default;
    ENGINE_ALLOW_CREATE;

private:
    std::string m_label;
    std::vector<std::string>* m_journal = nullptr;
};

class DirectorTest : public ::testing::Test {
protected:
    // Which scene's marker was drawn last frame (1 old, 2 new) and the curtain's alpha.
    struct Drawn {
        int marker = 0;
        int curtainAlpha = -1;
    };
    Drawn drawn() {
        Drawn d;
        for (const auto& c : app.renderer().calls()) {
            if (c.kind != testing_support::RecordingRenderer::Kind::FillRect) {
                continue;
            }
            if (c.rect.size.width == 1) {
                d.marker = c.color.r;
            } else {
                d.curtainAlpha = c.color.a;
            }
        }
        return d;
    }
    std::vector<std::string> journal; // before app: scenes still running at the end write here
    HeadlessApp app;
};

TEST_F(DirectorTest, FadeReplaceExitsTheOldSceneAtTheMidpointThenEntersTheNewOne) {
    auto* oldScene = JournalScene::create("old", &journal);
    app.runScene(oldScene);
    int oldTicks = 0;
    oldScene->schedule([&](float) { ++oldTicks; }, "t");
    journal.clear();

    auto* newScene = JournalScene::create("new", &journal);
    app.director().replaceScene(TransitionFade::create(0.3f, newScene));
    app.frames(1); // the transition starts in this frame's scene-change step
    EXPECT_TRUE(app.director().isInTransition());
    EXPECT_TRUE(journal.empty()) << "the old scene stays until the midpoint";

    app.frames(8); // 8 of the 9 frames of the first half
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(drawn().marker, 1);
    EXPECT_GT(drawn().curtainAlpha, 200) << "nearly black";
    EXPECT_EQ(oldTicks, 9) << "the old scene keeps running while it darkens";

    app.frames(1); // 0.15 s: the midpoint
    EXPECT_EQ(journal, (std::vector<std::string>{"exit old", "enter new"}));
    EXPECT_EQ(drawn().marker, 2);
    EXPECT_EQ(drawn().curtainAlpha, 255);
    EXPECT_EQ(oldTicks, 10) << "its update ran in this frame, before the scene change";

    app.frames(9);
    EXPECT_EQ(oldTicks, 10) << "cleaned up at the midpoint";
    EXPECT_EQ(app.director().getRunningScene(), newScene);
    EXPECT_FALSE(app.director().isInTransition());
    EXPECT_EQ(drawn().curtainAlpha, -1) << "the curtain is gone";
    EXPECT_EQ(journal.size(), 2u) << "entered once";
}

TEST_F(DirectorTest, FadeAsTheFirstSceneAndAFadeOfZeroLength) {
    auto* first = JournalScene::create("first", &journal);
    app.director().runWithScene(TransitionFade::create(0.1f, first));
    app.frames(1);
    EXPECT_TRUE(journal.empty());
    app.advance(0.05);
    EXPECT_EQ(journal, (std::vector<std::string>{"enter first"}));
    app.advance(0.1);
    EXPECT_EQ(app.director().getRunningScene(), first);

    auto* second = JournalScene::create("second", &journal);
    app.director().replaceScene(TransitionFade::create(0.0f, second));
    app.frames(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"enter first", "exit first", "enter second"}));
    EXPECT_EQ(app.director().getRunningScene(), second);
}

TEST_F(DirectorTest, TouchesAreNotDeliveredDuringAFade) {
    auto* oldScene = JournalScene::create("old", &journal);
    app.runScene(oldScene);
    int touches = 0;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch*, Event*) {
        ++touches;
        return true;
    };
    app.director().getEventDispatcher().addEventListenerWithFixedPriority(l, -1);
    app.director().replaceScene(TransitionFade::create(0.2f, Scene::create()));
    app.frames(3);
    app.tap({10, 10});
    EXPECT_EQ(touches, 0) << "a double tap cannot start a second scene change";
    app.advance(0.3);
    app.tap({10, 10});
    EXPECT_EQ(touches, 1);
}

TEST_F(DirectorTest, ReplaceAtOnceAppliesAtTheNextTickAndTheLastRequestWins) {
    app.runScene(JournalScene::create("old", &journal));
    journal.clear();
    RefPtr<Scene> dropped = JournalScene::create("dropped", &journal);
    app.director().replaceScene(dropped.get());
    auto* next = JournalScene::create("new", &journal);
    app.director().replaceScene(next);
    EXPECT_TRUE(journal.empty());
    app.frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"exit old", "enter new"}));
    EXPECT_EQ(app.director().getRunningScene(), next);
}

TEST_F(DirectorTest, ReplacingDuringAFadeEndsItCleanly) {
    app.runScene(JournalScene::create("old", &journal));
    journal.clear();
    app.director().replaceScene(
        TransitionFade::create(1.0f, JournalScene::create("mid", &journal)));
    app.frames(3);
    app.director().replaceScene(JournalScene::create("new", &journal));
    app.frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"exit old", "enter new"}));
    app.advance(2.0);
    EXPECT_EQ(journal.size(), 2u) << "the abandoned scene never enters";
}

TEST_F(DirectorTest, TickOrderSchedulerThenSceneChangeThenDrawThenPool) {
    std::vector<std::string> order;
    struct OrderScene : Scene {
        std::vector<std::string>* order = nullptr;
        void onEnter() override {
            Scene::onEnter();
            order->push_back("enter");
        }
        void draw(Renderer&, const AffineTransform&, uint8_t) override { order->push_back("draw"); }
        ~OrderScene() override {}
    };
    auto* first = new OrderScene();
    first->init();
    first->order = &order;
    first->autorelease();
    app.director().runWithScene(first);
    app.director().getScheduler().schedule([&](float) { order.push_back("scheduler"); }, &order,
                                           0.0f, false, "probe");
    struct Pooled : Ref {
        std::vector<std::string>* order;
        explicit Pooled(std::vector<std::string>* o) : order(o) {}
        ~Pooled() override { order->push_back("pool"); }
    };
    (new Pooled(&order))->autorelease();
    app.frames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"scheduler", "enter", "draw", "pool"}));
    app.director().getScheduler().unscheduleAllForTarget(&order);
}

TEST_F(DirectorTest, StoppedFrameLoopDoesNothingUntilRestarted) {
    auto* scene = Scene::create();
    app.runScene(scene);
    Node* n = Node::create();
    scene->addChild(n);
    n->runAction(MoveBy::create(1, {60, 0}));
    const auto framesBefore = app.renderer().frameCount();
    app.director().stopAnimation();
    app.frames(30);
    EXPECT_EQ(n->getPositionX(), 0.0f);
    EXPECT_EQ(app.renderer().frameCount(), framesBefore);
    app.director().startAnimation();
    app.frames(30);
    EXPECT_NEAR(n->getPositionX(), 30.0f, 1e-3);
}

TEST_F(DirectorTest, AnimationIntervalAndFirstSceneSizes) {
    app.director().setAnimationInterval(1.0 / 30.0);
    EXPECT_DOUBLE_EQ(app.director().getAnimationInterval(), 1.0 / 30.0);
    app.director().setAnimationInterval(0);
    EXPECT_DOUBLE_EQ(app.director().getAnimationInterval(), 1.0 / 30.0) << "refused";
    EXPECT_EQ(app.director().getRunningScene(), nullptr);
    EXPECT_EQ(Layer::create()->getContentSize(), Size(1280, 720));
    EXPECT_EQ(Scene::create()->getContentSize(), Size(1280, 720));
}

struct FitCase {
    const char* name;
    Size frame;
    float scale;
    Rect viewport; // pixels, origin top left
};

class ViewFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(ViewFitTest, ShowAllLetterboxesAndMapsScreenToDesign) {
    const FitCase& c = GetParam();
    HeadlessApp app(c.frame);
    View& view = app.view();
    EXPECT_FLOAT_EQ(view.getScaleX(), c.scale);
    EXPECT_FLOAT_EQ(view.getScaleY(), c.scale);
    EXPECT_EQ(view.getViewportRect(), c.viewport);
    EXPECT_EQ(app.director().getVisibleSize(), Size(1280, 720));
    EXPECT_EQ(app.director().getVisibleOrigin(), Vec2(0, 0));
    // The viewport's top-left pixel is the design area's top-left corner, and so on.
    const Vec2 topLeft = view.convertScreenToDesign(c.viewport.origin);
    EXPECT_NEAR(topLeft.x, 0, 1e-3);
    EXPECT_NEAR(topLeft.y, 720, 1e-3);
    const Vec2 bottomRight =
        view.convertScreenToDesign({c.viewport.getMaxX(), c.viewport.getMaxY()});
    EXPECT_NEAR(bottomRight.x, 1280, 1e-3);
    EXPECT_NEAR(bottomRight.y, 0, 1e-3);

    // A touch in screen pixels reaches listeners in design points.
    app.runScene(Scene::create());
    Vec2 got;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch* t, Event*) {
        got = t->getLocation();
        return true;
    };
    app.director().getEventDispatcher().addEventListenerWithFixedPriority(l, 1);
    app.screenTouchBegan(0, view.convertDesignToScreen({640, 360}));
    app.screenTouchEnded(0, {0, 0});
    EXPECT_NEAR(got.x, 640, 1e-3);
    EXPECT_NEAR(got.y, 360, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, ViewFitTest,
    ::testing::Values(FitCase{"same", {1280, 720}, 1.0f, {0, 0, 1280, 720}},
                      FitCase{"half", {640, 360}, 0.5f, {0, 0, 640, 360}},
                      FitCase{"tallPhone",
                              {1080, 1920},
                              1080.0f / 1280.0f,
                              {0, (1920 - 607.5f) / 2, 1080, 607.5f}},
                      FitCase{"wide", {2400, 1080}, 1.5f, {240, 0, 1920, 1080}},
                      FitCase{"fourThree", {1024, 768}, 0.8f, {0, 96, 1024, 576}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ViewTest, RefusesANonPositiveDesignResolution) {
    HeadlessApp app;
    app.view().setDesignResolutionSize(0, 720, ResolutionPolicy::SHOW_ALL);
    EXPECT_EQ(app.view().getDesignResolutionSize(), Size(1280, 720));
}

TEST(ViewTest, CreateWithRectUsesTheInstalledFactory) {
    HeadlessApp app;
    std::string seenTitle;
    View::setFactory([&](const std::string& title, const Rect& rect, float zoom) {
        seenTitle = title;
        return View::create(title, Size(rect.size.width * zoom * 2, rect.size.height * zoom * 2));
    });
    View* v = View::createWithRect("Fallbeat", Rect(0, 0, 1280, 720), 1.0f);
    View::setFactory(nullptr);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(seenTitle, "Fallbeat");
    EXPECT_EQ(v->getFrameSize(), Size(2560, 1440));
    EXPECT_EQ(View::createWithRect("x", Rect(0, 0, 100, 50), 1.0f)->getFrameSize(), Size(100, 50));
}

class RecordingDelegate : public ApplicationDelegate {
public:
    std::vector<std::string> calls;
    bool launchResult = true;
    void initGLContextAttrs() override {
        calls.push_back("attrs");
        View::setGLContextAttrs({8, 8, 8, 8, 24, 8});
    }
    bool applicationDidFinishLaunching() override {
        calls.push_back("launch");
        return launchResult;
    }
    void applicationDidEnterBackground() override { calls.push_back("background"); }
    void applicationWillEnterForeground() override { calls.push_back("foreground"); }
};

TEST(ApplicationTest, CallbacksArriveInLifeCycleOrderOncePerChange) {
    HeadlessApp app;
    RecordingDelegate delegate;
    EXPECT_TRUE(app.launch(delegate));
    app.enterBackground();
    app.enterBackground();
    app.enterForeground();
    app.enterForeground();
    EXPECT_EQ(delegate.calls,
              (std::vector<std::string>{"attrs", "launch", "background", "foreground"}));
    EXPECT_EQ(View::getGLContextAttrs(), (GLContextAttrs{8, 8, 8, 8, 24, 8}));
    delegate.launchResult = false;
    EXPECT_FALSE(Application::getInstance().launch());
}

} // namespace
