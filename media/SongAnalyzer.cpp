// Onset detection on a short-time Fourier transform (FFTW) and the frames built from it.
#include "media/SongAnalyzer.h"

#include "media/OnsetStart.h"
#include "media/Timing.h"

#include <fftw3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <numeric>

namespace media {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The built-in tables' peak picking of the Easy and Hard rows (`LevelChoice::PeakPicking`).
constexpr float kTableEasyDelta = 0.4f;
constexpr float kTableEasyMinGapMs = 200.0f;
constexpr float kTableHardDelta = 0.12f;
constexpr float kTableHardMinGapMs = 100.0f;
// Hard keeps a stream's extra onsets as taps rather than letting them vanish under hold bodies.
constexpr float kTableHardHoldBodyWorth = 0.8f;
constexpr float kTableGridWorth[4] = {1.0f, 1.0f, 0.5f, 0.5f};
constexpr float kTableEasyKeyShare = 0.6f;
// A device song's Easy and Hard on the beat grid, chosen on the real songs with hand-made charts
// (docs/analysis.md, "Levels"): Easy mostly on the beats, Hard with the sixteenths.
constexpr float kEasyScore = 0.3f;
constexpr float kEasyMinGapMs = 200.0f;
constexpr float kEasyGridWorth[4] = {1.0f, 0.7f, 0.1f, 0.0f};
constexpr float kHardScore = 0.2f;
constexpr float kHardMinGapMs = 100.0f;
constexpr float kHardGridWorth[4] = {1.0f, 0.8f, 0.4f, 0.05f};

// FFTW's planner is not thread-safe (executing a plan is): plans are made and destroyed under
// this lock, so analyses may run on several threads at once.
std::mutex& planLock() {
    static std::mutex lock;
    return lock;
}

// The spectral change of a peak compares this long before and after it.
constexpr double kChangeWindowMs = 200.0;
// The window after a peak begins this long after its sound (beyond the analysis window that holds
// the sound's start): the attack of a hit, which changes the spectrum only while it lasts.
constexpr double kChangeAttackMs = 10.0;
constexpr float kLeastChange = 0.5f;
constexpr float kMostChange = 2.0f;

// One real-to-complex transform of size n with its own aligned buffers.
class RealFft {
public:
    explicit RealFft(int n) {
        m_in = fftwf_alloc_real(std::size_t(n));
        m_out = fftwf_alloc_complex(std::size_t(n / 2 + 1));
        std::lock_guard<std::mutex> guard(planLock());
        m_plan = fftwf_plan_dft_r2c_1d(n, m_in, m_out, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
    }
    ~RealFft() {
        {
            std::lock_guard<std::mutex> guard(planLock());
            fftwf_destroy_plan(m_plan);
        }
        fftwf_free(m_in);
        fftwf_free(m_out);
    }
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    float* input() { return m_in; }
    // Transforms input() (which it may overwrite); bins 0..n/2 as (re, im) pairs.
    const fftwf_complex* run() {
        fftwf_execute(m_plan);
        return m_out;
    }

private:
    float* m_in = nullptr;
    fftwf_complex* m_out = nullptr;
    fftwf_plan m_plan = nullptr;
};

int nextPow2(int n) {
    int p = 1;
    while (p < n) {
        p <<= 1;
    }
    return p;
}

// Triangular filters, 12 per octave from 40 Hz up to 16 kHz or Nyquist, on FFT bins; bands
// that would repeat a bin at low frequencies are merged. Returns (first bin, weights) per band.
struct Band {
    int first = 0;
    std::vector<float> weights;
};

std::vector<Band> logBands(int fftSize, int rate, double lowHz, double highHz) {
    const double binHz = double(rate) / fftSize;
    const int bins = fftSize / 2 + 1;
    const double top = std::min(highHz, rate / 2.0 * 0.95);
    std::vector<int> centres;
    for (double f = lowHz; f <= top; f *= std::pow(2.0, 1.0 / 12.0)) {
        const int b = int(std::lround(f / binHz));
        if (b >= 1 && b < bins - 1 && (centres.empty() || b > centres.back())) {
            centres.push_back(b);
        }
    }
    std::vector<Band> bands;
    for (std::size_t k = 1; k + 1 < centres.size(); ++k) {
        const int lo = centres[k - 1];
        const int mid = centres[k];
        const int hi = centres[k + 1];
        Band band;
        band.first = lo;
        float sum = 0.0f;
        for (int b = lo; b <= hi; ++b) {
            float w = b <= mid ? float(b - lo) / float(mid - lo) : float(hi - b) / float(hi - mid);
            if (b == mid) {
                w = 1.0f;
            }
            band.weights.push_back(w);
            sum += w;
        }
        for (float& w : band.weights) {
            w /= sum;
        }
        bands.push_back(std::move(band));
    }
    return bands;
}

float percentile(std::vector<float> values, double q) {
    if (values.empty()) {
        return 0.0f;
    }
    const std::size_t k = std::min(values.size() - 1, std::size_t(q * double(values.size())));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(k), values.end());
    return values[k];
}

// The rectified rise of a spectrum against an earlier one, for the three spectral measures:
// linear magnitudes (SpectralFlux), log magnitudes (LogFlux), or log bands compared with a
// frequency-widened spectrum two frames back (SuperFlux).
class SpectralFlux {
public:
    SpectralFlux(OnsetMeasure measure, int n, int rate, const AnalysisOptions& options)
        : m_measure(measure), m_bins(n / 2 + 1), m_mag(std::size_t(m_bins)),
          m_bands(logBands(n, rate, options.lowHz, options.highHz)),
          m_lag(measure == OnsetMeasure::SuperFlux ? 2 : 1),
          m_width(measure == OnsetMeasure::SuperFlux ? m_bands.size() : std::size_t(m_bins)),
          m_history(std::size_t(m_lag) + 1, std::vector<float>(m_width, 0.0f)), m_widened(m_width) {
    }

    // Frames between the two spectra compared.
    int lag() const { return m_lag; }
    // SuperFlux: the log band levels of the latest spectrum (empty for the other measures).
    const std::vector<float>& latestBands() const {
        static const std::vector<float> none;
        return m_measure == OnsetMeasure::SuperFlux ? m_history[0] : none;
    }

