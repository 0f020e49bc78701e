// Opening a file with the decoder for its format, and the whole-file decode shared by them all:
// reduction to the requested view while decoding, and one set of checks on what came out.
#include "media/AudioDecoder.h"

#include "media/AudioSource.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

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

bool hasMpegExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return ext == ".mp3" || ext == ".mp2" || ext == ".mp1" || ext == ".mpga";
}

std::string fail(const std::string& path, const std::string& why) {
    return path + ": " + why;
}

std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", s);
    return text;
}

std::string tooLong(const DecodeOptions& options, long long declared, int rate) {
    const std::string limit = "limit " + std::to_string(int(options.maxSeconds)) + " s";
    if (declared > 0 && rate > 0) {
        // A header may declare any length: kept in floating point, never narrowed to an int.
        char length[32];
        std::snprintf(length, sizeof length, "%.0f", double(declared) / double(rate));
        return "too long to analyse (" + std::string(length) + " s, " + limit + ")";
    }
    return "too long to analyse (" + limit + ")";
}

// Mixes to mono and box-decimates (every `factor` frames averaged into one) block by block,
// exactly as toMono and decimate do on a whole buffer; a last partial group is dropped.
class Reducer {
public:
    Reducer(int channels, bool mono, int factor)
        : m_in(channels), m_out(mono ? 1 : channels), m_factor(factor),
          m_sums(std::size_t(m_out), 0.0f) {}

    int outChannels() const { return m_out; }

    void add(const float* in, std::size_t frames, std::vector<float>& out) {
        const std::size_t ch = std::size_t(m_in);
        if (m_factor == 1 && m_out == m_in) {
            out.insert(out.end(), in, in + frames * ch);
            return;
        }
        const float monoScale = 1.0f / float(m_in);
        const float boxScale = 1.0f / float(m_factor);
        for (std::size_t i = 0; i < frames; ++i) {
            const float* f = in + i * ch;
            if (m_out == 1 && m_in > 1) {
                float sum = 0.0f;
                for (std::size_t c = 0; c < ch; ++c) {
                    sum += f[c];
                }
                if (m_factor == 1) {
                    out.push_back(sum * monoScale);
                    continue;
                }
                m_sums[0] += sum * monoScale;
            } else if (m_factor == 1) {
                out.insert(out.end(), f, f + ch);
                continue;
            } else {
                for (std::size_t c = 0; c < ch; ++c) {
                    m_sums[c] += f[c];
                }
            }
            if (++m_count == m_factor) {
                for (float& s : m_sums) {
                    out.push_back(s * boxScale);
                    s = 0.0f;
                }
                m_count = 0;
            }
        }
    }

private:
    int m_in;
    int m_out;
    int m_factor;
    std::vector<float> m_sums;
    int m_count = 0;
};

} // namespace

int effectiveRateDivisor(int rate, int requested) {
    constexpr int kMinRate = 8000;
    for (int d = requested >= 4 ? 4 : requested >= 2 ? 2 : 1; d > 1; d /= 2) {
        if (rate % d == 0 && rate / d >= kMinRate) {
            return d;
        }
    }
    return 1;
}

std::unique_ptr<AudioSource> openAudioSource(const std::string& path, const DecodeOptions& options,
                                             const SourceRequest& request, std::string& error) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        error = fail(path, "no such file");
        return nullptr;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = fail(path, "not a regular file");
        return nullptr;
    }
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = fail(path, "cannot read the file size: " + ec.message());
        return nullptr;
    }
    if (size == 0) {
        error = fail(path, "the file is empty");
        return nullptr;
    }
    if (size > options.maxFileBytes) {
        error = fail(path, "too large (" + std::to_string(size >> 20) + " MiB, limit " +
                               std::to_string(options.maxFileBytes >> 20) + " MiB)");
        return nullptr;
    }
    std::unique_ptr<AudioSource> source;
    std::string why;
    switch (sniff(path)) {
    case Container::Mpeg:
        source = openMpegSource(path, request, why);
        break;
    case Container::Ogg:
        source = openOggSource(path, why);
        if (!source && why.empty()) {
            source = openSndfileSource(path, true, why); // no libavformat on this system
        }
        break;
    case Container::Sndfile:
        source = openSndfileSource(path, true, why);
        break;
    case Container::Unknown:
        // libsndfile would hand a file named .mp3 to its own MP3 decoder, which prints notes
        // of its own: MPEG by name goes through ours (it also finds a first frame after junk).
        if (hasMpegExtension(path)) {
            source = openMpegSource(path, request, why);
            if (!source) {
                why = "not an audio file: no MP3 audio found in it";
            }
        } else {
            source = openSndfileSource(path, false, why);
        }
        break;
    }
    if (!source) {
        error = fail(path, why);
    }
    return source;
}

