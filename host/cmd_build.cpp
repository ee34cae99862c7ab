// cmd_build.cpp - quelt build PROJECT [SOURCE...]: compiles a project's
// sources through vmgate (the build road, build_road.h) and prints every
// compiler message as FILE:LINE: TEXT with the Linux name of its file.
//
// Settings come from an OS/2 profile (--settings, default PROJECT.ini),
// application "Build" (docs/build.md); the command line overrides them. For
// each source the library gives the invocation string of the project's
// record (the defaults for a new project), ended by the source's name as
// the compiler sees it (its DOS spelling in a DOS session). The output goes
// through the parser, the sources seeding its file-name list.
#include "build_road.h"
#include "build_settings.h"
#include "commands.h"
#include "drive_map.h"
#include "exit_status.h"
#include "invocation.h"
#include "json_text.h"
#include "library.h"
#include "pmwin.h"
#include "window_messages.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <vector>

namespace {

struct BuildArgs {
    std::string project;
    std::vector<std::string> sources;
    std::string settings, compiler, session, drives;
    unsigned jobs = 1;
    bool keepGoing = false, json = false, progress = false;
};

std::string dir_of(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Compiler lines to file and line through the library's parser: the full
// build's PARSEERROREX with the message forms of today's tools and, in a
// DOS session, file names as the session shows them (through its drive
// map); PARSEERROR alone for a library without it. Each line goes alone,
// selected in an error list of its own; the file-name list is the build's,
// seeded with the sources, so that files are told apart as the parser
// tells them.
class Mapper {
  public:
    Mapper(const Library &lib, const std::vector<std::string> &sources, bool dos,
           std::string drives)
        : lib_(lib), dos_(dos), drives_(std::move(drives)) {
        lines_ = PmCreateListWindow(0, 0);
        files_ = PmCreateListWindow(0, 0);
        one_ = PmCreateListWindow(0, 0);
        for (const std::string &s : sources)
            send(files_, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(s.c_str()));
    }

    struct Message {
        std::string file;
        unsigned line = 0, column = 0;  // column 0: none given
        const char *severity = nullptr; // null: none given
        std::string code, text;
    };

    bool map(const std::string &text, Message &m) {
        if (!lines_ || !files_ || !one_) return false;
        send(lines_, LM_DELETEALL, MPVOID, MPVOID);
        std::string cut = text.substr(0, QUELT_PARSE_LINE_MAX);
        send(lines_, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(cut.c_str()));
        send(lines_, LM_SELECTITEM, MPFROMSHORT(0), MPFROMLONG(TRUE));
        uint16_t start = 0, end = 0, current = 0;
        uint32_t action = 0;
        QUELT_LINE_DETAIL detail = {};
        QUELT_PARSE_OPTIONS o = {};
        o.cbSize = sizeof o;
        o.flFlags = QUELT_PARSE_FORMS | (dos_ ? QUELT_PARSE_DOS_NAMES : 0u);
        o.pszDrives = drives_.c_str();
        o.pDetails = &detail;
        o.cDetails = 1;
        int16_t r =
            lib_.parseErrorEx
                ? lib_.parseErrorEx(lines_, &start, &end, files_, &current, nullptr, &action, &o)
                : lib_.parseError(lines_, &start, &end, files_, &current, nullptr, &action);
        if (r != 0) return false;
        char name[QUELT_PARSE_LINE_MAX + 1] = {};
        send(files_, LM_QUERYITEMTEXT, MPFROM2SHORT(current, sizeof name), MPFROMP(name));
        m.file = name;
        if (current >= QUELT_TAG_FILES) {
            // No tag names a file past the 256th: the line goes again with a
            // list of that one name, at position 0, which its tag can name.
            send(one_, LM_DELETEALL, MPVOID, MPVOID);
            send(one_, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(name));
            uint16_t oneCurrent = 0;
            r = lib_.parseErrorEx
                    ? lib_.parseErrorEx(lines_, &start, &end, one_, &oneCurrent, nullptr, &action,
                                        &o)
                    : lib_.parseError(lines_, &start, &end, one_, &oneCurrent, nullptr, &action);
            if (r != 0 || oneCurrent != 0) return false;
        }
        ULONG tag = ULONG(send(lines_, LM_QUERYITEMHANDLE, MPFROMSHORT(0), MPVOID));
        m.line = tag & 0xFFFFu;
        if (!lib_.parseErrorEx) {
            m.text = message_text(text);
            return true;
        }
        detail.szCode[sizeof detail.szCode - 1] = '\0';
        m.column = detail.usColumn;
        m.severity = severity_word(detail.bSeverity);
        m.code = detail.szCode;
        m.text = detail.usText <= text.size() ? text.substr(detail.usText) : "";
        return true;
    }

  private:
    static const char *severity_word(uint8_t s) {
        switch (s) {
        case QUELT_SEVERITY_ERROR:
            return "error";
        case QUELT_SEVERITY_WARNING:
            return "warning";
        case QUELT_SEVERITY_NOTE:
            return "note";
        case QUELT_SEVERITY_FATAL:
            return "fatal error";
        default:
            return nullptr;
        }
    }

    // The message after the colon that follows ')', without leading blanks.
    static std::string message_text(const std::string &line) {
        size_t open = line.find('(');
        size_t close = open == std::string::npos ? open : line.find(')', open);
        size_t colon = close == std::string::npos ? close : line.find(':', close);
        if (colon == std::string::npos) return line;
        size_t b = line.find_first_not_of(" \t", colon + 1);
        return b == std::string::npos ? "" : line.substr(b);
    }

    const Library &lib_;
    const bool dos_;
    const std::string drives_;
    HWND lines_ = 0, files_ = 0, one_ = 0; // one_: a list of one name, see map()
};

const char *end_word(quelt::RoadEnd e) {
    switch (e) {
    case quelt::RoadEnd::Ran:
        return "ran";
    case quelt::RoadEnd::Refused:
        return "refused";
    case quelt::RoadEnd::NotRun:
        return "not run";
    case quelt::RoadEnd::Stopped:
        return "stopped";
    }
    return "";
}

struct Output {
    bool json = false, progress = false;
    size_t total = 0;
    std::string compiler;
    bool ok = true;

    void out(const std::string &line) {
        if (std::fputs(line.c_str(), stdout) < 0 || std::fputc('\n', stdout) < 0 ||
            std::fflush(stdout) != 0)
            ok = false;
    }
};

// Blocks the stop signals and gives them to a descriptor the build loop
// watches, so that a stop ends every session before quelt ends.
int stop_signal_fd() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&set, sig);
    if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) return -1;
    return signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

