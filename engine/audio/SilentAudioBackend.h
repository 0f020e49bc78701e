// An AudioBackend that makes no sound but keeps the player state (headless default).
#pragma once

#include "engine/audio/AudioBackend.h"

#include <set>

namespace engine {

// Music counts as playing from play until stop (a silent tune never reaches its end); paused
// music is not playing. Effect ids count up from 1.
class SilentAudioBackend : public AudioBackend {
public:
    void preloadBackgroundMusic(const std::string& path) override;
    void playBackgroundMusic(const std::string& path, bool loop) override;
    void stopBackgroundMusic(bool releaseData) override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    bool isBackgroundMusicPlaying() const override { return m_musicLoaded && !m_musicPaused; }

    unsigned playEffect(const std::string& path, bool loop, float pitch, float pan,
                        float gain) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    void preloadEffect(const std::string& path) override;
    void unloadEffect(const std::string& path) override;

    void setBackgroundMusicVolume(float volume) override { m_musicVolume = volume; }
    void setEffectsVolume(float volume) override { m_effectsVolume = volume; }

    float getBackgroundMusicVolume() const { return m_musicVolume; }
    float getEffectsVolume() const { return m_effectsVolume; }
    // Ids of looping effects not yet stopped (one-shot effects end at once when silent).
    const std::set<unsigned>& getLoopingEffects() const { return m_loopingEffects; }

private:
    bool m_musicLoaded = false;
    bool m_musicPaused = false;
    unsigned m_nextEffectId = 1;
    std::set<unsigned> m_loopingEffects;
    float m_musicVolume = 1.0f;
    float m_effectsVolume = 1.0f;
};

} // namespace engine
