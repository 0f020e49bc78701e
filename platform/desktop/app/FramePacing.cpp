// The pacing decision, deadlines and the vsync watch.
#include "platform/desktop/app/FramePacing.h"

#include <algorithm>
#include <vector>

namespace desktop {

Pacing decidePacing(const PacingInput& in) {
    const double cap = in.fpsCap > 0.0 ? in.fpsCap : 0.0;
    Pacing p;
    if (in.background) {
        p.deadline = true;
        p.intervalMs = 1000.0 / (cap > 0.0 ? std::min(cap, kDefaultFrameHz) : kDefaultFrameHz);
        return p;
    }
    if (in.vsync && in.vsyncBlocks) {
        p.byVsync = true;
        // A cap at or above the display's rate (within rounding: 59.94 Hz reads as 59 or 60)
        // changes nothing.
        if (cap > 0.0 && (in.displayHz <= 0.0 || cap < in.displayHz - 0.5)) {
            p.deadline = true;
            p.intervalMs = 1000.0 / cap;
        } else {
            p.intervalMs = 1000.0 / (in.displayHz > 0.0 ? in.displayHz : kDefaultFrameHz);
        }
        return p;
    }
    p.deadline = true;
    p.intervalMs = 1000.0 / (cap > 0.0 ? cap : in.displayHz > 0.0 ? in.displayHz : kDefaultFrameHz);
    return p;
}

double FrameDeadline::next(double nowMs, double intervalMs) {
    if (m_last < 0.0 || nowMs - m_last > 2.0 * intervalMs || nowMs < m_last) {
        m_last = nowMs;
    }
    m_last += intervalMs;
    if (m_last < nowMs) {
        m_last = nowMs; // late by less than a frame: the next one at once, the rate kept after
    }
    return m_last;
}

void VsyncWatch::add(double intervalMs, double expectedMs) {
    if (!(expectedMs > 0.0) || !m_blocks) {
        return;
    }
    m_ratios.push_back(intervalMs / expectedMs);
    if (m_ratios.size() > kFrames) {
        m_ratios.pop_front();
    }
    if (m_ratios.size() < kFrames) {
        return;
    }
    std::vector<double> sorted(m_ratios.begin(), m_ratios.end());
    std::nth_element(sorted.begin(), sorted.begin() + kFrames / 2, sorted.end());
    if (sorted[kFrames / 2] < 0.5) {
        m_blocks = false;
    }
}

void VsyncWatch::reset() {
    m_ratios.clear();
    m_blocks = true;
}

} // namespace desktop
