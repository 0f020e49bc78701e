// Every member of the JNI call layer and the music facade against the Java stand-in of the
// host activity in a real VM: results, what Java received, and the exact log lines.
#include "JvmTest.h"

#include "Classes/Lumo/Lumo_HostActivity.h"
#include "Classes/Lumo/Lumo_JniManage.h"
#include "Classes/Lumo/Lumo_MusicManager.h"
#include "engine/host/HostCall.h"
#include "tests/support/LogCapture.h"

#include <functional>

using engine::HostType;
using engine::HostValue;
using jvm_test::JvmTest;
using testing_support::LogCapture;
using Texts = std::vector<std::string>;

namespace {

constexpr const char* kHost = kLumoHostActivityClassPath;

Lumo_JniManage& jni() {
    return *Lumo_JniManage::sharedManage();
}

} // namespace

TEST_F(JvmTest, VoidMembersReachJavaWithTheirArguments) {
    const std::string path = "/sdcard/Music/\xF0\x9F\x8E\xB8 Ri\xC3\xB1"
                             "a.mp3";
    LogCapture capture;
    jni().getStaticMethod(kHost, "resetMusicData");
    jni().getStaticMethodWithInt_P(kHost, "UpdateLeaderboards", 2125);
    jni().getStaticMethodWithString_P(kHost, "processMusicFile", path);
    EXPECT_EQ(capture.texts(),
              (Texts{"jni:Have this fun", "jni-java Fun End", "jni:此函数存在",
                     "jni-java函数执行完毕", "jni:此函数存在", "jni-java函数执行完毕"}));
    EXPECT_EQ(takeHostCalls(), (Texts{"resetMusicData", "UpdateLeaderboards(2125)",
                                      "processMusicFile(" + path + ")"}));
    EXPECT_EQ(callHost("lastText", "()Ljava/lang/String;"), HostValue::ofString(path));
}

TEST_F(JvmTest, ValueMembersReturnJavaResults) {
    callHost("setNumFrames", "(I)V", {HostValue::ofInt(2125)});
    callHost("setEnded", "(Z)V", {HostValue::ofBoolean(true)});
    callHost("setTimes", "(DD)V", {HostValue::ofDouble(241.625), HostValue::ofDouble(0.125)});
    LogCapture capture;
    EXPECT_EQ(jni().getStaticMethodWithInt_R(kHost, "getPixNumFrames"), 2125);
    EXPECT_TRUE(jni().getStaticMethodWithBool_R(kHost, "isMusicPlayEnd"));
    EXPECT_EQ(jni().getStaticMethodWithDouble_R(kHost, "getMusicTimes"), 241.625);
    EXPECT_EQ(jni().getStaticMethodWithDouble_R(kHost, "getMusicCurTimes"), 0.125);
    EXPECT_EQ(capture.texts(), (Texts{"jni-java Fun End-----------return int data = 2125"}));
}

TEST_F(JvmTest, StringArrayMemberLogsEveryTitle) {
    callHost("setTitles", "([Ljava/lang/String;)V",
             {HostValue::ofStringArray({"Run", "Gut Check", "\xF0\x9F\x98\x80"})});
    LogCapture capture;
    EXPECT_EQ(jni().getStaticMethodWithStrVector_R(kHost, "getMusicName"),
              (Texts{"Run", "Gut Check", "\xF0\x9F\x98\x80"}));
    EXPECT_EQ(capture.texts(),
              (Texts{"jni:Have this std::vector<std::string> fun", "Run, 0, 3", "Gut Check, 1, 3",
                     "\xF0\x9F\x98\x80, 2, 3", "jni-java Fun std::vector<std::string> End"}));

    for (const HostValue& value :
         {HostValue::ofStringArray({}), HostValue::null(HostType::StringArray)}) {
        callHost("setUrls", "([Ljava/lang/String;)V", {value});
        capture.clear();
        EXPECT_TRUE(jni().getStaticMethodWithStrVector_R(kHost, "getMusicURL").empty());
        EXPECT_EQ(capture.texts(), (Texts{"jni:Have this std::vector<std::string> fun",
                                          "jni-java Fun std::vector<std::string> End"}))
            << value.describe();
    }
}

