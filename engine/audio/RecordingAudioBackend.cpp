// Records AudioBackend calls in order.
#include "engine/audio/RecordingAudioBackend.h"

namespace engine {

RecordingAudioBackend::Call& RecordingAudioBackend::record(const std::string& op) {
    m_calls.push_back(Call{});
    m_calls.back().op = op;
    return m_calls.back();
}

void RecordingAudioBackend::preloadBackgroundMusic(const std::string& path) {
    record("preloadBackgroundMusic").path = path;
    SilentAudioBackend::preloadBackgroundMusic(path);
}

void RecordingAudioBackend::playBackgroundMusic(const std::string& path, bool loop) {
    Call& c = record("playBackgroundMusic");
    c.path = path;
    c.loop = loop;
    SilentAudioBackend::playBackgroundMusic(path, loop);
}

void RecordingAudioBackend::stopBackgroundMusic(bool releaseData) {
    record("stopBackgroundMusic").releaseData = releaseData;
    SilentAudioBackend::stopBackgroundMusic(releaseData);
}

void RecordingAudioBackend::pauseBackgroundMusic() {
    record("pauseBackgroundMusic");
    SilentAudioBackend::pauseBackgroundMusic();
}

void RecordingAudioBackend::resumeBackgroundMusic() {
    record("resumeBackgroundMusic");
    SilentAudioBackend::resumeBackgroundMusic();
}

unsigned RecordingAudioBackend::playEffect(const std::string& path, bool loop, float pitch,
                                           float pan, float gain) {
    unsigned id = SilentAudioBackend::playEffect(path, loop, pitch, pan, gain);
    Call& c = record("playEffect");
    c.path = path;
    c.loop = loop;
    c.pitch = pitch;
    c.pan = pan;
    c.gain = gain;
    c.id = id;
    return id;
}

void RecordingAudioBackend::stopEffect(unsigned id) {
    record("stopEffect").id = id;
    SilentAudioBackend::stopEffect(id);
}

void RecordingAudioBackend::stopAllEffects() {
    record("stopAllEffects");
    SilentAudioBackend::stopAllEffects();
}

void RecordingAudioBackend::preloadEffect(const std::string& path) {
    record("preloadEffect").path = path;
}

void RecordingAudioBackend::unloadEffect(const std::string& path) {
    record("unloadEffect").path = path;
}

void RecordingAudioBackend::setBackgroundMusicVolume(float volume) {
    record("setBackgroundMusicVolume").volume = volume;
    SilentAudioBackend::setBackgroundMusicVolume(volume);
}

void RecordingAudioBackend::setEffectsVolume(float volume) {
    record("setEffectsVolume").volume = volume;
    SilentAudioBackend::setEffectsVolume(volume);
}

std::vector<std::string> RecordingAudioBackend::ops() const {
    std::vector<std::string> out;
    for (const auto& c : m_calls) {
        out.push_back(c.op);
    }
    return out;
}

std::vector<RecordingAudioBackend::Call>
RecordingAudioBackend::callsOf(const std::string& op) const {
    std::vector<Call> out;
    for (const auto& c : m_calls) {
        if (c.op == op) {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace engine