int run_build(const HostOptions &opts, const BuildArgs &a) {
    BuildSettings st;
    std::string settingsPath = a.settings.empty() ? default_settings_path(a.project) : a.settings;
    std::string why;
    if (!a.settings.empty() && access(settingsPath.c_str(), F_OK) != 0) why = std::strerror(errno);
    if (why.empty() && !read_settings(settingsPath, st, why)) why = why.empty() ? "?" : why;
    if (!why.empty()) {
        std::fprintf(stderr, "quelt build: cannot read the settings %s: %s\n", settingsPath.c_str(),
                     why.c_str());
        return EXIT_FILE;
    }
    if (!a.compiler.empty()) st.compiler = a.compiler;
    if (!a.session.empty()) st.session = a.session;
    if (!a.drives.empty()) st.drives = a.drives;
    // Drives and DosPath not set: the caller's, as vmgate would take them.
    for (auto [field, variable] :
         {std::pair{&st.drives, "VMGATE_DOS_DRIVES"}, std::pair{&st.dosPath, "VMGATE_DOS_PATH"}})
        if (field->empty() && getenv(variable)) *field = getenv(variable);
    std::vector<std::string> sources = a.sources.empty() ? st.sources : a.sources;
    if (st.compiler.empty()) {
        std::fprintf(stderr,
                     "quelt build: no compiler: set Compiler in %s or give --compiler (see "
                     "quelt build --help)\n",
                     settingsPath.c_str());
        return EXIT_USAGE;
    }
    if (sources.empty()) {
        std::fprintf(stderr,
                     "quelt build: no sources: set Sources in %s or name them after the "
                     "project (see quelt build --help)\n",
                     settingsPath.c_str());
        return EXIT_USAGE;
    }
    if (!st.session.empty() && st.session != "dos" && st.session != "posix") {
        std::fprintf(stderr, "quelt build: Session is %s; it can be dos or posix\n",
                     st.session.c_str());
        return EXIT_USAGE;
    }
    const std::string &rf = st.responseFiles;
    if (!rf.empty() && rf != "yes" && rf != "no" && rf != "1" && rf != "0") {
        std::fprintf(stderr, "quelt build: ResponseFiles is %s; it can be yes or no\n", rf.c_str());
        return EXIT_USAGE;
    }

    // The session's whole drive map, for the parser as vmgate will make it.
    dosnames::SessionDrives drives;
    std::string parserDrives;
    if (st.session == "dos") {
        std::string error;
        if (!dosnames::session_drive_map(st.drives.c_str(), "Drives", st.dosPath.c_str(), drives,
                                         error)) {
            std::fprintf(stderr, "quelt build: %s\n", error.c_str());
            return EXIT_USAGE;
        }
        parserDrives = drives.text();
    }

    std::vector<uint8_t> record;
    RecordFile rec = read_record(a.project, record, true);
    if (rec == RecordFile::Refused) return EXIT_FILE;
    Library lib;
    if (!load_library(opts, lib)) return EXIT_LIBRARY;
    if (lib.parseError == nullptr) {
        std::fprintf(stderr,
                     "quelt build: %s has no error-line parser (PARSEERROR); it is the basic "
                     "build. Load the full build instead.\n",
                     lib.path.c_str());
        return EXIT_LIBRARY;
    }
    WinInitialize(0);

    quelt::RoadSettings rs;
    rs.vmgate = executable_dir() + "vmgate";
    rs.directory = dir_of(a.project);
    rs.dos = st.session == "dos";
    rs.dosDrives = st.drives;
    rs.dosPath = st.dosPath;
    rs.compiler = st.compiler;
    rs.switchesVariable = st.switchesVariable;
    rs.responseFiles = rf == "yes" || rf == "1";
    rs.jobs = a.jobs;
    rs.keepGoing = a.keepGoing;
    std::vector<quelt::RoadSource> road;
    for (const std::string &src : sources) {
        quelt::RoadSource r;
        r.name = quelt::road_source_name(rs, src);
        Invocation inv;
        if (!build_invocation(lib, record, rec == RecordFile::Missing, &r.name, inv))
            return EXIT_LIBRARY;
        r.invocation = inv.text;
        while (!r.invocation.empty() && r.invocation.back() == ' ')
            r.invocation.pop_back();
        road.push_back(r);
    }

    // The parser tests file names from the project's directory.
    if (rs.directory != "." && chdir(rs.directory.c_str()) != 0) {
        std::fprintf(stderr, "quelt build: cannot enter %s: %s\n", rs.directory.c_str(),
                     std::strerror(errno));
        return EXIT_FILE;
    }
    // Files are printed as they open from where quelt was started.
    const std::string shown = rs.directory == "." ? "" : rs.directory + "/";
    rs.directory = ".";
    Mapper mapper(lib, sources, rs.dos, parserDrives);
    Output o;
    o.json = a.json;
    o.progress = a.progress || isatty(2);
    o.total = sources.size();
    o.compiler = st.compiler;

    int sigfd = stop_signal_fd();
    std::signal(SIGPIPE, SIG_IGN); // a closed standard output is a write error
    quelt::BuildRoad build(rs, road);
    std::string error;
    if (!build.start(error)) {
        std::fprintf(stderr, "quelt build: %s\n", error.c_str());
        return EXIT_NOT_RUN;
    }
    bool notRun = false, failed = false;
    while (!build.done()) {
        pollfd fds[2] = {{build.fd(), POLLIN, 0}, {sigfd, POLLIN, 0}};
        for (const quelt::RoadEvent &ev : build.pump(0)) {
            const std::string &src = sources[ev.source];
            // A source on no drive of the DOS session has no DOS name.
            const std::string &dosName = road[ev.source].name.empty() ? src : road[ev.source].name;
            std::string pos =
                "[" + std::to_string(ev.source + 1) + "/" + std::to_string(o.total) + "] ";
            if (ev.kind == quelt::RoadEventKind::Started) {
                if (o.progress)
                    std::fprintf(stderr, "%s%s ... %s\n", pos.c_str(), o.compiler.c_str(),
                                 dosName.c_str());
            } else if (ev.kind == quelt::RoadEventKind::Line) {
                Mapper::Message m;
                bool known = mapper.map(ev.text, m);
                if (known && m.file[0] != '/') m.file = shown + m.file;
                if (!o.json) {
                    o.out(known ? m.file + ":" + std::to_string(m.line) + ": " + m.text : ev.text);
                } else {
                    auto orNull = [](bool given, const std::string &v) {
                        return given ? v : std::string("null");
                    };
                    std::string j =
                        "{\"file\":" + orNull(known, json_string(m.file)) +
                        ",\"line\":" + orNull(known, std::to_string(m.line)) +
                        ",\"column\":" + orNull(known && m.column, std::to_string(m.column)) +
                        ",\"severity\":" +
                        orNull(known && m.severity, json_string(m.severity ? m.severity : "")) +
                        ",\"code\":" + orNull(known && !m.code.empty(), json_string(m.code)) +
                        ",\"text\":" + json_string(known ? m.text : ev.text) +
                        ",\"source\":" + json_string(src) + "}";
                    o.out(j);
                }
            } else {
                bool bad = ev.end != quelt::RoadEnd::Ran || ev.status != 0;
                if (ev.end == quelt::RoadEnd::Refused || ev.end == quelt::RoadEnd::NotRun) {
                    notRun = true;
                    std::fprintf(stderr, "quelt build: %s: %s\n", src.c_str(), ev.text.c_str());
                } else if (ev.status != 0) {
                    failed = true;
                }
                if (o.progress && bad)
                    std::fprintf(stderr, "%s%s: %s%s\n", pos.c_str(), dosName.c_str(),
                                 end_word(ev.end),
                                 ev.end == quelt::RoadEnd::Ran
                                     ? (", status " + std::to_string(ev.status)).c_str()
                                     : "");
                if (o.json)
                    o.out("{\"source\":" + json_string(src) + ",\"name\":" +
                          (road[ev.source].name.empty() ? std::string("null")
                                                        : json_string(road[ev.source].name)) +
                          ",\"end\":\"" + end_word(ev.end) +
                          "\",\"status\":" + std::to_string(ev.status) + "}");
            }
        }
        if (!o.ok) { // standard output is gone: the build is of no use
            build.stop();
            std::fprintf(stderr, "quelt build: cannot write the output: %s\n",
                         std::strerror(errno));
            return EXIT_FILE;
        }
        if (build.done()) break;
        if (poll(fds, sigfd >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) break;
        signalfd_siginfo si;
        if (sigfd >= 0 && (fds[1].revents & POLLIN) &&
            read(sigfd, &si, sizeof si) == static_cast<ssize_t>(sizeof si)) {
            build.stop();
            std::fflush(stdout);
            return EXIT_SIGNAL + static_cast<int>(si.ssi_signo);
        }
    }
    build.stop();
    if (!o.ok || !output_written()) return EXIT_FILE;
    if (notRun) return EXIT_NOT_RUN;
    return failed ? EXIT_NOT_DONE : EXIT_DONE;
}

} // namespace

