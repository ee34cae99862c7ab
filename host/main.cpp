// main.cpp - quelt, the command-line workbench of the compile-options kit.
#include "commands.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv) {
    CLI::App app{"quelt - the compiler-options workbench"};
    HostOptions opts;
    app.add_option("--library", opts.library,
                   "Load the library from PATH instead of libqueltopt.so next to quelt")
        ->option_text("PATH");
    app.add_flag("--basic", opts.basic, "Load the basic build, libqueltopt-basic.so next to quelt");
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
        // Point at the help of the command that was being parsed.
        std::string help = "quelt --help";
        for (const CLI::App *sub : app.get_subcommands())
            help = "quelt " + sub->get_name() + " --help";
        std::fprintf(stderr, "quelt: %s (see %s)\n", e.what(), help.c_str());
        return 2;
    }
    return opts.exitCode;
}
