// Natural order of song titles: numbers by value, no case, leading articles left out.
#include "Classes/Game/menus/NaturalOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(NaturalOrder, SortsTitlesAsAReaderWould) {
    std::vector<std::string> titles = {
        "song 10", "Song 2",   "song 1", "The Wall", "a day", "An Apple", "Theory", "track 007",
        "track 7", "track 08", "",       "the",      "Zebra", "an",       "x9y10",  "x9y9"};
    std::sort(titles.begin(), titles.end(),
              [](const std::string& a, const std::string& b) { return naturalLess(a, b); });
    EXPECT_EQ(titles, (std::vector<std::string>{"", "an", "An Apple", "a day", "song 1", "Song 2",
                                                "song 10", "the", "Theory", "track 7", "track 007",
                                                "track 08", "The Wall", "x9y9", "x9y10", "Zebra"}));
}

TEST(NaturalOrder, IsAStrictOrderEvenForTitlesThatSortAlike) {
    struct Case {
        const char* a;
        const char* b;
    };
    // Each pair sorts alike but for its bytes: exactly one of the two comes first.
    const Case cases[] = {{"Song", "song"},
                          {"The Song", "Song"},
                          {"a 1", "a 01"},
                          {"  Song", "Song"},
                          {"Été", "été"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_NE(naturalLess(c.a, c.b), naturalLess(c.b, c.a));
        EXPECT_FALSE(naturalLess(c.a, c.a));
    }
    // Digits far longer than any integer are compared without overflow.
    EXPECT_TRUE(naturalLess("take 99999999999999999999999", "take 100000000000000000000000"));
}

} // namespace
