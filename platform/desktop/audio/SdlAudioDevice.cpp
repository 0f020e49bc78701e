// SDL2 audio device pulling the mixer.
#include "platform/desktop/audio/SdlAudioDevice.h"

#include "engine/base/Log.h"
#include "media/mixer/Mixer.h"
#include "platform/desktop/audio/NullAudioDevice.h"

#include <chrono>

namespace desktop {

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::open(media::Mixer& mixer, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice(mixer));
    SDL_AudioSpec want{};
    want.freq = mixer.sampleRate();
    want.format = AUDIO_F32SYS;
    want.channels = media::Mixer::kChannels;
    want.samples = 512; // 11.6 ms at 44.1 kHz: low latency without underruns
    want.callback = &SdlAudioDevice::callback;
    want.userdata = device.get();
    SDL_AudioSpec have{};
    // Rate, format and channels are fixed (SDL converts); only the buffer size may differ.
    device->m_device =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device->m_device == 0) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    device->m_latency = 2.0 * double(have.samples) / double(have.freq);
    const char* driver = SDL_GetCurrentAudioDriver();
    device->m_name = std::string("SDL ") + (driver != nullptr ? driver : "audio");
    mixer.setOutputLatency(device->m_latency);
    // The card plays each buffer out in real time: let the song clock move between callbacks.
    mixer.setSmoothingClock([] {
        using Clock = std::chrono::steady_clock;
        return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
    });
    return device;
}

SdlAudioDevice::~SdlAudioDevice() {
    if (m_device != 0) {
        SDL_CloseAudioDevice(m_device); // waits for a running callback
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_mixer.setSmoothingClock(nullptr);
    }
}

void SdlAudioDevice::start() {
    SDL_PauseAudioDevice(m_device, 0);
}

void SdlAudioDevice::stop() {
    SDL_PauseAudioDevice(m_device, 1);
}

void SdlAudioDevice::callback(void* user, Uint8* stream, int bytes) {
    auto* self = static_cast<SdlAudioDevice*>(user);
    const auto frames = std::size_t(bytes) / (sizeof(float) * media::Mixer::kChannels);
    self->m_mixer.pull(reinterpret_cast<float*>(stream), frames);
}

std::unique_ptr<AudioDevice> AudioDevice::openBest(media::Mixer& mixer) {
    std::string error;
    if (std::unique_ptr<SdlAudioDevice> sdl = SdlAudioDevice::open(mixer, error)) {
        engine::log("audio: %s at %d Hz, output latency %.1f ms", sdl->name().c_str(),
                    mixer.sampleRate(), sdl->latency() * 1000.0);
        return sdl;
    }
    engine::logWarning("audio: no sound device (%s); playing silently in real time", error.c_str());
    return std::make_unique<NullAudioDevice>(mixer, NullAudioDevice::Pace::RealTime);
}

} // namespace desktop
