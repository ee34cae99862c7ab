// main.cpp - quelt, the command-line workbench of the compile-options kit.
#include "commands.h"
#include "exit_status.h"
#include "invocation.h"
#include "quelt_version.h"

#include <csignal>
#include <cstdio>
#include <string>

namespace {

std::string command_list(const CLI::App &app) {
    std::string list;
    for (const CLI::App *sub : app.get_subcommands([](const CLI::App *) { return true; }))
        list += (list.empty() ? "" : ", ") + sub->get_name();
    return list;
}

// What the arguments before the command say: the command they name (empty
// when none is named), or a message about an unknown global option or an
// unknown command.
struct Leading {
    std::string command;
    std::string problem;
};

Leading read_leading(const CLI::App &app, int argc, char **argv) {
    Leading l;
    bool basic = false, library = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") {
            if (i + 1 < argc)
                arg = argv[i + 1];
            else
                break;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::string name = arg.substr(0, arg.find('='));
            const CLI::Option *opt = app.get_option_no_throw(name);
            if (opt == nullptr) {
                l.problem = "unknown option " + name + " (see quelt --help)";
                return l;
            }
            // The one global option with a value, --library, names a file.
            if (opt->get_items_expected_max() > 0) {
                const bool attached = name.size() < arg.size(); // --library=PATH
                if (!attached && ++i == argc)
                    l.problem = name + " needs a value (see quelt --help)";
                else if ((attached ? arg.substr(name.size() + 1) : std::string(argv[i])).empty())
                    l.problem = name + ": an empty name names no file (see quelt --help)";
            }
            basic = basic || name == "--basic";
            library = library || name == "--library";
            if (basic && library)
                l.problem = "--basic and --library each name the library to load; give one (see "
                            "quelt --help)";
            if (!l.problem.empty()) return l;
            continue;
        }
        for (const CLI::App *sub : app.get_subcommands([](const CLI::App *) { return true; }))
            if (sub->get_name() == arg) l.command = arg;
        if (l.command.empty())
            l.problem = "unknown command '" + arg + "'; the commands are " + command_list(app) +
                        " (see quelt --help)";
        return l;
    }
    return l;
}

// CLI11 ends the text with a line break of its own. The kit line is a paragraph
// of its own, apart from the licence (help2man keeps it apart in the page).
const char *const kVersion = QUELT_VERSION_TEXT("quelt") "\nThe Quelt compiler kit " QUELT_VERSION
                                                         ": quelt, quelt-workbench, libqueltopt, "
                                                         "vmgate, vmexec, rc2ini and ini2rc of the "
                                                         "same version";

} // namespace

int main(int argc, char **argv) {
    // A file size limit (ulimit -f) makes a write fail with EFBIG, reported
    // like a full disk, instead of ending quelt without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    CLI::App app{"quelt - the compiler-options workbench"};
    HostOptions opts;
    CLI::Option *library =
        app.add_option("--library", opts.library,
                       "Load the library from PATH instead of libqueltopt.so next to quelt (a "
                       "name without a directory is taken in the current directory)")
            ->check(names_a_file())
            ->option_text("PATH");
    // The option text stands for CLI11's "Excludes: --library", which fills the
    // name column; the description says it.
    app.add_flag("--basic", opts.basic,
                 "Load the basic build, libqueltopt-basic.so next to quelt (not with --library)")
        ->excludes(library)
        ->option_text(" ");
    app.set_version_flag("--version", kVersion);
    app.require_subcommand(1);
    app.footer(exit_status_help(CMD_ALL));
    add_cmdline_command(app, opts);
    add_show_command(app, opts);
    add_edit_command(app, opts);
    add_errors_command(app, opts);
    add_build_command(app, opts);
    // --version is answered after a command too, never taken as a file name.
    for (CLI::App *sub : app.get_subcommands([](CLI::App *) { return true; }))
        sub->set_version_flag("--version", kVersion);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        // --help and --version print and end with 0; wrong arguments give one
        // line on standard error that names the help to read.
        // The text asked for is the result: a full disk or a closed pipe
        // that loses it is status 3, as for every command's output.
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
            const int status = app.exit(e);
            return output_written() ? status : EXIT_FILE;
        }
        Leading l = read_leading(app, argc, argv);
        if (!l.problem.empty())
            std::fprintf(stderr, "quelt: %s\n", l.problem.c_str());
        else if (l.command.empty())
            std::fprintf(stderr, "quelt: a command is needed: %s (see quelt --help)\n",
                         command_list(app).c_str());
        else
            std::fprintf(stderr, "quelt: %s (see quelt %s --help)\n", e.what(), l.command.c_str());
        return EXIT_USAGE;
    }
    return opts.exitCode;
}
