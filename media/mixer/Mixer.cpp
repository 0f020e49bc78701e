// The mixer: voices, the song and its clock.
#include "media/mixer/Mixer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace media {

namespace {

float clamp01(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

// Balance panning: the centre keeps both sides at full gain, a side fades the other one out.
void panGains(float pan, float gain, float& left, float& right) {
    pan = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
    gain = clamp01(gain);
    left = gain * (pan > 0.0f ? 1.0f - pan : 1.0f);
    right = gain * (pan < 0.0f ? 1.0f + pan : 1.0f);
}

} // namespace

void Mixer::Voice::mixInto(float* out, std::size_t frames, float volume) {
    if (done || paused || !sound) {
        return;
    }
    const std::size_t length = sound->frames();
    if (length == 0) {
        done = true;
        return;
    }
    const float* data = sound->samples.data();
    const float l = gainLeft * volume;
    const float r = gainRight * volume;
    if (pitch == 1.0f) {
        auto pos = std::size_t(cursor);
        std::size_t i = 0;
        while (i < frames) {
            if (pos >= length) {
                if (!loop) {
                    done = true;
                    break;
                }
                pos = 0;
            }
            const std::size_t n = std::min(frames - i, length - pos);
            const float* src = data + pos * 2;
            float* dst = out + i * 2;
            for (std::size_t k = 0; k < n; ++k) {
                dst[k * 2] += src[k * 2] * l;
                dst[k * 2 + 1] += src[k * 2 + 1] * r;
            }
            pos += n;
            i += n;
        }
        cursor = double(pos);
        done = done || (!loop && pos >= length);
        return;
    }
    // Another pitch: read at `pitch` frames per output frame, linearly interpolated.
    for (std::size_t i = 0; i < frames; ++i) {
        if (cursor >= double(length)) {
            if (!loop) {
                done = true;
                return;
            }
            cursor = std::fmod(cursor, double(length));
        }
        const auto a = std::size_t(cursor);
        const std::size_t b = a + 1 < length ? a + 1 : (loop ? 0 : a);
        const float t = float(cursor - double(a));
        out[i * 2] += (data[a * 2] + (data[b * 2] - data[a * 2]) * t) * l;
        out[i * 2 + 1] += (data[a * 2 + 1] + (data[b * 2 + 1] - data[a * 2 + 1]) * t) * r;
        cursor += pitch;
    }
}

Mixer::Mixer(int sampleRate) : m_sampleRate(sampleRate > 0 ? sampleRate : 48000) {}

Mixer::~Mixer() = default;

void Mixer::playMusic(std::unique_ptr<SongStream> tune, bool loop) {
    const bool done = !tune || tune->ended();
    std::lock_guard lock(m_mutex);
    std::swap(m_music, tune); // the old tune is freed when `tune` goes, after the lock
    m_musicLoop = loop;
    m_musicPaused = false;
    m_musicDone = done;
}

void Mixer::playMusic(std::shared_ptr<const PcmBuffer> sound, bool loop) {
    playMusic(sound ? SongStream::fromBuffer(std::move(sound)) : nullptr, loop);
}

void Mixer::stopMusic() {
    std::unique_ptr<SongStream> old;
    std::lock_guard lock(m_mutex);
    std::swap(m_music, old);
    m_musicPaused = false;
    m_musicDone = false;
}

void Mixer::pauseMusic() {
    std::lock_guard lock(m_mutex);
    m_musicPaused = true;
}

void Mixer::resumeMusic() {
    std::lock_guard lock(m_mutex);
    m_musicPaused = false;
}

bool Mixer::isMusicPlaying() const {
    std::lock_guard lock(m_mutex);
    return m_music && !m_musicDone && !m_musicPaused;
}

void Mixer::mixMusicLocked(float* out, std::size_t frames) {
    if (!m_music || m_musicDone || m_musicPaused) {
        return;
    }
    m_musicBlock.resize(frames * kChannels);
    std::size_t filled = 0;
    while (filled < frames) {
        filled += m_music->read(m_musicBlock.data() + filled * kChannels, frames - filled);
        if (filled == frames) {
            break;
        }
        // The end of the tune: once more from its start, unless it does not loop, is empty or
        // can no longer be read.
        if (!m_musicLoop || m_music->position() == 0 || !m_music->rewind()) {
            m_musicDone = true;
            break;
        }
    }
    const float* src = m_musicBlock.data();
    for (std::size_t k = 0; k < filled * kChannels; ++k) {
        out[k] += src[k] * m_musicVolume;
    }
    if (!m_musicLoop && m_music->ended()) {
        m_musicDone = true;
    }
}

void Mixer::setMusicVolume(float volume) {
    std::lock_guard lock(m_mutex);
    m_musicVolume = clamp01(volume);
}

unsigned Mixer::playEffect(std::shared_ptr<const PcmBuffer> sound, bool loop, float pitch,
                           float pan, float gain) {
    if (!sound || sound->empty()) {
        return 0;
    }
    Voice voice;
    voice.sound = std::move(sound);
    voice.loop = loop;
    voice.pitch = std::isfinite(pitch) ? std::clamp(pitch, 0.01f, 100.0f) : 1.0f;
    panGains(pan, gain, voice.gainLeft, voice.gainRight);
    std::vector<Voice> graveyard;
    std::lock_guard lock(m_mutex);
    reapLocked(graveyard);
    voice.id = m_nextEffectId++;
    if (m_nextEffectId == 0) {
        m_nextEffectId = 1;
    }
    m_effects.push_back(std::move(voice));
    return m_effects.back().id;
}

void Mixer::stopEffect(unsigned id) {
    std::vector<Voice> graveyard;
    std::lock_guard lock(m_mutex);
    for (Voice& v : m_effects) {
        if (v.id == id) {
            v.done = true;
        }
    }
    reapLocked(graveyard);
}

void Mixer::stopAllEffects() {
    std::vector<Voice> graveyard;
    std::lock_guard lock(m_mutex);
    graveyard.swap(m_effects);
}

int Mixer::activeEffects() const {
    std::lock_guard lock(m_mutex);
    return int(
        std::count_if(m_effects.begin(), m_effects.end(), [](const Voice& v) { return !v.done; }));
}

void Mixer::setEffectsVolume(float volume) {
    std::lock_guard lock(m_mutex);
    m_effectsVolume = clamp01(volume);
}

void Mixer::reapLocked(std::vector<Voice>& graveyard) {
    auto firstDone = std::stable_partition(m_effects.begin(), m_effects.end(),
                                           [](const Voice& v) { return !v.done; });
    std::move(firstDone, m_effects.end(), std::back_inserter(graveyard));
    m_effects.erase(firstDone, m_effects.end());
}

void Mixer::loadSong(std::unique_ptr<SongStream> song) {
    std::lock_guard lock(m_mutex);
    std::swap(m_song, song); // the old song is freed after the lock
    m_songPlayed = 0;
    m_songStart = 0.0;
    if (m_stretch) {
        m_stretch->clear();
    }
    m_songPlaying = false;
    m_songEnded = false;
    m_lastPosition = 0.0;
}

void Mixer::loadSong(std::shared_ptr<const PcmBuffer> sound) {
    loadSong(sound ? SongStream::fromBuffer(std::move(sound)) : nullptr);
}

void Mixer::unloadSong() {
    loadSong(std::unique_ptr<SongStream>());
}

bool Mixer::hasSong() const {
    std::lock_guard lock(m_mutex);
    return m_song != nullptr;
}

void Mixer::rewindSongLocked() {
    if (m_song && m_song->position() > 0) {
        m_song->rewind();
    }
    m_songPlayed = 0;
    m_songEnded = false;
    m_lastPosition = 0.0;
    m_songStart = 0.0;
    if (m_stretch) {
        m_stretch->clear();
    }
}

void Mixer::setSongRate(double rate) {
    rate = std::isfinite(rate) ? std::clamp(rate, TimeStretch::kMinTempo, TimeStretch::kMaxTempo)
                               : 1.0;
    // Made (and its delay measured) outside the lock; the old one is freed outside it too.
    std::unique_ptr<TimeStretch> stretch =
        rate == 1.0 ? nullptr : TimeStretch::create(m_sampleRate, rate);
    if (rate != 1.0 && !stretch) {
        rate = 1.0; // no stretch to be had: the song plays as recorded
    }
    std::lock_guard lock(m_mutex);
    if (rate == m_songRate) {
        return;
    }
    if (m_song && m_songPlayed > 0) {
        // Mid-song: the clock goes on from where it is.
        const double heard = heardLocked();
        m_songPlayed = uint64_t(std::max(0.0, (m_latency + m_userOffset) * m_sampleRate));
        m_songStart = heard + (stretch ? stretch->delaySeconds() : 0.0);
    }
    std::swap(m_stretch, stretch);
    m_songRate = rate;
}

double Mixer::songRate() const {
    std::lock_guard lock(m_mutex);
    return m_songRate;
}

void Mixer::seekSong(std::unique_ptr<SongStream> stream, double startSeconds) {
    if (!stream) {
        return;
    }
    std::lock_guard lock(m_mutex);
    std::swap(m_song, stream); // the old one is freed after the lock
    m_songStart = std::isfinite(startSeconds) ? std::max(0.0, startSeconds) : 0.0;
    m_songPlayed = 0;
    m_songEnded = false;
    m_lastPosition = 0.0;
    if (m_stretch) {
        m_stretch->clear();
    }
}

void Mixer::playPreview(std::shared_ptr<const PcmBuffer> clip, double fadeInSeconds) {
    Voice next;
    next.sound = std::move(clip);
    next.loop = true;
    next.done = !next.sound || next.sound->empty();
    std::lock_guard lock(m_mutex);
    std::swap(m_preview, next); // the old clip is freed when `next` goes, after the lock
    m_hasPreview = !m_preview.done;
    const double fade = std::isfinite(fadeInSeconds) ? std::max(0.0, fadeInSeconds) : 0.0;
    m_previewGain = fade > 0 ? 0.0f : 1.0f;
    m_previewTarget = 1.0f;
    m_previewStep = fade > 0 ? float(1.0 / (fade * m_sampleRate)) : 1.0f;
}

void Mixer::stopPreview(double fadeOutSeconds) {
    Voice old;
    std::lock_guard lock(m_mutex);
    const double fade = std::isfinite(fadeOutSeconds) ? std::max(0.0, fadeOutSeconds) : 0.0;
    if (!m_hasPreview) {
        std::swap(m_preview, old);
        return;
    }
    if (fade <= 0) {
        m_hasPreview = false;
        std::swap(m_preview, old);
        return;
    }
    m_previewTarget = 0.0f;
    m_previewStep = float(1.0 / (fade * m_sampleRate));
}

bool Mixer::isPreviewPlaying() const {
    std::lock_guard lock(m_mutex);
    return m_hasPreview;
}

void Mixer::playSong() {
    std::lock_guard lock(m_mutex);
    if (!m_song) {
        return;
    }
    if (m_songEnded) {
        rewindSongLocked();
    }
    m_songPlaying = true;
}

void Mixer::pauseSong() {
    std::lock_guard lock(m_mutex);
    m_songPlaying = false;
}

void Mixer::stopSong() {
    std::lock_guard lock(m_mutex);
    m_songPlaying = false;
    rewindSongLocked();
}

bool Mixer::isSongPlaying() const {
    std::lock_guard lock(m_mutex);
    return m_songPlaying;
}

bool Mixer::isSongEnded() const {
    std::lock_guard lock(m_mutex);
    return m_songEnded;
}

double Mixer::songDuration() const {
    std::lock_guard lock(m_mutex);
    return songLengthLocked() / m_sampleRate;
}

double Mixer::songLengthLocked() const {
    return m_song ? double(m_song->lengthFrames()) : 0.0;
}

double Mixer::heardLocked() const {
    if (!m_song) {
        return 0.0;
    }
    const double duration = songLengthLocked() / m_sampleRate;
    // Real seconds heard since the song (re)started, then song seconds at the rate.
    double real = double(m_songPlayed) / m_sampleRate - m_latency - m_userOffset;
    if (m_clock && m_songPlaying && m_lastPullFrames > 0) {
        // The device is playing out what it holds: count the part heard since the last pull, up
        // to all it was given (the last buffer, or the whole latency when more is queued).
        const double queued = std::max(double(m_lastPullFrames) / m_sampleRate, m_latency);
        real += std::clamp(m_clock() - m_lastPullTime, 0.0, queued);
    }
    if (!m_stretch) {
        return std::clamp(m_songStart + real, 0.0, duration);
    }
    const double heard = m_songStart + real * m_songRate - m_stretch->delaySeconds();
    return std::clamp(heard, 0.0, duration);
}

double Mixer::endFramesLocked() const {
    // Frames to pull until the heard position reaches the duration.
    const double rest = songLengthLocked() - m_songStart * m_sampleRate +
                        (m_stretch ? m_stretch->delaySeconds() * m_sampleRate : 0.0);
    const double frames =
        (m_stretch ? rest / m_songRate : rest) + (m_latency + m_userOffset) * m_sampleRate;
    return std::max(0.0, std::ceil(frames - 1e-9));
}

double Mixer::songPosition() const {
    std::lock_guard lock(m_mutex);
    m_lastPosition = std::max(m_lastPosition, heardLocked());
    return m_lastPosition;
}

uint64_t Mixer::songFramesPlayed() const {
    std::lock_guard lock(m_mutex);
    return m_songPlayed;
}

uint64_t Mixer::songFramesMixed() const {
    std::lock_guard lock(m_mutex);
    return m_song ? m_song->position() : 0;
}

void Mixer::setOutputLatency(double seconds) {
    std::lock_guard lock(m_mutex);
    m_latency = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
}

double Mixer::outputLatency() const {
    std::lock_guard lock(m_mutex);
    return m_latency;
}

void Mixer::setUserOffset(double seconds) {
    std::lock_guard lock(m_mutex);
    m_userOffset = std::isfinite(seconds) ? std::clamp(seconds, -5.0, 5.0) : 0.0;
}

double Mixer::userOffset() const {
    std::lock_guard lock(m_mutex);
    return m_userOffset;
}

void Mixer::setSmoothingClock(std::function<double()> nowSeconds) {
    std::lock_guard lock(m_mutex);
    m_clock = std::move(nowSeconds);
    m_lastPullFrames = 0;
}

void Mixer::pull(float* out, std::size_t frames) {
    std::fill(out, out + frames * kChannels, 0.0f);
    std::lock_guard lock(m_mutex);
    if (!m_hasPreview) { // a preview holds the music where it is
        mixMusicLocked(out, frames);
    }
    if (m_hasPreview) {
        m_previewBlock.assign(frames * kChannels, 0.0f);
        m_preview.mixInto(m_previewBlock.data(), frames, m_musicVolume);
        for (std::size_t i = 0; i < frames; ++i) {
            if (m_previewGain < m_previewTarget) {
                m_previewGain = std::min(m_previewTarget, m_previewGain + m_previewStep);
            } else if (m_previewGain > m_previewTarget) {
                m_previewGain = std::max(m_previewTarget, m_previewGain - m_previewStep);
            }
            out[i * 2] += m_previewBlock[i * 2] * m_previewGain;
            out[i * 2 + 1] += m_previewBlock[i * 2 + 1] * m_previewGain;
        }
        if (m_previewTarget == 0.0f && m_previewGain == 0.0f) {
            m_hasPreview = false; // faded out: the clip is freed on the main thread
        }
    }
    for (Voice& v : m_effects) {
        v.mixInto(out, frames, m_effectsVolume);
    }
    if (m_song && m_songPlaying) {
        if (!m_song->ended() || m_stretch) {
            // Decoded here, as it plays: a block of a few ms of work per pull.
            m_songBlock.resize(frames * kChannels);
            const std::size_t n = m_stretch ? m_stretch->read(*m_song, m_songBlock.data(), frames)
                                            : m_song->read(m_songBlock.data(), frames);
            const float* src = m_songBlock.data();
            // The song is music: it follows the music volume as the menu tune does.
            for (std::size_t k = 0; k < n * kChannels; ++k) {
                out[k] += src[k] * m_musicVolume;
            }
        }
        // The clock runs on past the last sample until the tail has been heard.
        const auto endFrames = uint64_t(endFramesLocked());
        const uint64_t left = endFrames > m_songPlayed ? endFrames - m_songPlayed : 0;
        m_songPlayed += std::min<uint64_t>(left, frames);
        if (m_clock) {
            m_lastPullTime = m_clock();
            m_lastPullFrames = frames;
        }
        if (m_songPlayed >= endFrames) {
            m_songPlaying = false;
            m_songEnded = true;
        }
    }
    for (std::size_t k = 0; k < frames * kChannels; ++k) {
        out[k] = std::clamp(out[k], -1.0f, 1.0f);
    }
}

} // namespace media
