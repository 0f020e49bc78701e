// The chart command (`fallbeat-chart`, `fallbeat chart`): the chart of a built-in song (index
// 0-14, from the built-in tables) or of an audio file (decoded and analysed as the host analyses
// a device song), printed as text or as one JSON object.
#pragma once

#include "media/SongAnalyzer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace desktop {

class ChartCommand {
public:
    struct Options {
        std::string song; // a built-in index "0".."14" or an audio file path
        bool json = false;
        std::string measureName = media::onsetMeasureName(media::AnalysisOptions{}.measure);
        std::string levelName = "normal"; // easy, normal or hard
        media::AnalysisOptions tuning;    // audio files only, as are the five below
        // Given on the command line, these replace the level's own peak picking.
        std::optional<float> delta;
        std::optional<float> minGapMs;
        std::optional<float> holdBodyWorth;
        // What strength counts for at each place of the beat grid (beat, eighth, sixteenth, off
        // the grid) in the Easy and Hard choice; four values when given.
        std::vector<float> gridWorth;
        int stepMs = 0; // 0: the analysis chooses
        bool onsetsOnly = false;
        bool beatsOnly = false;
        bool functionOnly = false;
        bool candidatesOnly = false;
        bool framesOnly = false;
        std::string onsetFile;
        // The lane draw's state (lrand48's 48 bits) for the lanes listed; none: the lanes of the
        // first play after a launch.
        std::optional<std::uint64_t> seed;
    };

    static constexpr const char* kDescription =
        "Prints the chart of a song: a built-in index 0-14 or an audio file (MP3, Ogg Vorbis, "
        "FLAC, WAV).";

    // Declares SONG and the chart options on `app` (the program's own command line or the
    // `chart` subcommand), bound to `options`.
    static void addArguments(CLI::App& app, Options& options);

    // Prints the chart (or the onsets) to standard output. Exit status: 0, 1 when the song
    // cannot be read, 2 for an unknown measure or level. Error lines on standard error start with
    // `name`
    // ("fallbeat chart"). Lowers the engine log to warnings.
    static int run(const Options& options, const std::string& name);
};

} // namespace desktop
