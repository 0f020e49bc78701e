// The built-in tables are the analysis of the shipped song files: analysing a song file again
// gives its table row exactly.
#include "Classes/Game/charts/BuiltinTables.h"
#include "media/SongAnalyzer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace media {
namespace {

TEST(BuiltinTables, ReanalysingASongFileReproducesItsRow) {
    const char* root = std::getenv("FALLBEAT_SOURCE_DIR");
    ASSERT_NE(root, nullptr) << "CTest sets FALLBEAT_SOURCE_DIR to the repository root";
    struct Row {
        int index;
        const char* file;
        int step;
    };
    // One song of each frame step.
    for (const Row& row :
         {Row{2, "res/music/Gut_Check.mp3", 52}, Row{9, "res/music/Up_Above.mp3", 104}}) {
        SCOPED_TRACE(row.file);
        const AnalysisOptions options =
            AnalysisOptions::forTable(Level::Normal, row.step, builtinFrameCounts[row.index]);
        const FileAnalysis a =
            SongAnalyzer::analyzeFile(std::string(root) + "/" + row.file, options);
        ASSERT_TRUE(a.ok()) << a.error;
        ASSERT_EQ(a.frames.count(), builtinFrameCounts[row.index]);
        const std::vector<std::int32_t> heights = a.frames.heights();
        const std::vector<std::int32_t> times = a.frames.times();
        int differing = 0;
        for (int i = 0; i < a.frames.count(); ++i) {
            differing += heights[std::size_t(i)] != builtinHeights[row.index][i] ? 1 : 0;
            EXPECT_EQ(times[std::size_t(i)], builtinTimes[row.index][i]);
        }
        EXPECT_EQ(differing, 0) << "heights differ from the table; run tools/tables/regenerate.sh";
    }
    // And one level row of each step.
    struct LevelRow {
        int index;
        const char* file;
        int step;
        Level level;
    };
    for (const LevelRow& row : {LevelRow{2, "res/music/Gut_Check.mp3", 52, Level::Easy},
                                LevelRow{9, "res/music/Up_Above.mp3", 104, Level::Hard}}) {
        SCOPED_TRACE(row.file);
        const AnalysisOptions options =
            AnalysisOptions::forTable(row.level, row.step, builtinFrameCounts[row.index]);
        const FileAnalysis a =
            SongAnalyzer::analyzeFile(std::string(root) + "/" + row.file, options);
        ASSERT_TRUE(a.ok()) << a.error;
        const int32_t* table = row.level == Level::Easy ? builtinEasyHeights[row.index]
                                                        : builtinHardHeights[row.index];
        ASSERT_EQ(a.frames.count(), builtinFrameCounts[row.index]);
        const std::vector<std::int32_t> heights = a.frames.heights();
        int differing = 0;
        for (int i = 0; i < a.frames.count(); ++i) {
            differing += heights[std::size_t(i)] != table[i] ? 1 : 0;
        }
        EXPECT_EQ(differing, 0) << levelName(row.level)
                                << " heights differ from the table; run tools/tables/regenerate.sh";
    }
}

// The tables are the analysis' own output: when they change, the analysis gives other frames
// for the same audio, and the analyses the hosts stored must be made again. Record the new
// checksum here together with a new version: SongAnalyzer::kNormalVersion when Normal's tables
// change, SongAnalyzer::kVersion when Easy's or Hard's do (the hosts store every level). A
// version may also move without the tables: device songs' levels are chosen on their beat grid
// (version 12), the tables by their own peak picking.
TEST(BuiltinTables, AChangedAnalysisComesWithANewVersion) {
    auto checksum = [](const int32_t(*rows)[4096]) {
        std::uint64_t hash = 1469598103934665603ull; // FNV-1a over every height of every row
        for (int s = 0; s < 15; ++s) {
            for (int i = 0; i < builtinFrameCounts[s]; ++i) {
                hash = (hash ^ std::uint64_t(std::uint32_t(rows[s][i]))) * 1099511628211ull;
            }
        }
        return hash;
    };
    struct Recorded {
        int version;
        int normalVersion;
        std::uint64_t normal;
        std::uint64_t easy;
        std::uint64_t hard;
    };
    const Recorded recorded{12, 12, 0x70b3893d43cb9ce5ull, 0x4e7f926da36b43f2ull,
                            0xadcdec0085c4b27cull};
    EXPECT_EQ(SongAnalyzer::kVersion, recorded.version);
    EXPECT_EQ(SongAnalyzer::kNormalVersion, recorded.normalVersion);
    const std::uint64_t sums[3] = {checksum(builtinHeights), checksum(builtinEasyHeights),
                                   checksum(builtinHardHeights)};
    const std::uint64_t wanted[3] = {recorded.normal, recorded.easy, recorded.hard};
    const char* names[3] = {"normal", "easy", "hard"};
    for (int l = 0; l < 3; ++l) {
        EXPECT_EQ(sums[l], wanted[l])
            << std::hex << names[l] << " tables checksum 0x" << sums[l]
            << ": the analysis changed; raise that level's version and record both here";
    }
}

} // namespace
} // namespace media
