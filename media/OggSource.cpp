// Ogg (Vorbis, Opus, FLAC in Ogg) through libavformat and libavcodec, whose Vorbis decoder is
// about half again as fast as libvorbis. One decoding thread.
#include "media/AudioSource.h"
#include "media/AvLibrary.h"

#include <sndfile.h>

#include <algorithm>
#include <vector>

namespace media {
namespace {

// The length in frames that libsndfile finds in an Ogg file's headers and last page; 0 when it
// cannot tell.
long long declaredOggFrames(const std::string& path) {
    SF_INFO info{};
    SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
    if (!sf) {
        return 0;
    }
    sf_close(sf);
    return info.frames > 0 ? info.frames : 0;
}

class OggSource final : public AudioSource {
public:
    explicit OggSource(const AvLibrary& av) : A(av) {}
    ~OggSource() override {
        A.av_frame_free(&m_frame);
        A.av_packet_free(&m_packet);
        A.avcodec_free_context(&m_codec);
        if (m_format) {
            A.avformat_close_input(&m_format);
        }
    }
    OggSource(const OggSource&) = delete;
    OggSource& operator=(const OggSource&) = delete;

    bool open(const std::string& path, std::string& error) {
        if (A.avformat_open_input(&m_format, path.c_str(), nullptr, nullptr) < 0) {
            m_format = nullptr;
            error = "cannot decode: not a readable Ogg stream";
            return false;
        }
        if (A.avformat_find_stream_info(m_format, nullptr) < 0) {
            error = "cannot decode: no stream information";
            return false;
        }
        const AVCodec* codec = nullptr;
        m_stream = A.av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (m_stream < 0 || !codec) {
            error = "not audio: no decodable audio stream";
            return false;
        }
        m_codec = A.avcodec_alloc_context3(codec);
        if (!m_codec ||
            A.avcodec_parameters_to_context(m_codec, m_format->streams[m_stream]->codecpar) < 0) {
            error = "cannot start the decoder";
            return false;
        }
        m_codec->thread_count = 1;
        if (A.avcodec_open2(m_codec, codec, nullptr) < 0) {
            error = "cannot start the decoder";
            return false;
        }
        m_rate = m_codec->sample_rate;
        m_channels = m_codec->ch_layout.nb_channels;
        if (m_rate <= 0 || m_channels <= 0) {
            error = "no audio in the file";
            return false;
        }
        m_packet = A.av_packet_alloc();
        m_frame = A.av_frame_alloc();
        if (!m_packet || !m_frame) {
            error = "cannot start the decoder";
            return false;
        }
        m_declared = declaredOggFrames(path);
        m_slack = 2048; // a Vorbis block
        return true;
    }

    std::size_t read(float* out, std::size_t frames) override {
        const std::size_t ch = std::size_t(m_channels);
        std::size_t done = 0;
        while (done < frames) {
            if (m_pendingAt < m_pending.size()) {
                const std::size_t n =
                    std::min(frames - done, (m_pending.size() - m_pendingAt) / ch);
                std::copy_n(m_pending.data() + m_pendingAt, n * ch, out + done * ch);
                m_pendingAt += n * ch;
                done += n;
                continue;
            }
            if (!decodeMore()) {
                break;
            }
        }
        return done;
    }

private:
    // Decodes the next packet's frames into m_pending; false at the end or on damage.
    bool decodeMore() {
        m_pending.clear();
        m_pendingAt = 0;
        while (m_pending.empty()) {
            if (m_flushed || !m_damage.empty()) {
                return false;
            }
            if (!m_draining) {
                const int rc = A.av_read_frame(m_format, m_packet);
                if (rc < 0) {
                    if (rc != AVERROR_EOF) {
                        m_damage = "damaged data";
                    }
                    A.avcodec_send_packet(m_codec, nullptr);
                    m_draining = true;
                } else {
                    const bool ours = m_packet->stream_index == m_stream &&
                                      A.avcodec_send_packet(m_codec, m_packet) == 0;
                    A.av_packet_unref(m_packet);
                    if (!ours) {
                        continue;
                    }
                }
            }
            receive();
            if (m_draining) {
                m_flushed = true;
            }
        }
        return true;
    }

    void receive() {
        while (A.avcodec_receive_frame(m_codec, m_frame) == 0) {
            const int n = m_frame->nb_samples;
            const bool planar = m_frame->format == AV_SAMPLE_FMT_FLTP;
            const int fch = m_frame->ch_layout.nb_channels;
            if (!planar && m_frame->format != AV_SAMPLE_FMT_FLT) {
                m_damage = "unsupported sample format";
            } else if (fch != m_channels) {
                m_damage = "the stream changes its channel count midway";
            }
            if (!m_damage.empty()) {
                A.av_frame_unref(m_frame);
                return;
            }
            const std::size_t base = m_pending.size();
            m_pending.resize(base + std::size_t(n) * std::size_t(fch));
            float* dst = m_pending.data() + base;
            for (int i = 0; i < n; ++i) {
                for (int c = 0; c < fch; ++c) {
                    dst[i * fch + c] =
                        planar ? reinterpret_cast<const float*>(m_frame->extended_data[c])[i]
                               : reinterpret_cast<const float*>(
                                     m_frame->extended_data[0])[i * fch + c];
                }
            }
            A.av_frame_unref(m_frame);
        }
    }

    const AvLibrary& A;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    int m_stream = -1;
    bool m_draining = false;
    bool m_flushed = false;
    std::vector<float> m_pending; // decoded frames not yet read
    std::size_t m_pendingAt = 0;
};

} // namespace

std::unique_ptr<AudioSource> openOggSource(const std::string& path, std::string& error) {
    const AvLibrary* av = AvLibrary::get();
    if (!av) {
        error.clear();
        return nullptr;
    }
    auto source = std::make_unique<OggSource>(*av);
    if (!source->open(path, error)) {
        return nullptr;
    }
    return source;
}

} // namespace media
