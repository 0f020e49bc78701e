// Where a sound begins in the signal itself: the start of its envelope's rise, to a fraction of
// a sample. The onset function finds that a sound begins to within a hop (11.6 ms); this times it.
#pragma once

#include <cstdint>

namespace media {

// How far from the onset function's estimate a sound's start is looked for, and how much of
// the signal before it the search reads (ms).
inline constexpr double kOnsetSearchBeforeMs = 35.0;
inline constexpr double kOnsetSearchAfterMs = 25.0;
inline constexpr double kOnsetEnvelopeWarmUpMs = 20.0;

// `x` holds samples `first` .. `first + count - 1` of a mono signal at `rate` Hz, and the samples
// outside them are silence (the caller keeps at hand every sample of the song from
// `kOnsetSearchBeforeMs + kOnsetEnvelopeWarmUpMs` before `approx` to `kOnsetSearchAfterMs` after
// it); a sound is known to begin near sample `approx`. Returns the fractional sample index where
// it begins, read from the magnitude of the signal's change from sample to sample (attacks are
// broadband; the bass and what rings on change slowly): its largest value from 15 ms before
// `approx` to `kOnsetSearchAfterMs` after it is the attack's peak, the lowest point of its
// peak-hold envelope between `kOnsetSearchBeforeMs` before `approx` and the peak is what rang on
// before it, and the sound begins where the envelope, going back from the peak, first falls below
// a fifth of the way from that valley to the peak. NaN when the rise is under 6 dB or the
// envelope does not fall below that level within the search (the sound does not stand out of
// what rings on, so its start cannot be read from the level).
double findOnsetStart(const float* x, std::int64_t first, std::int64_t count, double approx,
                      int rate);

} // namespace media
