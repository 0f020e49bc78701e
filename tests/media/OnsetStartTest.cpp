// Where a sound begins in the signal: a click, a drum hit and a plucked note over a background
// are timed within a fraction of a millisecond of their first sample, wherever the onset
// function's estimate lies within a hop; what rang on before does not move the start, and a
// sound that does not stand out gives none.
#include "media/OnsetStart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace media {
namespace {

constexpr int kRate = 11025;
constexpr double kPi = 3.14159265358979323846;

// A quiet hiss with a low hum, about 40 dB under the sounds.
std::vector<float> background(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, 0.004f);
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = noise(rng) + 0.01f * float(std::sin(2.0 * kPi * 110.0 * double(i) / kRate));
    }
    return x;
}

enum class Sound { Click, Kick, Pluck };

// Adds a sound that begins exactly at sample `at`.
void addSound(std::vector<float>& x, std::size_t at, Sound sound, float gain, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    const int period = 21; // the pluck's string, about 525 Hz
    std::vector<float> string(static_cast<std::size_t>(period));
    for (float& v : string) {
        v = noise(rng);
    }
    double phase = 0.0;
    for (std::size_t k = 0; k < std::size_t(0.3 * kRate) && at + k < x.size(); ++k) {
        const double t = double(k) / kRate;
        float v = 0.0f;
        switch (sound) {
        case Sound::Click:
            v = float((0.6 * std::sin(2.0 * kPi * 2500.0 * t) + 0.4 * noise(rng)) *
                      std::exp(-t / 0.004));
            break;
        case Sound::Kick: // a beater's noise over a falling sine, a 0.7 ms attack
            phase += 2.0 * kPi * (45.0 + 110.0 * std::exp(-t / 0.03)) / kRate;
            v = float(
                (std::sin(phase) * std::exp(-t / 0.18) + 0.4 * noise(rng) * std::exp(-t / 0.003)) *
                std::min(1.0, t / 0.0007));
            break;
        case Sound::Pluck: { // Karplus-Strong
            float& s = string[k % std::size_t(period)];
            v = s * float(std::exp(-t / 0.5));
            s = 0.996f * 0.5f * (s + string[(k + 1) % std::size_t(period)]);
            break;
        }
        }
        x[at + k] += gain * v;
    }
}

TEST(OnsetStart, TimesEachKindOfSoundAtItsFirstSample) {
    for (const Sound sound : {Sound::Click, Sound::Kick, Sound::Pluck}) {
        for (const float gain : {0.8f, 0.2f}) {
            // Estimates from 10 ms early to 8 ms late, as the onset function gives them.
            for (const double estimateOffsetMs : {-10.0, -4.0, 0.0, 8.0}) {
                std::vector<float> x = background(std::size_t(kRate), 3);
                const std::size_t at = 5000;
                addSound(x, at, sound, gain, 11);
                const double approx = double(at) + estimateOffsetMs * kRate / 1000.0;
                const double found =
                    findOnsetStart(x.data(), 0, std::int64_t(x.size()), approx, kRate);
                ASSERT_TRUE(std::isfinite(found)) << int(sound) << " " << gain;
                EXPECT_NEAR((found - double(at)) * 1000.0 / kRate, 0.0, 0.4)
                    << "sound " << int(sound) << ", gain " << gain << ", estimate "
                    << estimateOffsetMs << " ms";
            }
        }
    }
}

// A kick 40 ms earlier, three times as loud and still ringing, and the buffer starting past the
// song's start: the start read is the soft click's, from the samples at hand (the kick's body
// changes slowly from sample to sample).
TEST(OnsetStart, WhatRangOnBeforeDoesNotMoveTheStart) {
    std::vector<float> x = background(std::size_t(kRate), 5);
    addSound(x, 4589, Sound::Kick, 0.9f, 2);
    addSound(x, 5030, Sound::Click, 0.3f, 4);
    const std::size_t first = 3000; // the buffer holds samples 3000 on
    const double found = findOnsetStart(x.data() + first, std::int64_t(first),
                                        std::int64_t(x.size() - first), 5030.0, kRate);
    ASSERT_TRUE(std::isfinite(found));
    EXPECT_NEAR((found - 5030.0) * 1000.0 / kRate, 0.0, 0.4);
}

TEST(OnsetStart, ASoundThatDoesNotStandOutGivesNone) {
    // Loud noise throughout, a soft click in it: no rise of 6 dB.
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> x(static_cast<std::size_t>(kRate));
    for (float& v : x) {
        v = noise(rng);
    }
    addSound(x, 5000, Sound::Click, 0.05f, 1);
    EXPECT_TRUE(std::isnan(findOnsetStart(x.data(), 0, std::int64_t(x.size()), 5000.0, kRate)));
    // Silence has nothing to read either.
    const std::vector<float> silence(std::size_t(kRate), 0.0f);
    EXPECT_TRUE(
        std::isnan(findOnsetStart(silence.data(), 0, std::int64_t(silence.size()), 5000.0, kRate)));
}

} // namespace
} // namespace media