TEST_F(JvmTest, IntArrayMemberCopiesSeveralEmptyOrNull) {
    LogCapture capture;
    for (const HostValue& value : {HostValue::ofIntArray({713, 0, 355}), HostValue::ofIntArray({}),
                                   HostValue::null(HostType::IntArray)}) {
        callHost("setHeights", "([I)V", {value});
        const auto heights = jni().getStaticMethodWithIntp_R(kHost, "getPixHeight");
        if (value.isNull()) {
            EXPECT_FALSE(heights);
        } else {
            ASSERT_TRUE(heights);
            EXPECT_EQ(*heights, *value.intArray());
        }
    }
    EXPECT_EQ(capture.count("jni:Have this int[] fun"), 3);
    EXPECT_EQ(capture.count("jni-java Fun int[] End"), 3);
    EXPECT_EQ(capture.lines().size(), 6u);
}

TEST_F(JvmTest, MissingMethodsAndWrongSignaturesYieldTheMissingValues) {
    LogCapture capture;
    // BareHost has "getMusicTimes" only as "()I".
    EXPECT_EQ(jni().getStaticMethodWithDouble_R(jvm_test::kBareHost, "getMusicTimes"), 0.0);
    EXPECT_EQ(capture.texts(), (Texts{"jni:Not have this fun"}));
    EXPECT_EQ(jni().getStaticMethodWithDouble_R(jvm_test::kBareHost, "getMusicCurTimes"), 12.5);

    capture.clear();
    jni().getStaticMethod(jvm_test::kBareHost, "playMusic");
    jni().getStaticMethodWithInt_P(kHost, "getPixNumFrames", 1); // "()I", not "(I)V"
    jni().getStaticMethodWithString_P("org/fallbeat/test/NoSuchHost", "processMusicFile", "a");
    EXPECT_EQ(jni().getStaticMethodWithInt_R(kHost, "getMusicTimes"), 0); // "()D"
    EXPECT_FALSE(jni().getStaticMethodWithBool_R(kHost, "getPixNumFrames"));
    EXPECT_TRUE(jni().getStaticMethodWithStrVector_R(kHost, "getPixHeight").empty());
    EXPECT_FALSE(jni().getStaticMethodWithIntp_R(kHost, "getMusicName"));
    EXPECT_EQ(capture.texts(),
              (Texts{"jni:Not have this fun", "jni-java Fun End", "jni:此函数不存在",
                     "jni-java函数执行完毕", "jni:此函数不存在", "jni-java函数执行完毕",
                     "jni:Not have this fun", "jni-java Fun End-----------return int data = 0",
                     "jni:Not have this fun", "jni-java Fun std::vector<std::string> End",
                     "jni:Not have this int[] fun", "jni-java Fun int[] End"}));
    EXPECT_TRUE(takeHostCalls().empty());
}

TEST_F(JvmTest, AThrowingHostMethodGivesTheMissingValueOfEveryMember) {
    struct Case {
        const char* method;
        std::function<bool()> yieldsMissingValue;
    };
    const Case cases[] = {
        {"getPixNumFrames",
         [] { return jni().getStaticMethodWithInt_R(kHost, "getPixNumFrames") == 0; }},
        {"isMusicPlayEnd",
         [] { return !jni().getStaticMethodWithBool_R(kHost, "isMusicPlayEnd"); }},
        {"getMusicTimes",
         [] { return jni().getStaticMethodWithDouble_R(kHost, "getMusicTimes") == 0.0; }},
        {"getMusicName",
         [] { return jni().getStaticMethodWithStrVector_R(kHost, "getMusicName").empty(); }},
        {"getPixHeight", [] { return !jni().getStaticMethodWithIntp_R(kHost, "getPixHeight"); }},
        {"playMusic",
         [] {
             jni().getStaticMethod(kHost, "playMusic");
             return true;
         }},
        {"UpdateLeaderboards",
         [] {
             jni().getStaticMethodWithInt_P(kHost, "UpdateLeaderboards", 5);
             return true;
         }},
    };
    callHost("setNumFrames", "(I)V", {HostValue::ofInt(9)});
    callHost("setEnded", "(Z)V", {HostValue::ofBoolean(true)});
    callHost("setTimes", "(DD)V", {HostValue::ofDouble(1.0), HostValue::ofDouble(1.0)});
    callHost("setTitles", "([Ljava/lang/String;)V", {HostValue::ofStringArray({"a"})});
    callHost("setHeights", "([I)V", {HostValue::ofIntArray({1})});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        callHost("setFailing", "(Ljava/lang/String;)V", {HostValue::ofString(c.method)});
        LogCapture capture;
        EXPECT_TRUE(c.yieldsMissingValue());
        int warnings = 0;
        for (const auto& line : capture.lines()) {
            warnings += line.level == engine::LogLevel::Warning ? 1 : 0;
        }
        EXPECT_EQ(warnings, 1);
    }
    callHost("setFailing", "(Ljava/lang/String;)V", {HostValue::ofString("")});
    EXPECT_EQ(jni().getStaticMethodWithInt_R(kHost, "getPixNumFrames"), 9) << "the VM recovered";
}

