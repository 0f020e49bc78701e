// The JVM host backend against a real VM: exact-signature lookups, every value shape both ways,
// supplementary characters, Java exceptions, local references, threads and class loaders.
#include "JvmTest.h"

#include "Classes/Lumo/Lumo_HostActivity.h"
#include "engine/host/HostCall.h"
#include "platform/jvm/JvmThread.h"
#include "tests/support/LogCapture.h"

#include <thread>

using engine::HostCall;
using engine::HostType;
using engine::HostValue;
using jvm_test::JvmTest;
using testing_support::LogCapture;
using Texts = std::vector<std::string>;

namespace {

// A title with characters of every plane: U+1F600, U+00E9, U+6B4C, U+1D11E and a NUL.
using namespace std::string_literals;
const std::string kEmojiText = "\xF0\x9F\x98\x80 caf\xC3\xA9 \xE6\xAD\x8C \xF0\x9D\x84\x9E\0end"s;

} // namespace

TEST_F(JvmTest, LookupNeedsTheExactSignature) {
    LogCapture capture;
    EXPECT_TRUE(HostCall::findStaticMethod(kLumoHostActivityClassPath, "getPixNumFrames", "()I"));
    EXPECT_FALSE(HostCall::findStaticMethod(kLumoHostActivityClassPath, "getPixNumFrames", "()D"));
    EXPECT_FALSE(HostCall::findStaticMethod(kLumoHostActivityClassPath, "getPixNumFrames", "(I)I"));
    EXPECT_FALSE(HostCall::findStaticMethod(jvm_test::kBareHost, "getMusicTimes", "()D"));
    EXPECT_FALSE(
        HostCall::findStaticMethod(jvm_test::kBareHost, "getMusicName", "()[Ljava/lang/String;"));
    EXPECT_FALSE(HostCall::findStaticMethod("org/fallbeat/test/NoSuchHost", "playMusic", "()V"));
    EXPECT_TRUE(capture.lines().empty()) << "failed lookups log nothing";
    // No NoSuchMethodError or NoClassDefFoundError is left pending: the VM still answers.
    JNIEnv* env = jvm::JvmThread::env(vm());
    ASSERT_NE(env, nullptr);
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(callHost("getMusicTimes", "()I", {}, jvm_test::kBareHost), HostValue::ofInt(180));
}

TEST_F(JvmTest, CarriesPrimitivesAndStringsBothWays) {
    EXPECT_EQ(callHost("mix", "(IZDLjava/lang/String;)I",
                       {HostValue::ofInt(7), HostValue::ofBoolean(true), HostValue::ofDouble(2.5),
                        HostValue::ofString("abc")}),
              HostValue::ofInt(7 + 1000 + 25 + 3));
    EXPECT_EQ(callHost("mix", "(IZDLjava/lang/String;)I",
                       {HostValue::ofInt(-1), HostValue::ofBoolean(false), HostValue::ofDouble(0.0),
                        HostValue::null(HostType::String)}),
              HostValue::ofInt(-2));
    EXPECT_EQ(callHost("echo", "(Ljava/lang/String;)Ljava/lang/String;",
                       {HostValue::null(HostType::String)}),
              HostValue::null(HostType::String));
}

TEST_F(JvmTest, SupplementaryCharactersSurviveBothWays) {
    // Native to Java: Java sees the right code points, not surrogates encoded one by one.
    const auto codePoints =
        callHost("codePointsOf", "(Ljava/lang/String;)[I", {HostValue::ofString(kEmojiText)});
    ASSERT_TRUE(codePoints && codePoints->intArray());
    const std::vector<int32_t> expected = {0x1F600, ' ', 'c',     'a', 'f', 0xE9, ' ',
                                           0x6B4C,  ' ', 0x1D11E, 0,   'e', 'n',  'd'};
    EXPECT_EQ(*codePoints->intArray(), expected);
    // And back.
    EXPECT_EQ(callHost("echo", "(Ljava/lang/String;)Ljava/lang/String;",
                       {HostValue::ofString(kEmojiText)}),
              HostValue::ofString(kEmojiText));
    // Java to native: titles made in Java from UTF-16 escapes.
    callHost("useEmojiTitles", "()V");
    EXPECT_EQ(callHost("getMusicName", "()[Ljava/lang/String;"),
              HostValue::ofStringArray(
                  {"\xF0\x9F\x98\x80 Smile", "Clef \xF0\x9D\x84\x9E", "\xE6\xAD\x8C"}));
}

TEST_F(JvmTest, ArraysNullEmptyAndSeveralBothWays) {
    const HostValue texts[] = {HostValue::null(HostType::StringArray), HostValue::ofStringArray({}),
                               HostValue::ofStringArray({"one", "", kEmojiText})};
    for (const HostValue& value : texts) {
        EXPECT_EQ(callHost("echoTexts", "([Ljava/lang/String;)[Ljava/lang/String;", {value}),
                  value);
    }
    const HostValue ints[] = {HostValue::null(HostType::IntArray), HostValue::ofIntArray({}),
                              HostValue::ofIntArray({713, -1, 0, 2147483647, -2147483647 - 1})};
    for (const HostValue& value : ints) {
        EXPECT_EQ(callHost("echoInts", "([I)[I", {value}), value);
    }
    // A null element of a Java string array reads as an empty text.
    callHost("useTitlesWithNull", "()V");
    EXPECT_EQ(callHost("getMusicName", "()[Ljava/lang/String;"),
              HostValue::ofStringArray({"a", "", "b"}));
}

