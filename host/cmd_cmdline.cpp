// cmd_cmdline.cpp - quelt cmdline.
#include "commands.h"

void add_cmdline_command(CLI::App &app, HostOptions &opts) {
    auto *sub = app.add_subcommand("cmdline", "(not yet available)");
    sub->callback([&opts] { opts.exitCode = 1; });
}
