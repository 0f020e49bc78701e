// The render command (`fallbeat-render`, `fallbeat render`): a scene file of the package (a bare
// name found through the lookup, or a path), one of the demo previews or one of the game's scenes
// rendered into a 1280x720 PNG without any display.
#pragma once

#include "platform/desktop/render/RendererKind.h"

#include <string>

namespace CLI {
class App;
}

namespace desktop {

class RenderCommand {
public:
    struct Options {
        std::string sceneFile;
        std::string out;
        float seconds = 0.0f; // of 1/60 s frames before the capture
        bool background = true;
        std::string packageRoot; // empty: DataPaths::defaultPackageRoot()
        RendererKind renderer = RendererKind::Gles;
    };

    static constexpr const char* kDescription =
        "Renders a scene file, a preview or a game scene into a 1280x720 PNG, headless.";

    // Declares SCENEFILE, OUT, --time and --no-bg on `app` (the program's own command line or
    // the `render` subcommand), bound to `options`. The package root is the caller's option.
    static void addArguments(CLI::App& app, Options& options);

    // Renders and writes the PNG. Exit status: 0, or 1 when the scene does not load or the PNG
    // cannot be written. Error lines on standard error start with `name` ("fallbeat render").
    // Main thread only; ends the engine's services (engine::shutdown) once the PNG is written.
    static int run(const Options& options, const std::string& name);
};

} // namespace desktop
