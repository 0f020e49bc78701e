// Offset calibration: tap errors, their median and the click track.
#include "Classes/Game/settings/OffsetCalibration.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

// Measures how far taps fall from a steady click track and builds that track as samples or as a
// WAV file. clickTime() places the clicks for both addTap() and clickTrack(), so the errors refer
// to the sound that is played. addTap() keeps every error, and the outlier limit is applied only
// when taps are counted or the median is taken.
constexpr double kPi = 3.14159265358979323846;
constexpr double kClickSeconds = 0.045;

// Low byte first whatever the host's byte order, as WAV requires.
void putLe(std::FILE* f, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), f);
    }
}

} // namespace

double OffsetCalibration::addTap(double songSeconds) {
    const double beat = beatSeconds();
    const double nearest = std::round((songSeconds - kLeadInSeconds) / beat);
    // With a beat of 0.6 s, a tap at 1.83 s rounds to click 1 (1.8 s) and gives +30 ms. A tap at
    // 0.5 s would round to click -1, so it is held to click 0 and gives -700 ms, an outlier.
    const int i = static_cast<int>(std::clamp(nearest, 0.0, static_cast<double>(clicks() - 1)));
    const double error = (songSeconds - clickTime(i)) * 1000.0;
    m_errors.push_back(error);
    return error;
}

int OffsetCalibration::usableTaps() const {
    return static_cast<int>(std::count_if(m_errors.begin(), m_errors.end(),
                                          [](double e) { return std::fabs(e) <= kOutlierMs; }));
}

std::optional<double> OffsetCalibration::medianErrorMs() const {
    std::vector<double> usable;
    for (double e : m_errors) {
        if (std::fabs(e) <= kOutlierMs) {
            usable.push_back(e);
        }
    }
    if (static_cast<int>(usable.size()) < kTapsNeeded) {
        return std::nullopt;
    }
    std::sort(usable.begin(), usable.end());
    const std::size_t n = usable.size();
    // An even count averages the middle two. The count check above also keeps n / 2 - 1 from
    // wrapping below zero.
    return n % 2 == 1 ? usable[n / 2] : (usable[n / 2 - 1] + usable[n / 2]) / 2.0;
}

double OffsetCalibration::offeredOffsetMs(double currentMs, double medianMs, double limitMs) {
    // An offset of 20 with a median of 12.4 gives 32.
    return std::clamp(std::round(currentMs + medianMs), -limitMs, limitMs);
}

std::vector<short> OffsetCalibration::clickTrack() {
    const std::size_t total = static_cast<std::size_t>(trackSeconds() * kSampleRate);
    std::vector<short> samples(total, 0);
    const std::size_t clickLength = static_cast<std::size_t>(kClickSeconds * kSampleRate);
    for (int c = 0; c < clicks(); ++c) {
        const bool bar = c % kBeatsPerBar == 0;
        const double pitch = bar ? 1760.0 : 1320.0;
        const double gain = bar ? 0.9 : 0.5;
        const std::size_t start = static_cast<std::size_t>(std::lround(clickTime(c) * kSampleRate));
        for (std::size_t k = 0; k < clickLength && start + k < total; ++k) {
            const double t = static_cast<double>(k) / kSampleRate;
            // After 45 ms the decay is down to about 2 %, so cutting the tone there leaves hardly
            // any step.
            const double v = gain * std::exp(-t / 0.012) * std::sin(2 * kPi * pitch * t);
            samples[start + k] = static_cast<short>(std::lround(v * 32767.0));
        }
    }
    return samples;
}

bool OffsetCalibration::writeClickTrack(const std::string& path) {
    const std::vector<short> samples = clickTrack();
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                         &std::fclose);
    if (!file) {
        return false;
    }
    std::FILE* f = file.get();
    const std::uint32_t data = static_cast<std::uint32_t>(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own first 8 bytes: a 44-byte header less 8 is 36.
    putLe(f, 36 + data, 4);
    std::fwrite("WAVEfmt ", 1, 8, f);
    putLe(f, 16, 4);
    putLe(f, 1, 2); // PCM
    putLe(f, 1, 2); // mono
    putLe(f, kSampleRate, 4);
    putLe(f, kSampleRate * 2, 4);
    putLe(f, 2, 2);
    putLe(f, 16, 2);
    std::fwrite("data", 1, 4, f);
    putLe(f, data, 4);
    for (short s : samples) {
        putLe(f, static_cast<std::uint16_t>(s), 2);
    }
    // The single writes go unchecked because the stream's error flag stays set; the flush brings
    // out errors still waiting in the buffer.
    return std::fflush(f) == 0 && !std::ferror(f);
}