    // Takes the next frame's spectrum; returns its rise against the frame `lag()` before.
    float next(const fftwf_complex* out) {
        for (int b = 0; b < m_bins; ++b) {
            m_mag[std::size_t(b)] = std::sqrt(out[b][0] * out[b][0] + out[b][1] * out[b][1]);
        }
        // history[0] becomes the newest slot (it held the oldest spectrum).
        std::rotate(m_history.rbegin(), m_history.rbegin() + 1, m_history.rend());
        std::vector<float>& cur = m_history[0];
        if (m_measure == OnsetMeasure::SuperFlux) {
            for (std::size_t b = 0; b < m_bands.size(); ++b) {
                float sum = 0.0f;
                const Band& band = m_bands[b];
                const float* m = m_mag.data() + band.first;
                for (std::size_t w = 0; w < band.weights.size(); ++w) {
                    sum += band.weights[w] * m[w];
                }
                cur[b] = std::log(1.0f + 100.0f * sum);
            }
        } else {
            for (int b = 0; b < m_bins; ++b) {
                const float v = m_mag[std::size_t(b)];
                cur[std::size_t(b)] =
                    m_measure == OnsetMeasure::LogFlux ? std::log(1.0f + 100.0f * v) : v;
            }
        }
        const std::vector<float>& ref = m_history[std::size_t(m_lag)];
        const float* cmp = ref.data();
        if (m_measure == OnsetMeasure::SuperFlux) {
            // A vibrato or slide moves energy by a band or so: compare with the widest neighbour.
            for (std::size_t b = 0; b < m_width; ++b) {
                float m = ref[b];
                if (b > 0) {
                    m = std::max(m, ref[b - 1]);
                }
                if (b + 1 < m_width) {
                    m = std::max(m, ref[b + 1]);
                }
                m_widened[b] = m;
            }
            cmp = m_widened.data();
        }
        float flux = 0.0f;
        for (std::size_t b = 0; b < m_width; ++b) {
            flux += std::max(0.0f, cur[b] - cmp[b]);
        }
        return flux;
    }

private:
    OnsetMeasure m_measure;
    int m_bins;
    std::vector<float> m_mag;
    std::vector<Band> m_bands;
    int m_lag;
    std::size_t m_width;
    std::vector<std::vector<float>> m_history;
    std::vector<float> m_widened;
};

// Removes the onsets where nothing is audible: the loudest of the windows from just before the
// onset to a few hops after it (where the attack builds up) lies below the song's loud level by
// more than the audible range, or below the absolute floor.
void dropInaudible(std::vector<Onset>& onsets, const OnsetFunction& function,
                   const AnalysisOptions& options) {
    const std::vector<float>& levels = function.levels;
    if (onsets.empty() || levels.empty()) {
        return;
    }
    const double loud = percentile(levels, 0.95);
    const double gate = std::max(loud * std::pow(10.0, -options.audibleRangeDb / 10.0),
                                 std::pow(10.0, options.audibleFloorDbfs / 10.0));
    const auto last = std::ptrdiff_t(levels.size()) - 1;
    auto audible = [&](const Onset& o) {
        const auto k = std::ptrdiff_t(std::floor((o.timeMs - function.firstMs) / function.hopMs));
        float peak = 0.0f;
        for (std::ptrdiff_t j = std::max<std::ptrdiff_t>(0, k - 1); j <= std::min(last, k + 3);
             ++j) {
            peak = std::max(peak, levels[std::size_t(j)]);
        }
        return double(peak) >= gate;
    };
    onsets.erase(
        std::remove_if(onsets.begin(), onsets.end(), [&](const Onset& o) { return !audible(o); }),
        onsets.end());
}

// How early (ms) each measure's peaks come before the true onset, measured on the click track
// of tests/media (SongAnalyzerTest, ClickTrack).
double detectorLeadMs(OnsetMeasure measure) {
    switch (measure) {
    case OnsetMeasure::LogFlux:
        return 8.5;
    case OnsetMeasure::SuperFlux:
        return 7.8;
    case OnsetMeasure::Energy:
    case OnsetMeasure::SpectralFlux:
        break;
    }
    return 0.0;
}

// Where the peak of the onset function at value i lies between values (a parabola through it and
// its neighbours), in values.
double peakPosition(const std::vector<float>& v, std::size_t i) {
    const float a = v[i - 1];
    const float b = v[i];
    const float c = v[i + 1];
    const float den = a - 2.0f * b + c;
    const double frac = den < 0.0f ? std::clamp(0.5 * (a - c) / den, -0.5, 0.5) : 0.0;
    return double(i) + frac;
}

// The onset function of a mono stream, fed block by block: only a window's worth of audio is
// kept. Frame k is centred on sample k * hop, Hann-windowed, the audio zero outside the song;
// a frame is analysed as soon as its last sample has come (the last ones when the song ends).
class OnsetFunctionBuilder {
public:
    // `startMs`: the song time of the first sample to come (PcmBuffer::startMs).
    OnsetFunctionBuilder(int rate, double startMs, const AnalysisOptions& options)
        : m_measure(options.measure), m_rate(rate), m_startMs(startMs),
          // About 46 ms windows and 11.6 ms hops at 11.025 kHz, 43 and 10.7 ms at 12 kHz.
          m_n(nextPow2(int(std::lround(0.0422 * rate)))), m_hop(std::max(1, m_n / 4)),
          m_window(std::size_t(m_n)), m_fft(m_n), m_flux(options.measure, m_n, rate, options) {
        for (int i = 0; i < m_n; ++i) {
            m_window[std::size_t(i)] = float(0.5 - 0.5 * std::cos(2.0 * kPi * (i + 0.5) / m_n));
        }
        for (float w : m_window) {
            m_windowPower += double(w) * w;
        }
        m_result.hopMs = 1000.0 * m_hop / rate;
        // Value k compares frame k with frame k - lag: the change lies between their centres.
        // Log compression lets an attack register as soon as it enters the window, before its
        // centre: the measured lead on a click track (2 ms attacks) is added back.
        const int lag = m_measure == OnsetMeasure::Energy ? 1 : m_flux.lag();
        m_result.firstMs = startMs - 0.5 * (lag - 1) * m_result.hopMs + detectorLeadMs(m_measure) -
                           SongAnalyzer::kAttackAllowanceMs;
        m_maxW = std::max(1, int(std::lround(options.maxWindowMs / m_result.hopMs)));
        if (m_measure == OnsetMeasure::SuperFlux) {
            m_changeHalf = std::lround(kChangeWindowMs / m_result.hopMs);
        }
        // The audio a peak's start is looked for in reaches back this far before its estimate.
        m_keepBack = std::int64_t(std::ceil((kOnsetSearchBeforeMs + kOnsetEnvelopeWarmUpMs) * rate /
                                            1000.0)) +
                     2 * m_hop;
    }

    void add(const float* samples, std::size_t count) {
        m_buffer.insert(m_buffer.end(), samples, samples + count);
        m_total += count;
        // Frames whose window lies wholly within the audio so far.
        while (start(m_next) + m_n <= std::int64_t(m_total)) {
            analyse(m_next++);
            // A value is a peak once the values within the peak window after it are known.
            if (m_next > std::size_t(m_maxW)) {
                confirmPeaks(m_next - 1 - std::size_t(m_maxW), m_next - 1);
            }
        }
        // Drop the audio no later frame or peak reads (in large steps, so the copy is rare).
        const std::int64_t needed =
            std::min(start(m_next), std::int64_t(m_nextPeak) * m_hop - m_keepBack);
        const std::int64_t keepFrom = std::max<std::int64_t>(0, needed) - std::int64_t(m_base);
        if (keepFrom >= std::int64_t(1) << 16) {
            m_buffer.erase(m_buffer.begin(), m_buffer.begin() + std::ptrdiff_t(keepFrom));
            m_base += std::size_t(keepFrom);
        }
    }

    OnsetFunction finish() {
        if (m_total == 0) {
            return {};
        }
        const std::size_t frames = m_total / std::size_t(m_hop) + 1;
        while (m_next < frames) {
            analyse(m_next++);
        }
        // The last values have fewer after them; the last one is never a peak.
        if (frames >= 2) {
            confirmPeaks(frames - 2, frames - 1);
        }
        resolveChanges(std::int64_t(frames) - 1, true);
        return std::move(m_result);
    }

private:
    std::int64_t start(std::size_t k) const { return std::int64_t(k) * m_hop - m_n / 2; }

    // Checks the values from m_nextPeak up to `upTo` for peaks (the largest within the peak
    // window, ties to the earliest), knowing the values up to `known`, and times each peak's
    // sound in the audio.
    void confirmPeaks(std::size_t upTo, std::size_t known) {
        const std::vector<float>& v = m_result.values;
        for (; m_nextPeak <= upTo; ++m_nextPeak) {
            const std::size_t i = m_nextPeak;
            if (i == 0) {
                continue;
            }
            const float value = v[i];
            const std::size_t lo = i >= std::size_t(m_maxW) ? i - std::size_t(m_maxW) : 0;
            const std::size_t hi = std::min(known, i + std::size_t(m_maxW));
            bool isMax = value > 0.0f;
            for (std::size_t j = lo; j <= hi && isMax; ++j) {
                isMax = !(v[j] > value || (v[j] == value && j < i));
            }
            if (!isMax) {
                continue;
            }
            const double estimateMs = m_result.firstMs + peakPosition(v, i) * m_result.hopMs;
            const double startSample =
                findOnsetStart(m_buffer.data(), std::int64_t(m_base), std::int64_t(m_buffer.size()),
                               (estimateMs - m_startMs) * m_rate / 1000.0, m_rate);
            // The start refines the function's estimate within its own precision, a hop: further
            // away, the rise read from the signal is another sound's (or none).
            double startMs = m_startMs + startSample * 1000.0 / m_rate + SongAnalyzer::kStartBiasMs;
            if (!(std::abs(startMs - estimateMs) <= m_result.hopMs)) {
                startMs = std::numeric_limits<double>::quiet_NaN();
            }
            m_result.peaks.push_back({std::int32_t(i), startMs});
            if (m_changeHalf > 0) {
                // In frames: the last whose analysis window ends before the sound, and the first
                // that begins after its attack.
                const double at =
                    ((std::isfinite(startMs) ? startMs : estimateMs) - m_startMs) / m_result.hopMs;
                const double halfWindow = 0.5 * m_n / m_hop;
                const auto before = std::int64_t(std::floor(at - halfWindow));
                const auto after =
                    std::int64_t(std::ceil(at + halfWindow + kChangeAttackMs / m_result.hopMs));
                m_pendingChanges.push_back(
                    {m_result.peaks.size() - 1, before - m_changeHalf + 1, after});
            }
        }
    }

    // The spectral change of the peaks whose windows have been analysed up to frame `analysed`
    // (all of them at the end, NaN where a window reaches past the song or out of the ring).
    void resolveChanges(std::int64_t analysed, bool end) {
        const std::int64_t h = m_changeHalf;
        const std::size_t bands = m_flux.latestBands().size();
        std::size_t kept = 0;
        for (const PendingChange& p : m_pendingChanges) {
            const std::int64_t last = p.after + h - 1;
            if (last > analysed && !end) {
                m_pendingChanges[kept++] = p;
                continue;
            }
            if (bands > 0 && p.before >= 0 && last <= analysed &&
                analysed - p.before < std::int64_t(kChangeRing)) {
                double sum = 0.0;
                for (std::size_t b = 0; b < bands; ++b) {
                    double before = 0.0;
                    double after = 0.0;
                    for (std::int64_t j = 0; j < h; ++j) {
                        before += m_ring[std::size_t((p.before + j) % kChangeRing) * bands + b];
                        after += m_ring[std::size_t((p.after + j) % kChangeRing) * bands + b];
                    }
                    sum += std::abs(after - before);
                }
                m_result.peaks[p.peak].change = float(sum / double(h));
            }
        }
        m_pendingChanges.resize(kept);
    }

