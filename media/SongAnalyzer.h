// Song analysis: PCM -> onsets -> analysis frames (one height 0..713 and one time in ms per
// frame) shaped for the chart generator: every musical onset is a sudden rise of one frame
// that falls back at once, placed so that its key crosses the band centre as it sounds.
#pragma once

#include "media/AudioDecoder.h"
#include "media/PcmBuffer.h"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace media {

// Onset-strength measures that can be compared by the quality benchmark.
enum class OnsetMeasure {
    Energy,       // rise of the log energy: the loudness baseline
    SpectralFlux, // rectified rise of linear STFT magnitudes
    LogFlux,      // rectified rise of log-compressed STFT magnitudes
    SuperFlux,    // log-filtered bands, compared with a frequency-widened earlier frame
};

const char* onsetMeasureName(OnsetMeasure measure);
// Parses "energy", "flux", "logflux", "superflux"; false for anything else.
bool parseOnsetMeasure(const std::string& text, OnsetMeasure& out);

// How many of a song's onsets become keys: Normal is the song's standard chart; Easy keeps fewer
// (the stronger, further apart), Hard more. Each is the same analysis with other peak picking.
enum class Level { Easy = 0, Normal = 1, Hard = 2 };

const char* levelName(Level level); // "easy", "normal", "hard"
// Parses "easy", "normal", "hard" (any case); false for anything else.
bool parseLevel(const std::string& text, Level& out);

// How a level's onsets are chosen (`SongAnalyzer::chooseOnsets`).
enum class LevelChoice {
    // The built-in tables' choice: the level's own peak picking (threshold `delta` above the local
    // mean, smallest gap); Easy and Hard then score each onset by its strength times the worth of
    // its place among the beats of `SongAnalyzer::beatTimes`.
    PeakPicking,
    // Device songs: every peak of the onset function that clears `candidateDelta` is a candidate;
    // each scores its height times what its place on the song's beat grid (`BeatGrid`) is worth to
    // the level, and the level keeps those scoring at least `delta` (Easy: the best of them, up to
    // its share of Normal's keys).
    BeatGrid,
};

struct AnalysisOptions {
    // The options of a device song's level: Normal is the default options; Easy and Hard have
    // their own grid worths, threshold and smallest gap, Hard also what a hold's body is worth.
    static AnalysisOptions forLevel(Level level);
    // The options of a built-in table's row: the tables' own choice (`LevelChoice::PeakPicking`
    // with the level's peak picking), at the table's fixed step and frame count, a snap bound of
    // `kTableSnapMs` and only onsets timed in the signal. The built-in songs are composed on their
    // tables' grid (every beat on the moment a key of the row is centred in the band): an onset
    // further than that from such a moment is a note between the grid's points (an off-beat the
    // step cannot show), not one to make a key of.
    static AnalysisOptions forTable(Level level, int stepMs, int frameCount);
    static constexpr float kTableSnapMs = 6.0f;

    // Which choice of onsets the frames are made from, and how it is made.
    Level level = Level::Normal;
    LevelChoice choice = LevelChoice::BeatGrid;

