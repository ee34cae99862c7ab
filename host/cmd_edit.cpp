// cmd_edit.cpp - quelt edit PROJECT [SOURCE] [--script FILE]: the options
// dialog on a project's stored record, as the workbench runs it.
//
// The project file holds the options record's bytes, nothing else; a project
// that does not exist yet starts from the defaults. A small workbench window
// of our own owns every dialog and message box, and its help instance makes
// HELP and F1 show the library's help panels. After OK the invocation
// string is printed alone on one line, and the record is stored only when
// "Save with Project" was checked, through a temporary file renamed over the
// project so that a failed write never leaves half a record in its place.
// A project that is a symbolic link is stored in the file the link names,
// and the link stays; the stored file keeps its mode and owner. Before the
// first dialog opens, the project is checked to be storable, so a session's
// work is never lost to a save that cannot be made. After CANCEL nothing is
// printed and nothing changes. Exit statuses: exit_status.h.
#include "commands.h"
#include "exit_status.h"
#include "invocation.h"
#include "library.h"
#include "project_file.h"

#include "pmwin.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct EditArgs {
    std::string project;
    std::string source;
    std::string script;
};

// The string the stored record gives, for the workbench window's line.
std::string currentString(const Library &lib, const std::vector<uint8_t> &record, bool fresh,
                          const std::string &source) {
    Invocation inv;
    bool built = build_invocation(lib, record, fresh, source.empty() ? nullptr : &source, inv);
    return built ? inv.text : std::string();
}

// The project's name in messages: with the file a link leads to.
std::string projectName(const std::string &project, const std::string &target) {
    return target == project ? project : project + " (a link to " + target + ")";
}

// The help the library leaves to its host: help table 400 of the module
// whose dialog asks, for the frame and every dialog it owns. Without it
// HELP and F1 do nothing, so a failure costs no more than that.
HWND createHelp(HAB hab, HWND frame) {
    HELPINIT init{};
    init.cb = sizeof init;
    init.hmodHelpTableModule = 0;
    init.idHelpTable = QUELT_HELP_TABLE;
    init.pszHelpWindowTitle = "Quelt Compiler Options Help";
    HWND help = WinCreateHelpInstance(hab, &init);
    if (help) WinAssociateHelpInstance(help, frame);
    return help;
}

int runEdit(const HostOptions &opts, const EditArgs &a) {
    Library lib;
    if (!load_library(opts, lib)) return EXIT_LIBRARY;
    if (!a.script.empty() && !PmLoadScript(a.script.c_str())) {
        std::fprintf(stderr, "quelt: %s\n", PmScriptError());
        return EXIT_FILE;
    }

    std::vector<uint8_t> record;
    RecordFile read = read_record(a.project, record, true);
    if (read == RecordFile::Refused) return EXIT_FILE;
    std::string target, error;
    if (!follow_project_links(a.project, target, error)) {
        std::fprintf(stderr, "quelt: %s\n", error.c_str());
        return EXIT_FILE;
    }
    if (!project_storable(target, error)) {
        std::fprintf(stderr, "quelt: %s cannot be stored: %s; no dialog was opened\n",
                     projectName(a.project, target).c_str(), error.c_str());
        return EXIT_FILE;
    }
    bool fresh = read == RecordFile::Missing;
    std::string shown = currentString(lib, record, fresh, a.source);
    // Room for the record the builder writes back, beside the bytes read.
    const uint32_t capacity = static_cast<uint32_t>(std::max(record.size(), kRecordRoom));
    record.resize(capacity, 0);
    const char *source = a.source.empty() ? nullptr : a.source.c_str();

    // Without a script (--script, or the one QUELT_SCRIPT names, which the
    // window system loads) a dialog needs the display DISPLAY names.
    const bool scripted = PmScriptName() != nullptr;
    if (!scripted && PmScriptError()) {
        std::fprintf(stderr, "quelt: %s\n", PmScriptError());
        return EXIT_FILE;
    }
    const char *noDisplay = PmDisplayError();
    if (!scripted && noDisplay) {
        std::fprintf(stderr, "quelt: %s; a dialog needs a display or --script\n", noDisplay);
        return EXIT_DISPLAY;
    }

    HAB hab = WinInitialize(0);
    std::string title = "quelt - " + a.project;
    HWND frame = PmCreateFrameWindow(title.c_str(), shown.c_str());
    HWND help = createHelp(hab, frame);

    std::vector<char> out(kStringRoom, '\0');
    char pgm[QUELT_PROGRAM_NAME_SIZE] = "";
    uint32_t len = capacity;
    uint32_t action = fresh ? QUELT_ACTION_DEFAULTS : 0u;
    int32_t rc = lib.getCompileOpts(frame, record.data(), &len, pgm, out.data(), kStringRoom, 0,
                                    nullptr, const_cast<char *>(source), &action);
    // The result says whether the main dialog was confirmed. The basic build
    // answers 0 to CANCEL as well; there only a build, which reports the
    // record's length in *MaxParml, tells that OK was pressed.
    bool confirmed = rc == QUELT_DONE && (!lib.basic || len != capacity);
    int status = EXIT_DONE;
    // Without a script PmEndScript has nothing to report.
    if (!PmEndScript()) {
        std::fprintf(stderr, "quelt: %s\n", PmScriptError());
        status = EXIT_FILE;
    } else if (rc == QUELT_NO_SPACE) {
        std::fprintf(stderr, "quelt: the options did not fit; nothing stored\n");
        status = EXIT_LIBRARY;
    } else if (!confirmed) {
        std::fprintf(stderr, "quelt: not confirmed, nothing changed%s\n",
                     !scripted && std::strcmp(PmPresenterName(), "headless") == 0
                         ? " (without a display a dialog needs --script)"
                         : "");
        status = EXIT_NOT_DONE;
    } else {
        WinSetWindowText(WinWindowFromID(frame, FID_CLIENT), out.data());
        std::printf("%s\n", out.data());
        if ((action & QUELT_ACTION_SAVE) && !store_project(target, record.data(), len, error)) {
            std::fprintf(stderr, "quelt: %s\n", error.c_str());
            status = EXIT_FILE;
        }
        // The record is stored either way: the person chose to save it.
        if (!output_written()) status = EXIT_FILE;
    }
    WinDestroyHelpInstance(help);
    PmDestroyWindow(frame);
    WinTerminate(hab);
    return status;
}

} // namespace

void add_edit_command(CLI::App &app, HostOptions &opts) {
    static EditArgs edit; // the parsed arguments outlive the parse
    EditArgs *args = &edit;
    auto *sub = app.add_subcommand("edit", "Edit a project's compiler options in the dialog");
    // An empty PROJECT would pass for a new project and then fail to store.
    sub->add_option("PROJECT", args->project, "Project file holding the options record")
        ->required()
        ->check(names_a_file());
    sub->add_option("SOURCE", args->source, "Source file named at the end of the string");
    sub->add_option("--script", args->script,
                    "Drive the dialogs from the script FILE (docs/scripts.md); needed without a "
                    "display")
        ->check(names_a_file())
        ->option_text("FILE");
    sub->footer(exit_status_help(CMD_EDIT));
    sub->callback([&opts, args] { opts.exitCode = runEdit(opts, *args); });
}
