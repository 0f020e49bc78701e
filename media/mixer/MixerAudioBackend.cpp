// AudioBackend on the mixer.
#include "media/mixer/MixerAudioBackend.h"

#include "engine/base/Log.h"
#include "media/mixer/Mixer.h"
#include "media/mixer/SoundLoader.h"

namespace media {

MixerAudioBackend::MixerAudioBackend(Mixer& mixer) : m_mixer(mixer) {}

std::shared_ptr<const PcmBuffer> MixerAudioBackend::sound(const std::string& path) {
    auto it = m_cache.find(path);
    if (it != m_cache.end()) {
        return it->second;
    }
    std::string error;
    std::shared_ptr<const PcmBuffer> loaded = SoundLoader::load(path, m_mixer.sampleRate(), error);
    if (!loaded) {
        engine::logError("audio: cannot play %s: %s", path.c_str(), error.c_str());
        return nullptr;
    }
    m_cache.emplace(path, loaded);
    return loaded;
}

std::unique_ptr<SongStream> MixerAudioBackend::tune(const std::string& path) {
    if (m_preloaded && path == m_preloadedPath) {
        m_preloadedPath.clear();
        return std::move(m_preloaded);
    }
    std::string error;
    std::unique_ptr<SongStream> stream = SongStream::open(path, m_mixer.sampleRate(), error);
    if (!stream) {
        engine::logError("audio: cannot play %s: %s", path.c_str(), error.c_str());
    }
    return stream;
}

void MixerAudioBackend::preloadBackgroundMusic(const std::string& path) {
    m_preloaded = tune(path);
    m_preloadedPath = m_preloaded ? path : std::string();
}

void MixerAudioBackend::playBackgroundMusic(const std::string& path, bool loop) {
    std::unique_ptr<SongStream> stream = tune(path);
    if (!stream) {
        return;
    }
    m_mixer.playMusic(std::move(stream), loop);
}

void MixerAudioBackend::stopBackgroundMusic(bool releaseData) {
    m_mixer.stopMusic();
    if (releaseData) {
        m_preloaded.reset();
        m_preloadedPath.clear();
    }
}

void MixerAudioBackend::pauseBackgroundMusic() {
    m_mixer.pauseMusic();
}

void MixerAudioBackend::resumeBackgroundMusic() {
    m_mixer.resumeMusic();
}

bool MixerAudioBackend::isBackgroundMusicPlaying() const {
    return m_mixer.isMusicPlaying();
}

unsigned MixerAudioBackend::playEffect(const std::string& path, bool loop, float pitch, float pan,
                                       float gain) {
    std::shared_ptr<const PcmBuffer> effect = sound(path);
    return effect ? m_mixer.playEffect(std::move(effect), loop, pitch, pan, gain) : 0;
}

void MixerAudioBackend::stopEffect(unsigned id) {
    m_mixer.stopEffect(id);
}

void MixerAudioBackend::stopAllEffects() {
    m_mixer.stopAllEffects();
}

void MixerAudioBackend::preloadEffect(const std::string& path) {
    sound(path);
}

void MixerAudioBackend::unloadEffect(const std::string& path) {
    // A voice still playing keeps its own reference until it ends.
    m_cache.erase(path);
}

void MixerAudioBackend::setBackgroundMusicVolume(float volume) {
    m_mixer.setMusicVolume(volume);
}

void MixerAudioBackend::setEffectsVolume(float volume) {
    m_mixer.setEffectsVolume(volume);
}

} // namespace media
