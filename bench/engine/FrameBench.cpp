// One frame of the engine (scheduler, actions, scene change step, visit into the null renderer,
// pool drain) with 1,000 sprite-like nodes each running an action. Also counts heap
// allocations per frame, which should be zero in the steady state.
#include "engine/core/actions/Actions.h"
#include "engine/core/director/Director.h"
#include "engine/core/director/View.h"
#include "engine/core/events/EventDispatcher.h"
#include "engine/core/events/EventListenerTouchAllAtOnce.h"
#include "engine/core/events/EventListenerTouchOneByOne.h"
#include "engine/core/events/Touch.h"
#include "engine/core/nodes/Scene.h"
#include "engine/core/render/NullRenderer.h"
#include "engine/core/render/Renderer.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long long> g_allocations{0};

} // namespace

// The global allocation functions are replaced to count allocations, except under
// AddressSanitizer, which owns them (the count then stays 0 and is not reported).
#if !defined(__SANITIZE_ADDRESS__)
#define FALLBEAT_COUNT_ALLOCATIONS 1
// GCC cannot see that the replaced new and delete match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#endif

namespace {

using namespace engine;

// Draws a textured quad the way a sprite does: four vertices, six indices, its tint.
class QuadNode : public Node {
public:
    static QuadNode* create() { return createAndInit<QuadNode>(); }
    bool init() override {
        setContentSize({32, 32});
        setAnchorPoint({0.5f, 0.5f});
        return Node::init();
    }
    void draw(Renderer& renderer, const AffineTransform& nodeToDesign,
              uint8_t displayedOpacity) override {
        const Size& s = getContentSize();
        const Color4B c(255, 255, 255, 255);
        m_vertices = {{{{0, 0}, {0, 1}, c},
                       {{s.width, 0}, {1, 1}, c},
                       {{0, s.height}, {0, 0}, c},
                       {{s.width, s.height}, {1, 0}, c}}};
        static constexpr std::array<uint16_t, 6> indices{0, 1, 2, 2, 1, 3};
        DrawState state;
        state.tint = getDisplayedTint(displayedOpacity);
        renderer.drawTriangles(m_texture, m_vertices, indices, nodeToDesign, state);
    }
    void setTexture(const Texture2D* texture) { m_texture = texture; }

protected:
    QuadNode() = default;
    ENGINE_ALLOW_CREATE;

private:
    std::array<Vertex, 4> m_vertices{};
    const Texture2D* m_texture = nullptr;
};

void setUpScene(int count, bool withSchedules) {
    Director* director = Director::getInstance();
    director->reset();
    View* view = View::create("bench", {1280, 720});
    view->setDesignResolutionSize(1280, 720, ResolutionPolicy::SHOW_ALL);
    director->setView(view);
    Scene* scene = Scene::create();
    for (int i = 0; i < count; ++i) {
        QuadNode* n = QuadNode::create();
        n->setPosition(static_cast<float>(i % 40) * 32, static_cast<float>(i / 40) * 28);
        scene->addChild(n, i % 3);
        // A mix of the game's actions: moves with easing, fades, scales.
        switch (i % 3) {
        case 0:
            n->runAction(RepeatForever::create(
                Sequence::create(EaseSineOut::create(MoveBy::create(0.5f, {0, 40})),
                                 MoveBy::create(0.5f, {0, -40}))));
            break;
        case 1:
            n->runAction(RepeatForever::create(
                Sequence::create(FadeTo::create(0.4f, 60), FadeIn::create(0.4f))));
            break;
        default:
            n->runAction(RepeatForever::create(
                Sequence::create(EaseOut::create(ScaleTo::create(0.3f, 1.5f), 2.0f),
                                 ScaleTo::create(0.3f, 1.0f), DelayTime::create(0.1f))));
            break;
        }
        if (withSchedules) {
            n->schedule([n](float) { n->setRotation(n->getRotation() + 1.0f); }, 0.05f, "spin");
        }
    }
    director->runWithScene(scene);
    for (int i = 0; i < 120; ++i) { // warm up: scene entered, buffers at their sizes
        director->tick(1.0f / 60.0f);
    }
}

void runFrames(benchmark::State& state, bool withSchedules) {
    const int count = static_cast<int>(state.range(0));
    setUpScene(count, withSchedules);
    Director* director = Director::getInstance();
    const long long before = g_allocations.load();
    long long frames = 0;
    for (auto _ : state) {
        director->tick(1.0f / 60.0f);
        ++frames;
    }
    const long long allocations = g_allocations.load() - before;
#ifdef FALLBEAT_COUNT_ALLOCATIONS
    state.counters["allocs/frame"] = frames ? static_cast<double>(allocations) / frames : 0.0;
#else
    (void)allocations;
#endif
    state.counters["nodes"] = count;
    director->reset();
}

void BM_FrameWithActions(benchmark::State& state) {
    runFrames(state, false);
}
void BM_FrameWithActionsAndSchedules(benchmark::State& state) {
    runFrames(state, true);
}

// A finger moving over a screen of 200 touchable nodes (one claimed the touch) and a
// multi-touch listener: the cost of one touch-moved event.
void BM_TouchMoved(benchmark::State& state) {
    setUpScene(0, false);
    Director* director = Director::getInstance();
    EventDispatcher& dispatcher = director->getEventDispatcher();
    Scene* scene = director->getRunningScene();
    for (int i = 0; i < 200; ++i) {
        QuadNode* n = QuadNode::create();
        n->setPosition(static_cast<float>(i % 20) * 64, static_cast<float>(i / 20) * 64);
        scene->addChild(n);
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(i == 0);
        l->onTouchBegan = [i](Touch*, Event*) { return i == 0; };
        l->onTouchMoved = [](Touch* t, Event*) { benchmark::DoNotOptimize(t->getLocation()); };
        dispatcher.addEventListenerWithSceneGraphPriority(l, n);
    }
    auto* multi = EventListenerTouchAllAtOnce::create();
    multi->onTouchesMoved = [](const std::vector<Touch*>& t, Event*) {
        benchmark::DoNotOptimize(t.size());
    };
    dispatcher.addEventListenerWithSceneGraphPriority(multi, scene);
    director->tick(1.0f / 60.0f);
    const TouchPoint down[] = {{0, 10, 10}, {1, 700, 300}};
    dispatcher.handleTouchesBegan(down);
    float x = 0;
    TouchPoint move[] = {{0, 10, 10}, {1, 700, 300}};
    dispatcher.handleTouchesMoved(move); // warm-up: lists at their sizes
    const long long before = g_allocations.load();
    long long events = 0;
    for (auto _ : state) {
        x += 1.0f;
        move[0].x = move[1].x = x;
        dispatcher.handleTouchesMoved(move);
        ++events;
    }
    const long long allocations = g_allocations.load() - before;
#ifdef FALLBEAT_COUNT_ALLOCATIONS
    state.counters["allocs/event"] = events ? static_cast<double>(allocations) / events : 0.0;
#else
    (void)allocations;
#endif
    dispatcher.handleTouchesEnded(move);
    director->reset();
}

BENCHMARK(BM_FrameWithActions)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithActionsAndSchedules)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TouchMoved)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
