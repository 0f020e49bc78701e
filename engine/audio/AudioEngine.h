// The game's background-music and sound-effect players: resolves file names through
// FileUtils and forwards to the installed AudioBackend. Main thread only.
#pragma once

#include "engine/audio/AudioBackend.h"

#include <memory>
#include <string>

namespace engine {

// A singleton facade. Until a platform installs a backend, a SilentAudioBackend keeps the
// state (is-playing) so headless runs behave like a device that plays silently.
// A file that the lookup cannot find is logged and not played (music stays as it was;
// playEffect returns 0).
class AudioEngine {
public:
    static AudioEngine* getInstance();
    // Drops the instance and its backend (tests start clean with it).
    static void end();

    // Installs the backend (owned by the engine from now on); null restores a silent one.
    // The previous backend's music is stopped first.
    void setBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend* getBackend() const { return m_backend.get(); }

    void preloadBackgroundMusic(const std::string& file);
    void playBackgroundMusic(const std::string& file, bool loop = false);
    void stopBackgroundMusic(bool releaseData = false);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    bool isBackgroundMusicPlaying() const;

    // pitch 1 = original, pan -1..1, gain 0..1 (clamped). Returns the effect id or 0.
    unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.0f,
                        float pan = 0.0f, float gain = 1.0f);
    void stopEffect(unsigned id);
    void stopAllEffects();
    void preloadEffect(const std::string& file);
    void unloadEffect(const std::string& file);

    void setBackgroundMusicVolume(float volume);
    void setEffectsVolume(float volume);

private:
    AudioEngine();
    std::string resolve(const std::string& file, const char* what) const;

    std::unique_ptr<AudioBackend> m_backend;
};

} // namespace engine
