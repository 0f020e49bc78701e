// The JNI call layer over a recording fake host: results, conversions and the exact log lines of
// every member, when the method is there, missing, of another signature, or failing.
#include "Classes/Lumo/Lumo_JniManage.h"
#include "tests/support/FakeHost.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::HostType;
using engine::HostValue;
using testing_support::FakeHost;
using testing_support::LogCapture;
using Lines = std::vector<std::string>;

namespace {

constexpr const char* kClass = "org/fallbeat/test/JniManageHost";

class Lumo_JniManageTest : public ::testing::Test {
protected:
    // Info lines only: the kit's lines are Info, the failure reports of the host layer Warning.
    Lines infoLines() const {
        Lines out;
        for (const auto& line : capture.lines()) {
            if (line.level == engine::LogLevel::Info) {
                out.push_back(line.text);
            }
        }
        return out;
    }

    FakeHost host{kClass};
    LogCapture capture;
    Lumo_JniManage* jni = Lumo_JniManage::sharedManage();
};

} // namespace

TEST_F(Lumo_JniManageTest, SharedManageIsOneInstance) {
    EXPECT_NE(jni, nullptr);
    EXPECT_EQ(Lumo_JniManage::sharedManage(), jni);
}

TEST_F(Lumo_JniManageTest, VoidMembersCallTheHostWithTheirArgument) {
    host.define("resetMusicData", "()V", HostValue());
    host.define("UpdateLeaderboards", "(I)V", HostValue());
    host.define("initPlayerWithURL", "(Ljava/lang/String;)V", HostValue());

    jni->getStaticMethod(kClass, "resetMusicData");
    jni->getStaticMethodWithInt_P(kClass, "UpdateLeaderboards", -2125);
    jni->getStaticMethodWithString_P(kClass, "initPlayerWithURL",
                                     "/sdcard/Music/Ünïcode \xF0\x9F\x8E\xB8.mp3");

    ASSERT_EQ(host.calls().size(), 3u);
    EXPECT_TRUE(host.calls()[0].arguments.empty());
    EXPECT_EQ(host.calls()[1].arguments, std::vector{HostValue::ofInt(-2125)});
    EXPECT_EQ(host.calls()[2].arguments,
              std::vector{HostValue::ofString("/sdcard/Music/Ünïcode \xF0\x9F\x8E\xB8.mp3")});
    EXPECT_EQ(capture.texts(),
              (Lines{"jni:Have this fun", "jni-java Fun End", "jni:此函数存在",
                     "jni-java函数执行完毕", "jni:此函数存在", "jni-java函数执行完毕"}));
}

TEST_F(Lumo_JniManageTest, ValueMembersReturnTheHostResults) {
    host.define("getPixNumFrames", "()I", HostValue::ofInt(2125));
    host.define("isMusicPlayEnd", "()Z", HostValue::ofBoolean(true));
    host.define("getMusicCurTimes", "()D", HostValue::ofDouble(61.875));

    EXPECT_EQ(jni->getStaticMethodWithInt_R(kClass, "getPixNumFrames"), 2125);
    EXPECT_TRUE(jni->getStaticMethodWithBool_R(kClass, "isMusicPlayEnd"));
    EXPECT_DOUBLE_EQ(jni->getStaticMethodWithDouble_R(kClass, "getMusicCurTimes"), 61.875);
    // The int member's closing line carries the value; the bool and double members log nothing
    // when the method is there.
    EXPECT_EQ(capture.texts(), (Lines{"jni-java Fun End-----------return int data = 2125"}));
}

TEST_F(Lumo_JniManageTest, StringArrayLogsEachElementWithIndexAndLength) {
    host.define("getMusicName", "()[Ljava/lang/String;",
                HostValue::ofStringArray({"Run", "Gut Check", "Don't Hate Me \xF0\x9F\x98\x80"}));
    const auto titles = jni->getStaticMethodWithStrVector_R(kClass, "getMusicName");
    EXPECT_EQ(titles, (Lines{"Run", "Gut Check", "Don't Hate Me \xF0\x9F\x98\x80"}));
    EXPECT_EQ(capture.texts(), (Lines{"jni:Have this std::vector<std::string> fun", "Run, 0, 3",
                                      "Gut Check, 1, 3", "Don't Hate Me \xF0\x9F\x98\x80, 2, 3",
                                      "jni-java Fun std::vector<std::string> End"}));
}

TEST_F(Lumo_JniManageTest, EmptyAndNullStringArraysGiveAnEmptyListWithTwoLines) {
    for (const HostValue& result :
         {HostValue::ofStringArray({}), HostValue::null(HostType::StringArray)}) {
        SCOPED_TRACE(result.describe());
        capture.clear();
        host.define("getMusicURL", "()[Ljava/lang/String;", result);
        EXPECT_TRUE(jni->getStaticMethodWithStrVector_R(kClass, "getMusicURL").empty());
        EXPECT_EQ(capture.texts(), (Lines{"jni:Have this std::vector<std::string> fun",
                                          "jni-java Fun std::vector<std::string> End"}));
    }
}

TEST_F(Lumo_JniManageTest, IntArrayIsACopyCarryingItsLength) {
    host.defineSequence("getPixHeight", "()[I",
                        {HostValue::ofIntArray({713, 0, -5, 200}), HostValue::ofIntArray({}),
                         HostValue::null(HostType::IntArray)});
    const auto heights = jni->getStaticMethodWithIntp_R(kClass, "getPixHeight");
    ASSERT_TRUE(heights);
    EXPECT_EQ(*heights, (std::vector<int32_t>{713, 0, -5, 200}));

    const auto empty = jni->getStaticMethodWithIntp_R(kClass, "getPixHeight");
    ASSERT_TRUE(empty) << "an empty Java array is a buffer of length 0, not null";
    EXPECT_TRUE(empty->empty());

    EXPECT_FALSE(jni->getStaticMethodWithIntp_R(kClass, "getPixHeight")) << "null array";
    const Lines once = {"jni:Have this int[] fun", "jni-java Fun int[] End"};
    EXPECT_EQ(capture.texts(), (Lines{once[0], once[1], once[0], once[1], once[0], once[1]}));
}

