// The kit's random source: uniform integers from a fresh minimal-standard engine per draw,
// seeded from the C library's lrand48 sequence, mapped to the range by our own rule so that a
// seed gives the same value with every compiler and C++ library.
#pragma once

#include <cstdint>

// Process-wide singleton without state of its own; engine thread only. The game never seeds
// lrand48, so the sequence of draws is the same in every run of the process.
class Lumo_Random {
public:
    // Made on first use, lives until the process ends. Null only when it cannot be allocated
    // ("FATAL: Not enough memory" is logged and the next call tries again).
    static Lumo_Random* getInstance();

    // A uniformly distributed integer in [min, max], both ends included: draw(lrand48(), ...).
    // Bounds given the wrong way round are swapped.
    int random(int min, int max);

    // The value a draw seeded with `seed` gives in [min, max] (min <= max). The engine is the
    // minimal standard one (multiplier 16807, modulus 2^31 - 1, a seed of 0 mod the modulus
    // starts at 1). Its outputs less 1 make R = 2^31 - 2 equally likely values r. A range of
    // n < R values takes buckets of s = (R - 1) / n values, r / s, and draws again while r is
    // at or above n * s; n = R takes r itself; a wider range takes r1 * R + r2 from two outputs
    // with the same rejection rule over R^2 values.
    static int draw(uint32_t seed, int min, int max);

    // lrand48's 48-bit state, the value that seeds the next draw (bits 0..15 are the first of
    // seed48's three words); read without moving the sequence.
    static uint64_t state();
    // Sets that state (its low 48 bits), as seed48 does.
    static void setState(uint64_t state);

private:
    Lumo_Random() = default;
};