    void analyse(std::size_t k) {
        float* in = m_fft.input();
        const std::int64_t first = start(k);
        if (first >= 0 && std::size_t(first) + std::size_t(m_n) <= m_total) {
            const float* x = m_buffer.data() + (std::size_t(first) - m_base);
            for (int i = 0; i < m_n; ++i) {
                in[i] = x[i] * m_window[std::size_t(i)];
            }
        } else {
            for (int i = 0; i < m_n; ++i) {
                const std::int64_t s = first + i;
                const float x =
                    s >= 0 && std::size_t(s) < m_total ? m_buffer[std::size_t(s) - m_base] : 0.0f;
                in[i] = x * m_window[std::size_t(i)];
            }
        }
        if (m_measure == OnsetMeasure::Energy) {
            double e = 0.0;
            for (int i = 0; i < m_n; ++i) {
                e += double(in[i]) * in[i];
            }
            m_result.levels.push_back(float(e / m_windowPower));
            const double le = std::log10(1e-9 + e);
            m_result.values.push_back(k > 0 ? float(std::max(0.0, le - m_prevEnergy)) : 0.0f);
            m_prevEnergy = le;
            return;
        }
        m_result.levels.push_back(float(windowedEnergy(in) / m_windowPower));
        const float value = m_flux.next(m_fft.run());
        m_result.values.push_back(k >= std::size_t(m_flux.lag()) ? value : 0.0f);
        keepBands(k);
    }

    // The beat grid reads the band levels of the first windows again (its half-beat phase): one
    // byte a band, a twentieth of a unit of log(1 + 100 x) (at most 12.75, which no level reaches).
    void keepBands(std::size_t k) {
        const std::vector<float>& bands = m_flux.latestBands();
        if (bands.empty()) {
            return;
        }
        // The recent windows, for the peaks' spectral change.
        m_ring.resize(kChangeRing * bands.size());
        std::copy(bands.begin(), bands.end(),
                  m_ring.begin() + std::ptrdiff_t((k % kChangeRing) * bands.size()));
        resolveChanges(std::int64_t(k), false);
        if (k >= OnsetFunction::kBandWindowsKept) {
            return;
        }
        if (k == 0) {
            m_result.bandCount = int(bands.size());
            m_result.bandsStartMs = m_startMs;
            m_result.bands.reserve(
                std::min(std::size_t(OnsetFunction::kBandWindowsKept), std::size_t(1) << 14) *
                bands.size());
        }
        const std::size_t at = m_result.bands.size();
        m_result.bands.resize(at + bands.size());
        std::uint8_t* out = m_result.bands.data() + at;
        for (std::size_t i = 0; i < bands.size(); ++i) {
            out[i] = std::uint8_t(std::min(255.0f, std::max(0.0f, bands[i] * 20.0f + 0.5f)));
        }
    }

    // The energy of a windowed frame, for its level: eight running sums, which the compiler
    // can keep in one vector register (a level needs no more precision than that).
    float windowedEnergy(const float* in) const {
        float sums[8] = {};
        int i = 0;
        for (; i + 8 <= m_n; i += 8) {
            for (int j = 0; j < 8; ++j) {
                sums[j] += in[i + j] * in[i + j];
            }
        }
        float e = 0.0f;
        for (; i < m_n; ++i) {
            e += in[i] * in[i];
        }
        for (float v : sums) {
            e += v;
        }
        return e;
    }

    OnsetMeasure m_measure;
    int m_rate;
    double m_startMs;
    int m_n;
    int m_hop;
    std::vector<float> m_window;
    double m_windowPower = 0.0;
    RealFft m_fft;
    SpectralFlux m_flux;
    std::vector<float> m_buffer; // audio from sample m_base on
    std::size_t m_base = 0;
    std::size_t m_total = 0;    // samples added
    std::size_t m_next = 0;     // the next frame to analyse
    std::size_t m_nextPeak = 0; // the next value to check for a peak
    int m_maxW = 1;             // the peak window, in values either side
    std::int64_t m_keepBack = 0;
    // The peaks' spectral change: 200 ms either side of a peak, from a ring of recent windows'
    // bands; peaks wait in `m_pendingChanges` until the window after them is analysed.
    static constexpr std::size_t kChangeRing = 64;
    struct PendingChange {
        std::size_t peak;
        std::int64_t before; // the first frame of the window before the peak
        std::int64_t after;  // the first frame of the window after it
    };
    std::int64_t m_changeHalf = 0;
    std::vector<float> m_ring;
    std::vector<PendingChange> m_pendingChanges;
    double m_prevEnergy = 0.0;
    OnsetFunction m_result;
};

// What the chart generator makes of a key of the analysis.
enum class KeyRole {
    Tap,       // a tap key
    HoldHead,  // the first of five close keys: a hold key
    Swallowed, // one of the three keys after a hold's head: covered by its body
    Left,      // left out of the frames
};

// A key the analysis may give: its key time (ms), what keeping it is worth, and whether it may
// only lie under a hold body (its frame is too far from its onset).
struct Candidate {
    int timeMs = 0;
    float weight = 0.0f;
    bool offGrid = false;
};

// Chooses which candidates (ascending in time) to keep, and what the generator will make of
// each, so that its grouping gives the keys intended. The generator turns five kept keys in a
// row, each within 399 ms of the last, into one hold key (the first; its body covers the next
// three) and starts again at the fifth. A hold may form only from a roll, a window of five
// spanning less than four `rollGapMs` (0: from any window); elsewhere at most four close keys
// follow one another. Off-grid candidates may only lie under a hold body. Among all choices
// the one keeping the most weight wins (a hold counts the keys it covers, each worth
// `holdBodyWorth` of its weight): a dynamic programme
// over the candidates, whose state is the block the last kept key belongs to.
std::vector<KeyRole> selectKeys(const std::vector<Candidate>& c, float rollGapMs,
                                float holdBodyWorth) {
    constexpr int kCloseMs = 399;
    struct State {
        bool hold = false; // in a hold block (else in the taps that end a run)
        int keys = 0;      // keys of the block so far, 1..4
        int head = 0;      // candidate that heads the hold block
        float value = 0.0f;
        int prev = -1; // candidate kept before, -1 for none
        int prevState = -1;
    };
    const int n = int(c.size());
    std::vector<std::vector<State>> states(static_cast<std::size_t>(n));
    auto offer = [&](int m, State next) {
        for (State& s : states[std::size_t(m)]) {
            if (s.hold == next.hold && s.keys == next.keys && (!s.hold || s.head == next.head)) {
                if (next.value > s.value) {
                    s = next;
                }
                return;
            }
        }
        states[std::size_t(m)].push_back(next);
    };
    // The best state whose run has ended before the current candidate's close window.
    float endedValue = 0.0f;
    int endedCand = -1;
    int endedState = -1;
    int swept = 0;
    // A run may end at the taps of a candidate; takes in the candidates before `end`.
    auto sweepEnds = [&](int end) {
        for (; swept < end; ++swept) {
            const std::vector<State>& at = states[std::size_t(swept)];
            for (std::size_t k = 0; k < at.size(); ++k) {
                if (!at[k].hold && at[k].value > endedValue) {
                    endedValue = at[k].value;
                    endedCand = swept;
                    endedState = int(k);
                }
            }
        }
    };
    for (int m = 0; m < n; ++m) {
        int end = swept;
        while (end < m && c[std::size_t(m)].timeMs - c[std::size_t(end)].timeMs > kCloseMs) {
            ++end;
        }
        sweepEnds(end);
        const Candidate& cm = c[std::size_t(m)];
        auto startBlocks = [&](float value, int prev, int prevState) {
            if (cm.offGrid) {
                return;
            }
            offer(m, State{false, 1, 0, value + cm.weight, prev, prevState});
            offer(m, State{true, 1, m, value + cm.weight, prev, prevState});
        };
        startBlocks(endedValue, endedCand, endedState);
        for (int k = m - 1; k >= 0 && cm.timeMs - c[std::size_t(k)].timeMs <= kCloseMs; --k) {
            const std::vector<State>& at = states[std::size_t(k)]; // offer() only adds to m's
            for (std::size_t i = 0; i < at.size(); ++i) {
                const State& s = at[i];
                const float value = s.value + cm.weight;
                if (!s.hold && s.keys < 4 && !cm.offGrid) {
                    offer(m, State{false, s.keys + 1, 0, value, k, int(i)});
                } else if (s.hold && s.keys < 4) {
                    offer(m, State{true, s.keys + 1, s.head, s.value + cm.weight * holdBodyWorth, k,
                                   int(i)});
                } else if (s.hold &&
                           (rollGapMs <= 0.0f ||
                            float(cm.timeMs - c[std::size_t(s.head)].timeMs) < 4.0f * rollGapMs)) {
                    startBlocks(s.value, k, int(i)); // the hold is complete: m is its fifth key
                }
            }
        }
    }
    // The best end: the taps of a run (or nothing at all).
    sweepEnds(n);
    int cand = endedCand;
    int state = endedState;
    std::vector<KeyRole> roles(std::size_t(n), KeyRole::Left);
    while (cand >= 0) {
        const State& s = states[std::size_t(cand)][std::size_t(state)];
        roles[std::size_t(cand)] =
            !s.hold ? KeyRole::Tap : (s.keys == 1 ? KeyRole::HoldHead : KeyRole::Swallowed);
        cand = s.prev;
        state = s.prevState;
    }
    return roles;
}

} // namespace

