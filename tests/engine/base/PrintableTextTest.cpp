// Outside text made printable: control characters and broken UTF-8 replaced, the rest kept.
#include "engine/base/PrintableText.h"

#include <gtest/gtest.h>

#include <string>

TEST(PrintableText, ReplacesControlsAndBrokenSequencesAndKeepsTheRest) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"Morning Song", "Morning Song"},
        {"Été à Paris — 夜 🎵", "Été à Paris — 夜 🎵"},
        {"two\nlines\r\tand a tab", "two lines  and a tab"},
        {std::string("nul\0bell\a", 9) + "esc\x1b[31m", "nul\uFFFDbell\uFFFDesc\uFFFD[31m"},
        {"del\x7f c1\xc2\x85 next", "del\uFFFD c1\uFFFD next"},
        {"line\u2028sep", "line sep"},
        {"latin1 caf\xe9!", "latin1 caf\uFFFD!"},
        {"cut \xe2\x82", "cut \uFFFD\uFFFD"},
        {"overlong \xc0\xaf surrogate \xed\xa0\x80",
         "overlong \uFFFD\uFFFD surrogate \uFFFD\uFFFD\uFFFD"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::printableText(c.in), c.out) << c.in;
    }
}
