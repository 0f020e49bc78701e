// The random source: range, one lrand48 value per draw, and the minimal-standard engine.
#include "Classes/Lumo/Lumo_Random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>

namespace {

// The first draw of std::minstd_rand0 seeded with `seed`, mapped to [1, 4] the way a uniform
// integer distribution over a 4-value range downscales a [1, 2^31 - 2] engine, computed by hand:
// state' = seed · 16807 mod (2^31 − 1); rejection above the largest multiple of the bucket.
int expectedLane(uint32_t seed) {
    const uint64_t modulus = 2147483647u;
    uint64_t state = seed % modulus == 0 ? 1 : seed % modulus;
    const uint64_t range = modulus - 2; // engine max − min
    const uint64_t scaling = range / 4;
    const uint64_t past = 4 * scaling;
    uint64_t value;
    do {
        state = state * 16807u % modulus;
        value = state - 1;
    } while (value >= past);
    return static_cast<int>(value / scaling) + 1;
}

} // namespace

TEST(Lumo_Random, IsOneInstance) {
    ASSERT_NE(Lumo_Random::getInstance(), nullptr);
    EXPECT_EQ(Lumo_Random::getInstance(), Lumo_Random::getInstance());
}

TEST(Lumo_Random, EachDrawSeedsAFreshMinimalStandardEngineWithTheNextLrand48Value) {
    srand48(20261222); // the game never seeds; the test does, to know the sequence
    std::vector<long> seeds;
    for (int i = 0; i < 201; ++i) {
        seeds.push_back(lrand48());
    }
    srand48(20261222);
    for (size_t i = 0; i + 1 < seeds.size(); ++i) {
        ASSERT_EQ(Lumo_Random::getInstance()->random(1, 4),
                  expectedLane(static_cast<uint32_t>(seeds[i])))
            << "draw " << i << ", seed " << seeds[i];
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
}