const char* onsetMeasureName(OnsetMeasure measure) {
    switch (measure) {
    case OnsetMeasure::Energy:
        return "energy";
    case OnsetMeasure::SpectralFlux:
        return "flux";
    case OnsetMeasure::LogFlux:
        return "logflux";
    case OnsetMeasure::SuperFlux:
        return "superflux";
    }
    return "?";
}

bool parseOnsetMeasure(const std::string& text, OnsetMeasure& out) {
    for (OnsetMeasure m : {OnsetMeasure::Energy, OnsetMeasure::SpectralFlux, OnsetMeasure::LogFlux,
                           OnsetMeasure::SuperFlux}) {
        if (text == onsetMeasureName(m)) {
            out = m;
            return true;
        }
    }
    return false;
}

std::vector<std::int32_t> AnalysisFrames::heights() const {
    std::vector<std::int32_t> dense(std::size_t(std::max(0, frameCount)), 0);
    for (const Spike& s : spikes) {
        if (s.frame >= 0 && s.frame < frameCount) {
            dense[std::size_t(s.frame)] = s.height;
        }
    }
    return dense;
}

std::vector<std::int32_t> AnalysisFrames::times() const {
    std::vector<std::int32_t> dense(std::size_t(std::max(0, frameCount)));
    for (std::size_t i = 0; i < dense.size(); ++i) {
        dense[i] = std::int32_t(i + 1) * stepMs;
    }
    return dense;
}

const char* levelName(Level level) {
    switch (level) {
    case Level::Easy:
        return "easy";
    case Level::Hard:
        return "hard";
    case Level::Normal:
        break;
    }
    return "normal";
}

bool parseLevel(const std::string& text, Level& out) {
    std::string lower = text;
    for (char& c : lower) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    for (Level level : {Level::Easy, Level::Normal, Level::Hard}) {
        if (lower == levelName(level)) {
            out = level;
            return true;
        }
    }
    return false;
}

AnalysisOptions AnalysisOptions::forLevel(Level level) {
    AnalysisOptions options;
    options.level = level;
    switch (level) {
    case Level::Easy:
        options.delta = kEasyScore;
        options.minGapMs = kEasyMinGapMs;
        std::copy(std::begin(kEasyGridWorth), std::end(kEasyGridWorth), options.gridWorth);
        break;
    case Level::Hard:
        options.delta = kHardScore;
        options.minGapMs = kHardMinGapMs;
        std::copy(std::begin(kHardGridWorth), std::end(kHardGridWorth), options.gridWorth);
        break;
    case Level::Normal:
        break;
    }
    return options;
}

AnalysisOptions AnalysisOptions::forTable(Level level, int stepMs, int frameCount) {
    AnalysisOptions options;
    options.level = level;
    options.choice = LevelChoice::PeakPicking;
    std::copy(std::begin(kTableGridWorth), std::end(kTableGridWorth), options.gridWorth);
    options.easyKeyShare = kTableEasyKeyShare;
    switch (level) {
    case Level::Easy:
        options.delta = kTableEasyDelta;
        options.minGapMs = kTableEasyMinGapMs;
        break;
    case Level::Hard:
        options.delta = kTableHardDelta;
        options.minGapMs = kTableHardMinGapMs;
        options.holdBodyWorth = kTableHardHoldBodyWorth;
        break;
    case Level::Normal:
        options.delta = 0.3f;
        options.minGapMs = 100.0f;
        options.holdBodyWorth = 1.0f;
        break;
    }
    options.stepMs = stepMs;
    options.frameCount = frameCount;
    options.maxSnapErrorMs = kTableSnapMs;
    options.untimedOnsets = false;
    return options;
}

OnsetFunction SongAnalyzer::onsetFunction(const PcmBuffer& mono, const AnalysisOptions& options) {
    if (mono.sampleRate <= 0 || mono.channels != 1 || mono.empty()) {
        return {};
    }
    OnsetFunctionBuilder builder(mono.sampleRate, mono.startMs, options);
    builder.add(mono.samples.data(), mono.samples.size());
    return builder.finish();
}

std::vector<Onset> SongAnalyzer::detectOnsets(const PcmBuffer& pcm,
                                              const AnalysisOptions& options) {
    return pickOnsets(pcm.channels == 1 ? onsetFunction(pcm, options)
                                        : onsetFunction(toMono(pcm), options),
                      options);
}

std::vector<Onset> SongAnalyzer::pickOnsets(const OnsetFunction& function,
                                            const AnalysisOptions& options) {
    std::vector<Onset> onsets;
    const std::vector<float>& odf = function.values;
    const double hopMs = function.hopMs;
    const double firstMs = function.firstMs;
    if (odf.size() < 3 || hopMs <= 0.0) {
        return onsets;
    }
    // The function's high level: its 95th percentile, but at least a tenth of its 99.9th, so that
    // in sparse music (a few hits over near silence) the noise floor never counts as high.
    const float high = std::max(percentile(odf, 0.95), 0.1f * percentile(odf, 0.999));
    if (!(high > 0.0f)) {
        return onsets; // silence or a flat tone
    }
    const std::size_t n = odf.size();
    const int maxW = std::max(1, int(std::lround(options.maxWindowMs / hopMs)));
    const int before = std::max(1, int(std::lround(options.meanBeforeMs / hopMs)));
    const int after = std::max(1, int(std::lround(options.meanAfterMs / hopMs)));
    // Running sums for the local mean.
    std::vector<double> prefix(n + 1, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        prefix[i + 1] = prefix[i] + odf[i];
    }
    auto peak = function.peaks.begin();
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const float v = odf[i];
        const std::size_t lo = i >= std::size_t(maxW) ? i - std::size_t(maxW) : 0;
        const std::size_t hi = std::min(n - 1, i + std::size_t(maxW));
        bool isMax = true;
        for (std::size_t j = lo; j <= hi && isMax; ++j) {
            // Ties go to the earliest value, so a plateau gives one onset.
            if (odf[j] > v || (odf[j] == v && j < i)) {
                isMax = false;
            }
        }
        if (!isMax) {
            continue;
        }
        const std::size_t mlo = i >= std::size_t(before) ? i - std::size_t(before) : 0;
        const std::size_t mhi = std::min(n, i + std::size_t(after) + 1);
        const double mean = (prefix[mhi] - prefix[mlo]) / double(mhi - mlo);
        const float strength = float((v - mean) / high);
        if (strength < options.delta) {
            continue;
        }
        // When its sound begins, read from the audio where it shows the rise; else the peak of
        // the function, refined between hops.
        while (peak != function.peaks.end() && std::size_t(peak->index) < i) {
            ++peak;
        }
        const bool timed = peak != function.peaks.end() && std::size_t(peak->index) == i &&
                           std::isfinite(peak->startMs);
        if (!timed && !options.untimedOnsets) {
            continue;
        }
        const bool known = peak != function.peaks.end() && std::size_t(peak->index) == i;
        onsets.push_back({timed ? peak->startMs : firstMs + peakPosition(odf, i) * hopMs, strength,
                          v / high,
                          known ? peak->change : std::numeric_limits<float>::quiet_NaN()});
    }
    // A start read from the audio may move an onset past a neighbour's.
    std::stable_sort(onsets.begin(), onsets.end(),
                     [](const Onset& a, const Onset& b) { return a.timeMs < b.timeMs; });
    dropInaudible(onsets, function, options);
    // Thin out onsets closer than the minimum gap, keeping the stronger.
    std::vector<Onset> kept;
    for (const Onset& o : onsets) {
        if (!kept.empty() && o.timeMs - kept.back().timeMs < options.minGapMs) {
            if (o.strength > kept.back().strength) {
                kept.back() = o;
            }
            continue;
        }
        kept.push_back(o);
    }
    return kept;
}

