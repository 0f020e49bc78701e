// fallbeat-chart SONG [--json] [tuning options]: the chart command as a program of its own.
#include "platform/desktop/chart/ChartCommand.h"

#include <CLI/CLI.hpp>

int main(int argc, char** argv) {
    desktop::ChartCommand::Options options;
    CLI::App app{desktop::ChartCommand::kDescription, "fallbeat-chart"};
    desktop::ChartCommand::addArguments(app, options);
    CLI11_PARSE(app, argc, argv);
    return desktop::ChartCommand::run(options, "fallbeat-chart");
}
