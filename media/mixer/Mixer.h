// The one mixer of the game: the menu tune, the sound effects and the song of a play, mixed into
// interleaved stereo float at the device's rate. The song carries a sample-exact clock.
#pragma once

#include "media/PcmBuffer.h"
#include "media/mixer/SongStream.h"
#include "media/mixer/TimeStretch.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace media {

// Sounds are stereo buffers at sampleRate() (SoundLoader makes them); they are shared, never
// copied, and stay alive while a voice plays them.
//
// Threads: every method but pull() is for the main thread; pull() is for the device (an SDL
// audio callback thread, a null device's thread, or the main thread when headless). One mutex
// guards the shared state; pull() holds it only while it mixes one buffer, and buffers that
// stop being played are released on the main thread, never inside pull().
//
// Song clock: the song's position is the frames the device has pulled while the song played,
// minus the output latency and the user's offset, in seconds, clamped to [0, duration]. It is
// monotonic, frozen while paused, and resumes from exactly where it froze. The song counts as
// ended once that heard position reaches its duration, so the tail still in the device's
// buffer is heard before the end is reported.
class Mixer {
public:
    static constexpr int kChannels = 2;

    explicit Mixer(int sampleRate);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    int sampleRate() const { return m_sampleRate; }

    // Background music: one tune at a time; a new one replaces the old. A stream is decoded as
    // it plays (in pull()), so a long tune costs no more memory than a song; a looping stream is
    // read again from its start at its end.
    void playMusic(std::unique_ptr<SongStream> tune, bool loop);
    void playMusic(std::shared_ptr<const PcmBuffer> sound, bool loop);
    void stopMusic();
    void pauseMusic();
    void resumeMusic();
    // True from playMusic until stopMusic or the end of a tune that does not loop; false while
    // paused.
    bool isMusicPlaying() const;
    void setMusicVolume(float volume); // 0..1

    // Effects. pitch: 1 = original (0.01..100); pan: -1 left .. 1 right; gain: 0..1. Returns the
    // effect id (> 0), or 0 for an empty sound.
    unsigned playEffect(std::shared_ptr<const PcmBuffer> sound, bool loop, float pitch, float pan,
                        float gain);
    void stopEffect(unsigned id);
    void stopAllEffects();
    // Effects still sounding (finished ones are counted until the device has pulled past them).
    int activeEffects() const;
    void setEffectsVolume(float volume); // 0..1

    // The song: loading replaces any song and leaves it stopped at 0. A stream is decoded as
    // it plays (in pull()); a buffer is played from memory.
    void loadSong(std::unique_ptr<SongStream> song);
    void loadSong(std::shared_ptr<const PcmBuffer> sound);
    void unloadSong();
    bool hasSong() const;
    // Starts or resumes. After the end, plays again from the start.
    void playSong();
    // Freezes the position; the next playSong continues from it.
    void pauseSong();
    // Back to 0, not playing.
    void stopSong();
    bool isSongPlaying() const;
    bool isSongEnded() const;
    double songDuration() const; // seconds
    double songPosition() const; // seconds heard
    // Frames pulled while the song played, since load or stop.
    uint64_t songFramesPlayed() const;
    // Frames of the song itself mixed so far (the pulled frames minus the silence after its end).
    uint64_t songFramesMixed() const;

    // The song's playback rate, 0.5..2.0 (1: as recorded): the song is time-stretched with its
    // pitch kept, and its clock runs `rate` song seconds per second heard, the stretch's own
    // delay taken out. Kept for the songs loaded after it; a change restarts the stretch where
    // the song is.
    void setSongRate(double rate);
    double songRate() const;
    // Goes on from `startSeconds` of the song with `stream`, already moved there (a seek): the
    // clock reads `startSeconds` from now, monotonic from there; playing or paused as before.
    void seekSong(std::unique_ptr<SongStream> stream, double startSeconds);

