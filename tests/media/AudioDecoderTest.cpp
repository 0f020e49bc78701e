// Decoding of every supported format, the reduced views, and the errors for bad files.
#include "media/AudioDecoder.h"
#include "media/AudioSource.h"

#include "AudioFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace media {
namespace {

using test::TempDir;

double rms(const PcmBuffer& pcm) {
    double sum = 0.0;
    for (float v : pcm.samples) {
        sum += double(v) * v;
    }
    return pcm.samples.empty() ? 0.0 : std::sqrt(sum / double(pcm.samples.size()));
}

struct FormatCase {
    const char* ext;
    double toleranceMs; // lossy codecs may pad or trim a little
};

class DecodeFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DecodeFormat, DecodesFullAndReducedViews) {
    TempDir dir;
    const std::string path = dir.file(std::string("tone") + GetParam().ext);
    ASSERT_TRUE(test::writeAudio(path, test::sine(44100, 2, 2.0, 440.0), 44100, 2));

    const DecodeResult full = AudioDecoder::decodeFile(path);
    ASSERT_TRUE(full.ok()) << full.error;
    EXPECT_EQ(full.pcm.sampleRate, 44100);
    EXPECT_EQ(full.pcm.channels, 2);
    EXPECT_NEAR(full.pcm.durationMs(), 2000.0, GetParam().toleranceMs);
    EXPECT_NEAR(rms(full.pcm), 0.5 / std::sqrt(2.0), 0.03); // a sine of amplitude 0.5

    DecodeOptions reduced;
    reduced.mono = true;
    reduced.rateDivisor = 4;
    const DecodeResult small = AudioDecoder::decodeFile(path, reduced);
    ASSERT_TRUE(small.ok()) << small.error;
    EXPECT_EQ(small.pcm.sampleRate, 11025);
    EXPECT_EQ(small.pcm.channels, 1);
    EXPECT_NEAR(small.pcm.durationMs(), 2000.0, GetParam().toleranceMs);
    EXPECT_NEAR(rms(small.pcm), 0.5 / std::sqrt(2.0), 0.05);
}

INSTANTIATE_TEST_SUITE_P(Formats, DecodeFormat,
                         ::testing::Values(FormatCase{".wav", 0.1}, FormatCase{".flac", 0.1},
                                           FormatCase{".ogg", 5.0}, FormatCase{".mp3", 30.0}),
                         [](const auto& info) { return std::string(info.param.ext + 1); });

class DecodeTiming : public ::testing::TestWithParam<const char*> {};

