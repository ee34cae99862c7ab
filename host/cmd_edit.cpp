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

#include "pmwin.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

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

std::string directoryOf(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a project name stands for: symbolic links are followed to the
// file they name, which need not exist yet, so that the record is stored
// there and the link stays a link.
bool followLinks(const std::string &path, std::string &target, std::string &error) {
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char buf[PATH_MAX + 1];
        ssize_t n = readlink(target.c_str(), buf, sizeof buf);
        if (n <= 0 || n == static_cast<ssize_t>(sizeof buf)) {
            int why = n < 0 ? errno : n == 0 ? ENOENT : ENAMETOOLONG;
            error = target + ": cannot read the link: " + std::strerror(why);
            return false;
        }
        std::string link(buf, static_cast<size_t>(n));
        target = link[0] == '/' || target.find('/') == std::string::npos
                     ? link
                     : target.substr(0, target.rfind('/') + 1) + link;
    }
    error = path + ": " + std::strerror(ELOOP);
    return false;
}

// Whether the record can be stored at target (the project with its links
// followed): the file, when it exists, must be an ordinary file its user may
// write and that belongs to that user (storing makes a new file, which
// would otherwise change hands); its directory must take a new file.
bool checkStorable(const std::string &target, std::string &error) {
    struct stat st {};
    if (stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            error = "is not an ordinary file";
            return false;
        }
        if (access(target.c_str(), W_OK) != 0) {
            error = std::string(std::strerror(errno)) + " (the file is read-only)";
            return false;
        }
        if (geteuid() != 0 && st.st_uid != geteuid()) {
            error = "it belongs to another user, and storing it would make it yours";
            return false;
        }
    } else if (errno != ENOENT) {
        error = std::strerror(errno);
        return false;
    }
    std::string dir = directoryOf(target);
    if (access(dir.c_str(), W_OK | X_OK) != 0) {
        error = "directory " + dir + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// The mode and owner the stored file gets: those of the file it replaces,
// or those of a new file.
struct Keep {
    bool replaces = false;
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};

Keep keepOf(const std::string &target) {
    Keep k;
    struct stat st {};
    if (stat(target.c_str(), &st) == 0) {
        k.replaces = true;
        k.mode = st.st_mode & 07777;
        k.uid = st.st_uid;
        k.gid = st.st_gid;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        k.mode = 0666 & ~mask;
    }
    return k;
}

// Gives the new file the old one's owner and group. A group the user does
// not belong to cannot be given (EPERM): the file then has the user's.
bool keepOwner(int fd, const Keep &k) {
    if (!k.replaces) return true;
    return fchown(fd, k.uid, k.gid) == 0 || errno == EPERM;
}

// The new file is made beside target under a short name of its own, so
// that any name the project may have leaves room for it.
std::string temporaryTemplate(const std::string &target) {
    std::string dir = directoryOf(target);
    return (dir == "/" ? dir : dir + "/") + ".quelt-XXXXXX";
}

// Writes the record beside target and renames it over target.
bool storeProject(const std::string &target, const uint8_t *data, size_t size, std::string &error) {
    std::string tmpl = temporaryTemplate(target);
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    Keep keep = keepOf(target);
    int fd = mkstemp(name.data()); // created exclusively, mode 0600
    if (fd < 0) {
        error = target + ": cannot create a temporary file: " + std::strerror(errno);
        return false;
    }
    errno = 0;
    bool ok = keepOwner(fd, keep) && fchmod(fd, keep.mode) == 0 && writeAll(fd, data, size) &&
              fsync(fd) == 0;
    int saved = errno;
    ok = close(fd) == 0 && ok;
    if (ok && rename(name.data(), target.c_str()) == 0) {
        // Make the rename itself durable; the record is safe in either name.
        int dir = open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            fsync(dir);
            close(dir);
        }
        return true;
    }
    saved = saved ? saved : errno;
    unlink(name.data());
    error = target + ": cannot store the record: " + std::strerror(saved);
    return false;
}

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
    if (!followLinks(a.project, target, error)) {
        std::fprintf(stderr, "quelt: %s\n", error.c_str());
        return EXIT_FILE;
    }
    if (!checkStorable(target, error)) {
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
        if ((action & QUELT_ACTION_SAVE) && !storeProject(target, record.data(), len, error)) {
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
