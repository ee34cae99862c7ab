// commands.h - the host's subcommands. Each file registers one subcommand on
// the application; its callback stores the process exit status in opts.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

struct HostOptions {
    std::string library; // --library PATH
    bool basic = false;  // --basic
    int exitCode = 0;
};

void add_cmdline_command(CLI::App &app, HostOptions &opts);
void add_show_command(CLI::App &app, HostOptions &opts);
void add_edit_command(CLI::App &app, HostOptions &opts);
void add_errors_command(CLI::App &app, HostOptions &opts);
