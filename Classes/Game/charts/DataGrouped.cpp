// The chart generator: threshold, edge scan over the height profile, keys, and hold grouping.
#include "Classes/Game/charts/DataGrouped.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

enum class Edge { Idle, Rising, Falling };

// Truncation toward zero into int32. Values outside the int32 range (only hostile inputs reach
// them) saturate instead of being undefined; NaN gives 0.
int32_t truncateToInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483647.0) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value <= -2147483648.0) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

int32_t truncateToInt(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483648.0f) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value < -2147483648.0f) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

// Differences of heights and times are taken in 64 bits: identical results for every ordinary
// input, and no overflow for extreme ones.
int64_t diff(int32_t a, int32_t b) {
    return static_cast<int64_t>(a) - static_cast<int64_t>(b);
}

int32_t clampToInt(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

constexpr int32_t kRunGapMs = 399;   // neighbours at most this far apart join a run
constexpr int32_t kRunLength = 5;    // keys in a run that becomes one hold key
constexpr float kHoldMax = 500.0f;   // longest drawn hold body, points
constexpr float kHoldShort = 100.0f; // below this a hold body is drawn at kHoldShortLength
constexpr float kHoldShortLength = 150.0f;

} // namespace

MusicKeyVec DataGrouped::parse(const int32_t* heights, const int32_t* times, int32_t count,
                               float sensitivity) {
    MusicKeyVec chart;
    if (heights == nullptr || times == nullptr || count < 2) {
        return chart;
    }

    // 1. maxH: frame 0 does not count.
    int32_t maxH = 0;
    for (int32_t j = 1; j < count; ++j) {
        maxH = std::max(maxH, heights[j]);
    }

    // 2. The rise threshold, 50 (33 for a quiet song) at sensitivity 0.
    const float s = std::isnan(sensitivity) ? 0.0f : sensitivity;
    int32_t jumpThreshold = truncateToInt(50.0 - static_cast<double>(s) * 10.0);
    if (maxH < 200) {
        jumpThreshold = truncateToInt(jumpThreshold / 1.5);
    }
    const int64_t T = jumpThreshold;

    // 4. Each peak becomes a tap key at frame index x avgStep, frame 0 counting as 0 ms, in
    // single precision.
    const int32_t avgStep = clampToInt(diff(times[count - 1], times[0]) / (count - 1));
    const float stepF = static_cast<float>(avgStep);
    std::vector<MusicTimeKey> keys;
    keys.reserve(static_cast<size_t>(count) / 2 + 1); // a rise and its end take two frames
    auto addPeak = [&](int32_t frame, int32_t height) {
        MusicTimeKey key;
        key.frameIndex = frame;
        key.height = height;
        key.time = truncateToInt(stepF * static_cast<float>(frame));
        key.holdLength = 0.0f;
        key.keyType = 1;
        keys.push_back(key);
    };

    // 3. Edge scan over frames 1 .. count - 1 (j), comparing each frame with the one before.
    // Each state runs its own tight loop until the frame that changes it. Only rises yield
    // peaks, when they end; both halvings compare exactly (doubled). A rise still going at the
    // last frame yields none.
    auto rise = [heights](int32_t j) { return diff(heights[j], heights[j - 1]); };
    auto fall = [heights](int32_t j) { return diff(heights[j - 1], heights[j]); };
    Edge state = Edge::Idle;
    int32_t start = 0;
    int32_t j = 1;
    while (j < count) {
        switch (state) {
        case Edge::Idle:
            while (j < count && fall(j) <= T && rise(j) <= T) {
                ++j;
            }
            if (j < count) {
                start = j - 1;
                state = fall(j) > T ? Edge::Falling : Edge::Rising;
            }
            break;
        case Edge::Rising:
            while (j < count && rise(j) > T) {
                ++j;
            }
            if (j < count) {
                const int32_t top = heights[j - 1];
                const int64_t base = heights[start];
                if (2 * std::llabs(top - base) > base || 2 * int64_t{top} > maxH) {
                    addPeak(start, top);
                }
                state = Edge::Idle;
                if (fall(j) > T) {
                    start = j - 1;
                    state = Edge::Falling;
                }
            }
            break;
        case Edge::Falling:
            while (j < count && fall(j) > T) {
                ++j;
            }
            if (j < count) {
                state = Edge::Idle;
                if (rise(j) > T) {
                    start = j - 1;
                    state = Edge::Rising;
                }
            }
            break;
        }
        ++j;
    }

    // 5. Grouping. The last keys, fewer than five, are never appended.
    const size_t K = keys.size();
    chart.reserve(K);
    const bool logGaps = engine::logLevel() == engine::LogLevel::Debug; // skip calls dropped anyway
    size_t i = 0;
    while (i + (kRunLength - 1) < K) {
        int c = 0;
        for (size_t j = i; j < i + (kRunLength - 1); ++j) {
            const int32_t d = clampToInt(diff(keys[j + 1].time, keys[j].time));
            if (logGaps) {
                engine::logDebug("musicKeyVec.at(j+1).time - musicKeyVec.at(j).time = %d", d);
            }
            if (d > kRunGapMs) {
                break;
            }
            ++c;
        }
        MusicTimeKey key = keys[i];
        if (c == kRunLength - 1) {
            key.keyType = 4;
            const int64_t span = diff(keys[i + kRunLength - 1].time, key.time);
            key.holdLength = static_cast<float>(span % 1000);
            if (key.holdLength > kHoldMax) {
                key.holdLength = kHoldMax;
            } else if (key.holdLength < kHoldShort) {
                key.holdLength = kHoldShortLength;
            }
            chart.push_back(key);
            i += kRunLength - 1;
        } else {
            chart.push_back(key);
            ++i;
        }
    }
    return chart;
}