TEST_F(JvmTest, AThrowingHostMethodIsClearedLoggedAndYieldsNoResult) {
    callHost("setFailing", "(Ljava/lang/String;)V", {HostValue::ofString("getMusicCurTimes")});
    LogCapture capture;
    auto method = HostCall::findStaticMethod(kLumoHostActivityClassPath, "getMusicCurTimes", "()D");
    ASSERT_TRUE(method);
    EXPECT_FALSE(method->call());
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].level, engine::LogLevel::Warning);
    EXPECT_EQ(capture.lines()[0].text,
              "jni: org/fallbeat/app/AppActivity.getMusicCurTimes()D threw "
              "java.lang.IllegalStateException: host failure in getMusicCurTimes");
    JNIEnv* env = jvm::JvmThread::env(vm());
    EXPECT_FALSE(env->ExceptionCheck());
    callHost("setFailing", "(Ljava/lang/String;)V", {HostValue::ofString("")});
    EXPECT_EQ(callHost("getMusicCurTimes", "()D"), HostValue::ofDouble(0.0));
}

TEST_F(JvmTest, LocalReferencesAreReleased) {
    // Every result, element and argument the host tracks must be collectable once the calls
    // are done: this thread made the VM, so a leaked local reference would live until exit.
    callHost("useManyTitles", "(I)V", {HostValue::ofInt(300)});
    callHost("setHeights", "([I)V", {HostValue::ofIntArray({1, 2, 3})});
    for (int i = 0; i < 3; ++i) {
        const auto titles = callHost("getMusicName", "()[Ljava/lang/String;");
        ASSERT_TRUE(titles && titles->stringArray());
        EXPECT_EQ(titles->stringArray()->size(), 300u);
        EXPECT_EQ(titles->stringArray()->back(), "Song 299");
        EXPECT_TRUE(callHost("getPixHeight", "()[I"));
        callHost("processMusicFile", "(Ljava/lang/String;)V", {HostValue::ofString("x.mp3")});
        callHost("echo", "(Ljava/lang/String;)Ljava/lang/String;", {HostValue::ofString("e")});
    }
    const auto tracked = callHost("trackedCount", "()I");
    ASSERT_TRUE(tracked);
    EXPECT_EQ(tracked->toInt(), 3 * (301 + 1 + 1 + 1));
    EXPECT_EQ(liveTracked(), 0);
}

TEST_F(JvmTest, AThreadUnknownToTheVmIsAttached) {
    callHost("setTimes", "(DD)V", {HostValue::ofDouble(200.0), HostValue::ofDouble(3.25)});
    std::optional<HostValue> position;
    bool attachedDuring = false;
    std::thread worker([&] {
        void* env = nullptr;
        const bool before = vm()->GetEnv(&env, JNI_VERSION_1_6) == JNI_OK;
        auto method =
            HostCall::findStaticMethod(kLumoHostActivityClassPath, "getMusicCurTimes", "()D");
        position = method ? method->call() : std::nullopt;
        method.reset();
        attachedDuring = !before && vm()->GetEnv(&env, JNI_VERSION_1_6) == JNI_OK;
    });
    worker.join();
    EXPECT_TRUE(attachedDuring);
    EXPECT_EQ(position, HostValue::ofDouble(3.25));
}

TEST_F(JvmTest, FindsHostClassesThroughAGivenClassLoader) {
    JNIEnv* env = jvm::JvmThread::env(vm());
    jclass loaderClass = env->FindClass("java/lang/ClassLoader");
    jmethodID systemLoader =
        env->GetStaticMethodID(loaderClass, "getSystemClassLoader", "()Ljava/lang/ClassLoader;");
    jobject loader = env->CallStaticObjectMethod(loaderClass, systemLoader);
    ASSERT_FALSE(env->ExceptionCheck());
    ASSERT_NE(loader, nullptr);
    {
        jvm::JvmHostBackend viaLoader(vm(), loader);
        engine::HostBackend* previous = HostCall::setBackend(&viaLoader);
        callHost("setNumFrames", "(I)V", {HostValue::ofInt(77)});
        EXPECT_EQ(callHost("getPixNumFrames", "()I"), HostValue::ofInt(77));
        EXPECT_FALSE(HostCall::findStaticMethod("org/fallbeat/test/NoSuchHost", "x", "()V"));
        EXPECT_FALSE(env->ExceptionCheck());
        HostCall::setBackend(previous);
    }
    env->DeleteLocalRef(loader);
    env->DeleteLocalRef(loaderClass);
}
