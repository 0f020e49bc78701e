// How the window's frames are paced: by the display's vertical sync at its own rate, or by a
// deadline of the loop's own where vsync is missing, capped by --fps.
#pragma once

#include <cstddef>
#include <deque>

namespace desktop {

// What the pacing is decided from.
struct PacingInput {
    double displayHz = 0.0;  // the display's refresh rate; 0 when it is not known
    bool vsync = false;      // presenting is synchronised to the display (asked and granted)
    bool vsyncBlocks = true; // presenting was not seen to return at once (VsyncWatch)
    double fpsCap = 0.0;     // --fps N; 0 for none
    bool background = false; // minimised or without focus: no frame is seen
};

struct Pacing {
    // The wait in presenting paces the frames (the loop does not wait by itself).
    bool byVsync = false;
    // The loop waits until its deadline, `intervalMs` after the last one.
    bool deadline = false;
    // The frame interval aimed at, ms.
    double intervalMs = 0.0;

    bool operator==(const Pacing&) const = default;
};

// The game's own frame interval where nothing else says: 1/60 s.
constexpr double kDefaultFrameHz = 60.0;

// Vsync paces at the display's rate (60, 120, 144, 240 Hz...) when it really waits, with a
// deadline on top when --fps asks for fewer frames (presents then land on the vsync after each
// deadline: no tearing); without vsync the deadline keeps the cap, else the display's rate, else
// 60 Hz; in the background a 60 Hz deadline (or the cap, if lower) keeps the loop idle.
Pacing decidePacing(const PacingInput& in);

// The loop's deadlines: each one interval after the last, so that the frames keep their rate
// whatever each one costs; a loop that fell more than a frame behind starts again from now
// instead of hurrying to catch up.
class FrameDeadline {
public:
    // The time to wait until for the frame after one that started at `nowMs`.
    double next(double nowMs, double intervalMs);
    void reset() { m_last = -1.0; }

private:
    double m_last = -1.0;
};

// Watches the frame intervals while vsync paces, to find a vsync that does not wait (a virtual
// display, a driver that ignores the swap interval): such a loop would spin as fast as it can.
class VsyncWatch {
public:
    static constexpr std::size_t kFrames = 30;
    // One frame's interval under vsync pacing, against the interval expected.
    void add(double intervalMs, double expectedMs);
    // False once most recent frames came in less than half the interval expected.
    bool blocks() const { return m_blocks; }
    void reset();

private:
    std::deque<double> m_ratios; // interval / expected, newest last
    bool m_blocks = true;
};

} // namespace desktop
