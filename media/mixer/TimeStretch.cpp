// SoundTouch's time stretch over a song stream, through its C interface.
#include "media/mixer/TimeStretch.h"

#include "media/mixer/SongStream.h"

extern "C" {
#include <SoundTouchDLL.h>
}

#include <algorithm>
#include <cmath>
#include <numeric>

namespace media {

namespace {

// SoundTouch's setting ids (SoundTouch.h).
constexpr int kSequenceMs = 3;
constexpr int kSeekWindowMs = 4;
constexpr int kOverlapMs = 5;
constexpr int kUseQuickSeek = 2;

// Short sequences keep transients where they were: with 15 ms sequences, an 8 ms seek window
// and 4 ms overlaps, every click of a 0.5x..2x click train is kept once, within 4 ms of its
// place once the steady delay is taken out (bench/media/stretch; the defaults, 40..80 ms
// sequences, drop or double a third of them and scatter the rest by up to 30 ms).
void configure(HANDLE h, int sampleRate, double tempo) {
    soundtouch_setChannels(h, 2);
    soundtouch_setSampleRate(h, static_cast<unsigned>(sampleRate));
    soundtouch_setTempo(h, static_cast<float>(tempo));
    soundtouch_setSetting(h, kSequenceMs, 15);
    soundtouch_setSetting(h, kSeekWindowMs, 8);
    soundtouch_setSetting(h, kOverlapMs, 4);
    soundtouch_setSetting(h, kUseQuickSeek, 0);
}

} // namespace

std::unique_ptr<TimeStretch> TimeStretch::create(int sampleRate, double tempo) {
    HANDLE h = soundtouch_createInstance();
    if (h == nullptr) {
        return nullptr;
    }
    tempo = std::isfinite(tempo) ? std::clamp(tempo, kMinTempo, kMaxTempo) : 1.0;
    std::unique_ptr<TimeStretch> stretch(new TimeStretch(h, sampleRate, tempo));
    stretch->measureDelay();
    return stretch;
}

TimeStretch::TimeStretch(void* handle, int sampleRate, double tempo)
    : m_handle(handle), m_sampleRate(sampleRate), m_tempo(tempo) {
    configure(m_handle, m_sampleRate, m_tempo);
}

TimeStretch::~TimeStretch() {
    soundtouch_destroyInstance(m_handle);
}

void TimeStretch::clear() {
    soundtouch_clear(m_handle);
    m_flushed = false;
}

std::size_t TimeStretch::read(SongStream& source, float* out, std::size_t frames) {
    constexpr std::size_t kFeed = 1024;
    std::size_t done = 0;
    while (done < frames) {
        const unsigned got = soundtouch_receiveSamples(m_handle, out + done * 2,
                                                       static_cast<unsigned>(frames - done));
        done += got;
        if (done == frames) {
            break;
        }
        if (got == 0 && m_flushed) {
            break; // everything is out
        }
        if (got > 0) {
            continue;
        }
        if (source.ended()) {
            soundtouch_flush(m_handle);
            m_flushed = true;
            continue;
        }
        m_in.resize(kFeed * 2);
        const std::size_t n = source.read(m_in.data(), kFeed);
        if (n > 0) {
            soundtouch_putSamples(m_handle, m_in.data(), static_cast<unsigned>(n));
        }
    }
    return done;
}

std::vector<float> clickTrain(const std::vector<double>& onsets, double seconds, int sampleRate) {
    const auto frames = static_cast<std::size_t>(seconds * sampleRate);
    std::vector<float> samples(frames * 2, 0.0f);
    const double pi = std::acos(-1.0);
    for (double t : onsets) {
        const auto start = static_cast<std::size_t>(std::llround(t * sampleRate));
        for (std::size_t k = 0; k < std::size_t(sampleRate / 5) && start + k < frames; ++k) {
            const double x = double(k) / sampleRate;
            const auto v =
                static_cast<float>(0.8 * std::sin(2 * pi * 1500 * x) * std::exp(-x / 0.01));
            samples[(start + k) * 2] += v;
            samples[(start + k) * 2 + 1] += v;
        }
    }
    return samples;
}

std::vector<double> clickOnsets(const std::vector<float>& samples, int sampleRate,
                                float threshold) {
    std::vector<double> onsets;
    const std::size_t frames = samples.size() / 2;
    const auto quietFor = static_cast<std::size_t>(sampleRate / 200);
    bool armed = true;
    std::size_t quiet = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const float a = std::fabs(samples[i * 2]);
        if (armed && a >= threshold) {
            onsets.push_back(double(i) / sampleRate);
            armed = false;
            quiet = 0;
        } else if (!armed) {
            quiet = a < threshold / 10 ? quiet + 1 : 0;
            armed = quiet >= quietFor;
        }
    }
    return onsets;
}

void TimeStretch::measureDelay() {
    // Clicks 263.7 ms apart (off any grid of the sequences) through a fresh copy with the same
    // settings; the mean of (heard x tempo - place) is the delay.
    std::vector<double> onsets;
    for (double t = 0.2; t < 5.8; t += 0.2637) {
        onsets.push_back(t);
    }
    const std::vector<float> clicks = clickTrain(onsets, 6.0, m_sampleRate);
    auto train =
        SongStream::fromBuffer(std::make_shared<PcmBuffer>(PcmBuffer{m_sampleRate, 2, clicks}));
    std::vector<float> out;
    std::vector<float> block(4096 * 2);
    for (;;) {
        const std::size_t n = read(*train, block.data(), 4096);
        out.insert(out.end(), block.begin(), block.begin() + std::ptrdiff_t(n * 2));
        if (n < 4096) {
            break;
        }
    }
    clear();
    std::vector<double> differences;
    for (double heard : clickOnsets(out, m_sampleRate)) {
        const double place = heard * m_tempo;
        auto nearest = std::min_element(onsets.begin(), onsets.end(), [place](double a, double b) {
            return std::fabs(a - place) < std::fabs(b - place);
        });
        if (std::fabs(*nearest - place) < 0.05) {
            differences.push_back(place - *nearest);
        }
    }
    m_delay = differences.empty() ? 0.0
                                  : std::accumulate(differences.begin(), differences.end(), 0.0) /
                                        double(differences.size());
}

} // namespace media