TEST_P(DecodeTiming, AClickDecodesAtItsOwnTime) {
    // A click at 500 ms must decode at 500 ms: encoder delay, priming and padding are removed.
    TempDir dir;
    const std::string path = dir.file(std::string("click") + GetParam());
    ASSERT_TRUE(test::writeAudio(path, test::clicks(44100, 2.0, {500.0}), 44100, 1));
    const DecodeResult r = AudioDecoder::decodeFile(path);
    ASSERT_TRUE(r.ok()) << r.error;
    std::size_t first = 0;
    for (std::size_t i = 0; i < r.pcm.samples.size(); ++i) {
        if (std::abs(r.pcm.samples[i]) > 0.1f) {
            first = i;
            break;
        }
    }
    EXPECT_NEAR(1000.0 * double(first) / 44100.0, 500.0, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Formats, DecodeTiming, ::testing::Values(".wav", ".flac", ".ogg", ".mp3"),
                         [](const auto& info) { return std::string(info.param + 1); });

struct BadCase {
    const char* name;
    const char* expected; // part of the error text
};

class DecodeBadFile : public ::testing::TestWithParam<BadCase> {};

TEST_P(DecodeBadFile, ReportsAClearError) {
    TempDir dir;
    const std::string name = GetParam().name;
    std::string path = dir.file(name);
    DecodeOptions options;
    if (name == "missing.mp3") {
        // nothing written
    } else if (name == "folder") {
        path = dir.file("");
    } else if (name == "empty.mp3") {
        test::writeText(path, "");
    } else if (name == "text.mp3" || name == "text.wav") {
        test::writeText(path, "This is a shopping list, not a song.\nEggs\nMilk\n");
    } else if (name == "noise.mp3") {
        std::string noise(20000, '\0');
        for (std::size_t i = 0; i < noise.size(); ++i) {
            noise[i] = char((i * 2654435761u) >> 13);
        }
        test::writeText(path, noise);
    } else if (name == "zero-rate.wav") {
        // A PCM header whose sample rate (and byte rate) is 0, then 1000 samples.
        std::string wav = "RIFF";
        auto u32 = [&](unsigned v) {
            for (int i = 0; i < 4; ++i) {
                wav += char((v >> (8 * i)) & 0xFF);
            }
        };
        auto u16 = [&](unsigned v) {
            wav += char(v & 0xFF);
            wav += char((v >> 8) & 0xFF);
        };
        u32(36 + 2000);
        wav += "WAVEfmt ";
        u32(16);
        u16(1);
        u16(1);
        u32(0);
        u32(0);
        u16(2);
        u16(16);
        wav += "data";
        u32(2000);
        wav += std::string(2000, '\x01');
        test::writeText(path, wav);
    } else if (name == "long.wav") {
        ASSERT_TRUE(test::writeAudio(path, test::sine(8000, 1, 3.0, 440.0), 8000, 1));
        options.maxSeconds = 2.0;
    } else if (name == "long.mp3") {
        ASSERT_TRUE(test::writeAudio(path, test::sine(44100, 1, 3.0, 440.0), 44100, 1));
        options.maxSeconds = 2.0;
    } else if (name == "big.flac") {
        ASSERT_TRUE(test::writeAudio(path, test::sine(44100, 2, 1.0, 440.0), 44100, 2));
        options.maxFileBytes = 1000;
    } else {
        // truncated.<ext>: a 4 s song cut after 40 % of its bytes
        ASSERT_TRUE(test::writeAudio(path, test::sine(44100, 2, 4.0, 440.0), 44100, 2));
        test::truncateFile(path, 0.4);
    }
    ::testing::internal::CaptureStderr();
    const DecodeResult r = AudioDecoder::decodeFile(path, options);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.pcm.empty());
    EXPECT_NE(r.error.find(GetParam().expected), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find(path), 0u) << "the error names the file: " << r.error;
    EXPECT_EQ(r.error.find(path, 1), std::string::npos) << "and names it once: " << r.error;
    EXPECT_EQ(printed, "") << "the decoders print nothing of their own";
    // libsndfile's own wording stays out of the message.
    for (const char* jargon : {"pipe", "SF_INFO", "struct"}) {
        EXPECT_EQ(r.error.find(jargon), std::string::npos) << r.error;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, DecodeBadFile,
    ::testing::Values(BadCase{"missing.mp3", "no such file"},
                      BadCase{"folder", "not a regular file"}, BadCase{"empty.mp3", "empty"},
                      BadCase{"text.mp3", "not an audio file"},
                      BadCase{"text.wav", "not an audio file"},
                      BadCase{"noise.mp3", "not an audio file"},
                      BadCase{"zero-rate.wav", "no sample rate"}, BadCase{"long.wav", "too long"},
                      BadCase{"long.mp3", "too long"}, BadCase{"big.flac", "too large"},
                      BadCase{"truncated.wav", "truncated"}, BadCase{"truncated.flac", "truncated"},
                      BadCase{"truncated.mp3", "truncated"}, BadCase{"truncated.ogg", "truncated"}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& c : n) {
            if (c == '.' || c == '-') {
                c = '_';
            }
        }
        return n;
    });

// MPEG-2 and 2.5 MP3s (the low rates) decode for play at their own rate and for analysis at the
// reduced rate the analysis uses, a click staying at its own time in both.
struct LowRateCase {
    int rate;
    int channels;
    int analysisRate; // the quarter rate, or the nearest exact rate of at least 8 kHz
};

class LowRateMp3 : public ::testing::TestWithParam<LowRateCase> {};

