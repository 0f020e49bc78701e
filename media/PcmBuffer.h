// Decoded audio: interleaved float samples in [-1, 1] with their rate and channel count,
// plus the mono and reduced-rate views the song analysis works on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace media {

struct PcmBuffer {
    int sampleRate = 0;         // frames per second
    int channels = 0;           // interleaved channels per frame
    std::vector<float> samples; // frames() * channels values
    // The time in the song of the first frame, ms: what a decoder's delay or a reduction of the
    // rate leaves over, a fraction of a sample (0 for an exact decode).
    double startMs = 0.0;

    std::size_t frames() const { return channels > 0 ? samples.size() / std::size_t(channels) : 0; }
    // Duration in milliseconds (exact, not rounded).
    double durationMs() const {
        return sampleRate > 0 ? 1000.0 * double(frames()) / sampleRate : 0.0;
    }
    bool empty() const { return frames() == 0; }
};

// The average of all channels, one channel out. A mono buffer is returned unchanged.
PcmBuffer toMono(const PcmBuffer& in);

// Every `factor` frames averaged into one (a box low-pass, then keep one in `factor`): a cheap
// reduced-rate view for analysis, not for listening. Each frame out stands for the middle of the
// frames it averages (`startMs` moves by half of factor - 1 frames). factor 1 returns the input
// unchanged.
PcmBuffer decimate(const PcmBuffer& in, int factor);
// How much later than the first of them the middle of `factor` frames at `rate` lies, ms.
double boxDelayMs(int rate, int factor);

} // namespace media
