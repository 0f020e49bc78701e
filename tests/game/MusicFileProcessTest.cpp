// The analysis source: built-in tables and host analysis into a chart, with its failure paths.
#include "Classes/Game/charts/MusicFileProcess.h"
#include "Classes/Game/app/SelectionGlobals.h"
#include "Classes/Game/charts/BuiltinTables.h"
#include "Classes/Game/charts/DataGrouped.h"
#include "Classes/Lumo/Lumo_HostActivity.h"
#include "tests/support/FakeHost.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using engine::HostType;
using engine::HostValue;
using testing_support::FakeHost;
using testing_support::LogCapture;

namespace {

bool sameKeys(const MusicKeyVec& a, const MusicKeyVec& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].frameIndex != b[i].frameIndex || a[i].height != b[i].height ||
            a[i].time != b[i].time || a[i].holdLength != b[i].holdLength ||
            a[i].keyType != b[i].keyType) {
            return false;
        }
    }
    return true;
}

// Frames with a sudden rise every 300 ms: enough keys for a chart with hold keys.
struct HostSong {
    std::vector<int32_t> heights;
    std::vector<int32_t> times;
    explicit HostSong(int count) {
        for (int i = 0; i < count; ++i) {
            heights.push_back(i % 6 == 0 ? 600 : 20);
            times.push_back((i + 1) * 52);
        }
    }
};

void scriptHost(FakeHost& host, const HostSong& song, int reportedCount) {
    host.defineDefaults(kLumoHostActivityMethods);
    host.define("getPixHeight", "()[I", HostValue::ofIntArray(song.heights));
    host.define("getPixHeightMillTimes", "()[I", HostValue::ofIntArray(song.times));
    host.define("getPixNumFrames", "()I", HostValue::ofInt(reportedCount));
}

} // namespace

TEST(MusicFileProcess, BuiltinSongUsesItsTableRow) {
    LogCapture log;
    MusicFileProcess* process = MusicFileProcess::getInstance();
    process->processBuiltin(0);
    EXPECT_TRUE(log.contains("proces begin......"));
    EXPECT_EQ(process->pixNum, 2125);
    EXPECT_EQ(process->pixHeight, builtinHeights[0]);
    const MusicKeyVec expected =
        DataGrouped::parse(builtinHeights[0], builtinTimes[0], builtinFrameCounts[0], 0.0f);
    ASSERT_FALSE(expected.empty());
    const MusicKeyVec first = process->getKeyTimeSpectrumVec();
    EXPECT_TRUE(log.contains("musicKeyVec size = " + std::to_string(expected.size())));
    EXPECT_TRUE(sameKeys(first, expected));

    // Two copies are equal and independent of each other and of the source.
    MusicKeyVec second = process->getKeyTimeSpectrumVec();
    EXPECT_TRUE(sameKeys(first, second));
    second[0].time = -1;
    EXPECT_TRUE(sameKeys(process->getKeyTimeSpectrumVec(), first));
}

TEST(MusicFileProcess, DeviceSongIsAnalysedByTheHost) {
    LogCapture log;
    FakeHost host(kLumoHostActivityClassPath);
    const HostSong song(200);
    scriptHost(host, song, 200);
    MusicFileProcess* process = MusicFileProcess::getInstance();
    process->process("/music/My Song 🎵.mp3");

    ASSERT_EQ(host.callsOf("processMusicFile").size(), 1u);
    EXPECT_EQ(host.callsOf("processMusicFile")[0].arguments.at(0),
              HostValue::ofString("/music/My Song 🎵.mp3"));
    EXPECT_TRUE(log.contains("proces begin......"));
    EXPECT_EQ(process->pixNum, 200);
    EXPECT_TRUE(sameKeys(process->getKeyTimeSpectrumVec(),
                         DataGrouped::parse(song.heights.data(), song.times.data(), 200, 0.0f)));
}