    OnsetMeasure measure = OnsetMeasure::SuperFlux;
    // Frame step in ms; 0 is the step of every device song, `timing::kDeviceStepMs` (the built-in
    // tables keep their own fixed steps).
    int stepMs = 0;
    // Number of frames; 0 derives it from the duration (rounded to whole steps).
    int frameCount = 0;
    // Peak picking: an onset must exceed the local mean of the onset function by this share of
    // the function's high level (its 95th percentile), and be the largest within +-maxWindowMs.
    // With `LevelChoice::BeatGrid` the level's threshold applies to the score instead (height
    // times grid worth) and the peaks are picked at `candidateDelta`. Normal's 0.3 gives real
    // songs 1.8 to 3.1 keys/s, near the density of a hand-made chart (docs/analysis.md).
    float delta = 0.3f;
    // `LevelChoice::BeatGrid`: the peaks that are candidates at all. Low, so that the candidates
    // cover the notes of a hand-made chart (about 9 a second, within 50 ms of 95 % of its notes).
    float candidateDelta = 0.02f;
    float maxWindowMs = 40.0f;
    float meanBeforeMs = 200.0f;
    float meanAfterMs = 100.0f;
    // Onsets closer than this to a stronger one are dropped: keys faster than that are not
    // playable and would merge in the generator anyway.
    float minGapMs = 100.0f;
    // The chart generator merges any five keys lying within 399 ms of one another into one hold
    // key and drops three of them. Only a roll (its four gaps on average below this, or below
    // 2.3 steps: about as fast as the frames can show, more than 8 notes a second at a 52 ms
    // step) may become a hold; in any other run at most four close keys follow one another,
    // the strongest, so that a stream keeps most of its keys instead of one in four. 0 lets any
    // run become a hold.
    float rollGapMs = 120.0f;
    // What a key under a hold body is worth in that choice, as a share of its weight as a tap:
    // 1 counts every covered key fully (rolls stay holds); below 1 a stream keeps more of its
    // onsets as taps, four to a run.
    float holdBodyWorth = 1.0f;
    // A key's hit time lies on the frame grid. An onset whose nearest frame would put its key
    // further than this from the sound is left out: 30 ms keeps a key inside the perfect window
    // (about +-40 ms) with room for the player's own spread. At a 52 ms step no key is more than
    // 26 ms off, so only the longer steps of long songs lose onsets. 0 keeps every onset.
    float maxSnapErrorMs = 30.0f;
    // Whether an onset whose start the audio does not show (its time is then the onset function's
    // peak, within a hop) may make a key. The built-in tables keep only onsets timed in the
    // signal: on their grid, a time a hop off may land on a point where no note sounds.
    bool untimedOnsets = true;
    // Nothing audible makes no key: an onset counts only where the sound around it (the RMS
    // level of its analysis windows) is within this many dB of the song's loud level (the 95th
    // percentile of the windows' levels) and above an absolute floor in dB of full scale. A
    // song that never rises above the floor (dither, hiss, a silent recording) has no onsets.
    float audibleRangeDb = 60.0f;
    float audibleFloorDbfs = -70.0f;
    // Frequency range of the bands the SuperFlux measure compares.
    float lowHz = 40.0f;
    float highHz = 16000.0f;
    // The choice of the onsets by the beat grid (see `SongAnalyzer::chooseOnsets`). An onset is
    // on a beat, an eighth or a sixteenth of the grid when it lies within this of it (and within a
    // quarter of a sixteenth's length), else off the grid.
    float gridToleranceMs = 35.0f;
    // What an onset counts for in the choice at each place of the grid: on a beat, on an eighth,
    // on a sixteenth, off the grid. The hand-made charts put 71-74 % of a medium chart's notes on
    // the beats and nearly all on the eighths (docs/analysis.md, "Levels"). Normal's worths;
    // `LevelChoice::PeakPicking` (Easy and Hard only) uses {1, 1, 0.5, 0.5}.
    float gridWorth[4] = {1.0f, 0.7f, 0.2f, 0.0f};
    // Easy has at most this share of Normal's keys (the best of its onsets by their score), so
    // that it is always the sparser chart.
    float easyKeyShare = 0.7f;
};

// One detected onset: when it sounds (ms from the start of the audio) and how strong it is
// (onset function above its local mean, in units of the function's high level), the height of
// its peak in the same units, and how much the spectrum changes across it (`OnsetFunction::Peak`;
// NaN where unknown).
struct Onset {
    double timeMs = 0.0;
    float strength = 0.0f;
    float height = 0.0f;
    float change = std::numeric_limits<float>::quiet_NaN();
};

// The onset function: one value per hop of `hopMs`; value 0 belongs to audio time `firstMs`
// (the detector's lag already removed).
struct OnsetFunction {
    std::vector<float> values;
    // The mean square of the audio in each hop's window (1 for a full-scale square wave).
    std::vector<float> levels;
    // Every value that is the largest within +-maxWindowMs (the peaks an onset can come from), with
    // the time its sound begins, found in the audio itself while it was at hand (`findOnsetStart`);
    // NaN where the audio shows no clear rise. Ascending in index.
    // Also how much the spectrum changes across the peak's moment (SuperFlux only, else NaN): the
    // log band levels of the 200 ms after it against those of the 200 ms before, summed over the
    // bands. A new note or chord changes them; a drum hit over the same chord much less.
    struct Peak {
        std::int32_t index = 0;
        double startMs = 0.0;
        float change = std::numeric_limits<float>::quiet_NaN();
    };
    std::vector<Peak> peaks;
    double hopMs = 0.0;
    double firstMs = 0.0;
    // The log band levels of each analysis window (SuperFlux only), for the beat grid's half-beat
    // phase: `bandCount` bytes a window (a twentieth of log(1 + 100 x) each), window k centred at
    // `bandsStartMs + k * hopMs`; kept for the first `kBandWindowsKept` windows.
    std::vector<std::uint8_t> bands;
    int bandCount = 0;
    double bandsStartMs = 0.0;
    static constexpr std::size_t kBandWindowsKept = 51700; // 10 minutes at 11.6 ms
};

