// Turns an audio file into what the mixer plays: decoded through media/, spread to stereo and
// resampled (libsamplerate) to the device's rate once, at load time.
#pragma once

#include "media/PcmBuffer.h"

#include <memory>
#include <string>

namespace media {

class SoundLoader {
public:
    // The mixer's channel count: interleaved stereo.
    static constexpr int kChannels = 2;

    // Decodes `path` and converts it to stereo at `sampleRate`. Null on failure, with `error`
    // naming the file and the fault. Thread-safe: no shared state.
    static std::shared_ptr<const PcmBuffer> load(const std::string& path, int sampleRate,
                                                 std::string& error);
    // Any buffer to stereo at `sampleRate`: mono is copied to both sides, more than two channels
    // keep the first two. Empty on a resampler failure (with `error`).
    static PcmBuffer convert(const PcmBuffer& in, int sampleRate, std::string& error);
};

} // namespace media