TEST_F(Lumo_JniManageTest, MissingMethodsLogAndYieldTheirMissingValue) {
    // Nothing is defined: every method is missing.
    jni->getStaticMethod(kClass, "resetMusicData");
    jni->getStaticMethodWithInt_P(kClass, "UpdateLeaderboards", 3);
    jni->getStaticMethodWithString_P(kClass, "processMusicFile", "a.mp3");
    EXPECT_EQ(jni->getStaticMethodWithInt_R(kClass, "getPixNumFrames"), 0);
    EXPECT_FALSE(jni->getStaticMethodWithBool_R(kClass, "isMusicPlayEnd"));
    EXPECT_EQ(jni->getStaticMethodWithDouble_R(kClass, "getMusicTimes"), 0.0);
    EXPECT_TRUE(jni->getStaticMethodWithStrVector_R(kClass, "getMusicName").empty());
    EXPECT_FALSE(jni->getStaticMethodWithIntp_R(kClass, "getPixHeight"));
    EXPECT_EQ(capture.texts(), (Lines{
                                   "jni:Not have this fun",
                                   "jni-java Fun End",
                                   "jni:此函数不存在",
                                   "jni-java函数执行完毕",
                                   "jni:此函数不存在",
                                   "jni-java函数执行完毕",
                                   "jni:Not have this fun",
                                   "jni-java Fun End-----------return int data = 0",
                                   // the bool member logs nothing
                                   "jni:Not have this fun", // double
                                   "jni:Not have this fun",
                                   "jni-java Fun std::vector<std::string> End",
                                   "jni:Not have this int[] fun",
                                   "jni-java Fun int[] End",
                               }));
    EXPECT_TRUE(host.calls().empty());
}

TEST_F(Lumo_JniManageTest, AMethodOfAnotherSignatureIsMissing) {
    host.define("getMusicTimes", "()I", HostValue::ofInt(180)); // not "()D"
    host.define("getPixHeight", "()[Ljava/lang/String;", HostValue::ofStringArray({"1"}));
    host.define("UpdateLeaderboards", "(D)V", HostValue());
    EXPECT_EQ(jni->getStaticMethodWithDouble_R(kClass, "getMusicTimes"), 0.0);
    EXPECT_FALSE(jni->getStaticMethodWithIntp_R(kClass, "getPixHeight"));
    jni->getStaticMethodWithInt_P(kClass, "UpdateLeaderboards", 9);
    EXPECT_EQ(capture.texts(),
              (Lines{"jni:Not have this fun", "jni:Not have this int[] fun",
                     "jni-java Fun int[] End", "jni:此函数不存在", "jni-java函数执行完毕"}));
    EXPECT_TRUE(host.calls().empty());
}

TEST_F(Lumo_JniManageTest, AFailingHostMethodYieldsTheMissingValueAfterTheFoundLine) {
    host.defineFailing("getPixNumFrames", "()I");
    host.defineFailing("getMusicName", "()[Ljava/lang/String;");
    host.defineFailing("getMusicTimes", "()D");
    host.defineFailing("isMusicPlayEnd", "()Z");
    host.defineFailing("getPixHeight", "()[I");
    EXPECT_EQ(jni->getStaticMethodWithInt_R(kClass, "getPixNumFrames"), 0);
    EXPECT_TRUE(jni->getStaticMethodWithStrVector_R(kClass, "getMusicName").empty());
    EXPECT_EQ(jni->getStaticMethodWithDouble_R(kClass, "getMusicTimes"), 0.0);
    EXPECT_FALSE(jni->getStaticMethodWithBool_R(kClass, "isMusicPlayEnd"));
    EXPECT_FALSE(jni->getStaticMethodWithIntp_R(kClass, "getPixHeight"));
    EXPECT_EQ(infoLines(), (Lines{"jni-java Fun End-----------return int data = 0",
                                  "jni:Have this std::vector<std::string> fun",
                                  "jni-java Fun std::vector<std::string> End",
                                  "jni:Have this int[] fun", "jni-java Fun int[] End"}));
    EXPECT_EQ(host.calls().size(), 5u);
    EXPECT_EQ(capture.lines().size() - infoLines().size(), 5u) << "each failure is reported";
}

TEST_F(Lumo_JniManageTest, NullNamesAreMissingMethods) {
    EXPECT_EQ(jni->getStaticMethodWithInt_R(nullptr, "getPixNumFrames"), 0);
    EXPECT_EQ(jni->getStaticMethodWithDouble_R(kClass, nullptr), 0.0);
    EXPECT_EQ(capture.texts(),
              (Lines{"jni:Not have this fun", "jni-java Fun End-----------return int data = 0",
                     "jni:Not have this fun"}));
}

TEST_F(Lumo_JniManageTest, AnUninstalledHostIsGone) {
    host.define("getPixNumFrames", "()I", HostValue::ofInt(4));
    EXPECT_EQ(jni->getStaticMethodWithInt_R(kClass, "getPixNumFrames"), 4);
    host.uninstall();
    EXPECT_EQ(jni->getStaticMethodWithInt_R(kClass, "getPixNumFrames"), 0);
    host.install();
    EXPECT_EQ(jni->getStaticMethodWithInt_R(kClass, "getPixNumFrames"), 4);
    EXPECT_EQ(host.callCount("getPixNumFrames"), 2) << "no call is recorded while uninstalled";
}
