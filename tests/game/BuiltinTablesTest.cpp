// The built-in analysis tables: layout, frame counts, steps, the height range with its ceiling,
// and that every row gives the generator a playable chart.
#include "Classes/Game/charts/BuiltinTables.h"
#include "Classes/Game/charts/DataGrouped.h"
#include "media/SongAnalyzer.h"
#include "media/Timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kCounts[15] = {2125, 2244, 1907, 2268, 2318, 2069, 1379, 2378,
                                 2028, 1256, 2137, 1826, 1438, 2139, 2128};
constexpr int32_t kSteps[15] = {52, 52, 52, 52, 52, 104, 104, 52, 52, 104, 104, 104, 104, 104, 104};

TEST(BuiltinTables, RowsAreFourThousandNinetySixEntriesApart) {
    EXPECT_EQ(sizeof(builtinHeights), 15u * 4096u * sizeof(int32_t));
    EXPECT_EQ(sizeof(builtinTimes), 15u * 4096u * sizeof(int32_t));
    const int32_t* flat = &builtinTimes[0][0];
    for (int s = 0; s < 15; ++s) {
        EXPECT_EQ(flat + 4096 * s, builtinTimes[s]);
        EXPECT_EQ(flat[4096 * s], kSteps[s]) << "row " << s << " starts with its first frame time";
    }
}

TEST(BuiltinTables, CountsStepsAndTimesFollowTheLayout) {
    for (int s = 0; s < 15; ++s) {
        SCOPED_TRACE(s);
        ASSERT_EQ(builtinFrameCounts[s], kCounts[s]);
        const int timed = kCounts[s] + (s == 0 ? 26 : 0);
        for (int i = 0; i < 4096; ++i) {
            const int32_t expected = i < timed ? (i + 1) * kSteps[s] : 0;
            if (builtinTimes[s][i] != expected) {
                ADD_FAILURE() << "time " << i << " is " << builtinTimes[s][i] << ", expected "
                              << expected;
                break;
            }
        }
    }
    EXPECT_EQ(builtinTimes[0][2124], 110500);
    EXPECT_EQ(builtinTimes[13][2138], 222456);
}

TEST(BuiltinTables, HeightsStayInRangeReachTheCeilingAndEndInZeros) {
    for (int s = 0; s < 15; ++s) {
        SCOPED_TRACE(s);
        const int32_t* row = builtinHeights[s];
        const int32_t* end = row + kCounts[s];
        EXPECT_GE(*std::min_element(row, end), 0);
        EXPECT_EQ(*std::max_element(row, end), 713) << "the ceiling is reached";
        EXPECT_TRUE(std::all_of(end, row + 4096, [](int32_t h) { return h == 0; }));
    }
}

TEST(BuiltinTables, EveryRowGivesAPlayableChart) {
    int rowsWithHolds = 0;
    for (int s = 0; s < 15; ++s) {
        SCOPED_TRACE(s);
        const MusicKeyVec chart =
            DataGrouped::parse(builtinHeights[s], builtinTimes[s], kCounts[s], 0.0f);
        const double seconds = kCounts[s] * kSteps[s] / 1000.0;
        // A key every half second to every fifth of a second on average: busy but playable.
        EXPECT_GT(double(chart.size()), seconds / 2.0);
        EXPECT_LT(double(chart.size()), seconds * 5.0);
        // The frames mirror the generator's grouping: every spike is a key, or lies under a
        // hold body (three per hold), or is one of the last four, which are never keyed.
        int spikes = 0;
        int holds = 0;
        for (int i = 0; i < kCounts[s]; ++i) {
            spikes += builtinHeights[s][i] > 0 ? 1 : 0;
        }
        for (const MusicTimeKey& k : chart) {
            holds += k.keyType == 4 ? 1 : 0;
        }
        const int accounted = int(chart.size()) + 3 * holds;
        EXPECT_GE(spikes, accounted);
        EXPECT_LE(spikes, accounted + 4);
        rowsWithHolds += std::any_of(chart.begin(), chart.end(),
                                     [](const MusicTimeKey& k) { return k.keyType == 4; })
                             ? 1
                             : 0;
    }
    // Fast runs make hold keys: most songs have rolls.
    EXPECT_GE(rowsWithHolds, 8);
}

