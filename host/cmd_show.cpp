// cmd_show.cpp - quelt show.
#include "commands.h"

void add_show_command(CLI::App &app, HostOptions &opts) {
    auto *sub = app.add_subcommand("show", "(not yet available)");
    sub->callback([&opts] { opts.exitCode = 1; });
}