// A song's beat grid: the length of its beat and, along the song, the phase of the lattice of
// its eighths (the beats and the points halfway between them), and which half of that lattice
// the beats are.
struct BeatGrid {
    double beatMs = 0.0; // 0: no grid
    // The lattice's phase (in eighths, unwrapped) at moments of the song, ascending; between them
    // it is interpolated, before the first and after the last it stays.
    std::vector<double> anchorMs;
    std::vector<double> phase;
    // +1: the beats are the lattice's even positions, -1 the odd ones, 0 not resolved (the music
    // does not tell a beat from the eighth between two beats).
    int beatParity = 0;
    // Stretches (from, to; ms) where the candidates show no lattice for several windows in a
    // row: music in free time or at another tempo, which the grid does not reach.
    std::vector<std::pair<double, double>> gapsMs;

    bool valid() const { return beatMs > 0.0 && !anchorMs.empty(); }
    // Whether the grid reaches a moment (valid, and not in one of its gaps).
    bool covers(double timeMs) const;
    // Where a moment lies on the lattice, in eighths: a whole number on a beat or an eighth.
    double position(double timeMs) const;
    // The moment of a lattice position (the inverse of `position`).
    double timeOf(double position) const;
    // The beats from `fromMs` to `toMs`: the lattice points of the beats' half (the even ones where
    // it is not resolved).
    std::vector<double> beats(double fromMs, double toMs) const;
    // 0 on a beat, 1 on an eighth, 2 on a sixteenth, 3 off the grid (or no grid). Where the beats'
    // half is not resolved, every eighth counts as a beat. Within `toleranceMs`, at most a quarter
    // of a sixteenth.
    int place(double timeMs, float toleranceMs) const;
};

// One frame of the analysis that is not zero: a sudden rise of one frame (the frames on both
// sides of it are 0), which the chart generator keys at (frame - 1) * step.
struct Spike {
    std::int32_t frame = 0;
    std::int32_t height = 0;
    bool operator==(const Spike&) const = default;
};

// Analysis frames in their compact form: `count` frames of `stepMs` (times[i] = (i + 1) *
// stepMs), all 0 but the spikes. What the host hands over is the dense form (`heights()`,
// `times()`: 8 bytes a frame); the analysis and the stores keep only the spikes.
struct AnalysisFrames {
    int stepMs = 0;
    int frameCount = 0;
    std::vector<Spike> spikes; // ascending frames, each within 0..frameCount - 1
    int count() const { return frameCount; }
    // The dense arrays of the host interface ("getPixHeight", "getPixHeightMillTimes").
    std::vector<std::int32_t> heights() const;
    std::vector<std::int32_t> times() const;
};

struct FileAnalysis {
    AnalysisFrames frames;
    std::string error;       // empty on success
    double decodeMs = 0.0;   // decoding, with the onset function made on the way
    double analysisMs = 0.0; // peak picking and frames
    int chosenOnsets = 0;    // the level's onsets, before the frames and the generator
    bool ok() const { return error.empty(); }
};

class SongAnalyzer {
public:
    static constexpr std::int32_t kCeiling = 713;
    // Changes whenever the analysis gives other frames for the same audio, so that analyses
    // stored by a host under another version are made again (the built-in tables' checksum in
    // tests/media is the reminder). Each level has its own, so that a change of one level's
    // choice leaves the others' stored analyses good. Version 11: 2 ms frames, onsets timed in
    // the signal, the codec delay of untagged MP3s removed (every level). Version 12: every
    // level chosen on the song's beat grid (the built-in tables unchanged).
    static constexpr int kVersion = 12;
    static constexpr int kNormalVersion = 12;
    static constexpr int versionOf(Level level) {
        return level == Level::Normal ? kNormalVersion : kVersion;
    }
    // Instruments take a few ms longer than a click to build up the change the measures see:
    // where the audio shows no clear rise to time an onset by, the onset function's peak is
    // reported this much earlier than a click-calibrated detector would.
    static constexpr double kAttackAllowanceMs = 7.0;
    // Where the audio shows the rise, an onset is the start of the rise (`findOnsetStart`) plus
    // this, so that the sounds of a click, a drum hit and a plucked note come out right on
    // average (bench/media/timing.py).
    static constexpr double kStartBiasMs = -0.12;

