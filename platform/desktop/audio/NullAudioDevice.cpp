// Silent device in real time or virtual time.
#include "platform/desktop/audio/NullAudioDevice.h"

#include "media/mixer/Mixer.h"

#include <chrono>
#include <cmath>

namespace desktop {

NullAudioDevice::NullAudioDevice(media::Mixer& mixer, Pace pace) : m_mixer(mixer), m_pace(pace) {
    m_mixer.setOutputLatency(0.0);
}

NullAudioDevice::~NullAudioDevice() {
    stop();
}

void NullAudioDevice::pull(uint64_t frames) {
    const std::size_t chunk = 1024;
    m_buffer.resize(chunk * media::Mixer::kChannels);
    while (frames > 0) {
        const std::size_t n = frames < chunk ? std::size_t(frames) : chunk;
        m_mixer.pull(m_buffer.data(), n);
        frames -= n;
        m_pulled += n;
    }
}

void NullAudioDevice::start() {
    if (m_pace != Pace::RealTime || m_running.exchange(true)) {
        return;
    }
    // It consumes each pull over real time, as a card would: the song clock moves between its
    // pulls instead of in steps of 10 ms.
    m_mixer.setSmoothingClock([] {
        using Clock = std::chrono::steady_clock;
        return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
    });
    m_thread = std::thread([this] {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point begin = Clock::now();
        const uint64_t base = m_pulled;
        std::vector<float> buffer;
        while (m_running) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
            const auto due = uint64_t(elapsed * m_mixer.sampleRate());
            if (due > m_pulled - base) {
                pull(due - (m_pulled - base));
            }
        }
    });
}

void NullAudioDevice::stop() {
    if (m_running.exchange(false) && m_thread.joinable()) {
        m_thread.join();
        m_mixer.setSmoothingClock(nullptr);
    }
}

void NullAudioDevice::advance(double seconds) {
    if (m_pace != Pace::Virtual || !(seconds > 0.0)) {
        return;
    }
    const auto before = uint64_t(std::floor(m_virtualTime * m_mixer.sampleRate() + 1e-6));
    m_virtualTime += seconds;
    const auto after = uint64_t(std::floor(m_virtualTime * m_mixer.sampleRate() + 1e-6));
    pull(after - before);
}

} // namespace desktop
