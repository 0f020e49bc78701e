// The chart generator: threshold, edge scan over the height profile, keys, and hold grouping.
#include "Classes/Game/DataGrouped.h"

#include "engine/base/Log.h"

#include <cmath>
#include <cstdlib>
#include <limits>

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

struct Peak {
    int32_t frame;
    int32_t height;
};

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
        if (heights[j] > maxH) {
            maxH = heights[j];
        }
    }

    // 2. The rise threshold, 50 (33 for a quiet song) at sensitivity 0.
    const float s = std::isnan(sensitivity) ? 0.0f : sensitivity;
    int32_t jumpThreshold = truncateToInt(50.0 - static_cast<double>(s) * 10.0);
    if (maxH < 200) {
        jumpThreshold = truncateToInt(jumpThreshold / 1.5);
    }
    const int64_t T = jumpThreshold;

    // 3. Edge scan. Only rises yield peaks, when they end; the halvings compare exactly (doubled).
    std::vector<Peak> peaks;
    Edge state = Edge::Idle;
    int32_t start = 0;
    for (int32_t j = 1; j < count; ++j) {
        const int32_t prev = heights[j - 1];
        const int32_t cur = heights[j];
        const int64_t rise = diff(cur, prev);
        const int64_t fall = diff(prev, cur);
        switch (state) {
        case Edge::Idle:
            if (fall > T) {
                start = j - 1;
                state = Edge::Falling;
            } else if (rise > T) {
                start = j - 1;
                state = Edge::Rising;
            }
            break;
        case Edge::Rising:
            if (rise > T) {
                break;
            }
            {
                const int64_t base = heights[start];
                const int64_t climb = std::llabs(diff(prev, heights[start]));
                if (2 * climb > base || 2 * static_cast<int64_t>(prev) > maxH) {
                    peaks.push_back({start, prev});
                }
            }
            state = Edge::Idle;
            if (fall > T) {
                start = j - 1;
                state = Edge::Falling;
            }
            break;
        case Edge::Falling:
            if (fall > T) {
                break;
            }
            state = Edge::Idle;
            if (rise > T) {
                start = j - 1;
                state = Edge::Rising;
            }
            break;
        }
    }
    if (peaks.empty()) {
        return chart;
    }

    // 4. Keys. Time counts frame 0 as 0 ms, in single precision.
    const int32_t avgStep = clampToInt(diff(times[count - 1], times[0]) / (count - 1));
    std::vector<MusicTimeKey> keys;
    keys.reserve(peaks.size());
    for (const Peak& p : peaks) {
        MusicTimeKey key;
        key.frameIndex = p.frame;
        key.height = p.height;
        const float t = static_cast<float>(avgStep) * static_cast<float>(key.frameIndex);
        key.time = truncateToInt(t);
        key.holdLength = 0.0f;
        key.keyType = 1;
        keys.push_back(key);
    }

    // 5. Grouping. The last keys, fewer than five, are never appended.
    const size_t K = keys.size();
    chart.reserve(K);
    size_t i = 0;
    while (i + (kRunLength - 1) < K) {
        int c = 0;
        for (size_t j = i; j < i + (kRunLength - 1); ++j) {
            const int32_t d = clampToInt(diff(keys[j + 1].time, keys[j].time));
            engine::logDebug("musicKeyVec.at(j+1).time - musicKeyVec.at(j).time = %d", d);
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
