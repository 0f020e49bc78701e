// Mono and reduced-rate views of decoded audio.
#include "media/PcmBuffer.h"

namespace media {

double boxDelayMs(int rate, int factor) {
    return rate > 0 ? 500.0 * double(factor - 1) / rate : 0.0;
}

PcmBuffer toMono(const PcmBuffer& in) {
    if (in.channels <= 1) {
        return in;
    }
    PcmBuffer out;
    out.sampleRate = in.sampleRate;
    out.channels = 1;
    out.startMs = in.startMs;
    const std::size_t n = in.frames();
    const std::size_t ch = std::size_t(in.channels);
    out.samples.resize(n);
    const float scale = 1.0f / float(ch);
    for (std::size_t i = 0; i < n; ++i) {
        float sum = 0.0f;
        for (std::size_t c = 0; c < ch; ++c) {
            sum += in.samples[i * ch + c];
        }
        out.samples[i] = sum * scale;
    }
    return out;
}

PcmBuffer decimate(const PcmBuffer& in, int factor) {
    if (factor <= 1 || in.channels <= 0) {
        return in;
    }
    PcmBuffer out;
    out.sampleRate = in.sampleRate / factor;
    out.channels = in.channels;
    out.startMs = in.startMs + boxDelayMs(in.sampleRate, factor);
    const std::size_t ch = std::size_t(in.channels);
    const std::size_t f = std::size_t(factor);
    const std::size_t n = in.frames() / f;
    out.samples.resize(n * ch);
    const float scale = 1.0f / float(factor);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t c = 0; c < ch; ++c) {
            float sum = 0.0f;
            for (std::size_t k = 0; k < f; ++k) {
                sum += in.samples[(i * f + k) * ch + c];
            }
            out.samples[i * ch + c] = sum * scale;
        }
    }
    return out;
}

} // namespace media
