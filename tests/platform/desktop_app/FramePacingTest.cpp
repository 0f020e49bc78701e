// The window's frame pacing, decided from faked display rates (no display here runs above
// 60 Hz): vsync at the display's rate, --fps caps, deadlines where vsync is missing or does not
// wait, and the deadlines themselves.
#include "platform/desktop/app/FramePacing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using desktop::decidePacing;
using desktop::FrameDeadline;
using desktop::Pacing;
using desktop::PacingInput;
using desktop::VsyncWatch;

TEST(FramePacing, VsyncAtTheDisplaysRateElseADeadlineCappedByFps) {
    struct Case {
        const char* what;
        PacingInput in;
        // Not the opposite of `deadline`: both are true when a cap lies below the display's rate.
        bool byVsync;
        bool deadline;
        // The expected rate, checked as an interval: 144 stands for 1000 / 144 = 6.944 ms.
        double hz;
    };
    // The defaults describe the plain case: no cap (0), a vsync that waits, and a window in the
    // foreground.
    auto input = [](double hz, bool vsync, double cap = 0, bool blocks = true, bool bg = false) {
        PacingInput in;
        in.displayHz = hz;
        in.vsync = vsync;
        in.vsyncBlocks = blocks;
        in.fpsCap = cap;
        in.background = bg;
        return in;
    };
    // The lower of display rate and cap wins, and a display rate of 0 counts as 60. In the
    // background the rate is 60 even on a 144 Hz display, or the cap where that is lower, as with
    // 30.
    const Case cases[] = {
        {"60 Hz", input(60, true), true, false, 60},
        {"120 Hz", input(120, true), true, false, 120},
        {"144 Hz", input(144, true), true, false, 144},
        {"240 Hz", input(240, true), true, false, 240},
        {"144 Hz capped at 60: deadlines under vsync", input(144, true, 60), true, true, 60},
        {"a cap at the display's rate changes nothing", input(144, true, 144), true, false, 144},
        {"a cap above it neither", input(120, true, 200), true, false, 120},
        {"59 Hz (59.94) with a cap of 60", input(59, true, 60), true, false, 59},
        {"vsync of an unknown rate", input(0, true), true, false, 60},
        {"vsync of an unknown rate, capped", input(0, true, 30), true, true, 30},
        {"vsync that does not wait: the display's rate", input(144, true, 0, false), false, true,
         144},
        {"no vsync at 120 Hz", input(120, false), false, true, 120},
        {"no vsync, rate unknown: 1/60 s", input(0, false), false, true, 60},
        {"no vsync, capped", input(240, false, 90), false, true, 90},
        {"in the background", input(144, true, 0, true, true), false, true, 60},
        {"in the background, capped lower", input(144, true, 30, true, true), false, true, 30},
    };
    for (const Case& c : cases) {
        const Pacing p = decidePacing(c.in);
        EXPECT_EQ(p.byVsync, c.byVsync) << c.what;
        EXPECT_EQ(p.deadline, c.deadline) << c.what;
        EXPECT_NEAR(p.intervalMs, 1000.0 / c.hz, 1e-9) << c.what;
    }
}

TEST(FramePacing, DeadlinesKeepTheRateThroughLateFramesAndRestartAfterAStall) {
    FrameDeadline deadline;
    const double interval = 1000.0 / 144.0;
    // Frames that start on time, late by a little, very late once (a stall), then on time.
    const std::vector<double> starts = {
        1000.0, 1000.0 + interval, 1000.0 + 2 * interval + 3.0, 1000.0 + 3 * interval,
        1100.0, 1100.0 + interval};
    const std::vector<double> expected = {1000.0 + interval,     1000.0 + 2 * interval,
                                          1000.0 + 3 * interval, 1000.0 + 4 * interval,
                                          1100.0 + interval,     1100.0 + 2 * interval};
    for (std::size_t i = 0; i < starts.size(); ++i) {
        EXPECT_NEAR(deadline.next(starts[i], interval), expected[i], 1e-9) << i;
    }
    // Late by less than two frames: the next one at once, then the rate again.
    FrameDeadline late;
    // Sets the first deadline at 10, which puts the following one at 20.
    late.next(0.0, 10.0);
    // The deadline of 20 has passed by 2 ms, so the start time itself comes back and there is
    // nothing to wait for.
    EXPECT_DOUBLE_EQ(late.next(22.0, 10.0), 22.0);
    // Counted from the previous deadline, 22 + 10, not from this start, which would give 32.5.
    EXPECT_DOUBLE_EQ(late.next(22.5, 10.0), 32.0);
}

TEST(FramePacing, AVsyncThatReturnsAtOnceIsFoundAndOneThatWaitsKept) {
    struct Case {
        const char* what;
        // Against a display interval of 6.944 ms, the cases are 6.944, 13.889, 5.556 and 0.3 ms.
        // Only the last is taken as a vsync that does not wait.
        double intervalMs;
        bool blocks;
    } cases[] = {
        {"frames as the display's", 1000.0 / 144.0, true},
        {"every other vsync missed (a slow frame)", 2000.0 / 144.0, true},
        {"a little fast (another display's clock)", 0.8 * 1000.0 / 144.0, true},
        {"at once", 0.3, false},
    };
    for (const Case& c : cases) {
        VsyncWatch watch;
        for (std::size_t i = 0; i < VsyncWatch::kFrames; ++i) {
            // Asked before each add, so the last check here has seen kFrames - 1 intervals and
            // must still answer true, even at 0.3 ms.
            EXPECT_TRUE(watch.blocks()) << c.what << ": judged only over enough frames";
            watch.add(c.intervalMs, 1000.0 / 144.0);
        }
        EXPECT_EQ(watch.blocks(), c.blocks) << c.what;
        // After a reset the earlier verdict is gone, and the watch assumes a waiting vsync until
        // it has enough frames again.
        watch.reset();
        EXPECT_TRUE(watch.blocks());
    }
}

} // namespace
