// Decoding of every supported format, the reduced views, and the errors for bad files.
#include "media/AudioDecoder.h"

#include "AudioFiles.h"

#include <gtest/gtest.h>

#include <cmath>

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
    const DecodeResult r = AudioDecoder::decodeFile(path, options);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.pcm.empty());
    EXPECT_NE(r.error.find(GetParam().expected), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(path), std::string::npos) << "the error names the file: " << r.error;
}

INSTANTIATE_TEST_SUITE_P(
    Files, DecodeBadFile,
    ::testing::Values(BadCase{"missing.mp3", "no such file"},
                      BadCase{"folder", "not a regular file"}, BadCase{"empty.mp3", "empty"},
                      BadCase{"text.mp3", "not an audio file"},
                      BadCase{"text.wav", "not an audio file"}, BadCase{"long.wav", "too long"},
                      BadCase{"long.mp3", "too long"}, BadCase{"big.flac", "too large"},
                      BadCase{"truncated.wav", "truncated"}, BadCase{"truncated.flac", "truncated"},
                      BadCase{"truncated.mp3", "truncated"}, BadCase{"truncated.ogg", "truncated"}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& c : n) {
            if (c == '.') {
                c = '_';
            }
        }
        return n;
    });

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