void add_build_command(CLI::App &app, HostOptions &opts) {
    auto args = std::make_shared<BuildArgs>();
    auto *sub = app.add_subcommand(
        "build", "Compile a project's sources through vmgate and print the messages with "
                 "the file and line they name");
    sub->add_option("PROJECT", args->project,
                    "The project: its options record (a missing "
                    "file gives the defaults)")
        ->required()
        ->check(names_a_file());
    sub->add_option("SOURCE", args->sources,
                    "Sources to compile, relative to the project's directory (default: "
                    "Sources of the settings)");
    sub->add_option("-j,--jobs", args->jobs, "Run up to N sessions side by side (default 1)")
        ->option_text("N")
        ->check(CLI::Range(1u, 64u));
    sub->add_flag("--keep-going", args->keepGoing, "Go on after a compile that failed");
    sub->add_flag("--json", args->json, "One JSON object per line of output and per compile");
    sub->add_flag("--progress", args->progress,
                  "A progress line per compile on standard error, also when it is no terminal");
    sub->add_option("--settings", args->settings,
                    "The settings profile (default: PROJECT.ini beside the project)")
        ->check(names_a_file())
        ->option_text("FILE");
    sub->add_option("--compiler", args->compiler, "The compiler (overrides Compiler)")
        ->option_text("COMMAND");
    sub->add_option("--session", args->session, "dos or posix (overrides Session; default posix)")
        ->option_text("KIND");
    sub->add_option("--drives", args->drives, "The DOS drive map (overrides Drives)")
        ->option_text("MAP");
    sub->footer(exit_status_help(CMD_BUILD));
    sub->callback([&opts, args] { opts.exitCode = run_build(opts, *args); });
}
