// The chart generator: threshold, edge scan, key times, hold grouping and its log line.
#include "Classes/Game/charts/DataGrouped.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Frames {
    std::vector<int32_t> heights;
    std::vector<int32_t> times;
    int32_t count() const { return static_cast<int32_t>(heights.size()); }
};

// Times of the built-in layout: time[i] = (i + 1) * step.
Frames builtinLayout(std::vector<int32_t> heights, int32_t step = 52) {
    Frames f{std::move(heights), {}};
    for (int32_t i = 0; i < f.count(); ++i) {
        f.times.push_back((i + 1) * step);
    }
    return f;
}

MusicKeyVec parse(const Frames& f, float sensitivity = 0.0f) {
    return DataGrouped::parse(f.heights.data(), f.times.data(), f.count(), sensitivity);
}

std::vector<std::pair<int32_t, int32_t>> peaksOf(const MusicKeyVec& chart) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const MusicTimeKey& k : chart) {
        out.emplace_back(k.frameIndex, k.height);
    }
    return out;
}

// Appends four spikes of `height`, each 10 frames (520 ms) apart: they make four keys that form
// no run, so the chart then holds exactly the keys of the frames before them.
Frames withTail(std::vector<int32_t> body, int32_t height) {
    for (int n = 0; n < 4; ++n) {
        body.insert(body.end(), {0, 0, 0, 0, 0, height, 0, 0, 0, 0});
    }
    return builtinLayout(std::move(body));
}

TEST(MusicTimeKeyTest, DefaultIsAnEmptyTapKey) {
    const MusicTimeKey k;
    EXPECT_EQ(k.frameIndex, 0);
    EXPECT_EQ(k.height, 0);
    EXPECT_EQ(k.time, 0);
    EXPECT_EQ(k.holdLength, 0.0f);
    EXPECT_EQ(k.keyType, 1);
    static_assert(sizeof(MusicTimeKey) == 20, "five 32-bit fields");
}

TEST(DataGroupedTest, TooFewFramesGiveAnEmptyChart) {
    const int32_t h[] = {0, 700};
    const int32_t t[] = {52, 104};
    EXPECT_TRUE(DataGrouped::parse(h, t, 0, 0.0f).empty());
    EXPECT_TRUE(DataGrouped::parse(h, t, 1, 0.0f).empty());
    EXPECT_TRUE(DataGrouped::parse(nullptr, nullptr, 0, 0.0f).empty());
    EXPECT_TRUE(DataGrouped::parse(AnalysisFramesView{h, t, -3}, 0.0f).empty());
    EXPECT_TRUE(parse(builtinLayout(std::vector<int32_t>(300, 713))).empty()) << "flat profile";
}

struct ScanCase {
    const char* name;
    std::vector<int32_t> body;
    int32_t tailHeight; // sets maxH (with the body) and so the threshold
    float sensitivity;
    std::vector<std::pair<int32_t, int32_t>> peaks; // (frame, height) of the body's keys
};

class EdgeScanTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(EdgeScanTest, BodyYieldsExactlyItsPeaks) {
    const ScanCase& c = GetParam();
    const MusicKeyVec chart = parse(withTail(c.body, c.tailHeight), c.sensitivity);
    EXPECT_EQ(peaksOf(chart), c.peaks);
    for (const MusicTimeKey& k : chart) {
        EXPECT_EQ(k.keyType, 1);
        EXPECT_EQ(k.holdLength, 0.0f);
        EXPECT_EQ(k.time, 52 * k.frameIndex) << "frame 0 counts as 0 ms";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EdgeScanTest,
    ::testing::Values(
        ScanCase{"RiseFromFrameZeroEndsAtFirstFlatFrame", {0, 60, 120, 120}, 120, 0, {{0, 120}}},
        ScanCase{"Max199ThresholdIs33", {100, 100, 134, 134}, 199, 0, {{1, 134}}},
        ScanCase{"Max199RiseOf33IsNoEdge", {100, 100, 133, 133}, 199, 0, {}},
        ScanCase{"Max200ThresholdIs50", {100, 100, 134, 134}, 200, 0, {}},
        ScanCase{"Max200RiseOf51", {100, 100, 151, 151}, 200, 0, {{1, 151}}},
        ScanCase{"Max200RiseOf50IsNoEdge", {100, 100, 150, 150}, 200, 0, {}},
        ScanCase{"FrameZeroLeftOutOfMaxH", {1000, 100, 100, 134, 134}, 150, 0, {{2, 134}}},
        ScanCase{
            "ClimbOfSmallStepsNeverRises", {0, 33, 66, 99, 132, 165, 198, 198, 198}, 199, 0, {}},
        ScanCase{"MultiFrameRiseTakesItsTop", {10, 10, 60, 110, 160, 150}, 199, 0, {{1, 160}}},
        ScanCase{"Max1000RiseTo480IsNoPeak", {400, 400, 480, 400, 400}, 1000, 0, {}},
        ScanCase{"Max1000RiseTo520IsAPeak", {400, 400, 520, 400, 400}, 1000, 0, {{1, 520}}},
        ScanCase{"FallsNeverYieldPeaks", {600, 600, 300, 0, 0}, 600, 0, {}},
        ScanCase{"RiseStraightAfterAFall", {600, 0, 500, 500}, 600, 0, {{1, 500}}},
        ScanCase{"RiseEndingInAFall", {0, 500, 0, 500, 0}, 600, 0, {{0, 500}, {2, 500}}},
        // sensitivity 5 makes the threshold 0: a start height of 5 is passed by a rise of 3
        // (3 > 5 / 2 exactly), a start of 6 is not; the tail keeps prev > maxH / 2 false.
        ScanCase{"StartFiveRiseThreePasses", {5, 5, 8, 8}, 100, 5.0f, {{1, 8}}},
        ScanCase{"StartSixRiseThreeFails", {6, 6, 9, 9}, 100, 5.0f, {}},
        // sensitivity 0.25: threshold truncate(47.5) = 47; sensitivity 0.01, quiet: truncate(49.9)
        // = 49, then truncate(49 / 1.5) = 32 (not truncate(49.9 / 1.5) = 33).
        ScanCase{"SensitivityTruncates",
                 {300, 300, 348, 348, 300, 300, 347, 347},
                 600,
                 0.25f,
                 {{1, 348}}},
        ScanCase{"SensitivityQuietTruncates",
                 {100, 100, 133, 133, 100, 100, 132, 132},
                 199,
                 0.01f,
                 {{1, 133}}}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

TEST(DataGroupedTest, RiseStillGoingAtTheLastFrameMakesNoKey) {
    std::vector<int32_t> h;
    for (int n = 0; n < 5; ++n) {
        h.insert(h.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 600});
    }
    h.insert(h.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 300, 600});
    EXPECT_EQ(parse(builtinLayout(h)).size(), 1u) << "five keys, the last rise yields none";
    h.push_back(600);
    EXPECT_EQ(parse(builtinLayout(h)).size(), 2u) << "the same rise, ended, is a sixth key";
}

TEST(DataGroupedTest, KeyTimeUsesIntegerStepAndSinglePrecision) {
    // avgStep = (4690 - 0) / 140 = 33 (33.5 truncated): keys at frames 1, 21, 41 fall at
    // 33, 693 and 1353 ms, whatever the frames' own times say.
    {
        Frames f;
        for (int32_t i = 0; i < 141; ++i) {
            f.heights.push_back(i % 20 == 2 && i <= 122 ? 600 : 0);
            f.times.push_back(i == 140 ? 4690 : i * 33 + 7);
        }
        f.times[0] = 0;
        const MusicKeyVec chart = parse(f);
        ASSERT_EQ(chart.size(), 3u);
        EXPECT_EQ(chart[0].time, 33);
        EXPECT_EQ(chart[1].time, 693);
        EXPECT_EQ(chart[2].time, 1353);
    }
    // A step of 16777217 ms is not a float: float(16777217) = 16777216, so a key at frame f
    // falls at 16777216 * f, not 16777217 * f.
    {
        Frames f;
        for (int32_t i = 0; i < 128; ++i) {
            f.heights.push_back(i % 2 == 1 ? 600 : 0);
            f.times.push_back(i * 16777217);
        }
        const MusicKeyVec chart = parse(f);
        ASSERT_EQ(chart.size(), 59u); // 63 keys: the rise at the last frame makes none
        for (const MusicTimeKey& k : chart) {
            EXPECT_EQ(k.time, 16777216 * k.frameIndex) << "frame " << k.frameIndex;
        }
        EXPECT_EQ(chart[1].frameIndex, 2);
        EXPECT_EQ(chart[1].time, 33554432);
    }
}

// Frames whose time equals their index (1 ms per frame) with a one-frame spike at each given
// time, so that a key lies exactly at each of those times.
Frames keysAt(const std::vector<int32_t>& keyTimes) {
    Frames f;
    const int32_t count = keyTimes.empty() ? 2 : keyTimes.back() + 3;
    f.heights.assign(static_cast<size_t>(count), 0);
    for (int32_t i = 0; i < count; ++i) {
        f.times.push_back(i);
    }
    for (int32_t t : keyTimes) {
        f.heights[static_cast<size_t>(t) + 1] = 600;
    }
    return f;
}

std::vector<int32_t> timesFromGaps(const std::vector<int32_t>& gaps) {
    std::vector<int32_t> out = {0};
    for (int32_t g : gaps) {
        out.push_back(out.back() + g);
    }
    return out;
}

struct Entry {
    int32_t time;
    int32_t keyType;
    float holdLength;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "{" << e.time << ", " << e.keyType << ", " << e.holdLength << "}";
}

struct GroupCase {
    const char* name;
    std::vector<int32_t> gaps; // between neighbouring keys, ms; the first key is at 0
    std::vector<Entry> chart;
};

class GroupingTest : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupingTest, MakesTheExpectedChart) {
    const GroupCase& c = GetParam();
    const MusicKeyVec chart = parse(keysAt(timesFromGaps(c.gaps)));
    std::vector<Entry> got;
    for (const MusicTimeKey& k : chart) {
        got.push_back({k.time, k.keyType, k.holdLength});
        EXPECT_EQ(k.frameIndex, k.time);
        EXPECT_EQ(k.height, 600);
    }
    EXPECT_EQ(got, c.chart);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GroupingTest,
    ::testing::Values(GroupCase{"FourKeysGiveNothing", {1000, 1000, 1000}, {}},
                      GroupCase{"FiveSpreadKeysGiveOne", {1000, 1000, 1000, 1000}, {{0, 1, 0}}},
                      GroupCase{"TailOfFourNeverAppended",
                                {1000, 1000, 1000, 1000, 1000, 1000},
                                {{0, 1, 0}, {1000, 1, 0}, {2000, 1, 0}}},
                      GroupCase{
                          "Gap399JoinsRunSpan1596Clamps500", {399, 399, 399, 399}, {{0, 4, 500}}},
                      GroupCase{"Gap400BreaksRun", {399, 399, 399, 400}, {{0, 1, 0}}},
                      GroupCase{"Span1144Gives144", {286, 286, 286, 286}, {{0, 4, 144}}},
                      GroupCase{"Span1050Gives150", {262, 263, 262, 263}, {{0, 4, 150}}},
                      GroupCase{"Span600Gives500", {150, 150, 150, 150}, {{0, 4, 500}}},
                      GroupCase{"Span450Gives450", {112, 113, 112, 113}, {{0, 4, 450}}},
                      GroupCase{"Span500Stays500", {125, 125, 125, 125}, {{0, 4, 500}}},
                      GroupCase{"Span100Stays100", {25, 25, 25, 25}, {{0, 4, 100}}},
                      GroupCase{"Span1000Gives150", {250, 250, 250, 250}, {{0, 4, 150}}},
                      // Keys 1 to 3 vanish and key 4 is examined next: it heads the second run.
                      GroupCase{"RunsChainThroughTheirLastKey",
                                {100, 100, 100, 100, 100, 100, 100, 100},
                                {{0, 4, 400}, {400, 4, 400}}},
                      GroupCase{"RunAfterTapKeys",
                                {1000, 200, 200, 200, 200, 1000, 1000, 1000, 1000},
                                {{0, 1, 0}, {1000, 4, 500}, {1800, 1, 0}}}),
    [](const ::testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

TEST(DataGroupedTest, LogsEachMeasuredGapUntilTheFirstLongOne) {
    testing_support::LogCapture log;
    const MusicKeyVec chart = parse(keysAt(timesFromGaps({100, 100, 500, 100})));
    ASSERT_EQ(chart.size(), 1u);
    const std::string prefix = "musicKeyVec.at(j+1).time - musicKeyVec.at(j).time = ";
    EXPECT_EQ(log.texts(),
              (std::vector<std::string>{prefix + "100", prefix + "100", prefix + "500"}));
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.level, engine::LogLevel::Debug);
    }
}

