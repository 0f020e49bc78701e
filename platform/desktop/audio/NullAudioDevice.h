// A device without sound: consumes the mixer's output in real time (its own thread), or at the
// pace of a headless run's virtual clock (advance()).
#pragma once

#include "platform/desktop/audio/AudioDevice.h"

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace desktop {

class NullAudioDevice final : public AudioDevice {
public:
    enum class Pace {
        RealTime, // a thread pulls 10 ms every 10 ms of wall-clock time
        Virtual,  // advance(seconds) pulls exactly the frames of the virtual time given
    };

    NullAudioDevice(media::Mixer& mixer, Pace pace);
    ~NullAudioDevice() override;

    void start() override;
    void stop() override;
    double latency() const override { return 0.0; }
    std::string name() const override {
        return m_pace == Pace::RealTime ? "null (real time)" : "null (virtual clock)";
    }
    // Virtual pace: frames are counted from the total time given, so no fraction of a frame is
    // lost however the seconds are split.
    void advance(double seconds) override;

    // Frames pulled so far.
    uint64_t framesPulled() const { return m_pulled; }

private:
    void pull(uint64_t frames);

    media::Mixer& m_mixer;
    const Pace m_pace;
    double m_virtualTime = 0.0;
    std::atomic<uint64_t> m_pulled{0};
    std::atomic<bool> m_running{false};
    std::thread m_thread;
    std::vector<float> m_buffer;
};

} // namespace desktop