AnalysisFrames SongAnalyzer::framesFromOnsets(const std::vector<Onset>& onsets, double durationMs,
                                              const AnalysisOptions& options) {
    AnalysisFrames frames;
    const int step = options.stepMs > 0 ? options.stepMs : timing::kDeviceStepMs;
    const int count =
        options.frameCount > 0 ? options.frameCount : int(std::lround(durationMs / step));
    frames.stepMs = step;
    frames.frameCount = std::max(0, count);
    if (count <= 0 || onsets.empty()) {
        return frames;
    }
    // Strong onsets reach the ceiling: the 75th percentile of strengths maps to 713.
    std::vector<float> strengths;
    strengths.reserve(onsets.size());
    for (const Onset& o : onsets) {
        strengths.push_back(o.strength);
    }
    const float ref = std::max(1e-6f, percentile(strengths, 0.75));
    // The generator keys a rise at frame i at time (i - 1) * step, which is centred in the
    // band kHitLeadMs earlier: an onset at t belongs to the frame i nearest (t + lead) / step + 1.
    // One slot per frame that an onset lands on (the strongest onset of the frame), ascending.
    struct Slot {
        int frame = 0;
        float strength = 0.0f;
        bool offGrid = false; // the frame's key is too far from its onset
    };
    std::vector<Slot> slots;
    for (const Onset& o : onsets) {
        const double at = std::round((o.timeMs + timing::kHitLeadMs) / step) + 1.0;
        if (!(at >= 1.0 && at < double(count)) || (at - 1.0) * step <= timing::kFirstKeyTimeMs) {
            continue; // no frame, or a key the play field would pass over
        }
        const int i = int(at);
        const double snapError = timing::hitTimeMs(double((i - 1) * step)) - o.timeMs;
        slots.push_back(
            {i, o.strength,
             options.maxSnapErrorMs > 0.0f && std::abs(snapError) > options.maxSnapErrorMs});
    }
    std::stable_sort(slots.begin(), slots.end(),
                     [](const Slot& a, const Slot& b) { return a.frame < b.frame; });
    std::size_t merged = 0;
    for (const Slot& slot : slots) {
        if (merged > 0 && slots[merged - 1].frame == slot.frame) {
            if (slot.strength > slots[merged - 1].strength) {
                slots[merged - 1] = slot;
            }
        } else {
            slots[merged++] = slot;
        }
    }
    slots.resize(merged);
    // Neighbouring spikes would read as one longer rise: keep the stronger of the two.
    for (std::size_t k = 0; k + 1 < slots.size(); ++k) {
        Slot& a = slots[k];
        Slot& b = slots[k + 1];
        if (b.frame == a.frame + 1 && a.strength > 0.0f && b.strength > 0.0f) {
            (a.strength >= b.strength ? b : a).strength = 0.0f;
        }
    }
    // Mirror the generator's grouping (keys at (i - 1) * step; a hold where five keys follow one
    // another within 399 ms): a run that is not a roll loses its fifth onset, and keys that would
    // sit too far from their onsets are left out unless a hold body covers them.
    std::vector<Slot> kept;
    std::vector<Candidate> candidates;
    for (const Slot& slot : slots) {
        if (slot.strength > 0.0f) {
            kept.push_back(slot);
            // Stronger onsets are worth more, up to a point: a run keeps its strongest keys.
            const float weight = 1.0f + std::min(slot.strength / ref, 3.0f);
            candidates.push_back({(slot.frame - 1) * step, weight, slot.offGrid});
        }
    }
    // Two keys are at least two steps apart (neighbouring spikes merge): at a long step a run
    // about as fast as the frames can show is a roll, so the bound is at least 2.3 steps (239 ms
    // at 104 ms).
    const float rollGapMs =
        options.rollGapMs > 0.0f ? std::max(options.rollGapMs, 2.3f * float(step)) : 0.0f;
    const std::vector<KeyRole> roles = selectKeys(candidates, rollGapMs, options.holdBodyWorth);
    for (std::size_t k = 0; k < kept.size(); ++k) {
        if (roles[k] != KeyRole::Left) {
            // At least 51 so that every kept onset clears the generator's jump threshold (50).
            const long h = std::lround(double(kCeiling) * kept[k].strength / ref);
            frames.spikes.push_back(
                {std::int32_t(kept[k].frame), std::int32_t(std::clamp<long>(h, 51, kCeiling))});
        }
    }
    return frames;
}

namespace {

// The onset function in units of its spread (its rare loudest values capped, so that a few hits do
// not decide the tempo), and the beat length in values: the lag (300 to 1000 ms) of its strongest
// autocorrelation, weighted towards 500 ms (a log-normal preference), refined between lags. False
// when the function is too short (under 4 s) or flat.
bool tempoOf(const OnsetFunction& function, std::vector<double>& o, double& period) {
    const std::vector<float>& v = function.values;
    const double hop = function.hopMs;
    const int n = int(v.size());
    // Beats 0.3 to 1 s apart (60 to 200 a minute); a few of them at least.
    if (hop <= 0.0 || n * hop < 4000.0) {
        return false;
    }
    const int minLag = int(std::ceil(300.0 / hop));
    const int maxLag = int(std::floor(1000.0 / hop));
    const float cap = 3.0f * std::max(percentile(v, 0.95), 1e-12f);
    o.assign(static_cast<std::size_t>(n), 0.0);
    double mean = 0.0;
    for (int i = 0; i < n; ++i) {
        o[std::size_t(i)] = std::min(v[std::size_t(i)], cap);
        mean += o[std::size_t(i)];
    }
    mean /= n;
    double var = 0.0;
    for (double& x : o) {
        x -= mean;
        var += x * x;
    }
    const double sd = std::sqrt(var / n);
    if (!(sd > 0.0)) {
        return false;
    }
    for (double& x : o) {
        x /= sd;
    }
    std::vector<double> ac(std::size_t(maxLag + 2), 0.0);
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag) {
        double sum = 0.0;
        for (int i = 0; i + lag < n; ++i) {
            sum += o[std::size_t(i)] * o[std::size_t(i + lag)];
        }
        ac[std::size_t(lag)] = sum / (n - lag);
    }
    int best = minLag;
    double bestValue = -1e300;
    for (int lag = minLag; lag <= maxLag; ++lag) {
        const double octaves = std::log2(lag * hop / 500.0);
        const double value = ac[std::size_t(lag)] * std::exp(-2.0 * octaves * octaves);
        if (value > bestValue) {
            bestValue = value;
            best = lag;
        }
    }
    period = best;
    const double a = ac[std::size_t(best - 1)];
    const double b = ac[std::size_t(best)];
    const double c = ac[std::size_t(best + 1)];
    const double den = a - 2.0 * b + c;
    if (den < 0.0) {
        period += std::clamp(0.5 * (a - c) / den, -0.5, 0.5);
    }
    return true;
}

} // namespace

std::vector<double> SongAnalyzer::beatTimes(const OnsetFunction& function) {
    std::vector<double> o;
    double period = 0.0;
    if (!tempoOf(function, o, period)) {
        return {};
    }
    const double hop = function.hopMs;
    const int n = int(o.size());
    // The beats: each beat is worth the function's value there, and a gap to the beat before it
    // costs tightness * log(gap / period)^2; the best chain wins (beats 0.5 to 2 periods apart).
    constexpr double kTightness = 100.0;
    const int shortest = std::max(1, int(std::lround(period / 2.0)));
    const int longest = int(std::lround(period * 2.0));
    std::vector<double> penalty(std::size_t(longest + 1), 0.0);
    for (int gap = shortest; gap <= longest; ++gap) {
        const double l = std::log(gap / period);
        penalty[std::size_t(gap)] = kTightness * l * l;
    }
    std::vector<double> total(static_cast<std::size_t>(n));
    std::vector<int> back(std::size_t(n), -1);
    for (int i = 0; i < n; ++i) {
        double chain = 0.0;
        for (int gap = shortest; gap <= longest && gap <= i; ++gap) {
            const double c = total[std::size_t(i - gap)] - penalty[std::size_t(gap)];
            if (back[std::size_t(i)] < 0 || c > chain) {
                chain = c;
                back[std::size_t(i)] = i - gap;
            }
        }
        total[std::size_t(i)] = o[std::size_t(i)] + std::max(0.0, chain);
        if (chain <= 0.0) {
            back[std::size_t(i)] = -1; // a fresh start beats a poor chain
        }
    }
    int last = n - 1;
    for (int i = std::max(0, n - longest); i < n; ++i) {
        if (total[std::size_t(i)] > total[std::size_t(last)]) {
            last = i;
        }
    }
    std::vector<double> beats;
    for (int i = last; i >= 0; i = back[std::size_t(i)]) {
        beats.push_back(function.firstMs + i * hop);
    }
    std::reverse(beats.begin(), beats.end());
    return beats.size() >= 2 ? beats : std::vector<double>{};
}

int SongAnalyzer::gridPlace(const std::vector<double>& beats, double timeMs, float toleranceMs) {
    if (beats.size() < 2) {
        return 3;
    }
    // The beat at or before the onset and the length of its beat; outside the beats, the first
    // or the last beat's length carries on.
    const auto after = std::upper_bound(beats.begin(), beats.end(), timeMs);
    std::size_t j = after == beats.begin() ? 0 : std::size_t(after - beats.begin()) - 1;
    j = std::min(j, beats.size() - 2);
    const double length = beats[j + 1] - beats[j];
    if (!(length > 0.0)) {
        return 3;
    }
    const double rel = timeMs - beats[j];
    // Within a quarter of a sixteenth at most, so that the places stay apart at fast tempos.
    const double tolerance = std::min(double(toleranceMs), length / 16.0);
    const int parts[3] = {1, 2, 4};
    for (int place = 0; place < 3; ++place) {
        const double unit = length / parts[place];
        double r = std::fmod(rel, unit);
        if (r < 0.0) {
            r += unit;
        }
        if (std::min(r, unit - r) <= tolerance) {
            return place;
        }
    }
    return 3;
}

