// Audio offset calibration by tapping: a steady click track, the error of each tap against the
// nearest click, and the offset the taps suggest.
#pragma once

#include <optional>
#include <string>
#include <vector>

// Times on the song clock in seconds, errors in milliseconds (positive = the tap came after the
// click). Plain data, no engine.
class OffsetCalibration {
public:
    static constexpr double kBeatsPerMinute = 100.0;
    static constexpr int kBeatsPerBar = 4;
    static constexpr int kBars = 8;
    static constexpr double kLeadInSeconds = 1.2;
    // Taps further off than this from every click are left out of the median.
    static constexpr double kOutlierMs = 150.0;
    // Taps within the outlier limit needed before an offset is offered.
    static constexpr int kTapsNeeded = 16;
    static constexpr int kSampleRate = 44100;

    static double beatSeconds() { return 60.0 / kBeatsPerMinute; }
    static int clicks() { return kBeatsPerBar * kBars; }
    // When click `i` (0-based) sounds.
    static double clickTime(int i) { return kLeadInSeconds + beatSeconds() * i; }
    // The track's length: the last click and one more beat of silence.
    static double trackSeconds() { return clickTime(clicks() - 1) + beatSeconds() * 1.5; }

    // Records a tap at `songSeconds`; returns its error against the nearest click.
    double addTap(double songSeconds);
    void clear() { m_errors.clear(); }
    const std::vector<double>& errors() const { return m_errors; }
    // Taps within the outlier limit.
    int usableTaps() const;
    bool ready() const { return usableTaps() >= kTapsNeeded; }
    // The median error of the usable taps; none before kTapsNeeded of them.
    std::optional<double> medianErrorMs() const;
    // `currentMs` corrected by `medianMs`, to whole ms, kept within ±limitMs.
    static double offeredOffsetMs(double currentMs, double medianMs, double limitMs);

    // The click track as 16-bit mono samples at kSampleRate: a short decaying tone per beat,
    // higher and louder on the first beat of a bar.
    static std::vector<short> clickTrack();
    // Writes clickTrack() as a WAV file; false when it cannot be written.
    static bool writeClickTrack(const std::string& path);

private:
    std::vector<double> m_errors;
};
