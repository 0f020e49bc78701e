// The song decoded as it plays: the same sound as a whole-file decode, a clock that counts the
// samples played across pauses, an end reported exactly, and rewinds that read the file again.
#include "media/mixer/SongStream.h"
#include "media/AudioDecoder.h"
#include "media/mixer/Mixer.h"
#include "media/mixer/SoundLoader.h"
#include "tests/media/AudioFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using media::Mixer;
using media::SongStream;

// Reads a stream to its end in blocks of `block` frames.
std::vector<float> readAll(SongStream& stream, std::size_t block) {
    std::vector<float> all;
    std::vector<float> buffer(block * 2);
    for (;;) {
        const std::size_t n = stream.read(buffer.data(), block);
        all.insert(all.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(n * 2));
        if (n < block) {
            EXPECT_TRUE(stream.ended());
            return all;
        }
    }
}

struct StreamCase {
    const char* ext;
    int fileRate;
    int channels;
    int mixerRate;
};

class StreamedSong : public ::testing::TestWithParam<StreamCase> {};

// Interleaved test audio whose channels differ (330 Hz left, 550 Hz softer right), so a channel
// played as the other, or one channel on both, shows.
std::vector<float> twoTones(int rate, int channels, double seconds) {
    if (channels == 1) {
        return media::test::sine(rate, 1, seconds, 330.0);
    }
    const std::size_t frames = std::size_t(seconds * rate);
    std::vector<float> out(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        out[2 * i] = float(0.5 * std::sin(2.0 * M_PI * 330.0 * t));
        out[2 * i + 1] = float(0.3 * std::sin(2.0 * M_PI * 550.0 * t));
    }
    return out;
}

TEST_P(StreamedSong, SoundsAsTheWholeFileDecodeAndKnowsItsLength) {
    const StreamCase c = GetParam();
    media::test::TempDir dir;
    const std::string path = dir.file(std::string("song") + c.ext);
    const std::vector<float> written = twoTones(c.fileRate, c.channels, 3.0);
    ASSERT_TRUE(media::test::writeAudio(path, written, c.fileRate, c.channels));
    std::string error;
    const auto whole = media::SoundLoader::load(path, c.mixerRate, error);
    ASSERT_TRUE(whole) << error;
    std::unique_ptr<SongStream> stream = SongStream::open(path, c.mixerRate, error);
    ASSERT_TRUE(stream) << error;
    const double declared = double(stream->lengthFrames());
    EXPECT_NEAR(declared, double(whole->frames()), 0.01 * c.mixerRate);
    const std::vector<float> streamed = readAll(*stream, 1031); // not a divisor of any block
    EXPECT_EQ(stream->lengthFrames(), streamed.size() / 2) << "exact once ended";
    ASSERT_NEAR(double(streamed.size() / 2), double(whole->frames()), 2.0);
    if (c.fileRate == c.mixerRate) {
        ASSERT_EQ(streamed.size(), whole->samples.size());
        EXPECT_EQ(streamed, whole->samples) << "the same samples";
    } else {
        // The same resampler, streamed: equal up to rounding away from the edges.
        double worst = 0.0;
        for (std::size_t i = 2000; i + 2000 < streamed.size(); ++i) {
            worst = std::max(worst, double(std::abs(streamed[i] - whole->samples[i])));
        }
        EXPECT_LT(worst, 1e-3);
    }
    if (std::string(c.ext) == ".wav" && c.channels == 2) {
        // Lossless at the file's rate: each channel is the one written.
        double worst = 0.0;
        for (std::size_t i = 0; i < written.size(); ++i) {
            worst = std::max(worst, double(std::abs(streamed[i] - written[i])));
        }
        EXPECT_LT(worst, 1e-4) << "left stays left and right stays right";
    }
    // Rewound, it reads the file again from the start.
    ASSERT_TRUE(stream->rewind());
    EXPECT_EQ(stream->position(), 0u);
    EXPECT_EQ(readAll(*stream, 4096), streamed);
    // Rewound part way, with frames decoded ahead of the reader: those are dropped, not played
    // before the start.
    std::vector<float> part(1031 * 2);
    ASSERT_EQ(stream->rewind() ? stream->read(part.data(), 1031) : 0u, 1031u);
    ASSERT_TRUE(stream->rewind());
    EXPECT_EQ(readAll(*stream, 777), streamed);
}

INSTANTIATE_TEST_SUITE_P(Files, StreamedSong,
                         ::testing::Values(StreamCase{".wav", 48000, 2, 48000},
                                           StreamCase{".flac", 44100, 1, 48000},
                                           StreamCase{".ogg", 44100, 2, 44100},
                                           StreamCase{".mp3", 44100, 2, 48000},
                                           StreamCase{".mp3", 22050, 1, 44100}),
                         [](const auto& info) {
                             return std::string(info.param.ext + 1) + "_" +
                                    std::to_string(info.param.fileRate) + "_to_" +
                                    std::to_string(info.param.mixerRate);
                         });

