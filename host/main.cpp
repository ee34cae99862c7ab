// main.cpp - quelt, the command-line workbench of the compile-options kit.
#include "commands.h"

#include <cstdio>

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
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        // --help prints the help and ends with 0; wrong arguments give one
        // line on standard error and status 2, like every other quelt error.
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
        std::fprintf(stderr, "quelt: %s\n", e.what());
        return 2;
    }
    return opts.exitCode;
}
