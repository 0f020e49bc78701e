// The library's sound as the host pulls it: the song clock placed on the track's timestamps is
// what the listener hears at any moment, however the pulls fall; without timestamps it is the
// frames pulled; an event's song time is taken back by its age.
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

TEST(LibraryAudio, WithoutTimestampsTheClockIsThePulledFramesAndEventsTakeItsReading) {
    std::int64_t now = 5'000'000'000;
    LibraryAudio audio(kRate, [&now] { return now; });
    audio.mixer().loadSong(silence(2.0));
    audio.mixer().playSong();
    std::vector<float> buffer(4800 * 2);
    audio.pull(buffer.data(), 4800, -1, -1);
    EXPECT_DOUBLE_EQ(audio.mixer().songPosition(), 0.1);
    now += 50'000'000; // real time means nothing to a clock that does not run on it
    EXPECT_DOUBLE_EQ(audio.mixer().songPosition(), 0.1);
    EXPECT_DOUBLE_EQ(audio.songMsAt(now - 30'000'000), 100.0);
    EXPECT_EQ(buffer[0], 0.25f) << "the song sounds in the pulled frames";
}

TEST(LibraryAudio, AnEventTakesTheSongTimeOfItsMomentAndANewTrackCountsAnew) {
    std::int64_t now = 1'000'000'000;
    LibraryAudio audio(kRate, [&now] { return now; });
    audio.mixer().loadSong(silence(5.0));
    audio.mixer().playSong();
    std::vector<float> buffer(4800 * 2);
    // Each pull begins to sound as it is pulled: the timestamp puts its first frame at now.
    for (int i = 0; i < 10; ++i) {
        audio.pull(buffer.data(), 4800, std::int64_t(audio.framesPulled()), now);
        now += 100'000'000;
    }
    // 1 s pulled, the last pull heard 100 ms ago and played out since.
    EXPECT_NEAR(audio.mixer().songPosition(), 1.0, 1e-9);
    EXPECT_NEAR(audio.songMsAt(now - 250'000'000), 750.0, 1e-6);
    EXPECT_NEAR(audio.songMsAt(now + 10'000'000), 1000.0, 1e-6) << "no time from the future";
    audio.mixer().pauseSong();
    EXPECT_NEAR(audio.songMsAt(now - 250'000'000), 1000.0, 1e-6) << "a paused song stands";

    audio.newTrack();
    EXPECT_EQ(audio.framesPulled(), 0u);
    EXPECT_FALSE(audio.timed());
    // A timestamp that would put a frame two seconds away from its pull is ignored.
    audio.mixer().playSong();
    audio.pull(buffer.data(), 4800, -kRate * 3, now);
    EXPECT_EQ(audio.mixer().outputLatency(), 0.0);
}

} // namespace
