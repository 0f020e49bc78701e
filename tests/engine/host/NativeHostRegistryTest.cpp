// The native backend: exact-signature lookup, calls with every value shape, failures, and the
// host-call utility's backend switch.
#include "engine/host/NativeHostRegistry.h"
#include "engine/host/HostCall.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

using engine::HostCall;
using engine::HostType;
using engine::HostValue;
using engine::NativeHostRegistry;
using testing_support::LogCapture;

namespace {

constexpr const char* kClass = "org/fallbeat/test/Registry";

class NativeHostRegistryTest : public ::testing::Test {
protected:
    void TearDown() override { NativeHostRegistry::shared().removeClass(kClass); }
    NativeHostRegistry& registry = NativeHostRegistry::shared();
};

} // namespace

TEST_F(NativeHostRegistryTest, LookupMatchesClassNameAndSignatureExactly) {
    ASSERT_TRUE(registry.add(kClass, "getPixNumFrames", "()I",
                             [](auto) { return HostValue::ofInt(2125); }));
    auto found = HostCall::findStaticMethod(kClass, "getPixNumFrames", "()I");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->call(), HostValue::ofInt(2125));
    EXPECT_EQ(found->name(), "getPixNumFrames");
    EXPECT_EQ(found->classPath(), kClass);

    LogCapture capture;
    EXPECT_FALSE(HostCall::findStaticMethod(kClass, "getPixNumFrames", "()D"));
    EXPECT_FALSE(HostCall::findStaticMethod(kClass, "getPixNumFrames", "()Z"));
    EXPECT_FALSE(HostCall::findStaticMethod(kClass, "getpixnumframes", "()I"));
    EXPECT_FALSE(HostCall::findStaticMethod("org/fallbeat/test/Other", "getPixNumFrames", "()I"));
    EXPECT_FALSE(HostCall::findStaticMethod(nullptr, "getPixNumFrames", "()I"));
    EXPECT_FALSE(HostCall::findStaticMethod(kClass, nullptr, "()I"));
    EXPECT_FALSE(HostCall::findStaticMethod(kClass, "", "()I"));
    EXPECT_TRUE(capture.lines().empty()) << "a failed lookup logs nothing";
}

TEST_F(NativeHostRegistryTest, OverloadsCoexistAndReplacementKeepsFoundHandles) {
    registry.add(kClass, "value", "()I", [](auto) { return HostValue::ofInt(1); });
    registry.add(kClass, "value", "()D", [](auto) { return HostValue::ofDouble(2.5); });
    EXPECT_EQ(HostCall::findStaticMethod(kClass, "value", "()I")->call(), HostValue::ofInt(1));
    EXPECT_EQ(HostCall::findStaticMethod(kClass, "value", "()D")->call(), HostValue::ofDouble(2.5));

    auto old = HostCall::findStaticMethod(kClass, "value", "()I");
    registry.add(kClass, "value", "()I", [](auto) { return HostValue::ofInt(7); });
    EXPECT_EQ(HostCall::findStaticMethod(kClass, "value", "()I")->call(), HostValue::ofInt(7));
    EXPECT_TRUE(registry.remove(kClass, "value", "()I"));
    EXPECT_FALSE(registry.remove(kClass, "value", "()I"));
    EXPECT_EQ(old->call(), HostValue::ofInt(1)) << "a found handle outlives removal";
    EXPECT_FALSE(HostCall::findStaticMethod(kClass, "value", "()I"));
    EXPECT_TRUE(registry.contains(kClass, "value", "()D"));
}

TEST_F(NativeHostRegistryTest, CarriesEveryValueShapeBothWays) {
    std::vector<HostValue> received;
    registry.add(kClass, "take", "(IZDLjava/lang/String;[Ljava/lang/String;[I)[I",
                 [&](std::span<const HostValue> args) {
                     received.assign(args.begin(), args.end());
                     return HostValue::ofIntArray({3, 1, 4, 1, 5});
                 });
    const std::vector<HostValue> args = {
        HostValue::ofInt(-7),
        HostValue::ofBoolean(true),
        HostValue::ofDouble(183.25),
        HostValue::ofString("Gut Check \xF0\x9F\x8E\xB5"),
        HostValue::null(HostType::StringArray),
        HostValue::ofIntArray({}),
    };
    auto method = HostCall::findStaticMethod(kClass, "take",
                                             "(IZDLjava/lang/String;[Ljava/lang/String;[I)[I");
    ASSERT_TRUE(method);
    const auto result = method->call(args);
    ASSERT_TRUE(result);
    ASSERT_NE(result->intArray(), nullptr);
    EXPECT_EQ(*result->intArray(), (std::vector<int32_t>{3, 1, 4, 1, 5}));
    EXPECT_EQ(received, args);
    EXPECT_EQ(received[4].stringArray(), nullptr);
    ASSERT_NE(received[5].intArray(), nullptr);
    EXPECT_TRUE(received[5].intArray()->empty());
}

