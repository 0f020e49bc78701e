// Decoding, stereo spreading and resampling for the mixer.
#include "media/mixer/SoundLoader.h"

#include "media/AudioDecoder.h"

#include <samplerate.h>

#include <cmath>

namespace media {

namespace {

PcmBuffer toStereo(const PcmBuffer& in) {
    if (in.channels == SoundLoader::kChannels) {
        return in;
    }
    PcmBuffer out;
    out.sampleRate = in.sampleRate;
    out.channels = SoundLoader::kChannels;
    const std::size_t frames = in.frames();
    out.samples.resize(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const float* f = &in.samples[i * std::size_t(in.channels)];
        out.samples[i * 2] = f[0];
        out.samples[i * 2 + 1] = in.channels > 1 ? f[1] : f[0];
    }
    return out;
}

} // namespace

PcmBuffer SoundLoader::convert(const PcmBuffer& in, int sampleRate, std::string& error) {
    if (in.empty() || in.sampleRate <= 0 || sampleRate <= 0) {
        PcmBuffer empty;
        empty.sampleRate = sampleRate;
        empty.channels = kChannels;
        return empty;
    }
    PcmBuffer stereo = toStereo(in);
    if (stereo.sampleRate == sampleRate) {
        return stereo;
    }
    const double ratio = double(sampleRate) / double(stereo.sampleRate);
    const std::size_t inFrames = stereo.frames();
    const auto outFrames = std::size_t(std::ceil(double(inFrames) * ratio)) + 16;
    PcmBuffer out;
    out.sampleRate = sampleRate;
    out.channels = kChannels;
    out.samples.resize(outFrames * kChannels);
    SRC_DATA data{};
    data.data_in = stereo.samples.data();
    data.input_frames = long(inFrames);
    data.data_out = out.samples.data();
    data.output_frames = long(outFrames);
    data.src_ratio = ratio;
    // The fastest sinc (97 dB SNR, 80 % bandwidth) is clean for music and resamples a 4-minute
    // stereo song in about 1.5 s (the medium one takes twice that), once per song.
    const int rc = src_simple(&data, SRC_SINC_FASTEST, kChannels);
    if (rc != 0) {
        error = std::string("resampling failed: ") + src_strerror(rc);
        out.samples.clear();
        return out;
    }
    out.samples.resize(std::size_t(data.output_frames_gen) * kChannels);
    return out;
}

std::shared_ptr<const PcmBuffer> SoundLoader::load(const std::string& path, int sampleRate,
                                                   std::string& error) {
    DecodeResult decoded = AudioDecoder::decodeFile(path);
    if (!decoded.ok()) {
        error = decoded.error;
        return nullptr;
    }
    std::string convertError;
    PcmBuffer out = convert(decoded.pcm, sampleRate, convertError);
    if (!convertError.empty()) {
        error = path + ": " + convertError;
        return nullptr;
    }
    return std::make_shared<const PcmBuffer>(std::move(out));
}

} // namespace media