int SongAnalyzer::chartKeys(const AnalysisFrames& frames) {
    // The generator's grouping of the spikes' keys: five keys each within 399 ms of the last make
    // one hold key, and the last four keys are never appended. A rise at the last frame is
    // still going when the frames end: no key.
    std::vector<int> times;
    times.reserve(frames.spikes.size());
    for (const Spike& s : frames.spikes) {
        if (s.frame >= 1 && s.frame + 1 < frames.count() && s.height > 0) {
            times.push_back((s.frame - 1) * frames.stepMs);
        }
    }
    int keys = 0;
    std::size_t i = 0;
    while (i + 4 < times.size()) {
        bool run = true;
        for (std::size_t j = i; j < i + 4 && run; ++j) {
            run = times[j + 1] - times[j] <= 399;
        }
        ++keys;
        i += run ? 4 : 1;
    }
    return keys;
}

double BeatGrid::position(double timeMs) const {
    if (!valid()) {
        return 0.0;
    }
    double at = phase.front();
    if (timeMs >= anchorMs.back()) {
        at = phase.back();
    } else if (timeMs > anchorMs.front()) {
        const auto next = std::upper_bound(anchorMs.begin(), anchorMs.end(), timeMs);
        const std::size_t j = std::size_t(next - anchorMs.begin());
        const double share = (timeMs - anchorMs[j - 1]) / (anchorMs[j] - anchorMs[j - 1]);
        at = phase[j - 1] + share * (phase[j] - phase[j - 1]);
    }
    return 2.0 * timeMs / beatMs - at;
}

double BeatGrid::timeOf(double lattice) const {
    if (!valid()) {
        return 0.0;
    }
    // position(t) = 2 t / beat - phase(t), and the phase changes slowly: a fixed point.
    double t = (lattice + phase.front()) * beatMs / 2.0;
    for (int i = 0; i < 6; ++i) {
        t += (lattice - position(t)) * beatMs / 2.0;
    }
    return t;
}

std::vector<double> BeatGrid::beats(double fromMs, double toMs) const {
    std::vector<double> out;
    if (!valid() || !(toMs >= fromMs)) {
        return out;
    }
    const auto first = std::int64_t(std::ceil(position(fromMs)));
    const auto last = std::int64_t(std::floor(position(toMs)));
    const std::int64_t odd = beatParity < 0 ? 1 : 0;
    for (std::int64_t m = first; m <= last; ++m) {
        if (((m % 2) + 2) % 2 == odd) {
            out.push_back(timeOf(double(m)));
        }
    }
    return out;
}

bool BeatGrid::covers(double timeMs) const {
    if (!valid()) {
        return false;
    }
    return std::none_of(gapsMs.begin(), gapsMs.end(), [&](const std::pair<double, double>& gap) {
        return timeMs >= gap.first && timeMs <= gap.second;
    });
}

int BeatGrid::place(double timeMs, float toleranceMs) const {
    if (!valid()) {
        return 3;
    }
    const double g = position(timeMs);
    const double nearest = std::round(g);
    const double r = std::abs(g - nearest);
    // In eighths: within a quarter of a sixteenth at most, so that the places stay apart.
    const double tolerance = std::min(double(toleranceMs), beatMs / 16.0) / (beatMs / 2.0);
    if (r <= tolerance) {
        if (beatParity == 0) {
            return 0;
        }
        const bool even = std::fmod(std::abs(nearest), 2.0) < 0.5;
        return even == (beatParity > 0) ? 0 : 1;
    }
    return std::abs(0.5 - r) <= tolerance ? 2 : 3;
}

std::vector<Onset> SongAnalyzer::candidates(const OnsetFunction& function,
                                            const AnalysisOptions& options) {
    AnalysisOptions picking = options;
    picking.delta = options.candidateDelta;
    picking.minGapMs = 0.0f; // the peak window keeps them apart; each level has its own gap
    std::vector<Onset> found = pickOnsets(function, picking);
    std::vector<float> heights;
    heights.reserve(found.size());
    for (const Onset& o : found) {
        heights.push_back(o.height);
    }
    // Sparse music over a quiet background has far more peaks of its noise than of its notes:
    // the candidates' own high level puts the noise low.
    const float high = std::max(percentile(heights, 0.9), 1e-12f);
    std::vector<float> changes;
    for (const Onset& o : found) {
        if (std::isfinite(o.change)) {
            changes.push_back(o.change);
        }
    }
    const float typical = percentile(changes, 0.5);
    for (Onset& o : found) {
        o.height /= high;
        // Within half and twice the typical: a faint peak just before a loud note has the note's
        // change, and a clear sound whose change the bands show little (a low note at a low rate)
        // keeps half its height.
        o.change = std::isfinite(o.change) && typical > 0.0f
                       ? std::clamp(o.change / typical, kLeastChange, kMostChange)
                       : 1.0f;
    }
    return found;
}

namespace {

// The beat grid's windows: 8 s long (each candidate weighs less towards a window's ends), one
// every 2 s; a window's phase counts where its candidates line up (Rayleigh's statistic of their
// weighted phases at least kWindowEvidence), and a song has a grid where half its windows do.
constexpr double kGridHalfWindowMs = 4000.0;
// A grid needs a few bars of candidates: a shorter stretch of music (a jingle, a test of a few
// hits) has none, and every onset counts as on the beat.
constexpr double kGridShortestMs = 12000.0;
constexpr double kGridWindowStepMs = 2000.0;
constexpr double kWindowEvidence = 3.0;
// Where at least three windows in a row show no lattice at all (the statistic under 1, as random
// moments give; a stretch of music at another tempo gives 0 to 0.9), the grid does not reach.
constexpr double kNoLatticeEvidence = 1.0;
constexpr std::size_t kGridlessWindows = 3;
// The lattice's frequency is searched within 4 % of the autocorrelation's, in steps of 0.05 %.
constexpr int kPeriodSteps = 80;
constexpr double kPeriodStep = 0.0005;
// The half-beat phase is taken where the spectrum's change across the lattice's points differs
// between its two halves by this many standard errors.
constexpr double kParityEvidence = 2.5;

// Which half of the lattice holds the beats: chords and bass notes change on the beats, so the
// spectrum changes more from the eighth before a beat to the eighth after it than across the
// eighth between two beats. +1 (even positions), -1 (odd ones) or 0 where the difference of the
// two halves is not clear.
int beatParityOf(const OnsetFunction& function, const BeatGrid& grid, double fromMs, double toMs) {
    const int bands = function.bandCount;
    if (bands <= 0 || function.hopMs <= 0.0) {
        return 0;
    }
    const auto windows = std::int64_t(function.bands.size() / std::size_t(bands));
    const auto h = std::int64_t(std::max(1L, std::lround(grid.beatMs / 2.0 / function.hopMs)));
    const auto first = std::int64_t(std::ceil(grid.position(fromMs)));
    const auto last = std::int64_t(std::floor(grid.position(toMs)));
    // The change at each lattice point (NaN where the kept bands do not cover both sides).
    std::vector<double> change;
    std::vector<float> before(static_cast<std::size_t>(bands));
    std::vector<float> after(static_cast<std::size_t>(bands));
    for (std::int64_t m = first; m <= last; ++m) {
        const auto k = std::int64_t(
            std::lround((grid.timeOf(double(m)) - function.bandsStartMs) / function.hopMs));
        if (k - h < 0 || k + h > windows) {
            change.push_back(std::numeric_limits<double>::quiet_NaN());
            continue;
        }
        std::fill(before.begin(), before.end(), 0.0f);
        std::fill(after.begin(), after.end(), 0.0f);
        for (std::int64_t j = 0; j < h; ++j) {
            const std::uint8_t* b = function.bands.data() + std::size_t((k - h + j) * bands);
            const std::uint8_t* a = function.bands.data() + std::size_t((k + j) * bands);
            for (int i = 0; i < bands; ++i) {
                before[std::size_t(i)] += float(b[i]);
                after[std::size_t(i)] += float(a[i]);
            }
        }
        double sum = 0.0;
        for (int i = 0; i < bands; ++i) {
            sum += std::abs(double(after[std::size_t(i)]) - double(before[std::size_t(i)]));
        }
        change.push_back(sum / double(h));
    }
    // Each even point against the mean of its two neighbours: their mean difference in units of
    // its standard error.
    double sum = 0.0;
    double squares = 0.0;
    int n = 0;
    for (std::size_t i = 1; i + 1 < change.size(); ++i) {
        const std::int64_t m = first + std::int64_t(i);
        if (((m % 2) + 2) % 2 != 0) {
            continue;
        }
        const double d = change[i] - 0.5 * (change[i - 1] + change[i + 1]);
        if (std::isfinite(d)) {
            sum += d;
            squares += d * d;
            ++n;
        }
    }
    if (n < 8) {
        return 0;
    }
    const double mean = sum / n;
    const double sd = std::sqrt(std::max(0.0, squares / n - mean * mean));
    if (!(sd > 0.0)) {
        return 0;
    }
    const double t = mean / (sd / std::sqrt(double(n)));
    return t >= kParityEvidence ? 1 : (t <= -kParityEvidence ? -1 : 0);
}

} // namespace

