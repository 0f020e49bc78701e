// The random source over lrand48 and the minimal-standard engine, with a fixed range mapping.
#include "Classes/Lumo/Lumo_Random.h"

#include "engine/base/Log.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace {

// The minimal-standard linear congruential engine (Park and Miller): x' = 16807 x mod 2^31 - 1.
class MinimalStandard {
public:
    static constexpr uint64_t kModulus = 2147483647u;

    explicit MinimalStandard(uint32_t seed) : m_state(seed % kModulus) {
        if (m_state == 0) {
            m_state = 1;
        }
    }

    // One output less its minimum 1: [0, kModulus - 2).
    uint64_t next() {
        m_state = m_state * 16807u % kModulus;
        return m_state - 1;
    }

private:
    uint64_t m_state;
};

// Uniform in [0, n) by rejection over `values` equally likely inputs from `next`; the bucket
// size is (values - 1) / n, as the rule of Lumo_Random::draw states.
template <typename Next>
uint64_t below(uint64_t n, uint64_t values, Next next) {
    const uint64_t scaling = (values - 1) / n;
    const uint64_t past = n * scaling;
    uint64_t r = 0;
    do {
        r = next();
    } while (r >= past);
    return r / scaling;
}

} // namespace

Lumo_Random* Lumo_Random::getInstance() {
    static Lumo_Random* instance = nullptr;
    if (!instance) {
        instance = new (std::nothrow) Lumo_Random();
        if (!instance) {
            engine::logError("FATAL: Not enough memory");
        }
    }
    return instance;
}

int Lumo_Random::random(int min, int max) {
    if (min > max) {
        std::swap(min, max);
    }
    return draw(static_cast<uint32_t>(lrand48()), min, max);
}

int Lumo_Random::draw(uint32_t seed, int min, int max) {
    MinimalStandard engine(seed);
    constexpr uint64_t kValues = MinimalStandard::kModulus - 1; // R
    const uint64_t n = static_cast<uint64_t>(static_cast<int64_t>(max) - min) + 1;
    uint64_t offset = 0;
    if (n < kValues) {
        offset = below(n, kValues, [&] { return engine.next(); });
    } else if (n == kValues) {
        offset = engine.next();
    } else {
        offset = below(n, kValues * kValues, [&] {
            const uint64_t high = engine.next();
            return high * kValues + engine.next();
        });
    }
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(offset));
}

uint64_t Lumo_Random::state() {
    // seed48 hands back the state it replaces: put it straight back.
    unsigned short probe[3] = {0, 0, 0};
    const unsigned short* old = seed48(probe);
    unsigned short keep[3] = {old[0], old[1], old[2]};
    seed48(keep);
    return uint64_t(keep[0]) | uint64_t(keep[1]) << 16 | uint64_t(keep[2]) << 32;
}

void Lumo_Random::setState(uint64_t state) {
    unsigned short words[3] = {static_cast<unsigned short>(state & 0xffff),
                               static_cast<unsigned short>((state >> 16) & 0xffff),
                               static_cast<unsigned short>((state >> 32) & 0xffff)};
    seed48(words);
}
