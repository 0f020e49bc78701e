// MP3 (MPEG-1, 2 and 2.5 layer III, and layers I and II) through libmpg123: gapless, so the
// encoder's delay and padding are removed and sample 0 is the song's first sample. A file
// without the encoder's Info tag says nothing of its delay: the usual one is removed.
#include "media/AudioSource.h"

#include <mpg123.h>

#include <algorithm>
#include <memory>

namespace media {
namespace {

struct MpgDeleter {
    void operator()(mpg123_handle* h) const {
        mpg123_close(h);
        mpg123_delete(h);
    }
};
using MpgHandle = std::unique_ptr<mpg123_handle, MpgDeleter>;

// MPEG frames carry at most 1152 samples; two of them cover rounding in a length tag.
constexpr long long kFrameSamples = 1152;
// What an MP3 without an Info tag holds before the song's first sample, in samples at its own
// rate: LAME's encoder delay (576, at every rate and bitrate; ffmpeg's libmp3lame is LAME) and the
// decoder's delay (529). The tag, which a gapless decoder reads, is missing where the first
// frame has no room for it (LAME leaves it out at low bitrates: 32 kbps at 44.1 kHz, 40 kbps at
// 22.05 kHz and below) and where an encoder was told not to write it (`lame -t`).
constexpr long kLameEncoderDelay = 576;
constexpr long kDecoderDelay = 529;

class MpegSource final : public AudioSource {
public:
    // Opens `path` with the decoder's own down-sampling (0, 1 or 2: full, half, quarter rate).
    // False with `error` when the file gives no audio format at that setting.
    bool open(const std::string& path, bool mono, int down, std::string& error) {
        int err = MPG123_OK;
        m_handle.reset(mpg123_new(nullptr, &err));
        if (!m_handle) {
            error = std::string("cannot start the MP3 decoder: ") + mpg123_plain_strerror(err);
            return false;
        }
        mpg123_handle* mh = m_handle.get();
        // MPG123_QUIET: errors come back in the result; the library prints nothing itself.
        long flags = MPG123_QUIET | MPG123_FORCE_FLOAT | MPG123_GAPLESS;
        if (mono) {
            flags |= MPG123_MONO_MIX;
        }
        mpg123_param(mh, MPG123_ADD_FLAGS, flags, 0.0);
        mpg123_param(mh, MPG123_DOWN_SAMPLE, down, 0.0);
        // Garbage after a valid start must end the decode, not send it hunting through the file.
        mpg123_param(mh, MPG123_RESYNC_LIMIT, 2048, 0.0);
        if (mpg123_open(mh, path.c_str()) != MPG123_OK) {
            error = std::string("not a readable MP3 file: ") + mpg123_strerror(mh);
            return false;
        }
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
            channels <= 0) {
            error = "not audio: no MPEG audio frame found";
            return false;
        }
        if (encoding != MPG123_ENC_FLOAT_32) {
            error = "the MP3 decoder cannot produce float samples";
            return false;
        }
        m_rate = int(rate);
        m_channels = channels;
        m_mono = mono;
        m_reducedBy = 1 << down;
        // The length the stream declares (Xing/LAME tag, else estimated from the file size).
        const off_t declared = mpg123_length(mh);
        m_declared = declared > 0 ? (long long)declared : 0;
        m_slack = 2 * kFrameSamples;
        // Without an encoder's Info tag the length is estimated from the file size and may be
        // off by a frame in two hundred (a cut-off copy of such a file cannot be told from a
        // whole one), and the codec's delay is still in the decoded stream.
        long encoderDelay = -1;
        double unused = 0.0;
        const bool tagged =
            mpg123_getstate(mh, MPG123_ENC_DELAY, &encoderDelay, &unused) == MPG123_OK &&
            encoderDelay >= 0;
        if (!tagged) {
            m_slack += m_declared / 50;
        }
        // The delay in full-rate samples. The decoder drops the whole output samples of a tagged
        // delay itself; of an untagged one they are dropped here. What is left, under one output
        // sample at a reduced rate, is the first sample's time.
        const long delay = (tagged ? encoderDelay : kLameEncoderDelay) + kDecoderDelay;
        m_skip = tagged ? 0 : delay / m_reducedBy;
        const long rest = delay % m_reducedBy;
        m_startMs = -1000.0 * double(rest) / double(m_rate * m_reducedBy);
        if (!tagged) {
            m_declared = std::max(0LL, m_declared - m_skip);
        }
        return true;
    }

    std::size_t read(float* out, std::size_t frames) override {
        while (m_skip > 0 && !m_ended) {
            const std::size_t dropped =
                readFrames(out, std::min<std::size_t>(frames, std::size_t(m_skip)));
            if (dropped == 0) {
                return 0;
            }
            m_skip -= long(dropped);
        }
        return readFrames(out, frames);
    }

private:
    std::size_t readFrames(float* out, std::size_t frames) {
        if (m_ended) {
            return 0;
        }
        unsigned char* bytes = reinterpret_cast<unsigned char*>(out);
        const std::size_t want = frames * std::size_t(m_channels) * sizeof(float);
        std::size_t filled = 0;
        while (filled < want) {
            std::size_t done = 0;
            const int rc = mpg123_read(m_handle.get(), bytes + filled, want - filled, &done);
            filled += done;
            if (rc == MPG123_OK) {
                continue;
            }
            if (rc == MPG123_NEW_FORMAT) {
                long r = 0;
                int c = 0;
                int e = 0;
                mpg123_getformat(m_handle.get(), &r, &c, &e);
                if (r != m_rate || c != m_channels) {
                    m_damage = "the stream changes its sample format midway";
                    m_ended = true;
                    return 0;
                }
                continue;
            }
            if (rc != MPG123_DONE && m_decoded == 0 && filled == 0) {
                m_damage = mpg123_strerror(m_handle.get());
            }
            // Damage near the end ends the stream; the length check tells a lost end.
            m_ended = true;
            break;
        }
        const std::size_t got = filled / (std::size_t(m_channels) * sizeof(float));
        m_decoded += (long long)got;
        return got;
    }

    MpgHandle m_handle;
    long m_skip = 0; // output samples still to drop at the start
    long long m_decoded = 0;
    bool m_ended = false;
};

} // namespace

std::unique_ptr<AudioSource> openMpegSource(const std::string& path, const SourceRequest& request,
                                            std::string& error) {
    auto source = std::make_unique<MpegSource>();
    if (!source->open(path, request.mono, 0, error)) {
        return nullptr;
    }
    const int divisor = effectiveRateDivisor(source->sampleRate(), request.rateDivisor);
    if (divisor == 1) {
        return source;
    }
    // The decoder's own reduced-rate synthesis where it offers that rate; otherwise the full
    // rate, reduced on its output.
    auto reduced = std::make_unique<MpegSource>();
    std::string reducedError;
    if (reduced->open(path, request.mono, divisor == 4 ? 2 : 1, reducedError)) {
        return reduced;
    }
    return source;
}

} // namespace media
