// MY MUSIC with 5,000 device songs: building the list, refilling it through the type-to-filter,
// and frames of the list screen (scheduler, actions, visit and drawing into the SDL software
// renderer over a memory surface, as the headless game draws) while it sits still, scrolls by
// the mouse wheel, by the arrow keys and by a drag. Frame times are reported with their share of
// the 16.7 ms budget of a 60 Hz frame.
//
//   bench_song_list [--benchmark_filter=REGEX]
#include "Classes/Game/app/SelectionGlobals.h"
#include "Classes/Game/menus/GameMainScene.h"
#include "engine/core/director/Director.h"
#include "engine/core/events/EventDispatcher.h"
#include "engine/text/FontRasterizer.h"
#include "engine/ui/labels/TextRasterizer.h"
#include "engine/ui/widgets/ListView.h"
#include "platform/desktop/render/OffscreenTarget.h"
#include "platform/desktop/render/SdlRenderer.h"
#include "tests/support/game/GameFixture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using engine::EventKeyboard;
using engine::HostValue;
using engine::Vec2;
using Clock = std::chrono::steady_clock;

constexpr int kSongs = 5000;
constexpr double kFrameBudgetMs = 1000.0 / 60.0;

// A library of `count` songs with titles, artists and lengths of everyday variety.
struct Library {
    std::vector<std::string> names, paths, artists;
    std::vector<int32_t> lengths;
};

Library makeLibrary(int count) {
    static const char* const words[] = {"Night",  "Drive", "Rain",   "Summer", "Echo",
                                        "Golden", "River", "Heart",  "Fire",   "Blue",
                                        "Dream",  "City",  "Shadow", "Light",  "Storm"};
    static const char* const bands[] = {"The Drivers", "Aurora", "Morning Glory", "Kite Lane",
                                        "Nova Park",   "Ferris", "Low Tide",      "Quartz"};
    Library lib;
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    for (int i = 0; i < count; ++i) {
        std::string title = std::string(words[next() % 15]) + " " + words[next() % 15];
        if (next() % 3 == 0) {
            title += " (" + std::to_string(1990 + next() % 30) + " Remaster)";
        }
        lib.names.push_back(title + " " + std::to_string(i));
        lib.paths.push_back("/music/" + std::to_string(i) + ".mp3");
        lib.artists.push_back(bands[next() % 8]);
        lib.lengths.push_back(int32_t(90 + next() % 300));
    }
    return lib;
}

// The game on the fake host with a device library of kSongs songs, drawing into an off-screen
// SDL surface with real text.
class ListGame {
public:
    explicit ListGame(int songs = kSongs) {
        const Library lib = makeLibrary(songs);
        auto& host = m_fixture.host();
        host.define("getMusicName", "()[Ljava/lang/String;", HostValue::ofStringArray(lib.names));
        host.define("getMusicURL", "()[Ljava/lang/String;", HostValue::ofStringArray(lib.paths));
        host.define("getMusicArtist", "()[Ljava/lang/String;",
                    HostValue::ofStringArray(lib.artists));
        host.define("getMusicLength", "()[I", HostValue::ofIntArray(lib.lengths));
        engine::TextRasterizer::setInstance(std::make_unique<engine::FontRasterizer>());
        m_target = desktop::OffscreenTarget::create(1280, 720);
        if (!m_target) {
            std::fprintf(stderr, "no off-screen target\n");
            std::exit(1);
        }
        engine::Director::getInstance()->setRenderer(&m_target->getRenderer());
        gameMode = 1;
    }
    ~ListGame() { engine::Director::getInstance()->setRenderer(nullptr); }

    testing_support::HeadlessApp& app() { return m_fixture.app(); }

    // Shows a new song list; returns the seconds the frame that built its screen took.
    double showList() {
        m_scene = GameMainScene::create();
        app().runScene(m_scene);
        double buildSeconds = 0;
        while (m_scene->getSongListView() == nullptr) {
            const auto t0 = Clock::now();
            app().frames(1);
            buildSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
        }
        app().advance(1.0); // the curtain opens
        return buildSeconds;
    }

    GameMainScene* scene() const { return m_scene; }
    // Design-space middle of the list.
    Vec2 listMiddle() const {
        engine::ListView* list = m_scene->getSongListView();
        const engine::Size& s = list->getContentSize();
        return list->convertToWorldSpace(Vec2(s.width / 2, s.height / 2));
    }

private:
    testing_support::GameFixture m_fixture;
    std::unique_ptr<desktop::OffscreenTarget> m_target;
    GameMainScene* m_scene = nullptr;
};

// Wall time per frame of the loop begun at `start`, in milliseconds and as a share of the budget.
void reportFrames(benchmark::State& state, Clock::time_point start) {
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() /
                      double(state.iterations());
    state.counters["frame_ms"] = ms;
    state.counters["budget_%"] = 100.0 * ms / kFrameBudgetMs;
}

