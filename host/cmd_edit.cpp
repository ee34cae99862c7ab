// cmd_edit.cpp - quelt edit.
#include "commands.h"

void add_edit_command(CLI::App &app, HostOptions &opts) {
    auto *sub = app.add_subcommand("edit", "(not yet available)");
    sub->callback([&opts] { opts.exitCode = 1; });
}
