// Whole-file decoding through libmpg123 (MP3), libavcodec (Ogg) and libsndfile (the rest).
#include "media/AudioDecoder.h"

#include <mpg123.h>
#include <sndfile.h>

#include <dlfcn.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/macros.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

namespace media {
namespace {

enum class Container { Mpeg, Ogg, Sndfile, Unknown };

// Looks at the first bytes: the containers libsndfile knows by their magic, MP3 by an ID3 tag
// or an MPEG audio frame header. Anything else is tried with libsndfile as a last resort.
Container sniff(const std::string& path) {
    unsigned char b[12] = {};
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        return Container::Unknown;
    }
    const std::size_t n = std::fread(b, 1, sizeof b, f);
    std::fclose(f);
    auto is = [&](const char* magic) { return n >= 4 && std::memcmp(b, magic, 4) == 0; };
    if (is("OggS")) {
        return Container::Ogg;
    }
    if (is("RIFF") || is("RF64") || is("fLaC") || is("FORM") || is("caff") || is(".snd") ||
        is("wvpk")) {
        return Container::Sndfile;
    }
    if (n >= 3 && std::memcmp(b, "ID3", 3) == 0) {
        return Container::Mpeg;
    }
    // MPEG audio frame header: 11 sync bits, a valid version, layer, bitrate and rate.
    if (n >= 4 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0 && ((b[1] >> 3) & 3) != 1 &&
        ((b[1] >> 1) & 3) != 0 && (b[2] >> 4) != 15 && ((b[2] >> 2) & 3) != 3) {
        return Container::Mpeg;
    }
    return Container::Unknown;
}

std::string fail(const std::string& path, const std::string& why) {
    return path + ": " + why;
}

struct MpgDeleter {
    void operator()(mpg123_handle* h) const {
        mpg123_close(h);
        mpg123_delete(h);
    }
};

DecodeResult decodeMpeg(const std::string& path, const DecodeOptions& options) {
    DecodeResult result;
    int err = MPG123_OK;
    std::unique_ptr<mpg123_handle, MpgDeleter> mh(mpg123_new(nullptr, &err));
    if (!mh) {
        result.error =
            fail(path, std::string("cannot start the MP3 decoder: ") + mpg123_plain_strerror(err));
        return result;
    }
    long flags = MPG123_QUIET | MPG123_FORCE_FLOAT | MPG123_GAPLESS;
    if (options.mono) {
        flags |= MPG123_MONO_MIX;
    }
    mpg123_param(mh.get(), MPG123_ADD_FLAGS, flags, 0.0);
    const int down = options.rateDivisor >= 4 ? 2 : options.rateDivisor >= 2 ? 1 : 0;
    mpg123_param(mh.get(), MPG123_DOWN_SAMPLE, down, 0.0);
    // Garbage after a valid start must end the decode, not send it hunting through the file.
    mpg123_param(mh.get(), MPG123_RESYNC_LIMIT, 2048, 0.0);
    if (mpg123_open(mh.get(), path.c_str()) != MPG123_OK) {
        result.error =
            fail(path, std::string("not a readable MP3 file: ") + mpg123_strerror(mh.get()));
        return result;
    }
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(mh.get(), &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
        channels <= 0) {
        result.error = fail(path, "not audio: no MPEG audio frame found");
        return result;
    }
    if (encoding != MPG123_ENC_FLOAT_32) {
        result.error = fail(path, "the MP3 decoder cannot produce float samples");
        return result;
    }
    // The length the stream declares (Xing/LAME tag, else estimated from the file size).
    const off_t declared = mpg123_length(mh.get());
    const double maxFrames = options.maxSeconds * double(rate);
    if (declared > 0 && double(declared) > maxFrames) {
        result.error = fail(
            path, "too long to analyse (" + std::to_string(int(double(declared) / double(rate))) +
                      " s, limit " + std::to_string(int(options.maxSeconds)) + " s)");
        return result;
    }
    PcmBuffer& pcm = result.pcm;
    pcm.sampleRate = int(rate);
    pcm.channels = channels;
    if (declared > 0) {
        pcm.samples.reserve(std::size_t(declared) * std::size_t(channels));
    }
    std::vector<unsigned char> chunk(1 << 16);
    for (;;) {
        std::size_t done = 0;
        const int rc = mpg123_read(mh.get(), chunk.data(), chunk.size(), &done);
        const std::size_t count = done / sizeof(float);
        const float* data = reinterpret_cast<const float*>(chunk.data());
        pcm.samples.insert(pcm.samples.end(), data, data + count);
        if (double(pcm.frames()) > maxFrames) {
            result.pcm = {};
            result.error = fail(path, "too long to analyse (limit " +
                                          std::to_string(int(options.maxSeconds)) + " s)");
            return result;
        }
        if (rc == MPG123_DONE) {
            break;
        }
        if (rc == MPG123_NEW_FORMAT) {
            long r = 0;
            int c = 0;
            int e = 0;
            mpg123_getformat(mh.get(), &r, &c, &e);
            if (r != rate || c != channels) {
                result.pcm = {};
                result.error = fail(path, "the stream changes its sample format midway");
                return result;
            }
            continue;
        }
        if (rc != MPG123_OK) {
            if (pcm.empty()) {
                result.pcm = {};
                result.error =
                    fail(path, std::string("cannot decode: ") + mpg123_strerror(mh.get()));
                return result;
            }
            break; // damage near the end: treated by the length check below
        }
    }
    if (pcm.empty()) {
        result.error = fail(path, "no audio in the file");
        return result;
    }
    // A stream that stops well short of the length it declares has lost its end. One MPEG
    // frame (1152 samples) of slack covers rounding in the tag.
    if (declared > 0 && off_t(pcm.frames()) + 2 * 1152 < declared) {
        const double got = pcm.durationMs() / 1000.0;
        const double want = double(declared) / double(rate);
        result.pcm = {};
        char text[128];
        std::snprintf(text, sizeof text, "truncated: %.1f s decoded of %.1f s declared", got, want);
        result.error = fail(path, text);
        return result;
    }
    return result;
}

struct SndDeleter {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

DecodeResult decodeSndfile(const std::string& path, const DecodeOptions& options, bool sniffed) {
    DecodeResult result;
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndDeleter> sf(sf_open(path.c_str(), SFM_READ, &info));
    if (!sf) {
        const std::string why = sf_strerror(nullptr);
        result.error =
            fail(path, sniffed ? "cannot decode: " + why : "not an audio file (" + why + ")");
        return result;
    }
    if (info.samplerate <= 0 || info.channels <= 0 || info.frames <= 0) {
        result.error = fail(path, "no audio in the file");
        return result;
    }
    if (double(info.frames) > options.maxSeconds * info.samplerate) {
        result.error =
            fail(path, "too long to analyse (" + std::to_string(info.frames / info.samplerate) +
                           " s, limit " + std::to_string(int(options.maxSeconds)) + " s)");
        return result;
    }
    // A header that promises more data than the file holds (cut-off download or copy).
    {
        const char* log = nullptr;
        char buffer[4096] = {};
        sf_command(sf.get(), SFC_GET_LOG_INFO, buffer, sizeof buffer);
        log = buffer;
        if (std::strstr(log, "should be") || std::strstr(log, "truncated") ||
            std::strstr(log, "Truncated")) {
            result.error = fail(path, "truncated: the file is shorter than its header declares");
            return result;
        }
    }
    const int ch = info.channels;
    PcmBuffer& pcm = result.pcm;
    pcm.sampleRate = info.samplerate;
    pcm.channels = options.mono ? 1 : ch;
    pcm.samples.reserve(std::size_t(info.frames) * std::size_t(pcm.channels));
    constexpr sf_count_t chunkFrames = 1 << 15;
    std::vector<float> chunk(std::size_t(chunkFrames) * std::size_t(ch));
    sf_count_t total = 0;
    for (;;) {
        const sf_count_t got = sf_readf_float(sf.get(), chunk.data(), chunkFrames);
        if (got <= 0) {
            break;
        }
        total += got;
        if (options.mono && ch > 1) {
            const float scale = 1.0f / float(ch);
            for (sf_count_t i = 0; i < got; ++i) {
                float sum = 0.0f;
                for (int c = 0; c < ch; ++c) {
                    sum += chunk[std::size_t(i * ch + c)];
                }
                pcm.samples.push_back(sum * scale);
            }
        } else {
            pcm.samples.insert(pcm.samples.end(), chunk.begin(),
                               chunk.begin() + std::ptrdiff_t(got * ch));
        }
        if (total >= info.frames) {
            break; // never read past the declared length
        }
    }
    if (sf_error(sf.get()) != SF_ERR_NO_ERROR && total < info.frames) {
        result.pcm = {};
        result.error = fail(path, std::string("cannot decode: ") + sf_strerror(sf.get()));
        return result;
    }
    if (total + 1 < info.frames) {
        char text[128];
        std::snprintf(text, sizeof text, "truncated: %.1f s decoded of %.1f s declared",
                      double(total) / info.samplerate, double(info.frames) / info.samplerate);
        result.pcm = {};
        result.error = fail(path, text);
        return result;
    }
    if (pcm.empty()) {
        result.error = fail(path, "no audio in the file");
        return result;
    }
    if (options.rateDivisor > 1) {
        pcm = decimate(pcm, options.rateDivisor >= 4 ? 4 : 2);
    }
    return result;
}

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

// Ogg (Vorbis, Opus, FLAC in Ogg) through libavformat and libavcodec, whose Vorbis decoder is
// about half again as fast as libvorbis. One decoding thread.
// libavformat and libavcodec, loaded on the first Ogg file rather than linked: they pull in
// over a hundred shared libraries, whose loading would add some 40 ms to the start of every
// process that links media, MP3 or not. Null when the libraries are not installed (Ogg then
// goes through libsndfile).
struct AvApi {
    decltype(&::avformat_open_input) avformat_open_input = nullptr;
    decltype(&::avformat_find_stream_info) avformat_find_stream_info = nullptr;
    decltype(&::av_find_best_stream) av_find_best_stream = nullptr;
    decltype(&::avformat_close_input) avformat_close_input = nullptr;
    decltype(&::avcodec_alloc_context3) avcodec_alloc_context3 = nullptr;
    decltype(&::avcodec_parameters_to_context) avcodec_parameters_to_context = nullptr;
    decltype(&::avcodec_open2) avcodec_open2 = nullptr;
    decltype(&::avcodec_free_context) avcodec_free_context = nullptr;
    decltype(&::av_packet_alloc) av_packet_alloc = nullptr;
    decltype(&::av_packet_free) av_packet_free = nullptr;
    decltype(&::av_packet_unref) av_packet_unref = nullptr;
    decltype(&::av_read_frame) av_read_frame = nullptr;
    decltype(&::avcodec_send_packet) avcodec_send_packet = nullptr;
    decltype(&::avcodec_receive_frame) avcodec_receive_frame = nullptr;
    decltype(&::av_frame_alloc) av_frame_alloc = nullptr;
    decltype(&::av_frame_free) av_frame_free = nullptr;
    decltype(&::av_frame_unref) av_frame_unref = nullptr;
    decltype(&::av_log_set_level) av_log_set_level = nullptr;

