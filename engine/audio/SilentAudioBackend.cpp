// A silent AudioBackend that tracks player state.
#include "engine/audio/SilentAudioBackend.h"

namespace engine {

void SilentAudioBackend::preloadBackgroundMusic(const std::string&) {}

void SilentAudioBackend::playBackgroundMusic(const std::string&, bool) {
    m_musicLoaded = true;
    m_musicPaused = false;
}

void SilentAudioBackend::stopBackgroundMusic(bool) {
    m_musicLoaded = false;
    m_musicPaused = false;
}

void SilentAudioBackend::pauseBackgroundMusic() {
    if (m_musicLoaded) {
        m_musicPaused = true;
    }
}

void SilentAudioBackend::resumeBackgroundMusic() {
    m_musicPaused = false;
}

unsigned SilentAudioBackend::playEffect(const std::string&, bool loop, float, float, float) {
    unsigned id = m_nextEffectId++;
    if (loop) {
        m_loopingEffects.insert(id);
    }
    return id;
}

void SilentAudioBackend::stopEffect(unsigned id) {
    m_loopingEffects.erase(id);
}

void SilentAudioBackend::stopAllEffects() {
    m_loopingEffects.clear();
}

void SilentAudioBackend::preloadEffect(const std::string&) {}

void SilentAudioBackend::unloadEffect(const std::string&) {}

} // namespace engine
