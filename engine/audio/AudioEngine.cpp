// Background music and sound effects over an AudioBackend.
#include "engine/audio/AudioEngine.h"

#include "engine/audio/SilentAudioBackend.h"
#include "engine/base/Lifetime.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"

#include <algorithm>

namespace engine {

namespace {
std::unique_ptr<AudioEngine>& instanceSlot() {
    static std::unique_ptr<AudioEngine> instance;
    return instance;
}
float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
} // namespace

AudioEngine* AudioEngine::getInstance() {
    auto& slot = instanceSlot();
    if (!slot) {
        slot.reset(new AudioEngine());
        Lifetime::add("AudioEngine", [] { instanceSlot().reset(); });
    }
    return slot.get();
}

void AudioEngine::end() {
    Lifetime::remove("AudioEngine");
    instanceSlot().reset();
}

AudioEngine::AudioEngine() : m_backend(std::make_unique<SilentAudioBackend>()) {}

void AudioEngine::setBackend(std::unique_ptr<AudioBackend> backend) {
    if (m_backend) {
        m_backend->stopAllEffects();
        m_backend->stopBackgroundMusic(true);
    }
    m_backend = backend ? std::move(backend) : std::make_unique<SilentAudioBackend>();
}

std::string AudioEngine::resolve(const std::string& file, const char* what) const {
    std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    if (path.empty()) {
        logError("AudioEngine: %s \"%s\" not found in the search paths", what, file.c_str());
    }
    return path;
}

void AudioEngine::preloadBackgroundMusic(const std::string& file) {
    std::string path = resolve(file, "music");
    if (!path.empty()) {
        m_backend->preloadBackgroundMusic(path);
    }
}

void AudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
    std::string path = resolve(file, "music");
    if (!path.empty()) {
        m_backend->playBackgroundMusic(path, loop);
    }
}

void AudioEngine::stopBackgroundMusic(bool releaseData) {
    m_backend->stopBackgroundMusic(releaseData);
}

void AudioEngine::pauseBackgroundMusic() {
    m_backend->pauseBackgroundMusic();
}

void AudioEngine::resumeBackgroundMusic() {
    m_backend->resumeBackgroundMusic();
}

bool AudioEngine::isBackgroundMusicPlaying() const {
    return m_backend->isBackgroundMusicPlaying();
}

unsigned AudioEngine::playEffect(const std::string& file, bool loop, float pitch, float pan,
                                 float gain) {
    std::string path = resolve(file, "effect");
    if (path.empty()) {
        return 0;
    }
    if (!(pitch > 0.0f)) {
        pitch = 1.0f; // zero, negative or NaN pitch cannot play; use the original speed
    }
    return m_backend->playEffect(path, loop, pitch, std::clamp(pan, -1.0f, 1.0f), clamp01(gain));
}

void AudioEngine::stopEffect(unsigned id) {
    if (id != 0) {
        m_backend->stopEffect(id);
    }
}

void AudioEngine::stopAllEffects() {
    m_backend->stopAllEffects();
}

void AudioEngine::preloadEffect(const std::string& file) {
    std::string path = resolve(file, "effect");
    if (!path.empty()) {
        m_backend->preloadEffect(path);
    }
}

void AudioEngine::unloadEffect(const std::string& file) {
    std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    if (!path.empty()) {
        m_backend->unloadEffect(path);
    }
}

void AudioEngine::setBackgroundMusicVolume(float volume) {
    m_backend->setBackgroundMusicVolume(clamp01(volume));
}

void AudioEngine::setEffectsVolume(float volume) {
    m_backend->setEffectsVolume(clamp01(volume));
}

} // namespace engine
