// WAV, FLAC, AIFF and the other formats libsndfile reads.
#include "media/AudioSource.h"

#include <sndfile.h>

#include <cstring>

namespace media {
namespace {

struct SndDeleter {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

// libsndfile's refusal of a file in plain words.
std::string plainOpenError(bool sniffed) {
    const int code = sf_error(nullptr);
    switch (code) {
    case SF_ERR_UNRECOGNISED_FORMAT:
        return sniffed ? "cannot decode: the format's variant is not supported"
                       : "not an audio file: the format is not recognised";
    case SF_ERR_UNSUPPORTED_ENCODING:
        return "cannot decode: the audio encoding is not supported";
    case SF_ERR_SYSTEM:
        return "cannot read the file";
    default:
        break;
    }
    // A malformed header (libsndfile reports several kinds, some in its own jargon); an
    // incomplete format description is a header without a sample rate or channel count.
    if (std::strstr(sf_strerror(nullptr), "SF_INFO")) {
        return "cannot decode: the file's header gives no sample rate or channel count";
    }
    return sniffed ? "cannot decode: the file's header is damaged"
                   : "not an audio file: the format is not recognised";
}

class SndfileSource final : public AudioSource {
public:
    bool open(const std::string& path, bool sniffed, std::string& error) {
        SF_INFO info{};
        m_file.reset(sf_open(path.c_str(), SFM_READ, &info));
        if (!m_file) {
            error = plainOpenError(sniffed);
            return false;
        }
        if (info.samplerate <= 0 || info.channels <= 0) {
            error = "cannot decode: the file's header gives no sample rate or channel count";
            return false;
        }
        if (info.frames <= 0) {
            error = "no audio in the file";
            return false;
        }
        // A header that promises more data than the file holds (cut-off download or copy).
        char log[4096] = {};
        sf_command(m_file.get(), SFC_GET_LOG_INFO, log, sizeof log);
        if (std::strstr(log, "should be") || std::strstr(log, "truncated") ||
            std::strstr(log, "Truncated")) {
            error = "truncated: the file is shorter than its header declares";
            return false;
        }
        m_rate = info.samplerate;
        m_channels = info.channels;
        m_declared = info.frames;
        m_slack = 1;
        return true;
    }

    std::size_t read(float* out, std::size_t frames) override {
        // Never read past the declared length.
        const long long left = m_declared - m_total;
        const auto want = sf_count_t(std::min<long long>((long long)frames, left));
        if (want <= 0) {
            return 0;
        }
        const sf_count_t got = sf_readf_float(m_file.get(), out, want);
        if (got <= 0) {
            if (sf_error(m_file.get()) != SF_ERR_NO_ERROR) {
                m_damage = sf_strerror(m_file.get());
            }
            return 0;
        }
        m_total += got;
        return std::size_t(got);
    }

private:
    std::unique_ptr<SNDFILE, SndDeleter> m_file;
    long long m_total = 0;
};

} // namespace

std::unique_ptr<AudioSource> openSndfileSource(const std::string& path, bool sniffed,
                                               std::string& error) {
    auto source = std::make_unique<SndfileSource>();
    if (!source->open(path, sniffed, error)) {
        return nullptr;
    }
    return source;
}

} // namespace media
