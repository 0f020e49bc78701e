// The analysis frames and the chart generator together: whatever the onsets, the generator makes
// of the frames exactly the keys the analysis meant, each on its onset.
#include "Classes/Game/charts/DataGrouped.h"
#include "media/SongAnalyzer.h"
#include "media/Timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

TEST(AnalysisChart, KeysAreTheAnalysedOnsetsAndHoldsComeOnlyFromRolls) {
    std::mt19937 random(7);
    for (const int step : {media::timing::kDeviceStepMs, 52, 104}) {
        for (const double meanGapMs : {110.0, 180.0, 300.0}) {
            SCOPED_TRACE(testing::Message() << step << " ms step, gaps about " << meanGapMs);
            std::exponential_distribution<double> gap(1.0 / (meanGapMs - 60.0));
            std::uniform_real_distribution<float> strength(0.3f, 4.0f);
            std::vector<media::Onset> onsets;
            for (double t = 200.0; t < 170000.0; t += 60.0 + gap(random)) {
                onsets.push_back({t, strength(random)});
            }
            media::AnalysisOptions options;
            options.stepMs = step;
            const media::AnalysisFrames f =
                media::SongAnalyzer::framesFromOnsets(onsets, 180000.0, options);
            const std::vector<int32_t> heights = f.heights();
            const std::vector<int32_t> times = f.times();
            const MusicKeyVec chart =
                DataGrouped::parse(heights.data(), times.data(), f.count(), 0.0f);
            std::vector<int> spikes; // key times the frames give
            for (const media::Spike& s : f.spikes) {
                spikes.push_back((s.frame - 1) * step);
            }
            int holds = 0;
            for (const MusicTimeKey& k : chart) {
                // Every key is spawned by the play field (none is passed over at the start).
                EXPECT_GT(double(k.time), media::timing::kFirstKeyTimeMs);
                // Every key is a spike, and sits on an onset.
                const auto at = std::lower_bound(spikes.begin(), spikes.end(), k.time);
                ASSERT_TRUE(at != spikes.end() && *at == k.time) << k.time;
                const double hit = media::timing::hitTimeMs(k.time);
                const auto near =
                    std::min_element(onsets.begin(), onsets.end(),
                                     [hit](const media::Onset& a, const media::Onset& b) {
                                         return std::abs(a.timeMs - hit) < std::abs(b.timeMs - hit);
                                     });
                // Within half a step of it, and at longer steps no further than the snap bound.
                const double bound = step == media::timing::kDeviceStepMs
                                         ? 0.5 * step + 1e-9
                                         : options.maxSnapErrorMs + 0.5;
                EXPECT_LE(std::abs(near->timeMs - hit), bound) << k.time;
                if (k.keyType == 4) {
                    // A hold only from a roll: its five keys span less than four roll gaps.
                    ++holds;
                    const std::size_t first = std::size_t(at - spikes.begin());
                    ASSERT_LT(first + 4, spikes.size());
                    const float rollGap = std::max(options.rollGapMs, 2.3f * float(step));
                    EXPECT_LT(float(spikes[first + 4] - spikes[first]), 4.0f * rollGap) << k.time;
                }
            }
            // Nothing else: every spike is a key, under a hold body, or among the last four.
            const int accounted = int(chart.size()) + 3 * holds;
            EXPECT_GE(int(spikes.size()), accounted);
            EXPECT_LE(int(spikes.size()), accounted + 4);
            EXPECT_GT(chart.size(), 100u);
        }
    }
}

} // namespace
