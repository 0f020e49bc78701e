// Streaming decode for the mixer: a decoder's blocks spread to stereo and resampled with
// libsamplerate's streaming interface.
#include "media/mixer/SongStream.h"

#include "media/AudioSource.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace media {
namespace {

class BufferStream final : public SongStream {
public:
    explicit BufferStream(std::shared_ptr<const PcmBuffer> sound) : m_sound(std::move(sound)) {}

protected:
    std::size_t produce(float* out, std::size_t frames) override {
        const std::size_t length = m_sound ? m_sound->frames() : 0;
        const std::size_t n = std::min(frames, length - std::min(length, m_at));
        std::copy_n(m_sound ? m_sound->samples.data() + m_at * kChannels : nullptr, n * kChannels,
                    out);
        m_at += n;
        return n;
    }
    bool restart() override {
        m_at = 0;
        return true;
    }
    uint64_t declaredFrames() const override { return m_sound ? m_sound->frames() : 0; }

private:
    std::shared_ptr<const PcmBuffer> m_sound;
    std::size_t m_at = 0;
};

struct SrcDeleter {
    void operator()(SRC_STATE* s) const { src_delete(s); }
};

class DecodingStream final : public SongStream {
public:
    DecodingStream(std::string path, int rate) : m_path(std::move(path)), m_rate(rate) {}

    bool start(std::string& error) {
        m_source = openAudioSource(m_path, DecodeOptions{}, SourceRequest{}, error);
        if (!m_source) {
            return false;
        }
        m_ratio = double(m_rate) / double(m_source->sampleRate());
        m_declared = uint64_t(std::llround(double(m_source->declaredFrames()) * m_ratio));
        m_resampler.reset();
        if (m_source->sampleRate() != m_rate) {
            // The fastest sinc (97 dB SNR, 80 % bandwidth) is clean for music.
            int rc = 0;
            m_resampler.reset(src_new(SRC_SINC_FASTEST, kChannels, &rc));
            if (!m_resampler) {
                error = m_path + ": resampling failed: " + src_strerror(rc);
                m_source.reset();
                return false;
            }
        }
        m_in.clear();
        m_inAt = 0;
        m_sourceDone = false;
        m_done = false;
        return true;
    }

protected:
    std::size_t produce(float* out, std::size_t frames) override {
        std::size_t done = 0;
        while (done < frames && !m_done) {
            if (!m_resampler) {
                if (m_inAt == m_in.size() / kChannels && !fill()) {
                    m_done = true;
                    break;
                }
                const std::size_t n = std::min(frames - done, m_in.size() / kChannels - m_inAt);
                std::copy_n(m_in.data() + m_inAt * kChannels, n * kChannels,
                            out + done * kChannels);
                m_inAt += n;
                done += n;
                continue;
            }
            if (m_inAt == m_in.size() / kChannels && !m_sourceDone) {
                m_sourceDone = !fill();
            }
            SRC_DATA data{};
            data.data_in = m_in.data() + m_inAt * kChannels;
            data.input_frames = long(m_in.size() / kChannels - m_inAt);
            data.data_out = out + done * kChannels;
            data.output_frames = long(frames - done);
            data.src_ratio = m_ratio;
            data.end_of_input = m_sourceDone ? 1 : 0;
            if (src_process(m_resampler.get(), &data) != 0) {
                m_done = true; // a resampler fault ends the song here
                break;
            }
            m_inAt += std::size_t(data.input_frames_used);
            done += std::size_t(data.output_frames_gen);
            if (m_sourceDone && data.output_frames_gen == 0 && m_inAt == m_in.size() / kChannels) {
                m_done = true;
            }
        }
        return done;
    }

    bool restart() override {
        std::string error;
        return start(error);
    }

    uint64_t declaredFrames() const override { return m_declared; }

private:
    // Decodes the next block into m_in as stereo; false at the end of the file.
    bool fill() {
        m_in.clear();
        m_inAt = 0;
        if (!m_source) {
            return false;
        }
        const std::size_t ch = std::size_t(m_source->channels());
        m_block.resize(kBlockFrames * ch);
        const std::size_t got = m_source->read(m_block.data(), kBlockFrames);
        if (got == 0) {
            return false;
        }
        m_in.resize(got * kChannels);
        for (std::size_t i = 0; i < got; ++i) {
            const float* f = &m_block[i * ch];
            m_in[i * 2] = f[0];
            m_in[i * 2 + 1] = ch > 1 ? f[1] : f[0]; // mono to both sides; beyond two, the first two
        }
        return true;
    }

    static constexpr std::size_t kBlockFrames = 4096;
    std::string m_path;
    int m_rate;
    std::unique_ptr<AudioSource> m_source;
    std::unique_ptr<SRC_STATE, SrcDeleter> m_resampler;
    double m_ratio = 1.0;
    uint64_t m_declared = 0;
    std::vector<float> m_block; // the decoder's frames
    std::vector<float> m_in;    // the same as stereo, not yet resampled
    std::size_t m_inAt = 0;
    bool m_sourceDone = false;
    bool m_done = false;
};

} // namespace

std::unique_ptr<SongStream> SongStream::open(const std::string& path, int sampleRate,
                                             std::string& error) {
    auto stream = std::make_unique<DecodingStream>(path, sampleRate > 0 ? sampleRate : 48000);
    if (!stream->start(error)) {
        return nullptr;
    }
    static_cast<SongStream&>(*stream).lookAhead();
    return stream;
}

std::unique_ptr<SongStream> SongStream::fromBuffer(std::shared_ptr<const PcmBuffer> sound) {
    auto stream = std::make_unique<BufferStream>(std::move(sound));
    static_cast<SongStream&>(*stream).lookAhead();
    return stream;
}

uint64_t SongStream::lengthFrames() const {
    return m_ended ? m_position : std::max(declaredFrames(), m_position + 1);
}

std::size_t SongStream::read(float* out, std::size_t frames) {
    std::size_t n = 0;
    const std::size_t ahead = m_ahead.size() / kChannels - m_aheadAt;
    if (ahead > 0) {
        n = std::min(frames, ahead);
        std::copy_n(m_ahead.data() + m_aheadAt * kChannels, n * kChannels, out);
        m_aheadAt += n;
    }
    if (n < frames) {
        n += produce(out + n * kChannels, frames - n);
    }
    m_position += n;
    lookAhead();
    return n;
}

void SongStream::lookAhead() {
    constexpr std::size_t kAheadFrames = 256;
    if (m_aheadAt < m_ahead.size() / kChannels) {
        return;
    }
    m_ahead.resize(kAheadFrames * kChannels);
    const std::size_t got = produce(m_ahead.data(), kAheadFrames);
    m_ahead.resize(got * kChannels);
    m_aheadAt = 0;
    m_ended = got == 0;
}

uint64_t SongStream::skip(uint64_t frames) {
    std::vector<float> block(4096 * kChannels);
    uint64_t done = 0;
    while (done < frames && !m_ended) {
        const auto want = static_cast<std::size_t>(std::min<uint64_t>(4096, frames - done));
        const std::size_t n = read(block.data(), want);
        done += n;
        if (n < want) {
            break;
        }
    }
    return done;
}

bool SongStream::rewind() {
    m_position = 0;
    m_ahead.clear();
    m_aheadAt = 0;
    const bool ok = restart();
    m_ended = false;
    if (ok) {
        lookAhead();
    } else {
        m_ended = true;
    }
    return ok;
}

} // namespace media
