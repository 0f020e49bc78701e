// A silent AudioBackend that records every call in order, for tests.
#pragma once

#include "engine/audio/SilentAudioBackend.h"

#include <string>
#include <vector>

namespace engine {

class RecordingAudioBackend : public SilentAudioBackend {
public:
    // One recorded call. `op` is the AudioBackend method name; unused fields keep defaults.
    struct Call {
        std::string op;
        std::string path;
        bool loop = false;
        float pitch = 1.0f;
        float pan = 0.0f;
        float gain = 1.0f;
        bool releaseData = false;
        unsigned id = 0; // effect id returned (playEffect) or given (stopEffect)
        float volume = 0.0f;
    };

    void preloadBackgroundMusic(const std::string& path) override;
    void playBackgroundMusic(const std::string& path, bool loop) override;
    void stopBackgroundMusic(bool releaseData) override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    unsigned playEffect(const std::string& path, bool loop, float pitch, float pan,
                        float gain) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    void preloadEffect(const std::string& path) override;
    void unloadEffect(const std::string& path) override;
    void setBackgroundMusicVolume(float volume) override;
    void setEffectsVolume(float volume) override;

    const std::vector<Call>& calls() const { return m_calls; }
    // The ops alone, in order.
    std::vector<std::string> ops() const;
    // Calls of one op, in order.
    std::vector<Call> callsOf(const std::string& op) const;
    void clear() { m_calls.clear(); }

private:
    Call& record(const std::string& op);
    std::vector<Call> m_calls;
};

} // namespace engine
