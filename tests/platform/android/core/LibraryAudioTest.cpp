// The library's sound as the host pulls it: the song clock placed on the track's timestamps is
// what the listener hears at any moment, however the pulls fall, and plays out what the track
// holds when the pulls stop; without timestamps it is the frames pulled.
#include "platform/android/LibraryAudio.h"

#include "media/PcmBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using android_app::LibraryAudio;

constexpr int kRate = 48000;

std::shared_ptr<const media::PcmBuffer> silence(double seconds) {
    auto pcm = std::make_shared<media::PcmBuffer>();
    pcm->sampleRate = kRate;
    pcm->channels = 2;
    pcm->samples.assign(std::size_t(seconds * kRate) * 2, 0.25f);
    return pcm;
}

// A track on a fake monotonic clock: it starts presenting at `startNs`, one frame every
// 1/kRate s, with a buffer of `bufferFrames` between a pull and its sound.
struct FakeTrack {
    std::int64_t nowNs = 1'000'000'000;
    std::int64_t startNs = 1'000'000'000;
    std::int64_t presented() const {
        return nowNs < startNs ? 0 : (nowNs - startNs) * kRate / 1'000'000'000;
    }
};

TEST(LibraryAudio, TheSongClockIsWhatTheTrackPresentsBetweenIrregularPulls) {
    FakeTrack track;
    LibraryAudio audio(kRate, [&track] { return track.nowNs; });
    audio.mixer().loadSong(silence(10.0));
    std::vector<float> buffer(4096 * 2);
    // 40 ms of the track's buffer is filled before it plays.
    audio.pull(buffer.data(), 1920, -1, -1);
    EXPECT_FALSE(audio.timed());
    audio.mixer().playSong();
    const std::int64_t songStart = 1920; // the song's first frame among those pulled
    std::mt19937 random(7);
    std::uniform_int_distribution<int> burst(200, 900);
    std::uniform_int_distribution<int> readAt(0, 7);
    double worstMs = 0.0;
    while (track.nowNs < 4'000'000'000) {
        // The host pulls whenever the track has room (its buffer stays 30..50 ms ahead).
        const auto frames = std::size_t(burst(random));
        const std::int64_t timestampNs = track.nowNs - 3'000'000; // a few ms old
        audio.pull(buffer.data(), frames,
                   timestampNs < track.startNs
                       ? -1
                       : (timestampNs - track.startNs) * kRate / 1'000'000'000,
                   timestampNs);
        // Time passes until the next pull; the game reads the clock at moments in between.
        const std::int64_t pulledAhead = std::int64_t(audio.framesPulled()) - track.presented();
        const std::int64_t step =
            std::max<std::int64_t>(1'000'000, (pulledAhead - 1440) * 1'000'000'000 / kRate);
        for (int i = 0; i < 4; ++i) {
            track.nowNs += step / 4;
            if (audio.timed() && readAt(random) < 6) {
                const double heard =
                    double(std::max<std::int64_t>(0, track.presented() - songStart)) / kRate;
                worstMs =
                    std::max(worstMs, std::abs(audio.mixer().songPosition() - heard) * 1000.0);
            }
        }
    }
    EXPECT_TRUE(audio.timed());
    EXPECT_LT(worstMs, 0.1) << "the clock is off what the track presents";
    EXPECT_NEAR(audio.mixer().outputLatency() * 1000.0, 35.0, 20.0);
}

TEST(LibraryAudio, WithoutTimestampsTheClockIsThePulledFrames) {
    std::int64_t now = 5'000'000'000;
    LibraryAudio audio(kRate, [&now] { return now; });
    audio.mixer().loadSong(silence(2.0));
    audio.mixer().playSong();
    std::vector<float> buffer(4800 * 2);
    audio.pull(buffer.data(), 4800, -1, -1);
    EXPECT_FALSE(audio.timed());
    EXPECT_DOUBLE_EQ(audio.mixer().songPosition(), 0.1);
    now += 50'000'000; // real time means nothing to a clock that does not run on it
    EXPECT_DOUBLE_EQ(audio.mixer().songPosition(), 0.1);
    EXPECT_EQ(buffer[0], 0.25f) << "the song sounds in the pulled frames";
}

TEST(LibraryAudio, WhenThePullsStopTheClockPlaysOutWhatTheTrackHoldsAndANewTrackCountsAnew) {
    std::int64_t now = 1'000'000'000;
    LibraryAudio audio(kRate, [&now] { return now; });
    audio.mixer().loadSong(silence(5.0));
    audio.mixer().playSong();
    std::vector<float> buffer(4800 * 2);
    // The track holds 0.2 s before each pull: what is pulled now is heard 0.2 s from now.
    for (int i = 0; i < 10; ++i) {
        audio.pull(buffer.data(), 4800, std::int64_t(audio.framesPulled()) - 9600, now);
        now += 100'000'000;
    }
    EXPECT_NEAR(audio.mixer().outputLatency(), 0.3, 1e-9);
    EXPECT_NEAR(audio.mixer().songPosition(), 0.8, 1e-9);
    // No pull comes: the track plays on all it holds, then the clock waits at its end.
    now += 150'000'000;
    EXPECT_NEAR(audio.mixer().songPosition(), 0.95, 1e-9);
    now += 200'000'000;
    EXPECT_NEAR(audio.mixer().songPosition(), 1.0, 1e-9) << "past what was pulled";

    audio.newTrack();
    EXPECT_EQ(audio.framesPulled(), 0u);
    EXPECT_FALSE(audio.timed());
    EXPECT_EQ(audio.mixer().outputLatency(), 0.0);
    // A timestamp that would put a frame seconds away from its pull is ignored.
    audio.pull(buffer.data(), 4800, -kRate * 3, now);
    EXPECT_EQ(audio.mixer().outputLatency(), 0.0);
}

} // namespace
