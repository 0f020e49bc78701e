// Chart generation speed: DataGrouped::parse over a full built-in row of 4096 analysis frames.
#include "Classes/Game/charts/DataGrouped.h"

#include "engine/base/Log.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int32_t kFrames = 4096;
constexpr int32_t kStepMs = 52;

struct Profile {
    std::vector<int32_t> heights;
    std::vector<int32_t> times;
};

// A song-like profile: onsets at irregular intervals rise sharply (some to the 713 ceiling) and
// decay between them, with a little noise; times follow the built-in layout (i + 1) * step.
Profile songLike() {
    Profile p;
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int32_t level = 0;
    int32_t untilOnset = 3;
    for (int32_t i = 0; i < kFrames; ++i) {
        if (--untilOnset <= 0) {
            level = 250 + static_cast<int32_t>(next() % 600);
            untilOnset = 2 + static_cast<int32_t>(next() % 9);
        } else {
            level = level * 3 / 5;
        }
        const int32_t h = level + static_cast<int32_t>(next() % 20);
        p.heights.push_back(h > 713 ? 713 : h);
        p.times.push_back((i + 1) * kStepMs);
    }
    return p;
}

// The most keys a profile can make: a rise and a fall on every other frame.
Profile sawtooth() {
    Profile p;
    for (int32_t i = 0; i < kFrames; ++i) {
        p.heights.push_back(i % 2 == 0 ? 0 : 713);
        p.times.push_back((i + 1) * kStepMs);
    }
    return p;
}

void run(benchmark::State& state, const Profile& p) {
    engine::setLogLevel(engine::LogLevel::Info); // the play build's level: debug lines dropped
    size_t keys = 0;
    for (auto _ : state) {
        MusicKeyVec chart = DataGrouped::parse(p.heights.data(), p.times.data(), kFrames, 0.0f);
        keys = chart.size();
        benchmark::DoNotOptimize(chart.data());
    }
    state.counters["entries"] = static_cast<double>(keys);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_ParseSongLike(benchmark::State& state) {
    static const Profile p = songLike();
    run(state, p);
}

void BM_ParseSawtooth(benchmark::State& state) {
    static const Profile p = sawtooth();
    run(state, p);
}

BENCHMARK(BM_ParseSongLike);
BENCHMARK(BM_ParseSawtooth);

} // namespace

BENCHMARK_MAIN();
