// Synthetic audio files for the decoder and analysis tests.
#include "AudioFiles.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace media::test {

TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "fallbeat-media-XXXXXX").string();
    const char* made = mkdtemp(templ.data());
    m_path = made ? made : templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::vector<float> sine(int rate, int channels, double seconds, double hz) {
    const std::size_t n = std::size_t(seconds * rate);
    std::vector<float> out(n * std::size_t(channels));
    for (std::size_t i = 0; i < n; ++i) {
        const float v = float(0.5 * std::sin(2.0 * M_PI * hz * double(i) / rate));
        for (int c = 0; c < channels; ++c) {
            out[i * std::size_t(channels) + std::size_t(c)] = v;
        }
    }
    return out;
}

std::vector<float> clicks(int rate, double seconds, const std::vector<double>& timesMs,
                          double attackMs) {
    const std::size_t n = std::size_t(seconds * rate);
    std::vector<float> out(n, 0.0f);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (float& v : out) {
        v = 0.002f * noise(rng);
    }
    for (double t : timesMs) {
        const std::size_t start = std::size_t(t / 1000.0 * rate);
        const std::size_t len = std::size_t(0.08 * rate);
        for (std::size_t k = 0; k < len && start + k < n; ++k) {
            const double ms = 1000.0 * double(k) / rate;
            const double env = ms < attackMs ? ms / attackMs : std::exp(-(ms - attackMs) / 30.0);
            out[start + k] += float(0.6 * env * noise(rng));
        }
    }
    return out;
}

bool writeTaggedFlac(const std::string& path, const std::vector<float>& samples, int rate,
                     int channels, const char* title, const char* artist) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        return false;
    }
    sf_set_string(file, SF_STR_TITLE, title);
    sf_set_string(file, SF_STR_ARTIST, artist);
    const sf_count_t frames = sf_count_t(samples.size()) / channels;
    const bool ok = sf_writef_float(file, samples.data(), frames) == frames;
    return sf_close(file) == 0 && ok;
}

bool writeAudio(const std::string& path, const std::vector<float>& samples, int rate,
                int channels) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    const std::string ext = std::filesystem::path(path).extension().string();
    if (ext == ".wav") {
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    } else if (ext == ".flac") {
        info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    } else if (ext == ".ogg") {
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    } else if (ext == ".mp3") {
        info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    }
    SNDFILE* sf = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!sf) {
        ADD_FAILURE() << "cannot write " << path << ": " << sf_strerror(nullptr);
        return false;
    }
    const sf_count_t frames = sf_count_t(samples.size() / std::size_t(channels));
    const sf_count_t written = sf_writef_float(sf, samples.data(), frames);
    sf_close(sf);
    EXPECT_EQ(written, frames) << path;
    return written == frames;
}

bool removeMp3InfoFrame(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    in.close();
    std::size_t at = 0;
    if (bytes.size() > 10 && bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3') {
        at = 10 + ((std::size_t(bytes[6]) << 21) | (std::size_t(bytes[7]) << 14) |
                   (std::size_t(bytes[8]) << 7) | std::size_t(bytes[9]));
    }
    while (at + 4 < bytes.size() && !(bytes[at] == 0xFF && (bytes[at + 1] & 0xE0) == 0xE0)) {
        ++at;
    }
    if (at + 4 >= bytes.size() || ((bytes[at + 1] >> 1) & 3) != 1) {
        ADD_FAILURE() << path << ": no MPEG layer III frame";
        return false;
    }
    static const int kRates[4][3] = {
        {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    static const int kMpeg1Kbps[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                       112, 128, 160, 192, 224, 256, 320, 0};
    static const int kMpeg2Kbps[16] = {0,  8,  16, 24,  32,  40,  48,  56,
                                       64, 80, 96, 112, 128, 144, 160, 0};
    const int version = (bytes[at + 1] >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int kbpsIndex = bytes[at + 2] >> 4;
    const int kbps = version == 3 ? kMpeg1Kbps[kbpsIndex] : kMpeg2Kbps[kbpsIndex];
    const int rate = kRates[version][(bytes[at + 2] >> 2) & 3];
    if (kbps == 0 || rate == 0) {
        ADD_FAILURE() << path << ": not a valid MPEG frame header";
        return false;
    }
    const std::size_t length =
        std::size_t((version == 3 ? 144 : 72) * kbps * 1000 / rate + ((bytes[at + 2] >> 1) & 1));
    const std::string frame(bytes.begin() + std::ptrdiff_t(at),
                            bytes.begin() + std::ptrdiff_t(std::min(bytes.size(), at + length)));
    if (frame.find("Info") == std::string::npos && frame.find("Xing") == std::string::npos) {
        ADD_FAILURE() << path << ": the first frame holds no Info tag";
        return false;
    }
    bytes.erase(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + length));
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return true;
}

void truncateFile(const std::string& path, double share) {
    const auto size = std::filesystem::file_size(path);
    std::filesystem::resize_file(path, std::uintmax_t(double(size) * share));
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace media::test
