// fallbeat: the desktop game. Runs in a window (or headless), plays one song (`play`), prints a
// song's chart (`chart`) or renders a scene file (`render`).
// The global options go before or after a subcommand (`fallbeat --quiet render ...` and
// `fallbeat render ... --quiet` alike); each subcommand names itself "fallbeat NAME".
#include "engine/base/Log.h"
#include "media/SongAnalyzer.h"
#include "platform/desktop/app/DesktopGame.h"
#include "platform/desktop/chart/ChartCommand.h"
#include "platform/desktop/preview/RenderCommand.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <string>

int main(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    desktop::DesktopOptions options;
    bool quiet = false;
    double offsetMs = 0.0;
    CLI::App app{"Fallbeat: a four-lane rhythm game.\n"
                 "Keys D F J K (by default; SETTINGS rebinds them) play lanes 1-4; the arrows and "
                 "Return choose in menus; Escape or "
                 "Backspace goes back; Escape or Space pauses a play; F11 toggles fullscreen.",
                 "fallbeat"};
    app.footer("`fallbeat play` exits 3 when its results could not be saved in the data folder; "
               "see `fallbeat play --help` for every exit status.");
    app.set_version_flag("--version", std::string("fallbeat ") + FALLBEAT_VERSION);
    app.add_flag("--headless", options.headless,
                 "no window and no sound device; virtual clock, as fast as the CPU allows");
    app.add_flag("--autoplay", options.autoplay, "the autoplay bot plays");
    app.add_option("--frames", options.frames, "stop after N frames")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--screenshot", options.screenshot, "write a PNG of the last frame");
    std::string rendererName = desktop::rendererKindName(options.renderer);
    app.add_option("--renderer", rendererName,
                   "what draws the window, the screenshot and `render`: gles (OpenGL ES 2, the "
                   "default; headless through EGL without a display) or software (SDL's "
                   "renderer, also the fallback when no GL context can be made)")
        ->check(CLI::IsMember({"gles", "software"}));
    app.add_option("--data-dir", options.dataDir,
                   "settings, analysis cache and leaderboard (default: "
                   "$XDG_DATA_HOME/fallbeat or ~/.local/share/fallbeat)");
    app.add_option("--music-dir", options.musicDir,
                   "the device songs (default: $XDG_MUSIC_DIR or ~/Music)");
    CLI::Option* offset =
        app.add_option("--audio-offset", offsetMs,
                       "extra output delay to calibrate the song clock, ms, from -500 to 500 "
                       "(kept in the settings store)")
            ->check(CLI::Validator(
                [](std::string& text) -> std::string {
                    double v = 0.0;
                    if (!CLI::detail::lexical_cast(text, v) ||
                        !desktop::DesktopOptions::isAudioOffsetValid(v)) {
                        return text + " is not a number of milliseconds from -500 to 500";
                    }
                    return {};
                },
                "MS", "audio offset"));
    app.add_option(
        "--root", options.packageRoot,
        "the game package holding res/ (default: ../share/fallbeat beside the program, else "
        "$FALLBEAT_ROOT, else the source tree)");
    bool verbose = false;
    app.add_flag("--quiet", quiet, "silence the engine log (standard error)");
    app.add_flag("--verbose", verbose,
                 "the engine log's info lines too (by default only warnings and errors)");
    app.add_option("--input", options.inputFile,
                   "feed timed keys and touches from FILE (format: docs/desktop.md)");
    app.add_option("--record", options.recordFile, "write the keys and touches of the run to FILE");
    app.add_option("--save-replay", options.saveReplay,
                   "record this run's plays into FILE (the window records every play in the "
                   "data folder's replays/)");
    app.add_option("--frame-ms", options.frameMs,
                   "headless frame times in ms, used in turn (default 16.667)")
        ->delimiter(',')
        ->check(CLI::Range(0.1, 1000.0));
    app.add_option("--fps", options.fpsCap,
                   "at most N frames a second in the window (default: the display's rate)")
        ->check(CLI::Range(desktop::DesktopOptions::kFpsMin, desktop::DesktopOptions::kFpsMax));

    std::string song;
    CLI::App* play = app.add_subcommand("play", "one play of a song, then print its results");
    play->footer("Exit status: 0 the results were reached and saved; 1 the play did not reach "
                 "its results, or the song cannot be played (its analysis gives no keys); 2 no "
                 "such song; 3 the results were reached but could not be saved in the data "
                 "folder (read-only or full).");
    play->add_option("SONG", song,
                     "built-in song index 0-14, or the path of an audio file (with --replay: "
                     "the replay's own when left out)");
    play->add_flag("--autoplay", options.autoplay, "the autoplay bot plays");
    play->add_flag("--headless", options.headless, "no window and no sound device");
    play->add_flag("--json", options.json, "print one JSON object instead of a table");
    play->add_option("--replay", options.replayFile,
                     "score a recorded play again from its inputs (with --frame-ms: through the "
                     "drawn play field at those frame times)");
    std::uint64_t seed = 0;
    CLI::Option* seedOption =
        play->add_option("--seed", seed,
                         "the lane draw's state (lrand48's 48 bits) at the play's first draw")
            ->check(CLI::Range(std::uint64_t(0), (std::uint64_t(1) << 48) - 1));
    double rate = 1.0;
    play->add_option("--rate", rate,
                     "the playback rate, 0.5 to 2.0 (the song stretched with its pitch kept; the "
                     "windows stay in real ms)")
        ->check(CLI::Range(0.5, 2.0));
    std::string levelName = "normal";
    play->add_option("--difficulty", levelName, "easy, normal (the default) or hard");
    play->fallthrough();

    desktop::ChartCommand::Options chartOptions;
    CLI::App* chart = app.add_subcommand("chart", desktop::ChartCommand::kDescription);
    desktop::ChartCommand::addArguments(*chart, chartOptions);
    chart->fallthrough();

    desktop::RenderCommand::Options renderOptions;
    CLI::App* render = app.add_subcommand("render", desktop::RenderCommand::kDescription);
    desktop::RenderCommand::addArguments(*render, renderOptions);
    render->fallthrough();
    app.require_subcommand(0, 1);
    CLI11_PARSE(app, argc, argv);

    desktop::parseRendererKind(rendererName, options.renderer);
    if (quiet) {
        engine::setLogSink([](engine::LogLevel, std::string_view) {});
    }
    // Every host call logs a line or two: a player sees only what went wrong.
    engine::setLogLevel(verbose ? engine::LogLevel::Info : engine::LogLevel::Warning);
    if (chart->parsed()) {
        return desktop::ChartCommand::run(chartOptions, "fallbeat chart");
    }
    if (render->parsed()) {
        renderOptions.packageRoot = options.packageRoot;
        renderOptions.renderer = options.renderer;
        return desktop::RenderCommand::run(renderOptions, "fallbeat render");
    }
    if (offset->count() > 0) {
        options.audioOffsetMs = offsetMs;
    }

    if (play->parsed()) {
        media::Level level = media::Level::Normal;
        if (!media::parseLevel(levelName, level)) {
            std::fprintf(stderr, "fallbeat: unknown difficulty '%s' (easy, normal or hard)\n",
                         levelName.c_str());
            return 2;
        }
        options.level = static_cast<int>(level);
        if (seedOption->count() > 0) {
            options.seed = seed;
        }
        options.rate = rate;
    }

    desktop::DesktopGame game(options, started);
    if (play->parsed()) {
        desktop::PlayResult result;
        const int status = game.play(song, result);
        if (result.finished || !result.error.empty()) {
            desktop::DesktopGame::printResult(result, options.json);
        }
        return status;
    }
    return game.run();
}
