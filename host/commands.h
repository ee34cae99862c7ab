// commands.h - the host's subcommands. Each file registers one subcommand on
// the application; its callback stores the process exit status in opts.
// The command-line parser's header is the costliest part of compiling the
// host: the files that include this one are compiled as one unit (see
// host/CMakeLists.txt), so their internal names must differ.
#pragma once

#include "host_options.h"

#include <CLI/CLI.hpp>
#include <string>

// For an argument that names a file: an empty value names none, and is
// refused as a wrong argument rather than taken as not given.
inline CLI::Validator names_a_file() {
    return CLI::Validator(
        [](const std::string &value) {
            return value.empty() ? std::string("an empty name names no file") : std::string();
        },
        "");
}

void add_cmdline_command(CLI::App &app, HostOptions &opts);
void add_show_command(CLI::App &app, HostOptions &opts);
void add_edit_command(CLI::App &app, HostOptions &opts);
void add_errors_command(CLI::App &app, HostOptions &opts);
void add_build_command(CLI::App &app, HostOptions &opts);