TEST_F(NativeHostRegistryTest, NullArraysComeBackAsNull) {
    registry.add(kClass, "names", "()[Ljava/lang/String;",
                 [](auto) { return HostValue::null(HostType::StringArray); });
    registry.add(kClass, "heights", "()[I",
                 [](auto) { return HostValue::null(HostType::IntArray); });
    const auto names = HostCall::findStaticMethod(kClass, "names", "()[Ljava/lang/String;")->call();
    const auto heights = HostCall::findStaticMethod(kClass, "heights", "()[I")->call();
    ASSERT_TRUE(names && heights);
    EXPECT_TRUE(names->isNull());
    EXPECT_EQ(names->stringArray(), nullptr);
    EXPECT_EQ(heights->intArray(), nullptr);
}

TEST_F(NativeHostRegistryTest, FailingOrMistypedFunctionsYieldNoResultAndLog) {
    registry.add(kClass, "broken", "()D", [](auto) { return std::nullopt; });
    registry.add(kClass, "mistyped", "()D", [](auto) { return HostValue::ofInt(3); });
    registry.add(kClass, "voidOk", "()V", [](auto) { return HostValue(); });
    LogCapture capture;
    EXPECT_FALSE(HostCall::findStaticMethod(kClass, "broken", "()D")->call());
    EXPECT_FALSE(HostCall::findStaticMethod(kClass, "mistyped", "()D")->call());
    EXPECT_EQ(HostCall::findStaticMethod(kClass, "voidOk", "()V")->call(), HostValue());
    ASSERT_EQ(capture.lines().size(), 2u);
    EXPECT_EQ(capture.lines()[0].text, "host: native org/fallbeat/test/Registry.broken()D failed");
    EXPECT_EQ(capture.lines()[1].text,
              "host: org/fallbeat/test/Registry.mistyped()D returned int 3, not double");
}

TEST_F(NativeHostRegistryTest, RejectsUnsupportedRegistrationsAndLookups) {
    LogCapture capture;
    EXPECT_FALSE(registry.add(kClass, "wide", "()J", [](auto) { return HostValue(); }));
    EXPECT_FALSE(registry.add(kClass, "", "()V", [](auto) { return HostValue(); }));
    EXPECT_FALSE(registry.add(kClass, "empty", "()V", nullptr));
    EXPECT_FALSE(registry.contains(kClass, "wide", "()J"));
    EXPECT_FALSE(HostCall::findStaticMethod(kClass, "wide", "()J"));
    EXPECT_EQ(capture.lines().size(), 4u);
    EXPECT_EQ(capture.lines().back().text,
              "host: unsupported signature \"()J\" for org/fallbeat/test/Registry.wide");
}

TEST_F(NativeHostRegistryTest, InstalledBackendReplacesTheRegistryUntilRestored) {
    registry.add(kClass, "ping", "()Z", [](auto) { return HostValue::ofBoolean(true); });
    NativeHostRegistry other;
    other.add(kClass, "ping", "()Z", [](auto) { return HostValue::ofBoolean(false); });

    EXPECT_EQ(HostCall::setBackend(&other), &registry);
    EXPECT_EQ(&HostCall::backend(), &other);
    EXPECT_EQ(HostCall::findStaticMethod(kClass, "ping", "()Z")->call(),
              HostValue::ofBoolean(false));
    EXPECT_EQ(HostCall::setBackend(nullptr), &other);
    EXPECT_EQ(HostCall::findStaticMethod(kClass, "ping", "()Z")->call(),
              HostValue::ofBoolean(true));
}

TEST(HostValue, DescribesEveryShape) {
    EXPECT_EQ(HostValue().describe(), "void");
    EXPECT_EQ(HostValue::ofInt(-3).describe(), "int -3");
    EXPECT_EQ(HostValue::ofBoolean(true).describe(), "boolean true");
    EXPECT_EQ(HostValue::ofDouble(0.5).describe(), "double 0.5");
    EXPECT_EQ(HostValue::ofString("a").describe(), "string \"a\"");
    EXPECT_EQ(HostValue::null(HostType::String).describe(), "string null");
    EXPECT_EQ(HostValue::ofStringArray({"a", "b"}).describe(), "string[2] {\"a\", \"b\"}");
    EXPECT_EQ(HostValue::ofIntArray({1, 2}).describe(), "int[2] {1, 2}");
    EXPECT_EQ(HostValue::null(HostType::IntArray).describe(), "int[] null");
    EXPECT_NE(HostValue::null(HostType::IntArray), HostValue::ofIntArray({}));
}