// Entering MY MUSIC: reading the host's lists, sorting and building the rows.
// The first build measures every text for the first time; later visits find the widths known.
void BM_BuildList(benchmark::State& state) {
    ListGame game;
    double first = -1;
    for (auto _ : state) {
        const double seconds = game.showList();
        state.SetIterationTime(seconds);
        if (first < 0) {
            first = seconds;
        }
    }
    state.counters["rows"] = double(game.scene()->getRowCount());
    state.counters["first_ms"] = first * 1000.0;
}
BENCHMARK(BM_BuildList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Typing a letter and deleting it again: two refills of the list (a part of it, then all).
void BM_FilterAndClear(benchmark::State& state) {
    ListGame game;
    game.showList();
    for (auto _ : state) {
        game.scene()->setFilter("rain");
        game.scene()->setFilter("");
    }
}
BENCHMARK(BM_FilterAndClear)->Unit(benchmark::kMillisecond);

// A frame of the list screen with nothing happening, with 5 songs and with 5,000.
void BM_FrameIdle(benchmark::State& state) {
    ListGame game(int(state.range(0)));
    game.showList();
    const auto start = Clock::now();
    for (auto _ : state) {
        game.app().frames(1);
    }
    reportFrames(state, start);
}
// A list of 5 songs gives the cost of the rest of the screen and of the software renderer.
BENCHMARK(BM_FrameIdle)->Arg(5)->Arg(kSongs)->Unit(benchmark::kMillisecond);

// A notch of the mouse wheel per frame, down the list and back up at its ends.
void BM_FrameWheel(benchmark::State& state) {
    ListGame game;
    game.showList();
    engine::ListView* list = game.scene()->getSongListView();
    engine::EventDispatcher& events = game.app().director().getEventDispatcher();
    const Vec2 at = game.listMiddle();
    float step = -1;
    const auto start = Clock::now();
    for (auto _ : state) {
        if (list->getScrollOffset() >= list->getMaxScrollOffset()) {
            step = 1;
        } else if (list->getScrollOffset() <= 0) {
            step = -1;
        }
        events.handleMouseScroll(at, step);
        game.app().frames(1);
    }
    reportFrames(state, start);
}
BENCHMARK(BM_FrameWheel)->Unit(benchmark::kMillisecond);

// An arrow key per frame: the highlight moves a row down (up at the end) and the list scrolls
// to keep it in view.
void BM_FrameArrowKeys(benchmark::State& state) {
    ListGame game;
    game.showList();
    engine::ListView* list = game.scene()->getSongListView();
    auto key = EventKeyboard::KeyCode::KEY_DOWN_ARROW;
    const auto start = Clock::now();
    for (auto _ : state) {
        if (list->getScrollOffset() >= list->getMaxScrollOffset()) {
            key = EventKeyboard::KeyCode::KEY_UP_ARROW;
        } else if (list->getScrollOffset() <= 0) {
            key = EventKeyboard::KeyCode::KEY_DOWN_ARROW;
        }
        game.app().pressKey(key);
        game.app().frames(1);
    }
    reportFrames(state, start);
}
BENCHMARK(BM_FrameArrowKeys)->Unit(benchmark::kMillisecond);

// A finger dragging the list: a move of 20 points per frame, up and down over 300 points.
void BM_FrameDrag(benchmark::State& state) {
    ListGame game;
    game.showList();
    const Vec2 from = game.listMiddle();
    game.app().touchBegan(1, from);
    float dy = 0;
    float step = 20;
    const auto start = Clock::now();
    for (auto _ : state) {
        dy += step;
        if (dy >= 300 || dy <= 0) {
            step = -step;
        }
        game.app().touchMoved(1, Vec2(from.x, from.y + dy));
        game.app().frames(1);
    }
    game.app().touchEnded(1, Vec2(from.x, from.y + dy));
    reportFrames(state, start);
}
BENCHMARK(BM_FrameDrag)->Unit(benchmark::kMillisecond);

// Resident memory in MB (0 where /proc is not there).
double residentMb() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) {
        return 0;
    }
    long pages = 0;
    long resident = 0;
    const int read = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return read == 2 ? double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// The whole list scrolled through, a view's length per frame, top to bottom: every row is
// drawn once. Reports the frame time and the memory the drawn rows keep.
void BM_ScrollThroughTheList(benchmark::State& state) {
    ListGame game;
    game.showList();
    engine::ListView* list = game.scene()->getSongListView();
    const double before = residentMb();
    double frames = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        list->jumpToTop();
        const float view = list->getContentSize().height;
        for (float at = 0; at <= list->getMaxScrollOffset(); at += view) {
            list->setScrollOffset(at);
            game.app().frames(1);
            ++frames;
        }
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    state.counters["frame_ms"] = ms / frames;
    state.counters["budget_%"] = 100.0 * ms / frames / kFrameBudgetMs;
    state.counters["kept_MB"] = residentMb() - before;
}
BENCHMARK(BM_ScrollThroughTheList)->Unit(benchmark::kMillisecond)->Iterations(2);

// The input alone, without drawing: an arrow key's press and release (the highlight moves a row
// and the list starts scrolling to it), and a touch move over the list (a drag scrolls it).
void BM_ArrowKeyInput(benchmark::State& state) {
    ListGame game;
    game.showList();
    bool down = true;
    for (auto _ : state) {
        game.app().pressKey(down ? EventKeyboard::KeyCode::KEY_DOWN_ARROW
                                 : EventKeyboard::KeyCode::KEY_UP_ARROW);
        down = !down;
    }
}
BENCHMARK(BM_ArrowKeyInput)->Unit(benchmark::kMicrosecond);

void BM_TouchMoveInput(benchmark::State& state) {
    ListGame game;
    game.showList();
    const Vec2 from = game.listMiddle();
    game.app().touchBegan(1, from);
    float dy = 20;
    for (auto _ : state) {
        game.app().touchMoved(1, Vec2(from.x, from.y + dy));
        dy = dy == 20 ? 40 : 20;
    }
    game.app().touchEnded(1, from);
}
BENCHMARK(BM_TouchMoveInput)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