TEST(DataGroupedTest, LeavesTheFramesUnchangedAndKeepsNoState) {
    const Frames f = withTail({0, 60, 120, 120}, 120);
    const Frames copy = f;
    const MusicKeyVec first = parse(f);
    const MusicKeyVec second =
        DataGrouped::parse(AnalysisFramesView{f.heights.data(), f.times.data(), f.count()}, 0.0f);
    EXPECT_EQ(f.heights, copy.heights);
    EXPECT_EQ(f.times, copy.times);
    EXPECT_EQ(peaksOf(first), peaksOf(second));
}

// Hostile frames (a host can hand over anything): extreme heights and times and odd
// sensitivities must neither overflow (the sanitizers abort on that) nor break the chart's order.
TEST(DataGroupedTest, ExtremeInputsStaySafe) {
    Frames f;
    for (int32_t i = 0; i < 64; ++i) {
        f.heights.push_back(i % 2 == 0 ? INT32_MIN : INT32_MAX);
        f.times.push_back(i == 63 ? INT32_MIN : INT32_MAX);
    }
    for (float s : {0.0f, -1e30f, 1e30f, std::numeric_limits<float>::quiet_NaN()}) {
        const MusicKeyVec chart = parse(f, s);
        for (size_t n = 1; n < chart.size(); ++n) {
            EXPECT_LT(chart[n - 1].frameIndex, chart[n].frameIndex);
        }
    }
    EXPECT_EQ(parse(f, std::numeric_limits<float>::quiet_NaN()).size(), parse(f, 0.0f).size())
        << "a NaN sensitivity counts as 0";
    f.times.assign(64, 0);
    f.times[63] = INT32_MAX; // avgStep 34087042: key times beyond int32 saturate
    const MusicKeyVec chart = parse(f);
    ASSERT_FALSE(chart.empty());
    EXPECT_EQ(chart.front().time, 0);
}

} // namespace
