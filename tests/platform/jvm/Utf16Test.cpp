// UTF-8 <-> UTF-16 conversion: supplementary characters, and malformed input replaced without
// swallowing the good characters around it.
#include "platform/jvm/Utf16.h"

#include <gtest/gtest.h>

using jvm::utf16ToUtf8;
using jvm::utf8ToUtf16;

TEST(Utf16, RoundTripsEveryPlane) {
    const std::string texts[] = {
        "",
        "Gut_Check.mp3",
        std::string("nul\0inside", 10),
        "caf\xC3\xA9 \xE6\xAD\x8C",                 // U+00E9, U+6B4C
        "\xF0\x9F\x98\x80 \xF0\x9D\x84\x9E",        // U+1F600, U+1D11E
        "\xEF\xBF\xBF\xF4\x8F\xBF\xBF\xC2\x80\x7F", // U+FFFF, U+10FFFF, U+0080, U+007F
    };
    for (const std::string& text : texts) {
        EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(text)), text);
    }
    EXPECT_EQ(utf8ToUtf16("\xF0\x9F\x98\x80"), u"\U0001F600");
    EXPECT_EQ(utf8ToUtf16("\xF0\x9F\x98\x80").size(), 2u) << "a surrogate pair";
    EXPECT_EQ(utf16ToUtf8(u"\xD83D\xDE00"), "\xF0\x9F\x98\x80");
}

TEST(Utf16, ReplacesMalformedUtf8) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"a\x80z", u"a\uFFFDz"}, // stray continuation byte
        {"a\xC3", u"a\uFFFD"},   // truncated at the end
        {"\xE6\xAD"
         "z",
         u"\uFFFDz"},                                      // truncated before an ASCII byte
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                     // overlong '/'
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},           // overlong, 3 bytes
        {"\xED\xA0\xBD", u"\uFFFD\uFFFD\uFFFD"},           // an encoded surrogate (modified UTF-8)
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"\xFF"
         "ok",
         u"\uFFFDok"},
        {"\xF0\x9F\x98"
         "\xF0\x9F\x98\x80",
         u"\uFFFD\U0001F600"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8ToUtf16(c.utf8), c.utf16) << testing::PrintToString(c.utf8);
    }
}

TEST(Utf16, ReplacesUnpairedSurrogates) {
    EXPECT_EQ(utf16ToUtf8(u"a\xD83Dz"), "a\xEF\xBF\xBDz");
    EXPECT_EQ(utf16ToUtf8(u"\xDE00\xD83D"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}
