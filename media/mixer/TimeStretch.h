// The song at another playback rate with its pitch kept: SoundTouch's time stretch (WSOLA) over
// a SongStream, tuned for onsets (short sequences, so a click keeps its place within a few ms),
// with the delay it adds to an onset measured when it is made, so the song clock can take it out.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace media {

class SongStream;

// Owns its SoundTouch instance. One thread at a time (the mixer's lock).
class TimeStretch {
public:
    static constexpr double kMinTempo = 0.5;
    static constexpr double kMaxTempo = 2.0;

    // `tempo`: song seconds played per real second, kMinTempo..kMaxTempo. Null when SoundTouch
    // cannot make an instance.
    static std::unique_ptr<TimeStretch> create(int sampleRate, double tempo);
    ~TimeStretch();
    TimeStretch(const TimeStretch&) = delete;
    TimeStretch& operator=(const TimeStretch&) = delete;

    double tempo() const { return m_tempo; }
    // Up to `frames` stretched stereo frames of `source` into `out`; fewer only once the source
    // has ended and the last of it has come out.
    std::size_t read(SongStream& source, float* out, std::size_t frames);
    // Forgets what is inside (the source was rewound or moved).
    void clear();
    // How far the stretched sound runs behind its place, song seconds: a sound at song time s
    // is heard at real time (s + delay) / tempo of the output. Measured on a click train when
    // made; negative when it comes early.
    double delaySeconds() const { return m_delay; }

private:
    TimeStretch(void* handle, int sampleRate, double tempo);
    void measureDelay();

    void* m_handle; // SoundTouch's
    int m_sampleRate;
    double m_tempo;
    double m_delay = 0.0;
    bool m_flushed = false;
    std::vector<float> m_in;
};

// The onsets of clicks in `samples` (interleaved stereo at `sampleRate`): the first sample of
// each rise above `threshold` after 5 ms below a tenth of it, seconds. For the click trains the
// stretch is measured and checked on.
std::vector<double> clickOnsets(const std::vector<float>& samples, int sampleRate,
                                float threshold = 0.25f);
// A click train: a 1.5 kHz tone decaying over 10 ms at each of `onsets` (seconds), stereo.
std::vector<float> clickTrain(const std::vector<double>& onsets, double seconds, int sampleRate);

} // namespace media