TEST(BuiltinTables, EasyAndHardRowsAreSparserAndDenserChartsOfTheSameSongs) {
    for (int s = 0; s < 15; ++s) {
        SCOPED_TRACE(s);
        // (Hard need not keep more onsets than Normal: where Normal's streams are rolls under
        // hold bodies, Hard gives more of them as taps.)
        const int32_t* rows[3] = {builtinEasyHeights[s], builtinHeights[s], builtinHardHeights[s]};
        double keysPerSecond[3] = {};
        long onsets[3] = {};
        const double seconds = builtinTimes[s][kCounts[s] - 1] / 1000.0;
        for (int l = 0; l < 3; ++l) {
            const int32_t* row = rows[l];
            const int32_t* end = row + kCounts[s];
            EXPECT_TRUE(std::all_of(row, end, [](int32_t h) { return h >= 0 && h <= 713; }));
            EXPECT_EQ(*std::max_element(row, end), 713);
            EXPECT_TRUE(std::all_of(end, row + 4096, [](int32_t h) { return h == 0; }));
            keysPerSecond[l] =
                double(DataGrouped::parse(row, builtinTimes[s], kCounts[s], 0.0f).size()) / seconds;
            onsets[l] = std::count_if(row, end, [](int32_t h) { return h > 0; });
        }
        // What the player sees rises with the level: keys per second of the charts, including
        // a song whose Normal chart is mostly hold keys (a hold covers four onsets).
        EXPECT_LT(keysPerSecond[0], keysPerSecond[1]) << "Easy has fewer keys than Normal";
        EXPECT_LT(keysPerSecond[1], keysPerSecond[2]) << "Hard has more keys than Normal";
        EXPECT_LT(onsets[0], onsets[1]) << "Easy keeps fewer onsets than Normal";
        // Easy stays a real chart: at least a key every two seconds.
        EXPECT_GT(keysPerSecond[0], 0.5);
    }
}

// The analysis counts the keys of its frames (to keep Easy below Normal and Hard above it) as
// the generator makes them, holds and the last four keys included.
TEST(BuiltinTables, TheAnalysisCountsKeysAsTheGeneratorMakesThem) {
    for (int s = 0; s < 15; ++s) {
        for (const int32_t(*rows)[4096] :
             {builtinEasyHeights, builtinHeights, builtinHardHeights}) {
            media::AnalysisFrames frames;
            frames.stepMs = kSteps[s];
            frames.frameCount = kCounts[s];
            for (int i = 0; i < kCounts[s]; ++i) {
                if (rows[s][i] > 0) {
                    frames.spikes.push_back({i, rows[s][i]});
                }
            }
            EXPECT_EQ(media::SongAnalyzer::chartKeys(frames),
                      int(DataGrouped::parse(rows[s], builtinTimes[s], kCounts[s], 0.0f).size()))
                << "song " << s;
        }
    }
}

// The built-in songs are composed on their tables' grid: every key of every level is hit within
// 2 ms of a note of its song (the synthesiser's list of where each note becomes audible).
TEST(BuiltinTables, EveryKeyIsHitOnANoteOfItsSong) {
    const char* root = std::getenv("FALLBEAT_SOURCE_DIR");
    ASSERT_NE(root, nullptr) << "CTest sets FALLBEAT_SOURCE_DIR to the repository root";
    const std::filesystem::path folder = std::filesystem::path(root) / "tools/synth/onsets";
    for (int s = 0; s < 15; ++s) {
        std::vector<double> notes;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            const bool ours = name.size() > 3 && name[2] == '_' && std::isdigit(name[0]) != 0 &&
                              std::isdigit(name[1]) != 0 && std::stoi(name.substr(0, 2)) == s;
            if (ours) {
                std::ifstream in(entry.path());
                std::string line;
                while (std::getline(in, line)) {
                    if (!line.empty() && line[0] >= '0' && line[0] <= '9') {
                        notes.push_back(std::stod(line));
                    }
                }
            }
        }
        ASSERT_GT(notes.size(), 100u) << "the onsets of song " << s;
        std::sort(notes.begin(), notes.end());
        for (const int32_t(*rows)[4096] :
             {builtinEasyHeights, builtinHeights, builtinHardHeights}) {
            for (const MusicTimeKey& k :
                 DataGrouped::parse(rows[s], builtinTimes[s], kCounts[s], 0.0f)) {
                const double hit = media::timing::hitTimeMs(k.time);
                const auto after = std::lower_bound(notes.begin(), notes.end(), hit);
                double nearest = 1e9;
                if (after != notes.end()) {
                    nearest = *after - hit;
                }
                if (after != notes.begin()) {
                    nearest = std::min(nearest, hit - *(after - 1));
                }
                EXPECT_LE(nearest, 2.0) << "song " << s << ", key at " << k.time;
            }
        }
    }
}

} // namespace
