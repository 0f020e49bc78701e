// The window's input times end to end, on a fake loop clock: key events posted at random
// moments between frames (as they come while a frame is drawn and presented) reach the play at
// the song times they happened, at 30, 60 and 144 frames a second; the same presses fed back as
// an input script (the run's --record) give the same song times.
#include "Classes/Game/play/Game4KeyLayer.h"
#include "engine/base/Log.h"
#include "platform/desktop/app/DesktopGame.h"
#include "platform/desktop/app/LoopClock.h"
#include "tests/support/TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

namespace {

using desktop::DesktopGame;
using desktop::DesktopOptions;

// Moves only when the loop waits; `between` may post events at moments of the wait.
class FakeLoopClock final : public desktop::LoopClock {
public:
    double now = 5'000'000.0;
    std::function<void(double from, double to)> between;
    double nowMs() override { return now; }
    void sleepUntilMs(double ms) override {
        if (ms <= now) {
            return;
        }
        if (between) {
            between(now, ms);
        }
        now = ms;
    }
};

struct LaneInput {
    double songMs;
    bool press;
};

// The lane-1 presses and releases of the running play, in order.
std::vector<LaneInput> laneOneInputs() {
    std::vector<LaneInput> out;
    const Game4KeyLayer* field = Game4KeyLayer::running();
    if (field == nullptr) {
        return out;
    }
    for (const play::LaneInput& in : field->session.inputs()) {
        if (in.lane == 1 && (in.kind == play::LaneInput::Kind::Press ||
                             in.kind == play::LaneInput::Kind::Release)) {
            out.push_back({play::toMs(in.at), in.kind == play::LaneInput::Kind::Press});
        }
    }
    return out;
}

class WindowInputTimes : public ::testing::TestWithParam<double> {
protected:
    void SetUp() override {
        // A window without a display, drawn by SDL's software renderer alone (its accelerated
        // drivers would go through EGL, whose libraries keep allocations past SDL_Quit).
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        engine::setLogLevel(engine::LogLevel::Warning);
    }
    DesktopOptions options(double hz) const {
        DesktopOptions o;
        o.renderer = desktop::RendererKind::Software;
        o.dataDir = dir.path() + "data";
        o.level = 0; // easy: few keys pass by unplayed in the first seconds
        o.frames = int(hz * 5.0);
        o.fpsCap = hz;
        return o;
    }
    testing_support::TempDir dir;
};

TEST_P(WindowInputTimes, PressesBetweenFramesAreJudgedWhenTheyHappenedAndAScriptAgrees) {
    const double hz = GetParam();
    const std::string script = dir.path() + "presses.txt";
    std::vector<LaneInput> expected;
    std::vector<LaneInput> windowInputs;
    {
        auto clock = std::make_shared<FakeLoopClock>();
        std::mt19937 random{static_cast<unsigned>(hz)};
        std::uniform_real_distribution<double> moment(0.02, 0.98);
        bool down = false;
        clock->between = [&](double from, double to) {
            const Game4KeyLayer* field = Game4KeyLayer::running();
            if (field == nullptr || !field->session.begun() || field->hasEnded() ||
                field->songTimeMs() < 1500.0) {
                return;
            }
            // The song time of the frame just drawn is the song time at its start, `from`.
            clock->now = from + moment(random) * (to - from);
            expected.push_back({field->songTimeMs() + (clock->now - from), !down});
            down = !down;
            SDL_Event e{};
            e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.keysym.sym = SDLK_d;
            e.key.keysym.scancode = SDL_SCANCODE_D;
            ASSERT_EQ(SDL_PushEvent(&e), 1);
        };
        DesktopOptions o = options(hz);
        o.clock = clock;
        o.recordFile = script;
        DesktopGame game(o);
        desktop::PlayResult result;
        game.play("0", result);
        windowInputs = laneOneInputs();
        clock->between = nullptr;
    }
    ASSERT_GT(expected.size(), std::size_t(hz * 2)) << "presses over two seconds of the play";
    // The event posted in the last frame's wait is never taken.
    ASSERT_EQ(windowInputs.size() + 1, expected.size());
    double worst = 0;
    for (std::size_t i = 0; i < windowInputs.size(); ++i) {
        EXPECT_EQ(windowInputs[i].press, expected[i].press) << i;
        worst = std::max(worst, std::abs(windowInputs[i].songMs - expected[i].songMs));
    }
    EXPECT_LE(worst, 1.0) << "ms off the moment the key went down or up";

    // The recorded presses fed back headless, at the same frame interval.
    std::vector<LaneInput> scriptInputs;
    {
        DesktopOptions o = options(hz);
        o.headless = true;
        o.frameMs = {1000.0 / hz};
        o.inputFile = script;
        DesktopGame game(o);
        desktop::PlayResult result;
        game.play("0", result);
        scriptInputs = laneOneInputs();
    }
    ASSERT_EQ(scriptInputs.size(), windowInputs.size());
    double apart = 0;
    for (std::size_t i = 0; i < scriptInputs.size(); ++i) {
        EXPECT_EQ(scriptInputs[i].press, windowInputs[i].press) << i;
        apart = std::max(apart, std::abs(scriptInputs[i].songMs - windowInputs[i].songMs));
    }
    // The same to within a sample of the song (22.7 us): the window's frame times are sums on
    // its clock, the script's multiples of its frame time.
    EXPECT_LE(apart, 0.05) << "ms between the window's and the script's song times";
    RecordProperty("worstMs", std::to_string(worst));
    std::printf("%.0f Hz: %zu presses and releases, worst %.4f ms off, script %.4f ms apart\n", hz,
                windowInputs.size(), worst, apart);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, WindowInputTimes, ::testing::Values(30.0, 60.0, 144.0),
                         [](const auto& info) { return std::to_string(int(info.param)) + "Hz"; });

} // namespace
