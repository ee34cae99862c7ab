// cmd_errors.cpp - quelt errors.
#include "commands.h"

void add_errors_command(CLI::App &app, HostOptions &opts) {
    auto *sub = app.add_subcommand("errors", "(not yet available)");
    sub->callback([&opts] { opts.exitCode = 1; });
}
