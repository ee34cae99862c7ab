// main.cpp - quelt-workbench [PROJECT]: the graphical workbench of the kit.
// It loads the compile-options library as quelt does, reads the project's
// record and build settings, and runs its main window until it is closed.
#include "build_settings.h"
#include "commands.h"
#include "invocation.h"
#include "library.h"
#include "project_file.h"
#include "quelt_version.h"
#include "workbench.h"

#include "pmwin.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// Parses the command line into one set of arguments, fills a Workbench from them and runs its
// window until it closes, turning each failure into an exit status. The library comes first, then
// the script, the record, the links and the settings, and only after these is a display asked for.
// Paths are made absolute before the process changes into the project's directory, since relative
// names would mean other files afterwards. The window works on the one Workbench that is filled
// here.
extern const char QueltResourceScript[];
extern const std::size_t QueltResourceScriptLength;

namespace {

// These values are the process's exit status and are spelled out again in kFooter's text, so a
// change here needs the same change there.
enum Status : int {
    kDone = 0,
    kUsage = 2,
    kFile = 3,
    kDisplay = 4,
    kLibrary = 5,
};

const char *const kFooter =
    "The window holds the project's sources (its settings profile, PROJECT.ini beside it "
    "unless --settings names another), the invocation string of the selected source, the "
    "options dialogs (Options...), builds through vmgate (Build, Build All, Stop), the "
    "compiler's messages tagged by the library's parser, and a viewer on the file a "
    "message names. docs/workbench.md describes it, its control ids for scripts, and its "
    "settings.\n\n"
    "Exit status:\n"
    "  0  the window was closed\n"
    "  2  wrong arguments\n"
    "  3  PROJECT or the settings cannot be read; the script cannot be read or a line of it "
    "fails\n"
    "  4  the display cannot be opened (and no --script)\n"
    "  5  the library cannot be loaded or lacks GETCOMPILEOPTS";

// CLI11 ends the text with a line break of its own. The kit line is a paragraph
// of its own, apart from the licence (help2man keeps it apart in the page).
const char *const kVersion = QUELT_VERSION_TEXT(
    "quelt-workbench") "\nThe Quelt compiler kit " QUELT_VERSION
                       ": quelt, quelt-workbench, libqueltopt, vmgate, vmexec, rc2ini and "
                       "ini2rc of the same version";

// The initial values are the defaults: an option that is not given leaves its field alone, and
// empty settings or script means that none was named.
struct Args {
    std::string project = "untitled.prj";
    std::string settings;
    std::string script;
    HostOptions host;
};

// Joins without tidying: in /home/u, "a.prj" gives "/home/u/a.prj" and "../a.prj" gives
// "/home/u/../a.prj". When the current directory cannot be had, the path comes back unchanged.
std::string absolute(const std::string &path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

// For "/a.prj" the slash is at 0 and the answer is "/", where the plain cut would give an empty
// string. Callers pass the result of absolute(), so that a slash is there to find.
std::string directoryOf(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

int run(const Args &a) {
    Workbench wb;
    // A copy, because the arguments are const here; program is the name load_library puts before
    // its messages.
    HostOptions host = a.host;
    host.program = "quelt-workbench";
    if (!load_library(host, wb.lib)) return kLibrary;
    if (!a.script.empty() && !PmLoadScript(a.script.c_str())) {
        std::fprintf(stderr, "quelt-workbench: %s\n", PmScriptError());
        return kFile;
    }
    RecordFile read = read_record(a.project, wb.record, true);
    if (read == RecordFile::Refused) return kFile;
    // A project that does not exist yet is no error: it goes on with an empty record.
    if (read == RecordFile::Missing) wb.record.clear();
    std::string error;
    if (!follow_project_links(a.project, wb.target, error)) {
        std::fprintf(stderr, "quelt-workbench: %s\n", error.c_str());
        return kFile;
    }
    wb.project = a.project;
    wb.target = absolute(wb.target);
    // Both this and the directory below come from the project name as given, not from the link's
    // target. If p.prj here links to /x/p.prj, the record is stored in /x, while the default
    // settings path is derived from p.prj and builds run here.
    wb.settingsPath = absolute(a.settings.empty() ? default_settings_path(a.project) : a.settings);
    wb.directory = directoryOf(absolute(a.project));
    wb.vmgate = executable_dir() + "vmgate";
    if (!read_settings(wb.settingsPath, wb.settings, error)) {
        std::fprintf(stderr, "quelt-workbench: %s\n", error.c_str());
        return kFile;
    }

    // Asks the script layer and not a.script, so the display checks below depend on whether a
    // script is really in force.
    const bool scripted = PmScriptName() != nullptr;
    if (!scripted && PmScriptError()) {
        std::fprintf(stderr, "quelt-workbench: %s\n", PmScriptError());
        return kFile;
    }
    const char *noDisplay = PmDisplayError();
    if (!scripted && noDisplay) {
        std::fprintf(stderr, "quelt-workbench: %s; the window needs a display or --script\n",
                     noDisplay);
        return kDisplay;
    }
    // Having no display error is not enough: the headless presenter shows nothing, so without a
    // script it ends with the same status as a display that fails.
    if (!scripted && std::string(PmPresenterName()) == "headless") {
        std::fprintf(stderr, "quelt-workbench: no display (DISPLAY is not set); the window needs "
                             "a display or --script\n");
        return kDisplay;
    }
    wb.module = PmRegisterResources(QueltResourceScript, QueltResourceScriptLength);
    // Builds run in the project's directory and the parser looks for the
    // files messages name from the current one: the same directory.
    if (chdir(wb.directory.c_str()) != 0) {
        std::perror(("quelt-workbench: " + wb.directory).c_str());
        return kFile;
    }

    HAB hab = WinInitialize(0);
    // Help for every window of the process: each dialog's own module gives
    // its panels (the workbench's windows here, the options dialogs in the
    // library).
    HELPINIT help{};
    help.cb = sizeof help;
    help.idHelpTable = QUELT_HELP_TABLE;
    help.pszHelpWindowTitle = "Quelt Workbench Help";
    HWND helpInstance = WinCreateHelpInstance(hab, &help);
    WinAssociateHelpInstance(helpInstance, HWND_DESKTOP);
    ULONG result = run_workbench(wb);
    WinDestroyHelpInstance(helpInstance);
    WinTerminate(hab);
    // Checked before the window's result, so a failed script gives status 3 even when the window
    // also reports DID_ERROR.
    if (!PmEndScript()) {
        std::fprintf(stderr, "quelt-workbench: %s\n", PmScriptError());
        return kFile;
    }
    if (result == DID_ERROR) {
        std::fprintf(stderr, "quelt-workbench: the window could not be shown\n");
        return kDisplay;
    }
    return kDone;
}

} // namespace

int main(int argc, char **argv) {
    CLI::App app{"quelt-workbench - the kit's graphical workbench: a project's options, builds "
                 "and compiler messages in one window"};
    // The options below are bound to these fields by reference and CLI11 writes into them during
    // parse, so the object has to stay in place until then.
    static Args args;
    app.add_option("PROJECT", args.project,
                   "Project file holding the options record (a new one starts from the "
                   "defaults; default untitled.prj)")
        ->check(names_a_file());
    app.add_option("--settings", args.settings,
                   "The build settings profile (default: PROJECT.ini beside the project)")
        ->check(names_a_file())
        ->option_text("FILE");
    app.add_option("--script", args.script,
                   "Drive the window and the dialogs from the script FILE (docs/scripts.md, "
                   "docs/workbench.md); needed without a display")
        ->check(names_a_file())
        ->option_text("FILE");
    app.add_option("--library", args.host.library,
                   "Load the library from PATH instead of libqueltopt.so beside the workbench")
        ->check(names_a_file())
        ->option_text("PATH");
    app.set_version_flag("--version", kVersion);
    app.footer(kFooter);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        // CLI11 reports --help and --version as exceptions too, with a success code; app.exit
        // prints their text, and output that could not be written turns the status into 3.
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
            const int status = app.exit(e);
            return output_written() ? status : kFile;
        }
        std::fprintf(stderr, "quelt-workbench: %s (see quelt-workbench --help)\n", e.what());
        return kUsage;
    }
    return run(args);
}
