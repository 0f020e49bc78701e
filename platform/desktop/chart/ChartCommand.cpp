// The chart command's arguments and run.
#include "platform/desktop/chart/ChartCommand.h"

#include "Classes/Game/charts/BuiltinTables.h"
#include "Classes/Game/charts/DataGrouped.h"
#include "Classes/Game/play/PlayRescore.h"
#include "engine/base/Log.h"
#include "media/Timing.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace desktop {

namespace {

struct Frames {
    std::vector<int32_t> heights;
    std::vector<int32_t> times;
    int step = 0;
    double decodeMs = 0.0;
    double analysisMs = 0.0;
    int chosen = -1; // the onsets the level chose (audio files analysed)
    std::string source;
};

bool isIndex(const std::string& s) {
    return !s.empty() && s.size() <= 2 && s.find_first_not_of("0123456789") == std::string::npos;
}

bool loadBuiltin(int index, media::Level level, Frames& out, std::string& error) {
    if (index < 0 || index > 14) {
        error = "built-in song index must be 0 to 14";
        return false;
    }
    const int n = builtinFrameCounts[index];
    const int32_t* h = level == media::Level::Easy   ? builtinEasyHeights[index]
                       : level == media::Level::Hard ? builtinHardHeights[index]
                                                     : builtinHeights[index];
    const int32_t* t = builtinTimes[index];
    out.heights.assign(h, h + n);
    out.times.assign(t, t + n);
    out.step = n > 1 ? (t[n - 1] - t[0]) / (n - 1) : 0;
    out.source = "built-in table " + std::to_string(index) +
                 (level == media::Level::Normal ? "" : std::string(" (") + levelName(level) + ")");
    return true;
}

// Onset times in seconds, one per line (blank lines skipped), each with the strength that may
// follow it on its line (1 when none does).
bool readOnsetSeconds(const std::string& path, std::vector<media::Onset>& out, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) {
        error = path + ": cannot open";
        return false;
    }
    char line[256];
    int number = 0;
    bool ok = true;
    while (ok && std::fgets(line, sizeof line, f) != nullptr) {
        ++number;
        char* end = nullptr;
        const double seconds = std::strtod(line, &end);
        const bool blank = end == line;
        double strength = 1.0;
        if (!blank) {
            char* after = nullptr;
            const double given = std::strtod(end, &after);
            if (after != end) {
                strength = given;
                end = after;
            }
        }
        while (end != nullptr && (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n')) {
            ++end;
        }
        if (blank) {
            ok = line[std::strspn(line, " \t\r\n")] == '\0'; // a blank line
        } else if (*end != '\0' || !std::isfinite(seconds) || seconds < 0.0 ||
                   !std::isfinite(strength) || strength <= 0.0) {
            ok = false;
        } else {
            out.push_back({seconds * 1000.0, float(strength)});
        }
        if (!ok) {
            error = path + ":" + std::to_string(number) + ": not a time in seconds";
        }
    }
    std::fclose(f);
    std::sort(out.begin(), out.end(),
              [](const media::Onset& a, const media::Onset& b) { return a.timeMs < b.timeMs; });
    return ok;
}

} // namespace

