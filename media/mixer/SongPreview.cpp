// The loudest stretch of a song, cut out with fades.
#include "media/mixer/SongPreview.h"

#include "media/AudioSource.h"
#include "media/mixer/SongStream.h"

#include <algorithm>
#include <cmath>

namespace media {

// Slides a window of whole blocks along the song, adding the block that enters and taking off the
// one that leaves, so the cost does not grow with the window. With energies 1, 3, 3, 1, blocks of
// 0.5 s and a window of 1 s, the sums are 4, 6 and 4, and the result is 0.5.
double loudestStart(const std::vector<double>& energy, double blockSeconds, double seconds) {
    // At least one block, even when `seconds` is shorter than a block; 15 s of half-second blocks
    // make 30.
    const auto window = static_cast<std::size_t>(std::max(1.0, std::round(seconds / blockSeconds)));
    if (energy.size() <= window) {
        return 0.0;
    }
    double sum = 0.0;
    for (std::size_t i = 0; i < window; ++i) {
        sum += energy[i];
    }
    double best = sum;
    std::size_t bestAt = 0;
    for (std::size_t i = window; i < energy.size(); ++i) {
        sum += energy[i] - energy[i - window];
        // The small margin keeps rounding drift in the running sum from passing for a louder
        // window, so equal stretches keep the earliest start.
        if (sum > best * (1.0 + 1e-9)) {
            best = sum;
            bestAt = i - window + 1;
        }
    }
    return double(bestAt) * blockSeconds;
}

// Works in two passes over the file: the first collects energy per block for loudestStart(), the
// second opens a SongStream at the full rate and copies the chosen stretch. `cancel` is polled
// once per block in both.
PreviewClip makePreviewClip(const std::string& path, int sampleRate, double seconds,
                            double fadeSeconds, std::string& error,
                            const std::atomic<bool>* cancel) {
    PreviewClip out;
    auto cancelled = [cancel] { return cancel != nullptr && cancel->load(); };
    // Loudness per half second, from a quick mono read at a quarter of the rate.
    constexpr double kBlockSeconds = 0.5;
    std::vector<double> energy;
    {
        std::unique_ptr<AudioSource> source =
            openAudioSource(path, DecodeOptions{}, SourceRequest{true, 4}, error);
        if (!source) {
            return out;
        }
        const int channels = std::max(1, source->channels());
        // Counted at the source's own reported rate, so that a block lasts half a second whatever
        // that rate is.
        const auto block = static_cast<std::size_t>(source->sampleRate() * kBlockSeconds);
        std::vector<float> buffer(block * std::size_t(channels));
        for (;;) {
            if (cancelled()) {
                return out;
            }
            const std::size_t n = source->read(buffer.data(), block);
            if (n == 0) {
                break;
            }
            double e = 0.0;
            for (std::size_t i = 0; i < n * std::size_t(channels); ++i) {
                e += double(buffer[i]) * buffer[i];
            }
            // Divided by the frames really read, so a short last block counts by its mean
            // loudness, not by its length.
            energy.push_back(e / double(std::max<std::size_t>(1, n)));
        }
    }
    out.startSeconds = loudestStart(energy, kBlockSeconds, seconds);
    std::unique_ptr<SongStream> stream = SongStream::open(path, sampleRate, error);
    if (!stream) {
        return out;
    }
    stream->skip(static_cast<std::uint64_t>(out.startSeconds * sampleRate));
    const auto frames = static_cast<std::size_t>(seconds * sampleRate);
    auto clip = std::make_shared<PcmBuffer>();
    clip->sampleRate = sampleRate;
    clip->channels = SongStream::kChannels;
    clip->samples.resize(frames * SongStream::kChannels);
    std::size_t got = 0;
    // Reading in steps of at most 4096 frames lets a cancel take effect within the cut.
    while (got < frames && !cancelled()) {
        const std::size_t n =
            stream->read(clip->samples.data() + got * 2, std::min<std::size_t>(4096, frames - got));
        got += n;
        if (n == 0) {
            break;
        }
    }
    // A cut cancelled halfway is dropped whole; its caller gets a null clip, not a shortened one.
    if (cancelled() || got == 0) {
        if (got == 0) {
            error = path + ": nothing to preview";
        }
        return out;
    }
    // A song that ends inside the window gives a shorter clip, without silence at its tail.
    clip->samples.resize(got * 2);
    // Fades at both ends, so the loop and the cut are never heard as clicks.
    const auto fade = std::min(got / 2, static_cast<std::size_t>(fadeSeconds * sampleRate));
    // Both ramps run in one loop, the second mirrored from the last frame inwards. The limit of
    // half the clip keeps them from overlapping; at 48000 Hz a 0.8 s fade covers 38400 frames, and
    // the outermost frame at each end becomes zero.
    for (std::size_t i = 0; i < fade; ++i) {
        const float g = float(i) / float(std::max<std::size_t>(1, fade));
        for (int c = 0; c < 2; ++c) {
            clip->samples[i * 2 + c] *= g;
            clip->samples[(got - 1 - i) * 2 + c] *= g;
        }
    }
    out.clip = std::move(clip);
    return out;
}

} // namespace media