std::string AudioDecoder::decodeInto(const std::string& path, const DecodeOptions& options,
                                     PcmSink& sink) {
    SourceRequest request;
    request.mono = options.mono;
    request.rateDivisor = options.rateDivisor;
    std::string error;
    std::unique_ptr<AudioSource> source = openAudioSource(path, options, request, error);
    if (!source) {
        return error;
    }
    const int rate = source->sampleRate();
    const long long declared = source->declaredFrames();
    const double maxFrames = options.maxSeconds * double(rate);
    if (declared > 0 && double(declared) > maxFrames) {
        return fail(path, tooLong(options, declared, rate));
    }
    // What the decoder did not reduce itself is reduced here, while decoding.
    const int factor =
        std::max(1, effectiveRateDivisor(rate * source->reducedBy(), options.rateDivisor) /
                        source->reducedBy());
    Reducer reducer(source->channels(), options.mono && !source->mixedToMono(), factor);
    sink.begin(rate / factor, reducer.outChannels(),
               declared > 0 ? std::uint64_t(declared / factor) : 0,
               source->startMs() + boxDelayMs(rate, factor));
    constexpr std::size_t kBlockFrames = 1 << 14;
    std::vector<float> block(kBlockFrames * std::size_t(source->channels()));
    std::vector<float> reduced;
    long long decoded = 0;
    for (;;) {
        const std::size_t got = source->read(block.data(), kBlockFrames);
        if (got == 0) {
            break;
        }
        decoded += (long long)got;
        if (double(decoded) > maxFrames) {
            return fail(path, tooLong(options, 0, rate));
        }
        reduced.clear();
        reducer.add(block.data(), got, reduced);
        sink.add(reduced.data(), reduced.size() / std::size_t(reducer.outChannels()));
    }
    return finishDecode(path, decoded, *source);
}

DecodeResult AudioDecoder::decodeFile(const std::string& path, const DecodeOptions& options) {
    struct BufferSink final : PcmSink {
        PcmBuffer& pcm;
        explicit BufferSink(PcmBuffer& out) : pcm(out) {}
        void begin(int sampleRate, int channels, std::uint64_t declaredFrames,
                   double startMs) override {
            pcm.sampleRate = sampleRate;
            pcm.channels = channels;
            pcm.startMs = startMs;
            pcm.samples.reserve(std::size_t(declaredFrames + 1) * std::size_t(channels));
        }
        void add(const float* samples, std::size_t frames) override {
            pcm.samples.insert(pcm.samples.end(), samples,
                               samples + frames * std::size_t(pcm.channels));
        }
    };
    DecodeResult result;
    BufferSink sink(result.pcm);
    result.error = decodeInto(path, options, sink);
    if (!result.error.empty()) {
        result.pcm = {};
    }
    return result;
}

std::string finishDecode(const std::string& path, long long decoded, const AudioSource& source) {
    const std::string& damage = source.damage();
    const int rate = source.sampleRate();
    if (decoded == 0) {
        return fail(path, damage.empty() ? "no audio in the file" : "cannot decode: " + damage);
    }
    // A stream that stops well short of the length it declares has lost its end.
    const long long declared = source.declaredFrames();
    const bool shortened = declared > 0 && decoded + source.lengthSlack() < declared;
    if (shortened) {
        return fail(path, "truncated: " + seconds(double(decoded) / rate) + " decoded of " +
                              seconds(double(declared) / rate) + " declared");
    }
    if (!damage.empty()) {
        return fail(path, "truncated: damaged after " + seconds(double(decoded) / rate) + " (" +
                              damage + ")");
    }
    return {};
}

} // namespace media
