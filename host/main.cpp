// main.cpp - quelt, the command-line workbench of the compile-options kit.
#include "commands.h"

int main(int argc, char **argv) {
    CLI::App app{"quelt - the compiler-options workbench"};
    HostOptions opts;
    app.add_option("--library", opts.library, "Load this build of the library");
    app.add_flag("--basic", opts.basic, "Load the basic build");
    app.require_subcommand(1);
    add_cmdline_command(app, opts);
    add_show_command(app, opts);
    add_edit_command(app, opts);
    add_errors_command(app, opts);
    CLI11_PARSE(app, argc, argv);
    return opts.exitCode;
}
