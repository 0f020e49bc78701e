// The engine's background-music and sound-effect players on the mixer.
#pragma once

#include "engine/audio/AudioBackend.h"
#include "media/PcmBuffer.h"
#include "media/mixer/SongStream.h"

#include <map>
#include <memory>
#include <string>

namespace media {

class Mixer;

// Effects are decoded whole and cached by path (a preload decodes ahead; an effect played again
// is not decoded again). The background music is streamed like the song of a play: opened here,
// decoded block by block as the mixer plays it, so a tune of minutes costs a few kilobytes; a
// preload opens it ahead for the next play of that file. A file that cannot be decoded is
// logged once per attempt and does not play. Main thread only; the mixer is not owned and must
// outlive the backend.
class MixerAudioBackend final : public engine::AudioBackend {
public:
    explicit MixerAudioBackend(Mixer& mixer);

    void preloadBackgroundMusic(const std::string& path) override;
    void playBackgroundMusic(const std::string& path, bool loop) override;
    void stopBackgroundMusic(bool releaseData) override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    bool isBackgroundMusicPlaying() const override;

    unsigned playEffect(const std::string& path, bool loop, float pitch, float pan,
                        float gain) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    void preloadEffect(const std::string& path) override;
    void unloadEffect(const std::string& path) override;

    void setBackgroundMusicVolume(float volume) override;
    void setEffectsVolume(float volume) override;

    // Sounds decoded and kept (effects; the music is never decoded whole).
    std::size_t cachedSounds() const { return m_cache.size(); }

private:
    std::shared_ptr<const PcmBuffer> sound(const std::string& path);
    // The tune at `path`, opened for streaming (the preloaded one when it is that file).
    std::unique_ptr<SongStream> tune(const std::string& path);

    Mixer& m_mixer;
    std::map<std::string, std::shared_ptr<const PcmBuffer>> m_cache;
    std::string m_preloadedPath;
    std::unique_ptr<SongStream> m_preloaded;
};

} // namespace media