TEST_F(JvmTest, MusicFacadeDrivesTheJavaHost) {
    callHost("setTitles", "([Ljava/lang/String;)V",
             {HostValue::ofStringArray({"A \xF0\x9F\x8E\xB5", "B"})});
    callHost("setUrls", "([Ljava/lang/String;)V",
             {HostValue::ofStringArray({"/m/a \xF0\x9F\x8E\xB5.mp3", "/m/b.ogg"})});
    callHost("setTimes", "(DD)V", {HostValue::ofDouble(183.5), HostValue::ofDouble(42.0)});
    callHost("setScan", "(ZI)V", {HostValue::ofBoolean(true), HostValue::ofInt(4321)});
    Lumo_MusicManager::beginMusicScan();
    EXPECT_TRUE(Lumo_MusicManager::isMusicScanning());
    EXPECT_EQ(Lumo_MusicManager::getMusicScanCount(), 4321);
    Lumo_MusicManager::resetMusicData();
    EXPECT_EQ(Lumo_MusicManager::getMusicName(), (Texts{"A \xF0\x9F\x8E\xB5", "B"}));
    const Texts urls = Lumo_MusicManager::getMusicURL();
    EXPECT_EQ(urls, (Texts{"/m/a \xF0\x9F\x8E\xB5.mp3", "/m/b.ogg"}));
    Lumo_MusicManager::initPlayerWithURL(urls[0].c_str());
    Lumo_MusicManager::playMusic();
    EXPECT_EQ(Lumo_MusicManager::getMusicCurTimes(), 42.0);
    EXPECT_EQ(Lumo_MusicManager::getMusicTimes(), 183.5);
    EXPECT_FALSE(Lumo_MusicManager::isMusicPlayEnd());
    Lumo_MusicManager::pauseMusic();
    Lumo_MusicManager::stopMusic();
    EXPECT_EQ(takeHostCalls(),
              (Texts{"beginMusicScan", "isMusicScanning", "getMusicScanCount", "resetMusicData",
                     "getMusicName", "getMusicURL", "initPlayerWithURL(/m/a \xF0\x9F\x8E\xB5.mp3)",
                     "playMusic", "getMusicCurTimes", "getMusicTimes", "isMusicPlayEnd",
                     "pauseMusic", "stopMusic"}));
}

TEST_F(JvmTest, SortTitlesHandsAStringArrayToJavaAndTakesItsIntArray) {
    const std::vector<std::string> titles = {"Z\u0142ota \u0141\u00F3d\u017A", "\u00C9mile",
                                             "Apple \xF0\x9F\x8E\xB5"};
    EXPECT_EQ(Lumo_MusicManager::sortTitles(titles), (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(takeHostCalls(), Texts{"sortTitles(3)"});
}

TEST_F(JvmTest, EveryHostActivityMethodExistsInTheJavaStandIn) {
    for (const auto& method : kLumoHostActivityMethods) {
        EXPECT_TRUE(engine::HostCall::findStaticMethod(kHost, method.name, method.signature))
            << method.name << method.signature;
    }
}
