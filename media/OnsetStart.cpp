// The start of a sound's rise in the signal: the peak of its attack, the level that rang on
// before it, and the last point before the peak where a peak-hold envelope of the signal's
// change was still below a share of the rise between the two.
#include "media/OnsetStart.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace media {
namespace {

// The peak search begins this long before the estimate (the onset function may be late).
constexpr double kPeakFromMs = 15.0;
// The envelope holds a peak and decays with this time constant: long enough to bridge the
// troughs between an attack's waveform peaks, short enough to have fallen back to the level of
// the background by the time a new sound begins.
constexpr double kHoldMs = 20.0;
// The sound begins where the envelope last clears this share of the rise from the valley before
// it to its peak: low enough to be within a fraction of a millisecond of the first sample of a
// quick attack, high enough to stay above a codec's pre-echo and the background's fluctuations.
constexpr float kRiseShare = 0.2f;
// A rise of less than this (peak over valley, in magnitude) is not timed.
constexpr float kMinRise = 2.0f;

} // namespace

double findOnsetStart(const float* x, std::int64_t first, std::int64_t count, double approx,
                      int rate) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (x == nullptr || rate <= 0 || count <= 0 || !std::isfinite(approx)) {
        return nan;
    }
    const double perMs = rate / 1000.0;
    const auto centre = std::int64_t(std::floor(approx));
    const std::int64_t end = first + count; // one past the last sample at hand
    const std::int64_t lo = centre - std::int64_t(std::ceil(kOnsetSearchBeforeMs * perMs));
    const std::int64_t hi = centre + std::int64_t(std::ceil(kOnsetSearchAfterMs * perMs));
    const std::int64_t peakFrom = centre - std::int64_t(std::ceil(kPeakFromMs * perMs));
    const std::int64_t warm = lo - std::int64_t(std::ceil(kOnsetEnvelopeWarmUpMs * perMs));
    // The magnitude of the signal's change from one sample to the next (attacks are broadband,
    // while the bass and the sustained notes that ring on change slowly), from `warm` to `hi`,
    // in one pass; kept per thread, so a search allocates nothing.
    thread_local std::vector<float> changes;
    changes.resize(std::size_t(hi - warm + 1));
    float prev = warm - 1 >= first && warm - 1 < end ? x[warm - 1 - first] : 0.0f;
    for (std::int64_t n = warm; n <= hi; ++n) {
        const float v = n >= first && n < end ? x[n - first] : 0.0f;
        changes[std::size_t(n - warm)] = std::fabs(v - prev);
        prev = v;
    }
    auto change = [&](std::int64_t n) { return changes[std::size_t(n - warm)]; };

    std::int64_t peak = peakFrom;
    for (std::int64_t n = peakFrom; n <= hi; ++n) {
        if (change(n) > change(peak)) {
            peak = n;
        }
    }
    const float top = change(peak);
    if (!(top > 0.0f)) {
        return nan;
    }
    // The peak-hold envelope from a little before the search on (warmed up), and its valley
    // before the peak; the envelope overwrites the changes it has read (each is read once).
    const float decay = float(std::exp(-1.0 / (kHoldMs * perMs)));
    float env = 0.0f;
    for (std::int64_t n = warm; n < lo; ++n) {
        env = std::max(change(n), env * decay);
    }
    std::vector<float>& held = changes; // held[n - warm] for n in lo..peak once made
    float low = std::numeric_limits<float>::max();
    for (std::int64_t n = lo; n <= peak; ++n) {
        env = std::max(change(n), env * decay);
        held[std::size_t(n - warm)] = env;
        low = std::min(low, env);
    }
    if (top < kMinRise * low) {
        return nan;
    }
    // Back from the peak to the last sample whose envelope was below the threshold: the sound
    // begins between it and the next one (what rang on earlier does not count).
    const float threshold = low + kRiseShare * (top - low);
    std::int64_t n = peak;
    while (n > lo && held[std::size_t(n - 1 - warm)] >= threshold) {
        --n;
    }
    if (n == lo) {
        return nan; // what rang on before stayed above the threshold: no start to read
    }
    // The changes at n - 1 and n, read again from the signal (their slots hold the envelope).
    auto at = [&](std::int64_t k) {
        const float a = k >= first && k < end ? x[k - first] : 0.0f;
        const float b = k - 1 >= first && k - 1 < end ? x[k - 1 - first] : 0.0f;
        return std::fabs(a - b);
    };
    const float below = std::min(at(n - 1), threshold);
    const float above = at(n);
    const float frac = above > below ? (threshold - below) / (above - below) : 1.0f;
    return double(n - 1) + double(frac);
}

} // namespace media