TEST(MusicFileProcess, UnusableHostDataClearsTheChart) {
    struct Case {
        const char* what;
        int reportedCount;
        bool heightsNull;
        bool methodsMissing;
    };
    const Case cases[] = {
        {"zero frames", 0, false, false},
        {"negative count", -3, false, false},
        {"null heights array", 200, true, false},
        {"host without analysis methods", 200, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MusicFileProcess* process = MusicFileProcess::getInstance();
        process->processBuiltin(0); // a previous song's chart
        ASSERT_FALSE(process->musicKeyVec.empty());

        LogCapture log;
        FakeHost host(kLumoHostActivityClassPath);
        const HostSong song(200);
        scriptHost(host, song, c.reportedCount);
        if (c.heightsNull) {
            host.define("getPixHeight", "()[I", HostValue::null(HostType::IntArray));
        }
        if (c.methodsMissing) {
            host.undefine("getPixHeight", "()[I");
            host.undefine("getPixHeightMillTimes", "()[I");
            host.undefine("getPixNumFrames", "()I");
        }
        process->process("/music/broken.mp3");
        EXPECT_TRUE(log.contains("proces data error!"));
        EXPECT_FALSE(log.contains("proces begin......"));
        EXPECT_TRUE(process->getKeyTimeSpectrumVec().empty());
    }
}

TEST(MusicFileProcess, ShortHostArraysAreNeverReadPastTheirEnd) {
    LogCapture log;
    FakeHost host(kLumoHostActivityClassPath);
    const HostSong song(120);
    scriptHost(host, song, 4000); // the host claims far more frames than it sent
    MusicFileProcess* process = MusicFileProcess::getInstance();
    process->process("/music/short.mp3");
    EXPECT_EQ(process->pixNum, 120);
    EXPECT_TRUE(log.contains("proces begin......"));
    EXPECT_TRUE(sameKeys(process->getKeyTimeSpectrumVec(),
                         DataGrouped::parse(song.heights.data(), song.times.data(), 120, 0.0f)));
}

TEST(MusicFileProcess, EachLevelOfABuiltinSongReadsItsOwnTable) {
    struct Case {
        int32_t level;
        const int32_t (*heights)[4096];
    };
    const Case cases[] = {{kLevelEasy, builtinEasyHeights},
                          {kLevelNormal, builtinHeights},
                          {kLevelHard, builtinHardHeights},
                          {7, builtinHeights}}; // anything else is Normal
    MusicFileProcess* process = MusicFileProcess::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        process->processBuiltin(3, c.level);
        EXPECT_EQ(process->pixHeight, c.heights[3]);
        EXPECT_EQ(process->pixHeightTimes, builtinTimes[3]);
        EXPECT_EQ(process->pixNum, builtinFrameCounts[3]);
        EXPECT_TRUE(
            sameKeys(process->musicKeyVec, DataGrouped::parse(c.heights[3], builtinTimes[3],
                                                              builtinFrameCounts[3], 0.0f)));
    }
}

TEST(MusicFileProcess, TheHostIsToldTheLevelBeforeAnAnalysisThatIsNotNormal) {
    FakeHost host(kLumoHostActivityClassPath);
    const HostSong song(200);
    scriptHost(host, song, 200);
    MusicFileProcess* process = MusicFileProcess::getInstance();

    // Normal asks as a host without levels expects; Hard and Easy say their level first, and
    // Normal after them says so too, so no song is analysed at the previous song's level.
    const int32_t levels[] = {kLevelNormal, kLevelHard,   kLevelHard,
                              kLevelNormal, kLevelNormal, kLevelEasy};
    for (int32_t level : levels) {
        process->process("/music/a.mp3", level);
    }
    EXPECT_EQ(host.callNames(),
              (std::vector<std::string>{
                  "processMusicFile",      "getPixHeight",          "getPixHeightMillTimes",
                  "getPixNumFrames",       "setAnalysisLevel",      "processMusicFile",
                  "getPixHeight",          "getPixHeightMillTimes", "getPixNumFrames",
                  "setAnalysisLevel",      "processMusicFile",      "getPixHeight",
                  "getPixHeightMillTimes", "getPixNumFrames",       "setAnalysisLevel",
                  "processMusicFile",      "getPixHeight",          "getPixHeightMillTimes",
                  "getPixNumFrames",       "processMusicFile",      "getPixHeight",
                  "getPixHeightMillTimes", "getPixNumFrames",       "setAnalysisLevel",
                  "processMusicFile",      "getPixHeight",          "getPixHeightMillTimes",
                  "getPixNumFrames"}));
    std::vector<int32_t> told;
    for (const auto& call : host.callsOf("setAnalysisLevel")) {
        told.push_back(call.arguments.at(0).toInt());
    }
    EXPECT_EQ(told, (std::vector<int32_t>{kLevelHard, kLevelHard, kLevelNormal, kLevelEasy}));
    process->process("/music/a.mp3", kLevelNormal); // back to Normal for the tests after this
}