TEST_P(LowRateMp3, DecodesAtItsRateAndAtTheReducedRate) {
    const LowRateCase c = GetParam();
    TempDir dir;
    const std::string path = dir.file("low.mp3");
    std::vector<float> click = test::clicks(c.rate, 2.0, {500.0});
    std::vector<float> samples;
    for (float v : click) {
        samples.insert(samples.end(), std::size_t(c.channels), v);
    }
    ASSERT_TRUE(test::writeAudio(path, samples, c.rate, c.channels));
    DecodeOptions analysis;
    analysis.mono = true;
    analysis.rateDivisor = 4;
    for (const DecodeOptions& options : {DecodeOptions{}, analysis}) {
        const DecodeResult r = AudioDecoder::decodeFile(path, options);
        ASSERT_TRUE(r.ok()) << r.error;
        const int rate = options.mono ? c.analysisRate : c.rate;
        EXPECT_EQ(r.pcm.sampleRate, rate);
        EXPECT_EQ(r.pcm.channels, options.mono ? 1 : c.channels);
        EXPECT_NEAR(r.pcm.durationMs(), 2000.0, 60.0);
        std::size_t first = 0;
        for (std::size_t i = 0; i < r.pcm.samples.size(); ++i) {
            if (std::abs(r.pcm.samples[i]) > 0.1f) {
                first = i / std::size_t(r.pcm.channels);
                break;
            }
        }
        EXPECT_NEAR(1000.0 * double(first) / rate, 500.0, 3.0) << rate << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rates, LowRateMp3,
    ::testing::Values(LowRateCase{8000, 1, 8000}, LowRateCase{11025, 2, 11025},
                      LowRateCase{12000, 1, 12000}, LowRateCase{16000, 2, 8000},
                      LowRateCase{22050, 1, 11025}, LowRateCase{24000, 2, 12000}),
    [](const auto& info) {
        return std::to_string(info.param.rate) + "Hz_" + std::to_string(info.param.channels) + "ch";
    });

// Low-bitrate MPEG-2 frames have no room for the encoder's Info tag, so the length the stream
// declares is an estimate from the file size (here 0.5 % long): a whole file is not truncated.
TEST(AudioDecoder, AnUntaggedMp3IsNotTakenForTruncated) {
    const char* root = std::getenv("FALLBEAT_SOURCE_DIR");
    ASSERT_NE(root, nullptr) << "CTest sets FALLBEAT_SOURCE_DIR to the repository root";
    // 50 s of a 440 Hz tone, 11025 Hz mono at 8 kbps, written by lame -t (no Info tag).
    const std::string path = std::string(root) + "/tests/media/files/tone-11025-untagged.mp3";
    const DecodeResult r = AudioDecoder::decodeFile(path);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.pcm.sampleRate, 11025);
    EXPECT_NEAR(r.pcm.durationMs(), 50000.0, 200.0);
}

// A FLAC header declaring some 10^14 s (a fuzzer's find) is refused as too long, the length
// written out whole.
TEST(AudioDecoder, AHeaderDeclaringAnAbsurdLengthIsRefusedAsTooLong) {
    const char* root = std::getenv("FALLBEAT_SOURCE_DIR");
    ASSERT_NE(root, nullptr) << "CTest sets FALLBEAT_SOURCE_DIR to the repository root";
    const std::string path =
        std::string(root) + "/tests/fuzz/corpus/fuzz_audio_flac/huge-declared-length.flac";
    const DecodeResult r = AudioDecoder::decodeFile(path);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error.find("too long to analyse (418293516410647 s, limit 3600 s)"),
              std::string::npos)
        << r.error;
}

TEST(AudioDecoder, TheRateIsOnlyReducedByExactDivisorsDownTo8kHz) {
    struct Case {
        int rate;
        int requested;
        int divisor;
    };
    for (const Case c :
         {Case{44100, 4, 4}, Case{48000, 4, 4}, Case{32000, 4, 4}, Case{96000, 2, 2},
          Case{44100, 1, 1}, Case{24000, 4, 2}, Case{22050, 4, 2}, Case{16000, 4, 2},
          Case{11025, 4, 1}, Case{8000, 4, 1}, Case{44101, 4, 1}, Case{44102, 4, 2}}) {
        EXPECT_EQ(effectiveRateDivisor(c.rate, c.requested), c.divisor)
            << c.rate << " Hz, " << c.requested;
    }
}

TEST(AudioDecoder, GarbageAfterAValidStartEndsTheDecodeWithoutHanging) {
    // A real MP3 whose second half is overwritten with noise: decoding stops, reports the
    // damage as a truncation, and does not crash or spin.
    TempDir dir;
    const std::string path = dir.file("damaged.mp3");
    ASSERT_TRUE(test::writeAudio(path, test::sine(44100, 2, 4.0, 440.0), 44100, 2));
    {
        FILE* f = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::fseek(f, 0, SEEK_END);
        const long size = std::ftell(f);
        std::fseek(f, size / 2, SEEK_SET);
        for (long i = size / 2; i < size; ++i) {
            std::fputc(int((i * 7919) & 0x7F), f); // never a sync byte
        }
        std::fclose(f);
    }
    const DecodeResult r = AudioDecoder::decodeFile(path);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("truncated"), std::string::npos) << r.error;
}

} // namespace
} // namespace media
