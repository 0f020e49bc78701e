// The library's mixer pulled by the host, and its song clock on the track's timestamps.
#include "platform/android/LibraryAudio.h"

#include <algorithm>
#include <chrono>

namespace android_app {

std::int64_t LibraryAudio::monotonicNanos() {
    // steady_clock is CLOCK_MONOTONIC on Linux and Android.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

LibraryAudio::LibraryAudio(int sampleRate, Clock now)
    : m_mixer(sampleRate), m_now(now ? std::move(now) : Clock(&monotonicNanos)) {}

void LibraryAudio::pull(float* out, std::size_t frames, std::int64_t presentedFrame,
                        std::int64_t presentedNanos) {
    if (presentedFrame >= 0 && !m_timed.load()) {
        // From now on the song position moves on between pulls as the track plays them out.
        m_mixer.setSmoothingClock([now = m_now] { return double(now()) * 1e-9; });
        m_timed = true;
    }
    m_mixer.pull(out, frames);
    const std::uint64_t pulled = m_pulled += frames;
    if (presentedFrame < 0) {
        return;
    }
    // The frame the track presents now, from its timestamp, and so the time until the last
    // frame just pulled is heard.
    const double rate = m_mixer.sampleRate();
    const double presented =
        double(presentedFrame) + double(m_now() - presentedNanos) * 1e-9 * rate;
    const double latency = (double(pulled) - std::min(presented, double(pulled))) / rate;
    if (latency <= kMaxLatency) {
        m_mixer.setOutputLatency(latency);
    }
}

void LibraryAudio::newTrack() {
    m_pulled = 0;
    m_timed = false;
    m_mixer.setSmoothingClock(nullptr);
    m_mixer.setOutputLatency(0.0);
}

} // namespace android_app
