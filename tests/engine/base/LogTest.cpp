// The engine log: printf formatting, level filter, sink swap.
#include "engine/base/Log.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

using testing_support::LogCapture;

TEST(Log, FormatsPrintfStyleIncludingLongLines) {
    LogCapture capture;
    engine::log("url =    %s", "res/music/Run.mp3");
    engine::log("%s, %d, %d", "title", 2, 3);
    const std::string longText(2000, 'x');
    engine::log("%s!", longText.c_str());
    ASSERT_EQ(capture.lines().size(), 3u);
    EXPECT_EQ(capture.lines()[0].text, "url =    res/music/Run.mp3");
    EXPECT_EQ(capture.lines()[1].text, "title, 2, 3");
    EXPECT_EQ(capture.lines()[2].text, longText + "!");
}

TEST(Log, LevelFilterDropsLowerLevels) {
    LogCapture capture;
    engine::setLogLevel(engine::LogLevel::Info);
    engine::logDebug("hidden %d", 1);
    engine::log("shown");
    engine::logError("bad");
    ASSERT_EQ(capture.texts(), (std::vector<std::string>{"shown", "bad"}));
    EXPECT_EQ(capture.lines()[1].level, engine::LogLevel::Error);
}

TEST(Log, CaptureRestoresPreviousSink) {
    LogCapture outer;
    {
        LogCapture inner;
        engine::log("inner");
        EXPECT_EQ(inner.count("inner"), 1);
    }
    engine::log("outer");
    EXPECT_EQ(outer.texts(), (std::vector<std::string>{"outer"}));
}
