// The song at 0.5x, 1.5x and 2x: first the key-to-onset offsets (a click train played through
// the mixer at the rate: each click's heard time against the time the song clock puts it at, in
// real ms, as a key would be judged), then the CPU cost of the stretch per second of audio heard
// (Google Benchmark; `--benchmark_filter=none` prints the offsets alone). A song file given as
// the first argument is stretched too.
#include "media/mixer/Mixer.h"
#include "media/mixer/SongStream.h"
#include "media/mixer/TimeStretch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr std::size_t kBlock = 512;
std::string g_song;

struct Offsets {
    std::size_t clicks = 0, heard = 0, extra = 0;
    double mean = 0, meanAbs = 0, p95 = 0, worst = 0;
};

Offsets offsetsAt(double rate) {
    const double seconds = 60.0;
    std::vector<double> onsets;
    for (double t = 0.35; t < seconds - 0.5; t += 0.2411) {
        onsets.push_back(t);
    }
    auto clicks = std::make_shared<media::PcmBuffer>(
        media::PcmBuffer{kRate, 2, media::clickTrain(onsets, seconds, kRate)});
    media::Mixer mixer(kRate);
    mixer.setSongRate(rate);
    mixer.loadSong(clicks);
    mixer.playSong();
    std::vector<float> heard;
    std::vector<double> clock = {mixer.songPosition()};
    std::vector<float> block(kBlock * 2);
    while (!mixer.isSongEnded()) {
        mixer.pull(block.data(), kBlock);
        heard.insert(heard.end(), block.begin(), block.end());
        clock.push_back(mixer.songPosition());
    }
    const std::vector<double> found = media::clickOnsets(heard, kRate);
    Offsets o;
    o.clicks = onsets.size();
    std::vector<double> offsets;
    std::vector<bool> used(found.size(), false);
    for (double onset : onsets) {
        double at = -1;
        for (std::size_t i = 1; i < clock.size(); ++i) {
            if (clock[i] >= onset) {
                const double f = (onset - clock[i - 1]) / (clock[i] - clock[i - 1]);
                at = (double(i - 1) + f) * kBlock * 1000.0 / kRate;
                break;
            }
        }
        std::size_t best = 0;
        for (std::size_t k = 1; k < found.size(); ++k) {
            if (std::abs(found[k] * 1000 - at) < std::abs(found[best] * 1000 - at)) {
                best = k;
            }
        }
        if (found.empty() || std::abs(found[best] * 1000 - at) > 30) {
            continue;
        }
        used[best] = true;
        offsets.push_back(found[best] * 1000 - at);
    }
    o.heard = offsets.size();
    o.extra = std::size_t(std::count(used.begin(), used.end(), false));
    std::vector<double> magnitudes;
    for (double d : offsets) {
        o.mean += d / double(offsets.size());
        magnitudes.push_back(std::abs(d));
    }
    std::sort(magnitudes.begin(), magnitudes.end());
    for (double m : magnitudes) {
        o.meanAbs += m / double(magnitudes.size());
    }
    o.p95 = magnitudes.empty() ? 0 : magnitudes[magnitudes.size() * 95 / 100];
    o.worst = magnitudes.empty() ? 0 : magnitudes.back();
    return o;
}

// Seconds of audio heard per iteration: one second at the rate.
void stretchOneSecond(benchmark::State& state) {
    const double rate = double(state.range(0)) / 100.0;
    std::unique_ptr<media::SongStream> song;
    std::string error;
    if (!g_song.empty()) {
        song = media::SongStream::open(g_song, kRate, error);
    }
    if (!song) {
        std::vector<double> onsets;
        for (double t = 0.1; t < 600; t += 0.25) {
            onsets.push_back(t);
        }
        song = media::SongStream::fromBuffer(std::make_shared<media::PcmBuffer>(
            media::PcmBuffer{kRate, 2, media::clickTrain(onsets, 600.0, kRate)}));
    }
    auto stretch = media::TimeStretch::create(kRate, rate);
    std::vector<float> out(kRate * 2);
    for (auto _ : state) {
        if (song->ended()) {
            song->rewind();
            stretch->clear();
        }
        const std::size_t n = stretch->read(*song, out.data(), kRate);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        (void)n;
    }
    state.SetLabel(g_song.empty() ? "click train" : "song file (decoding included)");
}
BENCHMARK(stretchOneSecond)->Arg(50)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMillisecond);

// The same second without a stretch: what decoding alone costs, for comparison.
void decodeOneSecond(benchmark::State& state) {
    if (g_song.empty()) {
        state.SkipWithError("no song file given");
        return;
    }
    std::string error;
    auto song = media::SongStream::open(g_song, kRate, error);
    std::vector<float> out(kRate * 2);
    for (auto _ : state) {
        if (song->ended()) {
            song->rewind();
        }
        benchmark::DoNotOptimize(song->read(out.data(), kRate));
    }
}
BENCHMARK(decodeOneSecond)->Unit(benchmark::kMillisecond);

} // namespace

// With a song and a second argument RAW: the song's first 20 s heard at 0.5x, 1x and 2x, one
// after the other, written to RAW as stereo float at 44.1 kHz (`sox -t f32 -r 44100 -c 2 RAW
// out.wav` to listen; `sox out.wav -n stat` for its pitch).
void writeHeard(const std::string& song, const std::string& raw) {
    std::FILE* out = std::fopen(raw.c_str(), "wb");
    if (out == nullptr) {
        return;
    }
    for (double rate : {0.5, 1.0, 2.0}) {
        std::string error;
        auto stream = media::SongStream::open(song, kRate, error);
        if (!stream) {
            break;
        }
        media::Mixer mixer(kRate);
        mixer.setSongRate(rate);
        mixer.loadSong(std::move(stream));
        mixer.playSong();
        std::vector<float> block(kBlock * 2);
        while (mixer.songPosition() < 20.0 && !mixer.isSongEnded()) {
            mixer.pull(block.data(), kBlock);
            std::fwrite(block.data(), sizeof(float), block.size(), out);
        }
    }
    std::fclose(out);
}

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc > 1) {
        g_song = argv[1];
    }
    if (argc > 2) {
        writeHeard(g_song, argv[2]);
    }
    std::printf("Key-to-onset offsets after stretching (60 s click train, real ms: heard minus "
                "where the song clock puts the click)\n");
    std::printf("rate  heard/clicks  extra  mean    mean|d|  p95    worst\n");
    for (double rate : {0.5, 1.0, 1.5, 2.0}) {
        const Offsets o = offsetsAt(rate);
        std::printf("%.1fx  %5zu/%-6zu  %5zu  %+6.2f  %6.2f   %5.2f  %5.2f\n", rate, o.heard,
                    o.clicks, o.extra, o.mean, o.meanAbs, o.p95, o.worst);
    }
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