    // A preview of a song (the song list's): `clip` loops with a fade in over `fadeInSeconds`,
    // the background music held meanwhile (it goes on where it was once the preview has gone).
    // A new preview replaces the old one at once.
    void playPreview(std::shared_ptr<const PcmBuffer> clip, double fadeInSeconds);
    // Fades the preview out over `fadeOutSeconds` (0: at once); then the music goes on.
    void stopPreview(double fadeOutSeconds);
    // True from playPreview until the preview has faded out.
    bool isPreviewPlaying() const;

    // Time from a frame leaving pull() until it is heard, seconds (>= 0).
    void setOutputLatency(double seconds);
    double outputLatency() const;
    // Extra delay the player hears on top of the measured latency, seconds (may be negative).
    void setUserOffset(double seconds);
    double userOffset() const;
    // A device that plays each pulled buffer over real time (a sound card) hands its clock
    // here, in seconds: between two pulls the song position then advances with that clock, up
    // to what the device holds (the last buffer, or the output latency when that is longer),
    // instead of in steps of one buffer. Null (the default) keeps the position at what has been
    // pulled, as headless and test devices want.
    void setSmoothingClock(std::function<double()> nowSeconds);

    // Mixes `frames` frames of interleaved stereo into `out` (overwritten). Device thread.
    void pull(float* out, std::size_t frames);

private:
    struct Voice {
        std::shared_ptr<const PcmBuffer> sound;
        double cursor = 0.0; // frames into the sound
        float gainLeft = 1.0f;
        float gainRight = 1.0f;
        float pitch = 1.0f;
        bool loop = false;
        bool paused = false;
        bool done = false;
        unsigned id = 0;
        // Adds up to `frames` frames at `volume` into `out`; sets `done` at the end.
        void mixInto(float* out, std::size_t frames, float volume);
    };

    // Adds the tune's next `frames` frames into `out`; at its end a looping tune starts again.
    void mixMusicLocked(float* out, std::size_t frames);
    double heardLocked() const;
    double endFramesLocked() const;
    double songLengthLocked() const; // frames
    // Back to the start of the song, not ended (the stream is read again from the file).
    void rewindSongLocked();
    // Moves finished effects into `graveyard` so their buffers are freed outside the lock.
    void reapLocked(std::vector<Voice>& graveyard);

    const int m_sampleRate;
    mutable std::mutex m_mutex;

    std::unique_ptr<SongStream> m_music;
    std::vector<float> m_musicBlock; // what the tune gives for one pull
    bool m_musicLoop = false;
    bool m_musicPaused = false;
    bool m_musicDone = false;
    float m_musicVolume = 1.0f;

    std::vector<Voice> m_effects;
    unsigned m_nextEffectId = 1;
    float m_effectsVolume = 1.0f;

    std::unique_ptr<SongStream> m_song;
    double m_songRate = 1.0;
    std::unique_ptr<TimeStretch> m_stretch; // at m_songRate; null at 1
    double m_songStart = 0.0;               // song seconds where the last seek put the song
    // The preview: its voice, its gain (ramping to its target by a step a frame), and whether it
    // holds the music.
    Voice m_preview;
    bool m_hasPreview = false;
    float m_previewGain = 0.0f;
    float m_previewTarget = 0.0f;
    float m_previewStep = 0.0f;
    std::vector<float> m_previewBlock;
    std::vector<float> m_songBlock; // what the song gives for one pull
    uint64_t m_songPlayed = 0;      // frames pulled while playing, tail silence included
    bool m_songPlaying = false;
    bool m_songEnded = false;
    double m_latency = 0.0;
    double m_userOffset = 0.0;
    mutable double m_lastPosition = 0.0; // keeps the reported position monotonic
    std::function<double()> m_clock;     // smoothing clock, or null
    double m_lastPullTime = 0.0;         // smoothing clock at the last pull that played the song
    std::size_t m_lastPullFrames = 0;    // frames of that pull
};

} // namespace media