// Pulls of uneven sizes with a pause in the middle: every song sample comes out once, in order,
// and the clock is always the song samples played so far; the end comes with the last one.
TEST(StreamedSong, TheClockCountsTheSamplesPlayedAcrossAPause) {
    constexpr int kRate = 44100;
    media::test::TempDir dir;
    const std::string path = dir.file("clicks.wav");
    const std::vector<float> clicks = media::test::clicks(kRate, 2.0, {250.0, 900.0, 1600.0});
    ASSERT_TRUE(media::test::writeAudio(path, clicks, kRate, 1));
    const media::DecodeResult file = media::AudioDecoder::decodeFile(path);
    ASSERT_TRUE(file.ok()) << file.error;

    Mixer mixer(kRate);
    std::string error;
    mixer.loadSong(SongStream::open(path, kRate, error));
    ASSERT_TRUE(mixer.hasSong()) << error;
    EXPECT_DOUBLE_EQ(mixer.songDuration(), 2.0);
    std::vector<float> heard; // left channel of the pulls while the song played
    std::size_t pulls = 0;
    const std::size_t sizes[] = {512, 1024, 333, 4096, 1};
    mixer.playSong();
    while (!mixer.isSongEnded()) {
        ASSERT_LT(++pulls, 2000u);
        const bool pause = pulls == 40;
        if (pause) {
            mixer.pauseSong();
        }
        const std::size_t n = sizes[pulls % 5];
        std::vector<float> out(n * 2);
        const double before = mixer.songPosition();
        mixer.pull(out.data(), n);
        if (pause) {
            EXPECT_EQ(mixer.songPosition(), before) << "frozen while paused";
            for (float v : out) {
                ASSERT_EQ(v, 0.0f);
            }
            mixer.playSong();
            continue;
        }
        for (std::size_t i = 0; i < n && heard.size() < file.pcm.frames(); ++i) {
            heard.push_back(out[i * 2]);
        }
        EXPECT_EQ(mixer.songFramesMixed(), heard.size());
        EXPECT_DOUBLE_EQ(mixer.songPosition(), double(heard.size()) / kRate);
    }
    EXPECT_EQ(heard, file.pcm.samples) << "every sample once, in order";
    EXPECT_DOUBLE_EQ(mixer.songPosition(), 2.0);
    // Played again after the end, it starts from the beginning of the file.
    mixer.playSong();
    std::vector<float> out(2 * 1000);
    mixer.pull(out.data(), 1000);
    EXPECT_EQ(out[0], file.pcm.samples[0]);
    EXPECT_EQ(out[999 * 2], file.pcm.samples[999]);
    EXPECT_DOUBLE_EQ(mixer.songPosition(), 1000.0 / kRate);
}

// An MP3 without its encoder's Info tag still holds the codec's delay: the song plays from its
// first sample all the same, sample for sample as the tagged file, so the song clock agrees
// with the analysis (which drops the same delay).
TEST(StreamedSong, AnMp3WithoutItsInfoTagPlaysFromTheSongsFirstSample) {
    constexpr int kRate = 44100;
    media::test::TempDir dir;
    const std::vector<float> clicks = media::test::clicks(kRate, 3.0, {400.0, 1300.0, 2100.0});
    const std::string tagged = dir.file("tagged.mp3");
    const std::string untagged = dir.file("untagged.mp3");
    ASSERT_TRUE(media::test::writeAudio(tagged, clicks, kRate, 1));
    ASSERT_TRUE(media::test::writeAudio(untagged, clicks, kRate, 1));
    ASSERT_TRUE(media::test::removeMp3InfoFrame(untagged));
    std::string error;
    std::unique_ptr<SongStream> a = SongStream::open(tagged, kRate, error);
    std::unique_ptr<SongStream> b = SongStream::open(untagged, kRate, error);
    ASSERT_TRUE(a && b) << error;
    const std::vector<float> heardTagged = readAll(*a, 4096);
    const std::vector<float> heardUntagged = readAll(*b, 4096);
    // The untagged file keeps the encoder's padding at its end (less than two MPEG frames).
    ASSERT_GE(heardUntagged.size(), heardTagged.size());
    EXPECT_LT(heardUntagged.size() - heardTagged.size(), 2u * 2304u);
    double worst = 0.0;
    for (std::size_t i = 0; i < heardTagged.size(); ++i) {
        worst = std::max(worst, double(std::abs(heardTagged[i] - heardUntagged[i])));
    }
    EXPECT_LT(worst, 1e-6);
}

TEST(StreamedSong, ADamagedEndStopsTheSongWhereTheAudioStops) {
    media::test::TempDir dir;
    const std::string path = dir.file("cut.mp3");
    ASSERT_TRUE(media::test::writeAudio(path, media::test::sine(44100, 2, 4.0, 440.0), 44100, 2));
    media::test::truncateFile(path, 0.5);
    std::string error;
    Mixer mixer(44100);
    mixer.loadSong(SongStream::open(path, 44100, error));
    ASSERT_TRUE(mixer.hasSong()) << error;
    EXPECT_NEAR(mixer.songDuration(), 4.0, 0.1) << "the declared length, until the end is seen";
    mixer.playSong();
    std::vector<float> out(2 * 4410);
    int pulls = 0;
    while (!mixer.isSongEnded() && pulls < 100) {
        mixer.pull(out.data(), 4410);
        ++pulls;
    }
    EXPECT_TRUE(mixer.isSongEnded());
    EXPECT_NEAR(mixer.songDuration(), 2.0, 0.2);
    EXPECT_DOUBLE_EQ(mixer.songPosition(), mixer.songDuration());
    EXPECT_EQ(pulls, int(std::ceil(mixer.songDuration() * 10.0 - 1e-9)));

    EXPECT_FALSE(SongStream::open(dir.file("none.mp3"), 44100, error));
    EXPECT_NE(error.find("none.mp3: no such file"), std::string::npos) << error;
}

} // namespace