void ChartCommand::addArguments(CLI::App& app, Options& o) {
    app.add_option("SONG", o.song, "built-in song index 0-14, or the path of an audio file")
        ->required();
    app.add_flag("--json", o.json, "print one JSON object instead of text");
    app.add_option("--difficulty", o.levelName,
                   "the chart of this difficulty: easy, normal (the default) or hard");
    app.add_option("--delta", o.delta,
                   "onset threshold above the local mean (share of the high level)");
    app.add_option("--roll-gap", o.tuning.rollGapMs,
                   "runs of five keys become holds only below this gap (ms)");
    app.add_option(
        "--max-snap", o.tuning.maxSnapErrorMs,
        "leave out onsets whose key would be further than this from them (ms; 0: keep all)");
    app.add_flag("--timed-only{false}", o.tuning.untimedOnsets,
                 "only onsets whose start the audio shows make keys (as the built-in tables)");
    app.add_option("--hold-worth", o.holdBodyWorth,
                   "what a key under a hold body is worth against a tap (share, 0-1)");
    app.add_option("--min-gap", o.minGapMs, "smallest gap between two onsets (ms)");
    app.add_option("--grid-worth", o.gridWorth,
                   "Easy and Hard: what strength counts for on a beat, an eighth, a sixteenth and "
                   "off the beat grid (four shares, e.g. 1,1,0.5,0.5)")
        ->expected(4)
        ->delimiter(',');
    app.add_option("--easy-share", o.tuning.easyKeyShare,
                   "Easy: the largest share of Normal's keys it keeps");
    app.add_option("--grid-tolerance", o.tuning.gridToleranceMs,
                   "an onset this close to a place of the beat grid lies on it (ms)");
    app.add_option("--max-window", o.tuning.maxWindowMs, "peak must be the largest within +- (ms)");
    app.add_option("--mean-before", o.tuning.meanBeforeMs, "local mean window before (ms)");
    app.add_option("--mean-after", o.tuning.meanAfterMs, "local mean window after (ms)");
    app.add_option("--low-hz", o.tuning.lowHz, "lowest frequency of the compared bands (Hz)");
    app.add_option("--high-hz", o.tuning.highHz, "highest frequency of the compared bands (Hz)");
    app.add_option("--step", o.stepMs,
                   "frame step in ms for audio files (default: 2, the step of every device song)");
    app.add_option("--measure", o.measureName,
                   "onset measure for audio files: energy, flux, logflux, superflux");
    app.add_flag("--onsets", o.onsetsOnly,
                 "audio files: print the detected onsets (JSON: time ms, strength) instead");
    app.add_flag("--beats", o.beatsOnly,
                 "audio files: print the beat grid the level choice uses (JSON: beat length ms, "
                 "which half of its eighths are the beats (+1, -1, 0 unresolved), beat times ms)");
    app.add_flag("--candidates", o.candidatesOnly,
                 "audio files: print the onsets the level choice chooses from (JSON: time ms, "
                 "strength, height, spectral change)");
    app.add_option("--candidate-delta", o.tuning.candidateDelta,
                   "the peaks that are candidates: threshold above the local mean (share of the "
                   "high level)");
    app.add_flag("--function", o.functionOnly,
                 "audio files: print the onset function (JSON: hop, first value's time, values, "
                 "levels, peaks as [index, start ms or null]) for measurements");
    app.add_flag("--frames", o.framesOnly,
                 "audio files: print the analysis frames in their compact form (JSON: step, frame "
                 "count, spikes as [frame, height]), as the analysis store keeps them");
    app.add_option("--onset-seconds", o.onsetFile,
                   "audio files: make the frames from these onsets (one time in seconds per line, "
                   "as aubioonset prints them, and optionally its strength after it) instead of "
                   "detecting them");
    app.add_option("--seed", o.seed,
                   "the lanes of a play whose lane draw starts at this state (lrand48's 48 bits; "
                   "default: the first play after a launch)")
        ->check(CLI::Range(std::uint64_t(0), (std::uint64_t(1) << 48) - 1));
}