BeatGrid SongAnalyzer::beatGrid(const OnsetFunction& function, const std::vector<Onset>& cands) {
    BeatGrid grid;
    std::vector<double> o;
    double periodValues = 0.0;
    if (cands.size() < 16 || cands.back().timeMs - cands.front().timeMs < kGridShortestMs ||
        !tempoOf(function, o, periodValues)) {
        return grid;
    }
    const double coarse = periodValues * function.hopMs;
    const double first = cands.front().timeMs;
    const double last = cands.back().timeMs;
    std::vector<double> centres;
    if (last - first <= 2.0 * kGridHalfWindowMs) {
        centres.push_back(0.5 * (first + last));
    } else {
        const int count =
            int(std::floor((last - first - 2.0 * kGridHalfWindowMs) / kGridWindowStepMs)) + 1;
        for (int j = 0; j < count; ++j) {
            centres.push_back(first + kGridHalfWindowMs + j * kGridWindowStepMs);
        }
    }
    // Each candidate's share of the windows it lies in (its strength, capped, tapered to the
    // window's ends).
    struct Share {
        std::size_t window;
        double weight;
    };
    std::vector<std::size_t> from(cands.size() + 1, 0);
    std::vector<Share> shares;
    for (std::size_t i = 0; i < cands.size(); ++i) {
        const double t = cands[i].timeMs;
        const double w = std::min(double(cands[i].strength), 3.0);
        auto j =
            std::size_t(std::lower_bound(centres.begin(), centres.end(), t - kGridHalfWindowMs) -
                        centres.begin());
        for (; j < centres.size() && centres[j] < t + kGridHalfWindowMs; ++j) {
            const double u = w * (1.0 - std::abs(t - centres[j]) / kGridHalfWindowMs);
            if (u > 0.0) {
                shares.push_back({j, u});
            }
        }
        from[i + 1] = shares.size();
    }
    // The windows' phasors of the candidates on a lattice of eighths: for lattice frequencies in
    // even steps around the autocorrelation's, each candidate's phasor turned on by a constant
    // step from one frequency to the next.
    const double omega0 = 4.0 * kPi / coarse;
    std::vector<std::complex<double>> turn(cands.size());
    std::vector<std::complex<double>> at(cands.size());
    for (std::size_t i = 0; i < cands.size(); ++i) {
        const double t = cands[i].timeMs;
        turn[i] = std::polar(1.0, omega0 * kPeriodStep * t);
        at[i] = std::polar(1.0, omega0 * (1.0 - kPeriodStep * kPeriodSteps) * t);
    }
    std::vector<std::complex<double>> z(centres.size());
    auto phasors = [&]() {
        std::fill(z.begin(), z.end(), std::complex<double>());
        for (std::size_t i = 0; i < cands.size(); ++i) {
            for (std::size_t k = from[i]; k < from[i + 1]; ++k) {
                z[shares[k].window] += shares[k].weight * at[i];
            }
        }
        double sum = 0.0;
        for (const std::complex<double>& v : z) {
            sum += std::abs(v);
        }
        return sum;
    };
    int bestStep = 0;
    double bestSum = -1.0;
    for (int m = -kPeriodSteps; m <= kPeriodSteps; ++m) {
        const double sum = phasors();
        if (sum > bestSum) {
            bestSum = sum;
            bestStep = m;
        }
        for (std::size_t i = 0; i < cands.size(); ++i) {
            at[i] *= turn[i];
        }
    }
    const double omega = omega0 * (1.0 + kPeriodStep * bestStep);
    const double bestBeat = 4.0 * kPi / omega;
    for (std::size_t i = 0; i < cands.size(); ++i) {
        at[i] = std::polar(1.0, omega * cands[i].timeMs);
    }
    phasors();
    // Rayleigh's statistic of each window: |z|^2 over the sum of the squared weights.
    std::vector<double> squares(centres.size(), 0.0);
    for (const Share& sh : shares) {
        squares[sh.window] += sh.weight * sh.weight;
    }
    std::vector<double> evidence(centres.size(), 0.0);
    for (std::size_t j = 0; j < centres.size(); ++j) {
        evidence[j] = squares[j] > 0.0 ? std::norm(z[j]) / squares[j] : 0.0;
    }
    std::vector<double> sorted = evidence;
    std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 2),
                     sorted.end());
    if (!(sorted[sorted.size() / 2] >= kWindowEvidence)) {
        return grid; // the candidates do not line up on a lattice
    }
    grid.beatMs = bestBeat;
    for (std::size_t j = 0; j < centres.size(); ++j) {
        if (evidence[j] < kWindowEvidence) {
            continue; // too little to tell: the phase is interpolated over it
        }
        double phase = std::arg(z[j]) / (2.0 * kPi);
        if (!grid.phase.empty()) {
            phase += std::round(grid.phase.back() - phase);
        }
        grid.anchorMs.push_back(centres[j]);
        grid.phase.push_back(phase);
    }
    // Where several windows in a row show no lattice (music in free time, another tempo), the
    // grid does not reach: from the middle of the first to the middle of the last.
    for (std::size_t j = 0; j < centres.size();) {
        std::size_t k = j;
        while (k < centres.size() && evidence[k] < kNoLatticeEvidence) {
            ++k;
        }
        if (k - j >= kGridlessWindows) {
            grid.gapsMs.push_back(
                {j == 0 ? -1e300 : centres[j], k == centres.size() ? 1e300 : centres[k - 1]});
        }
        j = k + 1;
    }
    grid.beatParity = beatParityOf(function, grid, first, last);
    return grid;
}

namespace {

// The options of Normal's chart with the rest of `options` (step, frame count, measure, the
// candidates) as given.
AnalysisOptions normalOf(const AnalysisOptions& options) {
    const AnalysisOptions normalLevel =
        options.choice == LevelChoice::BeatGrid
            ? AnalysisOptions::forLevel(Level::Normal)
            : AnalysisOptions::forTable(Level::Normal, options.stepMs, options.frameCount);
    AnalysisOptions normal = options;
    normal.level = Level::Normal;
    normal.delta = normalLevel.delta;
    normal.minGapMs = normalLevel.minGapMs;
    normal.holdBodyWorth = normalLevel.holdBodyWorth;
    std::copy(std::begin(normalLevel.gridWorth), std::end(normalLevel.gridWorth), normal.gridWorth);
    return normal;
}

// The key count of Normal's chart from the same onset function (the tables' choice).
int normalChartKeys(const OnsetFunction& function, double durationMs,
                    const AnalysisOptions& options) {
    const AnalysisOptions normal = normalOf(options);
    return SongAnalyzer::chartKeys(SongAnalyzer::framesFromOnsets(
        SongAnalyzer::pickOnsets(function, normal), durationMs, normal));
}

// A song's candidates with their places on its beat grid, shared by the levels' choices.
struct GridCandidates {
    std::vector<Onset> onsets;
    std::vector<int> places;
    bool grid = false;
};

GridCandidates gridCandidates(const OnsetFunction& function, const AnalysisOptions& options) {
    GridCandidates c;
    c.onsets = SongAnalyzer::candidates(function, options);
    const BeatGrid grid = SongAnalyzer::beatGrid(function, c.onsets);
    c.grid = grid.valid();
    for (const Onset& o : c.onsets) {
        // Where the grid does not reach, every candidate counts as on a beat.
        c.places.push_back(grid.covers(o.timeMs) ? grid.place(o.timeMs, options.gridToleranceMs)
                                                 : 0);
    }
    return c;
}

// A candidate's score for a level: its height times its spectral change times the worth of its
// place (without a grid every place is worth a beat's). Of two onsets as loud, the one that
// brings a new note or chord is the one a hand-made chart keeps more often.
float scoreOf(const GridCandidates& c, std::size_t k, const AnalysisOptions& options) {
    const float worth = options.gridWorth[c.grid ? c.places[k] : 0];
    return c.onsets[k].height * c.onsets[k].change * std::max(0.0f, worth);
}

// The candidates scoring at least `threshold`, at least the level's gap apart (the better of two
// closer ones), each with its score as its strength.
std::vector<Onset> scoring(const GridCandidates& c, const AnalysisOptions& options,
                           float threshold) {
    std::vector<Onset> kept;
    for (std::size_t k = 0; k < c.onsets.size(); ++k) {
        const float score = scoreOf(c, k, options);
        if (!(score > 0.0f) || score < threshold) {
            continue;
        }
        const Onset o{c.onsets[k].timeMs, score, c.onsets[k].height, c.onsets[k].change};
        if (!kept.empty() && o.timeMs - kept.back().timeMs < options.minGapMs) {
            if (score > kept.back().strength) {
                kept.back() = o;
            }
            continue;
        }
        kept.push_back(o);
    }
    return kept;
}

// A level's onsets on the beat grid (`LevelChoice::BeatGrid`).
std::vector<Onset> chooseOnGrid(const GridCandidates& c, double durationMs,
                                const AnalysisOptions& options) {
    if (options.level != Level::Easy) {
        return scoring(c, options, options.delta);
    }
    // Easy: the best of its candidates, as many as keep the chart within its share of Normal's
    // keys (the key count grows with the candidates kept, near enough for a bisection).
    const AnalysisOptions normal = normalOf(options);
    const int normalKeys = SongAnalyzer::chartKeys(
        SongAnalyzer::framesFromOnsets(scoring(c, normal, normal.delta), durationMs, normal));
    const int target = int(std::floor(double(options.easyKeyShare) * normalKeys));
    std::vector<float> scores;
    for (std::size_t k = 0; k < c.onsets.size(); ++k) {
        const float score = scoreOf(c, k, options);
        if (score > 0.0f && score >= options.delta) {
            scores.push_back(score);
        }
    }
    std::sort(scores.begin(), scores.end(), std::greater<float>());
    auto best = [&](std::size_t m) {
        return m == 0 ? std::vector<Onset>{} : scoring(c, options, scores[m - 1]);
    };
    std::size_t lo = 0;
    std::size_t hi = scores.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (SongAnalyzer::chartKeys(
                SongAnalyzer::framesFromOnsets(best(mid), durationMs, options)) <= target) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return best(lo);
}

} // namespace

