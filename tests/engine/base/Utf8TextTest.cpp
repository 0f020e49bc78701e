// Character counts, cuts and the caseless match of typed text over UTF-8.
#include "engine/base/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

TEST(Utf8Text, FoldsCapitalsOfLatinGreekAndCyrillic) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"ABC xyz 09", "abc xyz 09"},
        {"ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏ", "àáâãäåæçèéêëìíîï"},
        {"ÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞß", "ðñòóôõö×øùúûüýþß"},     // not ×, ß has no capital here
        {"ĀāĂĄĆČĎĐĒĚĞĢĦĨĮĲĴĶ", "āāăąćčďđēěğģħĩįĳĵķ"}, // capitals even up to U+0137
        {"ĸĹĻĽĿŁŃŅŇŉ", "ĸĺļľŀłńņňŉ"},                 // odd from U+0139, kra and 'n stay
        {"ŊŌŐŒŔŘŚŞŠŢŤŦŨŮŰŲŴŶ", "ŋōőœŕřśşšţťŧũůűųŵŷ"}, // even again from U+014A
        {"ŸŹŻŽſ", "ÿźżžs"},
        {"İı", "iı"}, // dotted capital I is i; dotless i is a small letter
        {"ΑΒΓΩ ΆΈΉΊΌΎΏ ς", "αβγω άέήίόύώ σ"},
        {"ЀЁЏ АБЯ", "ѐёџ абя"},
        {"Ǆ ẞ 夜 🎵", "Ǆ ẞ 夜 🎵"}, // outside the ranges: kept
        {"bad \xff\xc3", "bad \xff\xc3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::foldCase(c.in), c.out) << c.in;
    }
}

TEST(Utf8Text, MatchesIgnoringCaseAndPlainLettersMatchAccentedOnes) {
    const struct {
        const char* text;
        const char* needle;
        bool found;
    } cases[] = {
        {"Björk", "ö", true},
        {"Björk", "BJÖRK", true},
        {"Björk", "bjork", true},  // a plain letter matches its accented forms
        {"Bjork", "björk", false}, // an accented letter matches only itself
        {"Björk", "bjórk", false},
        {"Sigur Rós", "ros", true},
        {"Mötley Crüe", "motley cr", true},
        {"Łódź", "lodz", true},
        {"Straße", "strasse", false}, // no expansions
        {"Ελληνικά", "ΕΛΛΗΝ", true},
        {"Кино", "КИНО", true},
        {"Café", "cafe ", false},
        {"", "", true},
        {"Rain", "", true},
        {"a\xff"
         "b",
         "\xff"
         "b",
         true}, // stray bytes match themselves only
        {"a\xfe"
         "b",
         "\xff"
         "b",
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::containsCaseless(c.text, c.needle), c.found)
            << c.text << " / " << c.needle;
    }
}

TEST(Utf8Text, CountsAndCutsWholeCharacters) {
    EXPECT_EQ(engine::utf8Length("Björk 夜🎵"), 8u);
    EXPECT_EQ(engine::utf8Length("a\xff\xc3"), 3u); // each stray byte counts once
    EXPECT_EQ(engine::utf8Prefix("Björk", 3), "Bjö");
    EXPECT_EQ(engine::utf8Prefix("夜🎵x", 2), "夜🎵");
    EXPECT_EQ(engine::utf8Prefix("ab", 5), "ab");
    EXPECT_EQ(engine::utf8DropLast("Bjö"), "Bj");
    EXPECT_EQ(engine::utf8DropLast("a🎵"), "a");
    EXPECT_EQ(engine::utf8DropLast("a夜"), "a");
    EXPECT_EQ(engine::utf8DropLast("ab\xa9"), "ab"); // a stray continuation byte alone
    EXPECT_EQ(engine::utf8DropLast("x"), "");
    EXPECT_EQ(engine::utf8DropLast(""), "");
    EXPECT_TRUE(engine::isValidUtf8("Café 🎵"));
    EXPECT_FALSE(engine::isValidUtf8("caf\xe9"));
    EXPECT_FALSE(engine::isValidUtf8("\xed\xa0\x80")); // a surrogate
}