int ChartCommand::run(const Options& o, const std::string& name) {
    const char* const program = name.c_str();
    const std::string& song = o.song;
    const bool json = o.json;

    engine::setLogLevel(engine::LogLevel::Warning); // the generator's debug lines are not output

    media::Level level = media::Level::Normal;
    if (!media::parseLevel(o.levelName, level)) {
        std::fprintf(stderr, "%s: unknown difficulty '%s' (easy, normal or hard)\n", program,
                     o.levelName.c_str());
        return 2;
    }
    Frames frames;
    std::string error;
    if (isIndex(song)) {
        if (!loadBuiltin(std::stoi(song), level, frames, error)) {
            std::fprintf(stderr, "%s: %s\n", program, error.c_str());
            return 1;
        }
    } else {
        media::AnalysisOptions options = o.tuning;
        const media::AnalysisOptions ofLevel = media::AnalysisOptions::forLevel(level);
        options.delta = o.delta.value_or(ofLevel.delta);
        options.minGapMs = o.minGapMs.value_or(ofLevel.minGapMs);
        options.holdBodyWorth = o.holdBodyWorth.value_or(ofLevel.holdBodyWorth);
        options.level = level;
        for (std::size_t place = 0; place < 4; ++place) {
            options.gridWorth[place] =
                o.gridWorth.size() == 4 ? o.gridWorth[place] : ofLevel.gridWorth[place];
        }
        if (!media::parseOnsetMeasure(o.measureName, options.measure)) {
            std::fprintf(stderr, "%s: unknown measure '%s'\n", program, o.measureName.c_str());
            return 2;
        }
        options.stepMs = o.stepMs;
        if (o.onsetsOnly || o.beatsOnly || o.functionOnly || o.candidatesOnly ||
            !o.onsetFile.empty()) {
            const media::DecodeResult decoded =
                media::AudioDecoder::decodeFile(song, media::SongAnalyzer::decodeOptions());
            if (!decoded.ok()) {
                std::fprintf(stderr, "%s: %s\n", program, decoded.error.c_str());
                return 1;
            }
            if (o.functionOnly) {
                const media::OnsetFunction f =
                    media::SongAnalyzer::onsetFunction(decoded.pcm, options);
                nlohmann::json peaks = nlohmann::json::array();
                for (const media::OnsetFunction::Peak& p : f.peaks) {
                    peaks.push_back({p.index, std::isfinite(p.startMs) ? nlohmann::json(p.startMs)
                                                                       : nlohmann::json()});
                }
                const nlohmann::json out = {{"hopMs", f.hopMs},
                                            {"firstMs", f.firstMs},
                                            {"durationMs", decoded.pcm.durationMs()},
                                            {"values", f.values},
                                            {"levels", f.levels},
                                            {"peaks", std::move(peaks)}};
                std::printf("%s\n", out.dump().c_str());
                return 0;
            }
            if (o.beatsOnly) {
                const media::OnsetFunction function =
                    media::SongAnalyzer::onsetFunction(decoded.pcm, options);
                const media::BeatGrid grid = media::SongAnalyzer::beatGrid(
                    function, media::SongAnalyzer::candidates(function, options));
                const nlohmann::json out = {{"beatMs", grid.beatMs},
                                            {"beatParity", grid.beatParity},
                                            {"beats", grid.beats(0.0, decoded.pcm.durationMs())}};
                std::printf("%s\n", out.dump().c_str());
                return 0;
            }
            if (o.candidatesOnly) {
                nlohmann::json list = nlohmann::json::array();
                const media::OnsetFunction function =
                    media::SongAnalyzer::onsetFunction(decoded.pcm, options);
                for (const media::Onset& c : media::SongAnalyzer::candidates(function, options)) {
                    list.push_back({{"time", c.timeMs},
                                    {"strength", c.strength},
                                    {"height", c.height},
                                    {"change", c.change}});
                }
                std::printf("%s\n", list.dump().c_str());
                return 0;
            }
            if (o.onsetsOnly) {
                nlohmann::json list = nlohmann::json::array();
                // The level's own choice of onsets, before the frames and the generator.
                const media::OnsetFunction function =
                    media::SongAnalyzer::onsetFunction(decoded.pcm, options);
                for (const media::Onset& o : media::SongAnalyzer::chooseOnsets(
                         function, decoded.pcm.durationMs(), options)) {
                    list.push_back({{"time", o.timeMs}, {"strength", o.strength}});
                }
                std::printf("%s\n", list.dump().c_str());
                return 0;
            }
            std::vector<media::Onset> given;
            if (!readOnsetSeconds(o.onsetFile, given, error)) {
                std::fprintf(stderr, "%s: %s\n", program, error.c_str());
                return 1;
            }
            media::AnalysisFrames f =
                media::SongAnalyzer::framesFromOnsets(given, decoded.pcm.durationMs(), options);
            frames.heights = f.heights();
            frames.times = f.times();
            frames.step = f.stepMs;
            frames.source = song + " (onsets from " + o.onsetFile + ")";
        } else {
            media::FileAnalysis a = media::SongAnalyzer::analyzeFile(song, options);
            if (!a.ok()) {
                std::fprintf(stderr, "%s: %s\n", program, a.error.c_str());
                return 1;
            }
            if (o.framesOnly) {
                nlohmann::json spikes = nlohmann::json::array();
                for (const media::Spike& spike : a.frames.spikes) {
                    spikes.push_back({spike.frame, spike.height});
                }
                const nlohmann::json out = {{"step", a.frames.stepMs},
                                            {"frames", a.frames.count()},
                                            {"decodeMs", a.decodeMs},
                                            {"analysisMs", a.analysisMs},
                                            {"spikes", std::move(spikes)}};
                std::printf("%s\n", out.dump().c_str());
                return 0;
            }
            frames.heights = a.frames.heights();
            frames.times = a.frames.times();
            frames.step = a.frames.stepMs;
            frames.decodeMs = a.decodeMs;
            frames.analysisMs = a.analysisMs;
            frames.chosen = a.chosenOnsets;
            frames.source = song;
        }
    }

    const auto t0 = std::chrono::steady_clock::now();
    const MusicKeyVec chart = DataGrouped::parse(frames.heights.data(), frames.times.data(),
                                                 int32_t(frames.heights.size()), 0.0f);
    const double chartMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();

    PlaySetup setup;
    setup.chart = chart;
    setup.seed = o.seed;
    std::uint64_t seed = 0;
    const std::vector<play::PlayKey> lanes = playKeysOf(setup, true, &seed);

    const int count = int(frames.heights.size());
    const double songSeconds = count > 0 ? frames.times[std::size_t(count - 1)] / 1000.0 : 0.0;
    int holds = 0;
    for (const MusicTimeKey& k : chart) {
        holds += k.keyType == 4 ? 1 : 0;
    }
    const double perSecond = songSeconds > 0.0 ? double(chart.size()) / songSeconds : 0.0;
    const double analysisMs = frames.decodeMs + frames.analysisMs + chartMs;

    if (json) {
        nlohmann::json out;
        out["source"] = frames.source;
        out["difficulty"] = media::levelName(level);
        out["step"] = frames.step;
        out["frames"] = count;
        out["analysisMs"] = analysisMs;
        out["decodeMs"] = frames.decodeMs;
        out["hitLeadMs"] = media::timing::kHitLeadMs;
        out["holdKeys"] = holds;
        out["keysPerSecond"] = perSecond;
        if (frames.chosen >= 0) {
            // What the generator made of the chosen onsets: each hold key's body covers three.
            const int keyed = int(chart.size()) + 3 * holds;
            out["chosenOnsets"] = frames.chosen;
            out["underHoldBodies"] = 3 * holds;
            out["droppedOnsets"] = std::max(0, frames.chosen - keyed);
        }
        out["seed"] = seed;
        nlohmann::json keys = nlohmann::json::array();
        for (std::size_t i = 0; i < chart.size(); ++i) {
            const MusicTimeKey& k = chart[i];
            keys.push_back({{"time", k.time},
                            {"keyType", k.keyType},
                            {"holdLength", k.holdLength},
                            {"hitTime", media::timing::hitTimeMs(k.time)},
                            {"lane", i < lanes.size() ? lanes[i].lane : 0},
                            {"frameIndex", k.frameIndex},
                            {"height", k.height}});
        }
        out["keys"] = std::move(keys);
        std::printf("%s\n", out.dump().c_str());
        return 0;
    }

    std::printf("song      %s\n", frames.source.c_str());
    std::printf("step      %d ms\nframes    %d (%.1f s)\n", frames.step, count, songSeconds);
    std::printf("seed      %llu\n", static_cast<unsigned long long>(seed));
    std::printf("%10s %8s %11s %10s %5s\n", "time(ms)", "keyType", "holdLength", "hitTime", "lane");
    for (std::size_t i = 0; i < chart.size(); ++i) {
        const MusicTimeKey& k = chart[i];
        std::printf("%10d %8d %11.1f %10.1f %5d\n", k.time, k.keyType, double(k.holdLength),
                    media::timing::hitTimeMs(k.time), i < lanes.size() ? lanes[i].lane : 0);
    }
    std::printf("keys      %zu (%d hold keys)\n", chart.size(), holds);
    if (frames.chosen >= 0) {
        std::printf("onsets    %d chosen, %d under hold bodies, %d left out\n", frames.chosen,
                    3 * holds, std::max(0, frames.chosen - int(chart.size()) - 3 * holds));
    }
    std::printf("keys/s    %.2f\n", perSecond);
    std::printf("analysis  %.1f ms (decode %.1f, onsets %.1f, chart %.2f)\n", analysisMs,
                frames.decodeMs, frames.analysisMs, chartMs);
    return 0;
}

} // namespace desktop