    static const AvApi* get() {
        static const AvApi* api = load();
        return api;
    }

private:
    static const AvApi* load() {
        static AvApi a;
        const char* libs[] = {"libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
                              "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
                              "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR)};
        void* handles[3] = {};
        for (int i = 0; i < 3; ++i) {
            handles[i] = dlopen(libs[i], RTLD_NOW | RTLD_LOCAL);
            if (!handles[i]) {
                return nullptr;
            }
        }
        bool ok = true;
        auto bind = [&](auto& fn, const char* name) {
            void* sym = nullptr;
            for (void* h : handles) {
                if (!sym) {
                    sym = dlsym(h, name);
                }
            }
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(sym);
            ok = ok && sym != nullptr;
        };
        bind(a.avformat_open_input, "avformat_open_input");
        bind(a.avformat_find_stream_info, "avformat_find_stream_info");
        bind(a.av_find_best_stream, "av_find_best_stream");
        bind(a.avformat_close_input, "avformat_close_input");
        bind(a.avcodec_alloc_context3, "avcodec_alloc_context3");
        bind(a.avcodec_parameters_to_context, "avcodec_parameters_to_context");
        bind(a.avcodec_open2, "avcodec_open2");
        bind(a.avcodec_free_context, "avcodec_free_context");
        bind(a.av_packet_alloc, "av_packet_alloc");
        bind(a.av_packet_free, "av_packet_free");
        bind(a.av_packet_unref, "av_packet_unref");
        bind(a.av_read_frame, "av_read_frame");
        bind(a.avcodec_send_packet, "avcodec_send_packet");
        bind(a.avcodec_receive_frame, "avcodec_receive_frame");
        bind(a.av_frame_alloc, "av_frame_alloc");
        bind(a.av_frame_free, "av_frame_free");
        bind(a.av_frame_unref, "av_frame_unref");
        bind(a.av_log_set_level, "av_log_set_level");
        if (!ok) {
            return nullptr;
        }
        // Errors come back in the result; the library's own console chatter is switched off.
        a.av_log_set_level(AV_LOG_QUIET);
        return &a;
    }
};

DecodeResult decodeOgg(const std::string& path, const DecodeOptions& options) {
    const AvApi* api = AvApi::get();
    if (!api) {
        return decodeSndfile(path, options, true);
    }
    const AvApi& A = *api;
    DecodeResult result;
    AVFormatContext* fmt = nullptr;
    if (A.avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) {
        result.error = fail(path, "cannot decode: not a readable Ogg stream");
        return result;
    }
    std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)> fmtGuard(&fmt,
                                                                            A.avformat_close_input);
    if (A.avformat_find_stream_info(fmt, nullptr) < 0) {
        result.error = fail(path, "cannot decode: no stream information");
        return result;
    }
    const AVCodec* codec = nullptr;
    const int si = A.av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (si < 0 || !codec) {
        result.error = fail(path, "not audio: no decodable audio stream");
        return result;
    }
    AVCodecContext* ctx = A.avcodec_alloc_context3(codec);
    std::unique_ptr<AVCodecContext*, void (*)(AVCodecContext**)> ctxGuard(&ctx,
                                                                          A.avcodec_free_context);
    if (!ctx || A.avcodec_parameters_to_context(ctx, fmt->streams[si]->codecpar) < 0) {
        result.error = fail(path, "cannot start the decoder");
        return result;
    }
    ctx->thread_count = 1;
    if (A.avcodec_open2(ctx, codec, nullptr) < 0) {
        result.error = fail(path, "cannot start the decoder");
        return result;
    }
    const int rate = ctx->sample_rate;
    const int ch = ctx->ch_layout.nb_channels;
    if (rate <= 0 || ch <= 0) {
        result.error = fail(path, "no audio in the file");
        return result;
    }
    const long long declared = declaredOggFrames(path);
    const double maxFrames = options.maxSeconds * rate;
    if (double(declared) > maxFrames) {
        result.error =
            fail(path, "too long to analyse (" + std::to_string(declared / rate) + " s, limit " +
                           std::to_string(int(options.maxSeconds)) + " s)");
        return result;
    }
    PcmBuffer& pcm = result.pcm;
    pcm.sampleRate = rate;
    pcm.channels = options.mono ? 1 : ch;
    AVPacket* pkt = A.av_packet_alloc();
    AVFrame* frame = A.av_frame_alloc();
    std::unique_ptr<AVPacket*, void (*)(AVPacket**)> pktGuard(&pkt, A.av_packet_free);
    std::unique_ptr<AVFrame*, void (*)(AVFrame**)> frameGuard(&frame, A.av_frame_free);
    std::string damage;
    // Mono output is decimated while decoding; other output at the end.
    const int factor = options.mono ? (options.rateDivisor >= 4   ? 4
                                       : options.rateDivisor >= 2 ? 2
                                                                  : 1)
                                    : 1;
    float acc = 0.0f;
    int accCount = 0;
    if (factor > 1) {
        pcm.sampleRate = rate / factor;
    }
    if (declared > 0) {
        pcm.samples.reserve(std::size_t(declared / factor + 1) * std::size_t(pcm.channels));
    }
    auto drain = [&]() {
        while (A.avcodec_receive_frame(ctx, frame) == 0) {
            const int n = frame->nb_samples;
            const bool planar = frame->format == AV_SAMPLE_FMT_FLTP;
            if (!planar && frame->format != AV_SAMPLE_FMT_FLT) {
                damage = "unsupported sample format";
                return;
            }
            const int fch = frame->ch_layout.nb_channels;
            auto at = [&](int i, int c) {
                return planar
                           ? reinterpret_cast<const float*>(frame->extended_data[c])[i]
                           : reinterpret_cast<const float*>(frame->extended_data[0])[i * fch + c];
            };
            if (options.mono && planar) {
                // Mixed to mono and decimated on the fly: the full-rate song is never stored.
                const float scale = 1.0f / float(fch * factor);
                for (int i = 0; i < n; ++i) {
                    float sum = 0.0f;
                    for (int c = 0; c < fch; ++c) {
                        sum += reinterpret_cast<const float*>(frame->extended_data[c])[i];
                    }
                    acc += sum;
                    if (++accCount == factor) {
                        pcm.samples.push_back(acc * scale);
                        acc = 0.0f;
                        accCount = 0;
                    }
                }
            } else if (options.mono) {
                const float scale = 1.0f / float(fch * factor);
                for (int i = 0; i < n; ++i) {
                    float sum = 0.0f;
                    for (int c = 0; c < fch; ++c) {
                        sum += at(i, c);
                    }
                    acc += sum;
                    if (++accCount == factor) {
                        pcm.samples.push_back(acc * scale);
                        acc = 0.0f;
                        accCount = 0;
                    }
                }
            } else if (fch == ch) {
                for (int i = 0; i < n; ++i) {
                    for (int c = 0; c < fch; ++c) {
                        pcm.samples.push_back(at(i, c));
                    }
                }
            } else {
                damage = "the stream changes its channel count midway";
                return;
            }
            A.av_frame_unref(frame);
        }
    };
    for (;;) {
        const int rc = A.av_read_frame(fmt, pkt);
        if (rc < 0) {
            if (rc != AVERROR_EOF) {
                damage = "damaged data";
            }
            break;
        }
        if (pkt->stream_index == si && A.avcodec_send_packet(ctx, pkt) == 0) {
            drain();
        }
        A.av_packet_unref(pkt);
        if (!damage.empty() || double(pcm.frames()) * factor > maxFrames) {
            break;
        }
    }
    A.avcodec_send_packet(ctx, nullptr);
    drain();
    if (double(pcm.frames()) * factor > maxFrames) {
        result.pcm = {};
        result.error = fail(path, "too long to analyse (limit " +
                                      std::to_string(int(options.maxSeconds)) + " s)");
        return result;
    }
    if (pcm.empty()) {
        result.pcm = {};
        result.error =
            fail(path, damage.empty() ? "no audio in the file" : "cannot decode: " + damage);
        return result;
    }
    const long long decodedFrames = (long long)pcm.frames() * factor;
    if (!damage.empty() || (declared > 0 && decodedFrames + 2048 < declared)) {
        char text[160];
        std::snprintf(text, sizeof text, "truncated: %.1f s decoded of %.1f s declared",
                      pcm.durationMs() / 1000.0, double(declared) / rate);
        result.pcm = {};
        result.error = fail(path, text);
        return result;
    }
    if (options.rateDivisor > 1 && factor == 1) {
        pcm = decimate(pcm, options.rateDivisor >= 4 ? 4 : 2);
    }
    return result;
}

} // namespace

DecodeResult AudioDecoder::decodeFile(const std::string& path, const DecodeOptions& options) {
    DecodeResult result;
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        result.error = fail(path, "no such file");
        return result;
    }
    if (!std::filesystem::is_regular_file(status)) {
        result.error = fail(path, "not a regular file");
        return result;
    }
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        result.error = fail(path, "cannot read the file size: " + ec.message());
        return result;
    }
    if (size == 0) {
        result.error = fail(path, "the file is empty");
        return result;
    }
    if (size > options.maxFileBytes) {
        result.error = fail(path, "too large (" + std::to_string(size >> 20) + " MiB, limit " +
                                      std::to_string(options.maxFileBytes >> 20) + " MiB)");
        return result;
    }
    switch (sniff(path)) {
    case Container::Mpeg:
        return decodeMpeg(path, options);
    case Container::Ogg:
        return decodeOgg(path, options);
    case Container::Sndfile:
        return decodeSndfile(path, options, true);
    case Container::Unknown:
        break;
    }
    return decodeSndfile(path, options, false);
}

} // namespace media
