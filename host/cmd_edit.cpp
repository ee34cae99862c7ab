// cmd_edit.cpp - quelt edit PROJECT [SOURCE] [--script FILE]: the options
// dialog on a project's stored record, as the workbench runs it.
//
// The project file holds the options record's bytes, nothing else; a project
// that does not exist yet starts from the defaults. A small workbench window
// of our own owns every dialog and message box. After OK the invocation
// string is printed alone on one line, and the record is stored only when
// "Save with Project" was checked, through a temporary file renamed over the
// project so that a failed write never leaves half a record in its place.
// After CANCEL nothing is printed and nothing changes.
//
// Exit status: 0 confirmed, 1 not confirmed (CANCEL, or no dialog could be
// shown), 2 an error (unreadable project, no space, script failure, write),
// 4 the display named cannot be opened.
#include "commands.h"
#include "invocation.h"
#include "library.h"

#include "pmwin.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kRecordCapacity = 32768; // far above the largest record
constexpr uint32_t kStringCapacity = 32768;

struct EditArgs {
    std::string project;
    std::string source;
    std::string script;
};

bool writeAll(int fd, const uint8_t *p, size_t n) {
    while (n > 0) {
        ssize_t k = write(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

// Writes the record beside the project and renames it over the project.
bool storeProject(const std::string &path, const uint8_t *data, size_t size, std::string &error) {
    std::string tmpl = path + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = mkstemp(name.data()); // created exclusively, mode 0600
    if (fd < 0) {
        error = path + ": cannot create a temporary file: " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    mode_t mode = 0644;
    if (stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = fchmod(fd, mode) == 0 && writeAll(fd, data, size) && fsync(fd) == 0;
    int saved = errno;
    ok = close(fd) == 0 && ok;
    if (ok && rename(name.data(), path.c_str()) == 0) return true;
    saved = saved ? saved : errno;
    unlink(name.data());
    error = path + ": cannot store the record: " + std::strerror(saved);
    return false;
}

// The string the stored record gives, for the workbench window's line.
std::string currentString(const Library &lib, const std::vector<uint8_t> &record, bool fresh,
                          const std::string &source) {
    Invocation inv;
    bool built = build_invocation(lib, record, fresh, source.empty() ? nullptr : &source, inv);
    return built ? inv.text : std::string();
}

int runEdit(const HostOptions &opts, const EditArgs &a) {
    Library lib;
    if (!load_library(opts, lib)) return 2;
    if (!a.script.empty() && !PmLoadScript(a.script.c_str())) {
        std::fprintf(stderr, "quelt: %s\n", PmScriptError());
        return 2;
    }

    std::vector<uint8_t> record;
    RecordFile read = read_record(a.project, record, true);
    if (read == RecordFile::Refused) return 2;
    if (record.size() >= kRecordCapacity) {
        std::fprintf(stderr, "quelt: %s: too large for an options record\n", a.project.c_str());
        return 2;
    }
    bool fresh = read == RecordFile::Missing;
    std::string shown = currentString(lib, record, fresh, a.source);
    record.resize(kRecordCapacity, 0);
    const char *source = a.source.empty() ? nullptr : a.source.c_str();
    std::string error;

    // Without a script a dialog needs the display DISPLAY names.
    const char *envScript = std::getenv("QUELT_SCRIPT");
    const char *noDisplay = PmDisplayError();
    if (a.script.empty() && !(envScript && *envScript) && noDisplay) {
        std::fprintf(stderr, "quelt: %s; a dialog needs a display or --script\n", noDisplay);
        return 4;
    }

    HAB hab = WinInitialize(0);
    std::string title = "quelt - " + a.project;
    HWND frame = PmCreateFrameWindow(title.c_str(), shown.c_str());

    std::vector<char> out(kStringCapacity, '\0');
    char pgm[260] = "";
    uint32_t len = kRecordCapacity;
    uint32_t action = fresh ? QUELT_ACTION_DEFAULTS : 0u;
    int32_t rc = lib.getCompileOpts(frame, record.data(), &len, pgm, out.data(), kStringCapacity, 0,
                                    nullptr, const_cast<char *>(source), &action);
    // The builder reports the record's length; an untouched length means no
    // OK (the basic build answers 0 to CANCEL as well).
    bool built = len != kRecordCapacity;

    int status = 0;
    // A script named by --script or by QUELT_SCRIPT (loaded at the first
    // dialog); without one PmEndScript has nothing to report.
    if (!PmEndScript()) {
        std::fprintf(stderr, "quelt: %s\n", PmScriptError());
        status = 2;
    } else if (rc == QUELT_NO_SPACE) {
        std::fprintf(stderr, "quelt: the options did not fit; nothing stored\n");
        status = 2;
    } else if (rc != QUELT_DONE || !built) {
        const char *script = std::getenv("QUELT_SCRIPT");
        bool noScript = a.script.empty() && !(script && *script);
        std::fprintf(stderr, "quelt: not confirmed, nothing changed%s\n",
                     noScript && std::strcmp(PmPresenterName(), "headless") == 0
                         ? " (without a display a dialog needs --script)"
                         : "");
        status = 1;
    } else {
        WinSetWindowText(WinWindowFromID(frame, FID_CLIENT), out.data());
        std::printf("%s\n", out.data());
        if ((action & QUELT_ACTION_SAVE) && !storeProject(a.project, record.data(), len, error)) {
            std::fprintf(stderr, "quelt: %s\n", error.c_str());
            status = 2;
        }
        // The record is stored either way: the person chose to save it.
        if (!output_written()) status = 2;
    }
    PmDestroyWindow(frame);
    WinTerminate(hab);
    return status;
}

} // namespace

void add_edit_command(CLI::App &app, HostOptions &opts) {
    static EditArgs edit; // the parsed arguments outlive the parse
    EditArgs *args = &edit;
    auto *sub = app.add_subcommand("edit", "Edit a project's compiler options in the dialog");
    sub->add_option("PROJECT", args->project, "Project file holding the options record")
        ->required();
    sub->add_option("SOURCE", args->source, "Source file named at the end of the string");
    sub->add_option("--script", args->script,
                    "Drive the dialogs from the script FILE (docs/scripts.md); needed without a "
                    "display")
        ->option_text("FILE");
    sub->callback([&opts, args] { opts.exitCode = runEdit(opts, *args); });
}
