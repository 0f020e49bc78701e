// The kit's random source: uniform integers from a fresh minimal-standard engine per draw,
// seeded from the C library's lrand48 sequence.
#pragma once

// Process-wide singleton without state of its own; engine thread only. The game never seeds
// lrand48, so the sequence of draws is the same in every run of the process.
class Lumo_Random {
public:
    // Made on first use, lives until the process ends. Null only when it cannot be allocated
    // ("FATAL: Not enough memory" is logged and the next call tries again).
    static Lumo_Random* getInstance();

    // A uniformly distributed integer in [min, max], both ends included. Each call seeds a new
    // std::minstd_rand0 (multiplier 16807, modulus 2^31 - 1) with the next lrand48() value and
    // draws once. Bounds given the wrong way round are swapped.
    int random(int min, int max);

private:
    Lumo_Random() = default;
};
