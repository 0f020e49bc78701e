// The library's own sound when the host pulls it: one mixer for the menu tune, the effects and
// the song, and the song clock on the host's audio track, placed by the track's timestamps.
#pragma once

#include "media/mixer/Mixer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace android_app {

// The track's timestamps say which of the frames pulled so far was heard when; the mixer's song
// clock is then what the listener hears at any moment: the frames the song has played, less
// those pulled but not yet heard, advancing on the monotonic clock between two pulls. Song,
// effects and the play's judgement share that one sample clock. Before the first timestamp (or
// from a host that never gives one, such as a test that pulls on a virtual clock) the clock is
// the frames pulled, as on a headless desktop.
//
// Threads: pull() is for the host's audio thread; the mixer's calls are for the game thread
// (the mixer locks what the two share). The object must outlive every pull.
class LibraryAudio {
public:
    // Monotonic time in ns: the clock of the host's timestamps and event times (Android's
    // System.nanoTime and SystemClock.uptimeMillis both run on CLOCK_MONOTONIC).
    using Clock = std::function<std::int64_t()>;
    static std::int64_t monotonicNanos();

    // The rates a host's track runs at.
    static constexpr int kMinRate = 8000;
    static constexpr int kMaxRate = 192000;
    // More than this between a frame's pull and its sound is no device's: a timestamp that says
    // so is taken as wrong (a track restarted without telling the library) and ignored.
    static constexpr double kMaxLatency = 2.0;

    // `sampleRate` in kMinRate..kMaxRate (the caller checks).
    explicit LibraryAudio(int sampleRate, Clock now = &monotonicNanos);
    LibraryAudio(const LibraryAudio&) = delete;
    LibraryAudio& operator=(const LibraryAudio&) = delete;

    media::Mixer& mixer() { return m_mixer; }
    const media::Mixer& mixer() const { return m_mixer; }
    int sampleRate() const { return m_mixer.sampleRate(); }

    // Mixes the next `frames` frames of interleaved stereo into `out`. `presentedFrame` is the
    // index, counted over the frames pulled since this object was made, of the frame the track
    // presented at `presentedNanos` (AudioTrack.getTimestamp's framePosition and nanoTime);
    // negative when the track has no timestamp yet. Audio thread.
    void pull(float* out, std::size_t frames, std::int64_t presentedFrame,
              std::int64_t presentedNanos);

    // A new track: the frames are counted from 0 again and the clock waits for its first
    // timestamp; what plays goes on. Not while a pull runs.
    void newTrack();

    // True once a timestamp has placed the clock on the track: it then runs in real time, and an
    // event's age can be taken off it.
    bool timed() const { return m_timed.load(); }
    // Frames pulled so far.
    std::uint64_t framesPulled() const { return m_pulled.load(); }

private:
    media::Mixer m_mixer;
    Clock m_now;
    std::atomic<std::uint64_t> m_pulled{0};
    std::atomic<bool> m_timed{false};
};

} // namespace android_app
