// cmd_cmdline.cpp - quelt cmdline [--defaults] [RECORD] [SOURCE]: prints the
// invocation string of a stored record (or of the defaults) on one line.
// With --defaults and a single argument, the argument is the source file.
#include "commands.h"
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
        return 2;
    }
    if (!a.defaults && a.args.empty()) {
        std::fprintf(stderr,
                     "quelt cmdline: a RECORD is needed unless --defaults is given (see quelt "
                     "cmdline --help)\n");
        return 2;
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
    std::vector<uint8_t> record;
    if (recordPath && !read_record_file(*recordPath, record)) return 1;
    Library lib;
    if (!load_library(opts, lib)) return 1;
    Invocation inv;
    if (!build_invocation(lib, record, a.defaults, source, inv)) return 1;
    std::printf("%s\n", inv.text.c_str());
    return output_written() ? 0 : 1;
}

} // namespace

void add_cmdline_command(CLI::App &app, HostOptions &opts) {
    auto args = std::make_shared<CmdlineArgs>();
    auto *sub = app.add_subcommand("cmdline", "Print the invocation string of a record");
    sub->add_flag("--defaults", args->defaults, "Start from the defaults instead of the record");
    sub->add_option("ARGS", args->args,
                    "[RECORD] [SOURCE]: the record file, then the source file name");
    sub->callback([&opts, args] { opts.exitCode = run_cmdline(opts, *args); });
}
