// fallbeat-render SCENEFILE OUT.png [--time SECONDS] [--no-bg] [--root DIR]: the render command
// as a program of its own.
#include "platform/desktop/preview/RenderCommand.h"

#include <CLI/CLI.hpp>

int main(int argc, char** argv) {
    desktop::RenderCommand::Options options;
    CLI::App app{desktop::RenderCommand::kDescription, "fallbeat-render"};
    desktop::RenderCommand::addArguments(app, options);
    app.add_option("--root", options.packageRoot,
                   "the package root holding res/ (default: $FALLBEAT_ROOT or the source tree)");
    CLI11_PARSE(app, argc, argv);
    return desktop::RenderCommand::run(options, "fallbeat-render");
}
