// The song clock against the samples played: its resolution (the smallest step between two
// readings), its pace and jitter (how far a reading strays from the straight line through all
// of them) and the output latency it subtracts, on each device the desktop
// plays on: the virtual device of a headless run, the null device in real time (no sound
// card), and SDL's device (run it with SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=FILE to measure
// SDL's disk driver, which writes what it plays to FILE buffer by buffer in real time).
// Usage: bench_song_clock [virtual|null|sdl] [SECONDS]
#include "media/mixer/Mixer.h"
#include "platform/desktop/audio/NullAudioDevice.h"
#include "platform/desktop/audio/SdlAudioDevice.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 44100;

double nowMs() {
    using Ms = std::chrono::duration<double, std::milli>;
    return Ms(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double quantile(std::vector<double> v, double q) {
    if (v.empty()) {
        return 0.0;
    }
    std::sort(v.begin(), v.end());
    return v[std::size_t(std::lround(q * double(v.size() - 1)))];
}

struct Reading {
    double clockMs;    // the monotonic clock when read
    double songMs;     // the song position read
    double playedMs;   // frames pulled while the song played, as ms
    double pulledAtMs; // when those frames changed last (a pull), as far as the readings see
};

void report(const char* device, double latencyMs, const std::vector<Reading>& readings) {
    // Steps between successive readings that moved.
    std::vector<double> steps;
    for (std::size_t i = 1; i < readings.size(); ++i) {
        const double step = readings[i].songMs - readings[i - 1].songMs;
        if (step > 0.0) {
            steps.push_back(step);
        }
    }
    // Against the line that fits the readings best (least squares over the clock): the
    // device's own pace is its slope (a card's crystal, or a driver that sleeps whole ms, is
    // not quite one second a second), the jitter how far each reading strays from it. Only
    // readings once the song is heard (past the latency and the first buffers).
    std::vector<const Reading*> heard;
    for (const Reading& r : readings) {
        if (r.songMs > 200.0) {
            heard.push_back(&r);
        }
    }
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Reading* r : heard) {
        sx += r->clockMs;
        sy += r->songMs;
        sxx += r->clockMs * r->clockMs;
        sxy += r->clockMs * r->songMs;
    }
    const double n = double(heard.size());
    const double slope = n > 1 ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 1.0;
    const double intercept = n > 0 ? (sy - slope * sx) / n : 0.0;
    std::vector<double> jitter;
    for (const Reading* r : heard) {
        jitter.push_back(std::abs(r->songMs - (intercept + slope * r->clockMs)));
    }
    // The intervals between the device's pulls, as the readings saw them change.
    std::vector<double> pulls;
    for (std::size_t i = 1; i < readings.size(); ++i) {
        if (readings[i].playedMs != readings[i - 1].playedMs) {
            pulls.push_back(readings[i].clockMs);
        }
    }
    std::vector<double> pullIntervals;
    for (std::size_t i = 1; i < pulls.size(); ++i) {
        pullIntervals.push_back(pulls[i] - pulls[i - 1]);
    }
    // The reading less the frames pulled (minus the latency): what the smoothing adds.
    std::vector<double> smoothing;
    for (const Reading& r : readings) {
        if (r.songMs > 200.0) {
            smoothing.push_back(r.songMs - (r.playedMs - latencyMs));
        }
    }
    std::printf("%s: %zu readings; output latency subtracted %.2f ms\n", device, readings.size(),
                latencyMs);
    std::printf("  resolution: smallest step %.4f ms, median step %.4f ms\n",
                steps.empty() ? 0.0 : *std::min_element(steps.begin(), steps.end()),
                quantile(steps, 0.5));
    std::printf("  pace %.5f s of song a second; jitter about that line: p50 %.3f ms, p99 %.3f "
                "ms, max %.3f ms\n",
                slope, quantile(jitter, 0.5), quantile(jitter, 0.99), quantile(jitter, 1.0));
    std::printf("  device pulls every %.2f ms (p50), p99 %.2f ms, max %.2f ms\n",
                quantile(pullIntervals, 0.5), quantile(pullIntervals, 0.99),
                quantile(pullIntervals, 1.0));
    std::printf("  reading - (samples pulled - latency): min %.3f ms, p50 %.3f ms, max %.3f ms\n",
                quantile(smoothing, 0.0), quantile(smoothing, 0.5), quantile(smoothing, 1.0));
}

std::shared_ptr<media::PcmBuffer> silence(double seconds) {
    auto song = std::make_shared<media::PcmBuffer>();
    song->sampleRate = kRate;
    song->channels = 2;
    song->samples.assign(std::size_t(seconds * kRate) * 2, 0.0f);
    return song;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "virtual";
    const double seconds = argc > 2 ? std::atof(argv[2]) : 5.0;
    media::Mixer mixer(kRate);
    mixer.loadSong(silence(seconds + 2.0));
    std::vector<Reading> readings;
    if (mode == "virtual") {
        // A headless run: each 1/60 s frame pulls its frames; the song is read once a frame.
        desktop::NullAudioDevice device(mixer, desktop::NullAudioDevice::Pace::Virtual);
        mixer.playSong();
        double clock = 0.0;
        for (int frame = 0; clock < seconds * 1000.0; ++frame) {
            clock += 1000.0 / 60.0;
            device.advance(1.0 / 60.0);
            const double played = double(mixer.songFramesPlayed()) * 1000.0 / kRate;
            readings.push_back({clock, mixer.songPosition() * 1000.0, played, clock});
        }
        report("virtual (headless, 1/60 s frames)", mixer.outputLatency() * 1000.0, readings);
        return 0;
    }
    std::unique_ptr<desktop::AudioDevice> device;
    if (mode == "null") {
        device = std::make_unique<desktop::NullAudioDevice>(
            mixer, desktop::NullAudioDevice::Pace::RealTime);
    } else {
        std::string error;
        device = desktop::SdlAudioDevice::open(mixer, error);
        if (!device) {
            std::fprintf(stderr, "bench_song_clock: no SDL audio device: %s\n", error.c_str());
            return 1;
        }
    }
    device->start();
    mixer.playSong();
    const double start = nowMs();
    // Read every 0.25 ms, as a frame loop would at any moment.
    while (nowMs() - start < seconds * 1000.0) {
        // The frames before the position: a pull in between only makes the position larger.
        const double played = double(mixer.songFramesPlayed()) * 1000.0 / kRate;
        const double clock = nowMs() - start;
        const double song = mixer.songPosition() * 1000.0;
        readings.push_back({clock, song, played, clock});
        std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    // Back to back, for the finest step the clock can show.
    double finest = 0.0;
    double last = mixer.songPosition() * 1000.0;
    for (int i = 0; i < 200000; ++i) {
        const double song = mixer.songPosition() * 1000.0;
        if (song > last && (finest == 0.0 || song - last < finest)) {
            finest = song - last;
        }
        last = song;
    }
    device->stop();
    const std::string name = mode == "null" ? "null device (real time)" : device->name();
    report(name.c_str(), device->latency() * 1000.0, readings);
    std::printf("  finest step, readings back to back: %.6f ms\n", finest);
    return 0;
}
