// The mixer on an SDL2 audio device: SDL's callback thread pulls it.
#pragma once

#include "platform/desktop/audio/AudioDevice.h"

#include <SDL.h>

namespace desktop {

// Output latency: SDL2 does not report the driver's delay, so it is estimated from what is
// known: the frame pulled in a callback is heard after the buffer the device is playing and the
// one just filled, i.e. 2 x (obtained buffer frames / rate). The player's calibration offset
// ("fallbeat.audioOffsetMs", --audio-offset) covers what the estimate misses (docs/desktop.md).
class SdlAudioDevice final : public AudioDevice {
public:
    // Null (with `error`) when no device opens. Float32 stereo at the mixer's rate.
    static std::unique_ptr<SdlAudioDevice> open(media::Mixer& mixer, std::string& error);
    ~SdlAudioDevice() override;

    void start() override;
    void stop() override;
    double latency() const override { return m_latency; }
    std::string name() const override { return m_name; }

private:
    SdlAudioDevice(media::Mixer& mixer) : m_mixer(mixer) {}
    static void callback(void* user, Uint8* stream, int bytes);

    media::Mixer& m_mixer;
    SDL_AudioDeviceID m_device = 0;
    double m_latency = 0.0;
    std::string m_name;
};

} // namespace desktop