std::vector<Onset> SongAnalyzer::chooseOnsets(const OnsetFunction& function, double durationMs,
                                              const AnalysisOptions& options) {
    if (options.choice == LevelChoice::BeatGrid) {
        return chooseOnGrid(gridCandidates(function, options), durationMs, options);
    }
    if (options.level == Level::Normal) {
        return pickOnsets(function, options);
    }
    // The level's threshold applies to the score, strength times grid worth: peaks are picked at
    // the threshold times the least worth, and those that score below the threshold go. Without
    // a beat grid (too short or too little to follow) every place is worth 1.
    const std::vector<double> beats = beatTimes(function);
    const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float* worth = beats.empty() ? ones : options.gridWorth;
    float leastWorth = 1.0f;
    for (int place = 0; place < 4; ++place) {
        if (worth[place] > 0.0f) {
            leastWorth = std::min(leastWorth, worth[place]);
        }
    }
    AnalysisOptions picking = options;
    picking.delta = options.delta * leastWorth;
    std::vector<Onset> onsets = pickOnsets(function, picking);
    if (onsets.empty()) {
        return onsets;
    }
    std::vector<float> score(onsets.size());
    for (std::size_t k = 0; k < onsets.size(); ++k) {
        const int place =
            beats.empty() ? 0 : gridPlace(beats, onsets[k].timeMs, options.gridToleranceMs);
        score[k] = onsets[k].strength * std::max(0.0f, worth[place]);
        if (score[k] < options.delta) {
            score[k] = 0.0f;
        }
    }
    if (options.level == Level::Hard) {
        // The worth becomes the onset's strength, which is what a run keeps its keys by.
        std::vector<Onset> kept;
        for (std::size_t k = 0; k < onsets.size(); ++k) {
            if (score[k] > 0.0f) {
                kept.push_back({onsets[k].timeMs, score[k]});
            }
        }
        return kept;
    }
    // Easy: the onsets of highest score, as many as keep the chart within its share of Normal's
    // keys (the key count grows with the onsets kept, near enough for a bisection).
    const int normalKeys = normalChartKeys(function, durationMs, options);
    const int target = int(std::floor(double(options.easyKeyShare) * normalKeys));
    std::vector<std::size_t> order;
    for (std::size_t k = 0; k < onsets.size(); ++k) {
        if (score[k] > 0.0f) {
            order.push_back(k);
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return score[a] > score[b]; });
    auto strongest = [&](std::size_t m) {
        std::vector<std::size_t> chosen(order.begin(), order.begin() + std::ptrdiff_t(m));
        std::sort(chosen.begin(), chosen.end());
        std::vector<Onset> out;
        for (std::size_t k : chosen) {
            out.push_back(onsets[k]);
        }
        return out;
    };
    auto keysOf = [&](std::size_t m) {
        return chartKeys(framesFromOnsets(strongest(m), durationMs, options));
    };
    std::size_t lo = 0;
    std::size_t hi = order.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (keysOf(mid) <= target) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return strongest(lo);
}

AnalysisFrames SongAnalyzer::levelFrames(const OnsetFunction& function, double durationMs,
                                         const AnalysisOptions& options, int* chosen) {
    if (options.choice == LevelChoice::BeatGrid) {
        const GridCandidates c = gridCandidates(function, options);
        std::vector<Onset> onsets = chooseOnGrid(c, durationMs, options);
        AnalysisFrames frames = framesFromOnsets(onsets, durationMs, options);
        if (options.level == Level::Hard) {
            const AnalysisOptions normal = normalOf(options);
            const int normalKeys =
                chartKeys(framesFromOnsets(scoring(c, normal, normal.delta), durationMs, normal));
            AnalysisOptions lighter = options;
            for (int tenths = int(std::lround(options.holdBodyWorth * 10.0f)) - 1;
                 tenths >= 0 && chartKeys(frames) <= normalKeys; --tenths) {
                lighter.holdBodyWorth = float(tenths) / 10.0f;
                frames = framesFromOnsets(onsets, durationMs, lighter);
            }
            for (int tenths = 9; tenths >= 1 && chartKeys(frames) <= normalKeys; --tenths) {
                onsets = scoring(c, lighter, options.delta * float(tenths) / 10.0f);
                frames = framesFromOnsets(onsets, durationMs, lighter);
            }
        }
        if (chosen != nullptr) {
            *chosen = int(onsets.size());
        }
        return frames;
    }
    const std::vector<Onset> onsets = chooseOnsets(function, durationMs, options);
    if (chosen != nullptr) {
        *chosen = int(onsets.size());
    }
    AnalysisFrames frames = framesFromOnsets(onsets, durationMs, options);
    if (options.level != Level::Hard) {
        return frames;
    }
    const int normalKeys = normalChartKeys(function, durationMs, options);
    AnalysisOptions lighter = options;
    for (int tenths = int(std::lround(options.holdBodyWorth * 10.0f)) - 1;
         tenths >= 0 && chartKeys(frames) <= normalKeys; --tenths) {
        lighter.holdBodyWorth = float(tenths) / 10.0f;
        frames = framesFromOnsets(onsets, durationMs, lighter);
    }
    return frames;
}

AnalysisFrames SongAnalyzer::analyze(const PcmBuffer& pcm, const AnalysisOptions& options) {
    const OnsetFunction function =
        pcm.channels == 1 ? onsetFunction(pcm, options) : onsetFunction(toMono(pcm), options);
    return levelFrames(function, pcm.durationMs(), options);
}

DecodeOptions SongAnalyzer::decodeOptions() {
    DecodeOptions d;
    d.mono = true;
    d.rateDivisor = 4;
    return d;
}

FileAnalysis SongAnalyzer::analyzeFile(const std::string& path, const AnalysisOptions& options) {
    using Clock = std::chrono::steady_clock;
    // The onset function is made while decoding: only the function (one value per 11.6 ms)
    // is kept, never the song.
    struct AnalysisSink final : PcmSink {
        const AnalysisOptions& options;
        std::unique_ptr<OnsetFunctionBuilder> builder;
        int rate = 0;
        std::uint64_t frames = 0;
        explicit AnalysisSink(const AnalysisOptions& o) : options(o) {}
        void begin(int sampleRate, int, std::uint64_t, double startMs) override {
            rate = sampleRate;
            builder = std::make_unique<OnsetFunctionBuilder>(sampleRate, startMs, options);
        }
        void add(const float* samples, std::size_t count) override {
            builder->add(samples, count);
            frames += count;
        }
    };
    FileAnalysis result;
    const auto t0 = Clock::now();
    AnalysisSink sink(options);
    const std::string error = AudioDecoder::decodeInto(path, decodeOptions(), sink);
    if (!error.empty()) {
        result.error = error;
        result.decodeMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        return result;
    }
    const auto t1 = Clock::now();
    const double durationMs = sink.rate > 0 ? 1000.0 * double(sink.frames) / sink.rate : 0.0;
    const OnsetFunction function = sink.builder ? sink.builder->finish() : OnsetFunction{};
    result.frames = levelFrames(function, durationMs, options, &result.chosenOnsets);
    // Decoding and the onset function now run together: their time is the decode's.
    result.decodeMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    result.analysisMs = std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
    if (result.frames.count() <= 0) {
        result.error = path + ": too short to analyse";
    }
    return result;
}

} // namespace media
