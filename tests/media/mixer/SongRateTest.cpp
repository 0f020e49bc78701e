// The song at another rate: stretched with its pitch kept, every click of a click train heard once
// and where the song clock says it is (within 5 ms of the player's time), the clock running
// `rate` song seconds a second and ending with the song; a seek goes on from its point; the
// preview holds the music and fades.
#include "media/mixer/Mixer.h"
#include "media/mixer/TimeStretch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using media::Mixer;
using media::PcmBuffer;

constexpr int kRate = 44100;
constexpr std::size_t kBlock = 512;

std::vector<double> clickTimes(double seconds) {
    std::vector<double> onsets;
    for (double t = 0.35; t < seconds - 0.3; t += 0.2411) {
        onsets.push_back(t);
    }
    return onsets;
}

std::shared_ptr<const PcmBuffer> clicks(const std::vector<double>& onsets, double seconds) {
    return std::make_shared<PcmBuffer>(
        PcmBuffer{kRate, 2, media::clickTrain(onsets, seconds, kRate)});
}

// The real ms (from the play's start) at which the song clock reads `songSeconds`, from the
// clock read at every block's start.
double clockReachesMs(const std::vector<double>& clock, double songSeconds) {
    for (std::size_t i = 1; i < clock.size(); ++i) {
        if (clock[i] >= songSeconds) {
            const double t = (songSeconds - clock[i - 1]) / (clock[i] - clock[i - 1]);
            return (double(i - 1) + t) * kBlock * 1000.0 / kRate;
        }
    }
    return -1;
}

struct Heard {
    std::vector<double> offsetsMs; // heard minus where the clock put the click, real ms
    int missing = 0;
    int extra = 0;
    double endClock = 0;
    double endRealSeconds = 0;
};

Heard playAt(double rate, double startSeconds = 0.0) {
    const double seconds = 8.0;
    const std::vector<double> onsets = clickTimes(seconds);
    Mixer mixer(kRate);
    mixer.setSongRate(rate);
    mixer.loadSong(clicks(onsets, seconds));
    if (startSeconds > 0) {
        auto stream = media::SongStream::fromBuffer(clicks(onsets, seconds));
        stream->skip(std::uint64_t(startSeconds * kRate));
        mixer.seekSong(std::move(stream), startSeconds);
    }
    mixer.playSong();
    std::vector<float> heard;
    std::vector<double> clock = {mixer.songPosition()};
    std::vector<float> block(kBlock * 2);
    Heard h;
    for (int i = 0; i < 100000 && !mixer.isSongEnded(); ++i) {
        mixer.pull(block.data(), kBlock);
        heard.insert(heard.end(), block.begin(), block.end());
        clock.push_back(mixer.songPosition());
    }
    h.endClock = mixer.songPosition();
    h.endRealSeconds = double(heard.size() / 2) / kRate;
    const std::vector<double> found = media::clickOnsets(heard, kRate);
    std::vector<bool> used(found.size(), false);
    for (double onset : onsets) {
        if (onset < startSeconds + 0.02) {
            continue;
        }
        const double at = clockReachesMs(clock, onset);
        int best = -1;
        for (std::size_t k = 0; k < found.size(); ++k) {
            if (best < 0 || std::abs(found[k] * 1000 - at) < std::abs(found[best] * 1000 - at)) {
                best = int(k);
            }
        }
        if (best < 0 || std::abs(found[best] * 1000 - at) > 30) {
            ++h.missing;
            continue;
        }
        used[std::size_t(best)] = true;
        h.offsetsMs.push_back(found[best] * 1000 - at);
    }
    for (bool u : used) {
        h.extra += u ? 0 : 1;
    }
    return h;
}

TEST(SongRate, EveryClickIsHeardOnceWithin5MsOfWhereTheClockPutsIt) {
    for (double rate : {0.5, 1.0, 1.5, 2.0}) {
        SCOPED_TRACE(rate);
        const Heard h = playAt(rate);
        EXPECT_EQ(h.missing, 0);
        EXPECT_EQ(h.extra, 0) << "no click doubled";
        ASSERT_FALSE(h.offsetsMs.empty());
        for (double offset : h.offsetsMs) {
            EXPECT_LE(std::abs(offset), 5.0);
        }
        // The clock ends with the song, having run `rate` song seconds a second.
        EXPECT_DOUBLE_EQ(h.endClock, 8.0);
        EXPECT_NEAR(h.endRealSeconds, 8.0 / rate, 0.05);
    }
}

TEST(SongRate, ASeekGoesOnFromItsPointAtTheRate) {
    for (double rate : {1.0, 1.5}) {
        SCOPED_TRACE(rate);
        const Heard h = playAt(rate, 4.0);
        EXPECT_EQ(h.missing, 0);
        for (double offset : h.offsetsMs) {
            EXPECT_LE(std::abs(offset), 5.0);
        }
        EXPECT_NEAR(h.endRealSeconds, 4.0 / rate, 0.05);
    }
}

TEST(SongPreview, HoldsTheMusicFadesInAndOutAndTheMusicGoesOnWhereItWas) {
    Mixer mixer(kRate);
    auto tune =
        std::make_shared<PcmBuffer>(PcmBuffer{kRate, 2, std::vector<float>(kRate * 4, 0.25f)});
    auto clip =
        std::make_shared<PcmBuffer>(PcmBuffer{kRate, 2, std::vector<float>(kRate * 2, 0.5f)});
    mixer.playMusic(tune, true);
    std::vector<float> out(kBlock * 2);
    mixer.pull(out.data(), kBlock);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    mixer.playPreview(clip, 0.1);
    EXPECT_TRUE(mixer.isPreviewPlaying());
    mixer.pull(out.data(), kBlock);
    EXPECT_LT(out[2], 0.01f) << "fading in, the music held";
    for (int i = 0; i < 20; ++i) {
        mixer.pull(out.data(), kBlock);
    }
    EXPECT_FLOAT_EQ(out[0], 0.5f) << "the preview alone, at full gain";
    mixer.stopPreview(0.05);
    EXPECT_TRUE(mixer.isPreviewPlaying()) << "fading out";
    for (int i = 0; i < 6; ++i) {
        mixer.pull(out.data(), kBlock);
    }
    EXPECT_FALSE(mixer.isPreviewPlaying());
    mixer.pull(out.data(), kBlock);
    EXPECT_FLOAT_EQ(out[0], 0.25f) << "the music again";
}

} // namespace
