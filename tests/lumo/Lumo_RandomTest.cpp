// The random source: a fixed value for each seed and range on every platform, one lrand48 value
// per draw, and the whole closed range.
#include "Classes/Lumo/Lumo_Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

TEST(Lumo_Random, IsOneInstance) {
    ASSERT_NE(Lumo_Random::getInstance(), nullptr);
    EXPECT_EQ(Lumo_Random::getInstance(), Lumo_Random::getInstance());
}

TEST(Lumo_Random, GivesTheFixedValueOfEachSeed) {
    // Worked by hand: the engine state after one step is 16807 · seed mod (2^31 − 1); its
    // output less 1 is r; lanes are buckets of 536870911 values of r, and r at or above
    // 4 · 536870911 = 2147483644 is drawn again.
    struct Case {
        uint32_t seed;
        int min;
        int max;
        int value;
    };
    const Case cases[] = {
        {1, 1, 4, 1},                       // r = 16806
        {0, 1, 4, 1},                       // a seed of 0 starts like 1
        {2147483647u, 1, 4, 1},             // so does the modulus itself
        {4294967295u, 1, 4, 1},             // 2^32 − 1 = 2 · modulus + 1
        {2147483646u, 1, 4, 4},             // state 2^31 − 1 − 16807, r = 2147466839
        {739806647u, 1, 4, 4},              // first r = 2147483645 is rejected, then as above
        {1479613294u, 1, 4, 4},             // first r = 2147483644 (the bound) is rejected too
        {1, 0, 0, 0},                       // one value
        {1, -3, -3, -3},                    //
        {1, 0, 2147483645, 16806},          // 2^31 − 2 values: r itself
        {1, 100, 2147483647, 16906},        // fewer values than the engine: buckets of 1
        {1, INT_MIN, INT_MAX, -2147450036}, // wider than the engine: two outputs
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Lumo_Random::draw(c.seed, c.min, c.max), c.value)
            << "seed " << c.seed << " in [" << c.min << ", " << c.max << "]";
    }
}

TEST(Lumo_Random, LanesFollowTheLrand48SequenceOneValuePerDraw) {
    srand48(20261222); // the game never seeds; the test does, to know the sequence
    std::vector<long> seeds;
    for (int i = 0; i < 25; ++i) {
        seeds.push_back(lrand48());
    }
    srand48(20261222);
    const int lanes[] = {2, 2, 4, 4, 4, 3, 2, 4, 4, 2, 4, 3, 1, 2, 3, 1, 4, 2, 4, 3, 4, 1, 3, 4};
    for (size_t i = 0; i < std::size(lanes); ++i) {
        ASSERT_EQ(Lumo_Random::getInstance()->random(1, 4), lanes[i]) << "draw " << i;
    }
    EXPECT_EQ(lrand48(), seeds.back()) << "each draw consumes exactly one lrand48 value";
}

TEST(Lumo_Random, CoversTheWholeClosedRange) {
    struct Case {
        int min;
        int max;
    };
    for (const Case c : {Case{1, 4}, Case{0, 0}, Case{-3, 2}, Case{7, 5}}) {
        const int low = std::min(c.min, c.max);
        const int high = std::max(c.min, c.max);
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            const int v = Lumo_Random::getInstance()->random(c.min, c.max);
            ASSERT_GE(v, low);
            ASSERT_LE(v, high);
            seen.insert(v);
        }
        EXPECT_EQ(static_cast<int>(seen.size()), high - low + 1) << c.min << ".." << c.max;
    }
    bool negative = false;
    bool positive = false;
    for (uint32_t i = 1; i < 200; ++i) {
        const int v = Lumo_Random::draw(i * 21474836u, INT_MIN, INT_MAX); // seeds spread out
        negative = negative || v < 0;
        positive = positive || v > 0;
    }
    EXPECT_TRUE(negative && positive) << "the full int range reaches both signs";
}
