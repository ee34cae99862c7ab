// cmd_cmdline.cpp - quelt cmdline [--defaults] [RECORD] [SOURCE]: prints the
// invocation string of a stored record (or of the defaults) on one line.
// With --defaults and a single argument, the argument is the source file;
// with --defaults and two, the defaults win and the record is not read.
#include "commands.h"
#include "exit_status.h"
#include "invocation.h"
#include "library.h"

#include <memory>
#include <vector>

namespace {

struct CmdlineArgs {
    bool defaults = false;
    std::vector<std::string> args;
};

int run_cmdline(const HostOptions &opts, const CmdlineArgs &a) {
    if (a.args.size() > 2) {
        std::fprintf(stderr,
                     "quelt cmdline: at most a RECORD and a SOURCE (see quelt cmdline --help)\n");
        return EXIT_USAGE;
    }
    if (!a.defaults && a.args.empty()) {
        std::fprintf(stderr,
                     "quelt cmdline: a RECORD is needed unless --defaults is given (see quelt "
                     "cmdline --help)\n");
        return EXIT_USAGE;
    }
    // With --defaults, one argument is the source; two are record and source.
    const std::string *recordPath = nullptr;
    const std::string *source = nullptr;
    if (a.defaults && a.args.size() == 1) {
        source = &a.args[0];
    } else {
        if (!a.args.empty()) recordPath = &a.args[0];
        if (a.args.size() == 2) source = &a.args[1];
    }
    if (a.defaults && recordPath) {
        std::fprintf(stderr, "quelt cmdline: --defaults given: %s is not read\n",
                     recordPath->c_str());
        recordPath = nullptr;
    }
    std::vector<uint8_t> record;
    if (recordPath && !read_record_file(*recordPath, record)) return EXIT_FILE;
    Library lib;
    if (!load_library(opts, lib)) return EXIT_LIBRARY;
    Invocation inv;
    if (!build_invocation(lib, record, a.defaults, source, inv)) return EXIT_LIBRARY;
    std::printf("%s\n", inv.text.c_str());
    return output_written() ? EXIT_DONE : EXIT_FILE;
}

} // namespace

void add_cmdline_command(CLI::App &app, HostOptions &opts) {
    auto args = std::make_shared<CmdlineArgs>();
    auto *sub = app.add_subcommand("cmdline", "Print the invocation string of a record");
    sub->add_flag("--defaults", args->defaults,
                  "Start from the defaults; a RECORD given as well is not read");
    sub->add_option("ARGS", args->args,
                    "[RECORD] [SOURCE]: the record file, then the source file name");
    sub->footer(exit_status_help(CMD_CMDLINE));
    sub->callback([&opts, args] { opts.exitCode = run_cmdline(opts, *args); });
}
