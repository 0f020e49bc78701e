// Floating-point text: exact round trips of what std::to_chars writes, the forms that are
// refused, and independence from the process locale.
#include "engine/base/NumberText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

template <typename T>
std::string shortest(T value) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

template <typename T>
bool sameBits(T a, T b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

template <typename T, typename Parse>
void expectRoundTrips(Parse parse) {
    using L = std::numeric_limits<T>;
    for (const T v : {T(0), -T(0), T(0.1), T(1) / T(3), T(-2.5e-7), T(123456789), L::max(),
                      L::lowest(), L::min(), L::denorm_min(), -L::denorm_min(), L::epsilon(),
                      L::infinity(), -L::infinity()}) {
        const std::string text = shortest(v);
        T back = T(42);
        ASSERT_TRUE(parse(text, back)) << text;
        EXPECT_TRUE(sameBits(back, v)) << text;
    }
    T nan = 0;
    ASSERT_TRUE(parse(shortest(L::quiet_NaN()), nan));
    EXPECT_TRUE(std::isnan(nan));
}

} // namespace

TEST(NumberText, ShortestTextReadsBackToTheSameBits) {
    expectRoundTrips<float>(engine::parseFloat);
    expectRoundTrips<double>(engine::parseDouble);
}

TEST(NumberText, RoundsLongTextCorrectlyForEachType) {
    // Just above the halfway point 1 + 2^-24 between two floats: a direct rounding goes up, a
    // detour through double would land on the halfway point and tie down to 1.
    float f = 0;
    ASSERT_TRUE(engine::parseFloat("1.00000005960464477539062500000001", f));
    EXPECT_EQ(f, std::nextafter(1.0f, 2.0f));
    double d = 0;
    ASSERT_TRUE(engine::parseDouble("0.1000000000000000055511151231257827", d));
    EXPECT_EQ(d, 0.1);
    ASSERT_TRUE(engine::parseDouble("1e5", d));
    EXPECT_EQ(d, 100000.0);
    ASSERT_TRUE(engine::parseDouble(".5", d));
    EXPECT_EQ(d, 0.5);
}

TEST(NumberText, RefusesOtherFormsAndLeavesTheTargetAlone) {
    for (const char* text : {"", " 1", "1 ", "+1", "1,5", "1.5x", "0x10", "-0x1p3", "--1", "-", ".",
                             "e5", "1e999", "-1e999", "1e-999", "abc"}) {
        double d = 7;
        float f = 7;
        EXPECT_FALSE(engine::parseDouble(text, d)) << '"' << text << '"';
        EXPECT_FALSE(engine::parseFloat(text, f)) << '"' << text << '"';
        EXPECT_EQ(d, 7);
        EXPECT_EQ(f, 7);
    }
    float f = 7;
    EXPECT_FALSE(engine::parseFloat("1e39", f)) << "beyond float, though within double";
    EXPECT_TRUE(engine::parseFloat("1e-45", f)) << "the smallest subnormal float";
    EXPECT_EQ(f, std::numeric_limits<float>::denorm_min());
}

TEST(NumberText, IgnoresAProcessLocaleWithADecimalComma) {
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    const char* comma = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name)) {
            comma = name;
            break;
        }
    }
    if (!comma) {
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    double d = 0;
    const bool dot = engine::parseDouble("2.5", d);
    double other = 0;
    const bool commaRead = engine::parseDouble("2,5", other);
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_TRUE(dot);
    EXPECT_EQ(d, 2.5);
    EXPECT_FALSE(commaRead);
}