    // The onset function of a mono buffer (empty for anything else).
    static OnsetFunction onsetFunction(const PcmBuffer& mono, const AnalysisOptions& options);

    // Peak-picked onsets of a buffer (mixed to mono first), ascending in time.
    static std::vector<Onset> detectOnsets(const PcmBuffer& pcm, const AnalysisOptions& options);
    // The same from an onset function already made.
    static std::vector<Onset> pickOnsets(const OnsetFunction& function,
                                         const AnalysisOptions& options);

    // Turns onsets into frames for a song of `durationMs`: a one-frame spike per onset at the
    // frame whose key (time = (frame - 1) * step) is centred in the band as the onset sounds.
    static AnalysisFrames framesFromOnsets(const std::vector<Onset>& onsets, double durationMs,
                                           const AnalysisOptions& options);

    // The beat times of a song (ms, ascending) from its onset function: the tempo where the
    // function's autocorrelation is strongest (a broad preference for 120 beats a minute), and
    // the beats that follow the function's peaks best at about that tempo (a dynamic programme).
    // Empty when the function has too little to go on. The built-in tables' choice.
    static std::vector<double> beatTimes(const OnsetFunction& function);

    // The candidates of `LevelChoice::BeatGrid`: every peak that clears `candidateDelta`, audible,
    // with its height in units of the candidates' high level (their 90th percentile) and its
    // spectral change in units of the candidates' median (0.5 to 2; 1 where unknown).
    static std::vector<Onset> candidates(const OnsetFunction& function,
                                         const AnalysisOptions& options);

    // A song's beat grid from its onset function and candidates: the beat length where the
    // function's autocorrelation is strongest (weighted towards 500 ms), refined to where the
    // candidates line up best on a lattice of eighths; the lattice's phase in 8 s windows (each
    // 2 s on), where the candidates show it; and which half of the lattice holds the beats, from
    // how much the spectrum changes across its points (chords and bass notes change on the beat).
    // Invalid where the candidates do not line up on any lattice (random times, no rhythm).
    static BeatGrid beatGrid(const OnsetFunction& function, const std::vector<Onset>& candidates);

    // Where an onset lies on a beat grid: 0 on a beat, 1 on an eighth, 2 on a sixteenth, 3 off
    // the grid (or no grid).
    static int gridPlace(const std::vector<double>& beats, double timeMs, float toleranceMs);

    // The onsets a level's frames are made from, each with its score as its strength (what a run
    // of close keys keeps its keys by). `LevelChoice::BeatGrid`: the candidates scored by height
    // times the worth of their place on the beat grid; Normal and Hard keep those scoring at
    // least `delta`, at least `minGapMs` apart (the better of two closer ones); Easy the best of
    // those, as many as keep its chart within `easyKeyShare` of Normal's keys.
    // `LevelChoice::PeakPicking` (the tables): Normal the picked onsets; Easy and Hard score each
    // onset by its strength times the worth of its place among `beatTimes` and apply `delta` to
    // that; Hard keeps every onset that clears it, Easy the best within its share of Normal.
    static std::vector<Onset> chooseOnsets(const OnsetFunction& function, double durationMs,
                                           const AnalysisOptions& options);

    // A level's frames: `framesFromOnsets` of `chooseOnsets`. Hard always has more keys than
    // Normal: where its streams would turn into so many hold keys that it has no more, a key
    // under a hold body is worth less (in steps of 0.1) until it has (and with the beat grid its
    // threshold is then lowered in steps of a tenth). `chosen`, when given, receives the number of
    // onsets chosen (before the frames and the generator's grouping).
    static AnalysisFrames levelFrames(const OnsetFunction& function, double durationMs,
                                      const AnalysisOptions& options, int* chosen = nullptr);

    // The number of keys the chart generator makes of frames built by `framesFromOnsets`.
    static int chartKeys(const AnalysisFrames& frames);

    // Both steps on any buffer (mixed to mono first).
    static AnalysisFrames analyze(const PcmBuffer& pcm, const AnalysisOptions& options = {});

    // The decode options the analysis uses: mono, quarter rate for MP3 (the decoder's own
    // reduced-rate synthesis) and for everything else.
    static DecodeOptions decodeOptions();

    // Decodes `path` and analyses it; the host's analysis of a device song and the table
    // generator both come through here.
    static FileAnalysis analyzeFile(const std::string& path, const AnalysisOptions& options = {});
};

} // namespace media
