// The desktop host's analysis of a 4-minute MP3: the first time (decode and analyse) and from
// the cache in the data folder (what a second play of the song costs).
#include "engine/base/Log.h"
#include "media/mixer/Mixer.h"
#include "platform/desktop/host/DesktopHost.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr double kSeconds = 240.0;

// A song-like 4-minute stereo MP3: a chord pad with a drum hit every 0.5 s and a hat between.
const std::string& song() {
    static const std::string path = [] {
        const fs::path dir = fs::temp_directory_path() / "fallbeat-bench-desktop";
        fs::create_directories(dir);
        const std::string file = (dir / "four-minutes.mp3").string();
        if (fs::exists(file)) {
            return file;
        }
        const auto frames = std::size_t(kSeconds * kRate);
        std::vector<float> pcm(frames * 2);
        for (std::size_t i = 0; i < frames; ++i) {
            const double t = double(i) / kRate;
            double v = 0.08 * (std::sin(2 * M_PI * 220.0 * t) + std::sin(2 * M_PI * 277.2 * t) +
                               std::sin(2 * M_PI * 329.6 * t));
            const double beat = std::fmod(t, 0.5);
            v += 0.6 * std::exp(-beat * 40.0) * std::sin(2 * M_PI * 60.0 * beat);
            const double hat = std::fmod(t + 0.25, 0.5);
            v += 0.2 * std::exp(-hat * 200.0) * std::sin(2 * M_PI * 7000.0 * t + 3.0 * std::sin(t));
            pcm[i * 2] = pcm[i * 2 + 1] = float(v);
        }
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 2;
        info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
        SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
        if (f == nullptr) {
            std::fprintf(stderr, "cannot write %s: %s\n", file.c_str(), sf_strerror(nullptr));
            std::exit(1);
        }
        sf_writef_float(f, pcm.data(), sf_count_t(frames));
        sf_close(f);
        return file;
    }();
    return path;
}

desktop::DesktopHostConfig config(const std::string& dataDir) {
    desktop::DesktopHostConfig c;
    c.dataDir = dataDir;
    c.musicDir = dataDir;
    return c;
}

void BM_AnalysisFirst(benchmark::State& state) {
    engine::setLogLevel(engine::LogLevel::Warning);
    media::Mixer mixer(kRate);
    const std::string data = (fs::temp_directory_path() / "fallbeat-bench-first").string();
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(data);
        desktop::DesktopHost host(mixer, config(data));
        state.ResumeTiming();
        host.processMusicFile(song());
        frames = host.pixNumFrames();
    }
    fs::remove_all(data);
    state.counters["frames"] = frames;
}

void BM_AnalysisCached(benchmark::State& state) {
    engine::setLogLevel(engine::LogLevel::Warning);
    media::Mixer mixer(kRate);
    const std::string data = (fs::temp_directory_path() / "fallbeat-bench-cached").string();
    fs::remove_all(data);
    desktop::DesktopHost warm(mixer, config(data));
    warm.processMusicFile(song());
    int frames = 0;
    for (auto _ : state) {
        desktop::DesktopHost host(mixer, config(data));
        host.processMusicFile(song());
        frames = host.pixNumFrames();
        if (host.analysesRun() != 0) {
            state.SkipWithError("the cache was not used");
        }
    }
    fs::remove_all(data);
    state.counters["frames"] = frames;
}

BENCHMARK(BM_AnalysisFirst)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AnalysisCached)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
