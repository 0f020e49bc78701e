// The sound device behind AudioEngine: background music and sound effects.
// Implemented by the desktop mixer (platform), SilentAudioBackend (headless default) and
// RecordingAudioBackend (tests). Called on the engine's main thread only.
#pragma once

#include <string>

namespace engine {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // Every path is a full path already resolved by AudioEngine.
    virtual void preloadBackgroundMusic(const std::string& path) = 0;
    virtual void playBackgroundMusic(const std::string& path, bool loop) = 0;
    // releaseData: also drop the decoded music.
    virtual void stopBackgroundMusic(bool releaseData) = 0;
    virtual void pauseBackgroundMusic() = 0;
    virtual void resumeBackgroundMusic() = 0;
    // True from play until stop or the end of a non-looping tune; false while paused.
    virtual bool isBackgroundMusicPlaying() const = 0;

    // Starts an effect; returns its id (> 0), or 0 when it cannot play.
    // pitch: 1 = original; pan: -1 left .. 1 right; gain: 0..1.
    virtual unsigned playEffect(const std::string& path, bool loop, float pitch, float pan,
                                float gain) = 0;
    virtual void stopEffect(unsigned id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void preloadEffect(const std::string& path) = 0;
    virtual void unloadEffect(const std::string& path) = 0;

    // Volumes 0..1.
    virtual void setBackgroundMusicVolume(float volume) = 0;
    virtual void setEffectsVolume(float volume) = 0;
};

} // namespace engine
