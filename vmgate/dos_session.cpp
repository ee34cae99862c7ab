/*
 * dos_session.cpp - vmgate's DOS sessions (see dos_session.h).
 *
 * Environment:
 *   VMGATE_SESSION     "dos" for a DOS session
 *   VMGATE_DOSBOX      the DOSBox program (default: dosbox on PATH)
 *   VMGATE_DOS_WINDOW  "0": headless even with a display
 *   VMGATE_DOS_DRIVES  drives named by the user, "C=.;E=/opt/c600"
 *   VMGATE_DOS_PATH    ';'-separated: a host directory (an absolute path)
 *                      becomes the next free drive from D: and goes on the
 *                      DOS PATH as that drive's root; anything else is a DOS
 *                      directory put on PATH as it stands. Z:\ comes last.
 *   (drive_map.h has the rules of both.)
 *   VMGATE_DOS_ENV     ';'-separated names of variables of vmgate's own
 *                      environment that are set in the DOS session too
 */
#include "dos_session.h"
#include "dossession.h"
#include "drive_map.h"
#include "relay.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char SESSION_DRIVE = dosnames::SESSION_DRIVE;
constexpr size_t RELAY_NAME_LEN = relay::NAME_LEN;
/* The relay file's DOS path and one blank come first in the tail. */
constexpr size_t DOS_LINE_MAX = DOS_TAIL_MAX - (3 + RELAY_NAME_LEN + 1);
/* What PATH and the variables of VMGATE_DOS_ENV may take together of
   DOSBox's environment (about 1 KiB). */
constexpr size_t DOS_ENV_MAX = 1000;

/* What remove_session_dir removes: set once the directory exists. Its
   descriptor is the directory made, whatever happens to the name. */
char session_dir[PATH_MAX];
int session_fd = -1;

/* Descriptors of the session's drives, closed when vmgate ends. */
int open_dir(const char *path) {
    return open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

/* Opens the session's drives (see drive_map.h) into `dos` and gives its DOS
   PATH; false (with a message) for settings that cannot be used or a
   directory that cannot be opened. */
bool open_drives(DOSSETTINGS &dos, std::string &path) {
    dosnames::SessionDrives drives;
    std::string error;
    if (!dosnames::session_drive_map(getenv("VMGATE_DOS_DRIVES"), "VMGATE_DOS_DRIVES",
                                     getenv("VMGATE_DOS_PATH"), drives, error)) {
        fprintf(stderr, "vmgate: %s\n", error.c_str());
        return false;
    }
    for (int i = 0; i < dosnames::DRIVES; ++i) {
        if (drives.dir[i].empty()) continue;
        dos.Drives[i] = open_dir(drives.dir[i].c_str());
        if (dos.Drives[i] >= 0) continue;
        if (drives.origin[i] == "the current directory")
            fprintf(stderr, "vmgate: the current directory cannot be drive C: %s\n",
                    strerror(errno));
        else
            fprintf(stderr, "vmgate: %s: %s\n", drives.origin[i].c_str(), strerror(errno));
        return false;
    }
    path = drives.path;
    return true;
}

/* The variables VMGATE_DOS_ENV names, "NAME=VALUE" each; false (with a
   message) for one that is not set or cannot stand in DOS's environment,
   or when they and PATH would not fit DOSBox's environment. */
bool dos_environment(const std::string &path, std::vector<std::string> &vars) {
    const char *value = getenv("VMGATE_DOS_ENV");
    std::string_view list = value ? value : "";
    /* "PATH=...", and "TMP=R:\" and "TEMP=R:\", which the session sets
       itself, each with its NUL */
    size_t used = 5 + path.size() + 1 + 8 + 9;
    while (!list.empty()) {
        size_t semi = list.find(';');
        std::string name(list.substr(0, semi));
        list = semi == std::string_view::npos ? "" : list.substr(semi + 1);
        if (name.empty()) continue;
        const char *v = name.find_first_of("=%<>|\"\r\n ") == std::string::npos
                            ? getenv(name.c_str())
                            : nullptr;
        if (!v) {
            fprintf(stderr, "vmgate: VMGATE_DOS_ENV: %s is no variable of the environment\n",
                    name.c_str());
            return false;
        }
        if (std::string_view(v).find_first_of("%<>|\"\r\n") != std::string_view::npos) {
            fprintf(stderr,
                    "vmgate: VMGATE_DOS_ENV: the value of %s holds %% < > | \" or a line break, "
                    "which DOS's environment cannot take\n",
                    name.c_str());
            return false;
        }
        std::string upper;
        for (char c : name)
            upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        vars.push_back(upper + "=" + v);
        used += vars.back().size() + 1;
    }
    if (used <= DOS_ENV_MAX) return true;
    fprintf(stderr,
            "vmgate: VMGATE_DOS_ENV: PATH and the variables would take %zu bytes of the DOS "
            "environment; DOSBox holds at most %zu\n",
            used, DOS_ENV_MAX);
    return false;
}

bool windowed() {
    const char *display = getenv("DISPLAY");
    const char *window = getenv("VMGATE_DOS_WINDOW");
    return display && *display && !(window && strcmp(window, "0") == 0);
}

} // namespace

bool dos_session_wanted(bool *dos) {
    const char *kind = getenv("VMGATE_SESSION");
    std::string_view k = kind ? kind : "";
    *dos = k == "dos";
    if (*dos || k.empty() || k == "posix") return true;
    fprintf(stderr, "vmgate: VMGATE_SESSION is %s; it can be dos or posix\n", kind);
    return false;
}

bool dos_line_fits(const std::string &cmdline) {
    if (cmdline.find_first_of("\r\n") != std::string::npos) {
        fputs("vmgate: a DOS command line cannot hold a line break\n", stderr);
        return false;
    }
    if (cmdline.size() <= DOS_LINE_MAX) return true;
    fprintf(stderr,
            "vmgate: the command line is %zu characters long; a DOS session takes at most %zu\n",
            cmdline.size(), DOS_LINE_MAX);
    return false;
}

std::string make_session_dir(const std::string &tmpdir) {
    std::string templ = (tmpdir.back() == '/' ? tmpdir : tmpdir + "/") + "vmgate.XXXXXX";
    if (templ.size() >= sizeof session_dir) {
        errno = ENAMETOOLONG;
        return "";
    }
    if (!mkdtemp(templ.data())) return "";
    /* In a directory others may write to, the name can be taken over before
       it is opened: what is opened must be a directory as mkdtemp makes
       them, vmgate's own and closed to everybody else. A name taken over is
       left alone (the directory made lives on, empty, under another name). */
    int fd = open(templ.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        if (fd >= 0) close(fd);
        fprintf(stderr, "vmgate: the new session directory %s was replaced by another\n",
                templ.c_str());
        errno = EEXIST;
        return "";
    }
    session_fd = fd;
    memcpy(session_dir, templ.c_str(), templ.size() + 1);
    return templ;
}

int session_dir_fd() {
    return session_fd;
}

STARTDATA vmexec_start_data(const char *program, const char *inputs) {
    STARTDATA sd = {};
    sd.Length = STARTDATA_LENGTH_BASIC;
    sd.Related = SSF_RELATED_CHILD;
    sd.FgBg = SSF_FGBG_BACK;
    sd.TraceOpt = SSF_TRACEOPT_NONE;
    sd.PgmTitle = "Vantor DOS Client";
    sd.PgmName = program;
    sd.PgmInputs = inputs;
    sd.TermQ = 0;
    sd.Environment = nullptr;
    sd.InheritOpt = SSF_INHERTOPT_PARENT;
    sd.SessionType = SSF_TYPE_WINDOWEDVDM;
    return sd;
}

ULONG start_dos_session(const std::string &program, const std::string &relay_name,
                        const std::string &cmdline, ULONG *sess_id, PID *pid) {
    return start_dos_session_list(program, {relay_name}, {cmdline}, sess_id, pid);
}

bool dos_run_ended(unsigned k) {
    char name[13];
    DosTailFileName(k, name);
    return session_fd >= 0 && faccessat(session_fd, name, F_OK, AT_SYMLINK_NOFOLLOW) != 0 &&
           errno == ENOENT;
}

namespace {

/* What tells why a session ended before its program ran: DOSBox's own
   messages, kept in memory instead of /dev/null, and which of its files in
   the session directory were read (inotify), VMEXEC.COM by DOSBox loading
   it, the tail file by VMEXEC.COM running. */
int dosbox_log = -1;
int start_watch = -1;
std::string program_file;
bool program_read = false, tail_read = false;

void watch_start(const std::string &program) {
    for (int *fd : {&dosbox_log, &start_watch})
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    size_t slash = program.rfind('/');
    program_file = program.substr(slash == std::string::npos ? 0 : slash + 1);
    for (char &c : program_file)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    program_read = tail_read = false;
    dosbox_log = memfd_create("dosbox-messages", MFD_CLOEXEC);
    start_watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (start_watch >= 0 && inotify_add_watch(start_watch, session_dir, IN_ACCESS) < 0) {
        close(start_watch);
        start_watch = -1;
    }
}

/* The last lines DOSBox wrote that are not its usual greeting, "; " between
   them. */
std::string last_messages(int fd) {
    char buf[4096];
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return "";
    off_t from = std::max<off_t>(0, st.st_size - static_cast<off_t>(sizeof buf));
    ssize_t n = pread(fd, buf, sizeof buf, from);
    std::vector<std::string> lines;
    std::string line;
    for (ssize_t i = 0; i < n; ++i) {
        char c = buf[i];
        if (c != '\n' && c != '\r') {
            if (static_cast<unsigned char>(c) >= ' ') line += c;
            continue;
        }
        static const char *const usual[] = {"DOSBox version", "Copyright",       "---",
                                            "CONFIG:",        "Your fullscreen", "Please edit",
                                            "MIXER:",         "MIDI:",           "SHELL:"};
        bool plain = !line.empty();
        for (const char *u : usual)
            if (line.rfind(u, 0) == 0) plain = false;
        if (plain) lines.push_back(line);
        line.clear();
    }
    if (!line.empty()) lines.push_back(line);
    std::string said;
    for (size_t k = lines.size() > 3 ? lines.size() - 3 : 0; k < lines.size(); ++k)
        said += (said.empty() ? "" : "; ") + lines[k];
    return said;
}

} // namespace

DosStartReport dos_start_report() {
    alignas(inotify_event) char buf[4096];
    ssize_t n;
    char tail[13];
    DosTailFileName(0, tail);
    while (start_watch >= 0 && (n = read(start_watch, buf, sizeof buf)) > 0)
        for (ssize_t at = 0; at < n;) {
            const inotify_event *e = reinterpret_cast<const inotify_event *>(buf + at);
            at += static_cast<ssize_t>(sizeof *e + e->len);
            if (e->mask & IN_Q_OVERFLOW) program_read = tail_read = true;
            if (e->len == 0) continue;
            program_read = program_read || program_file == e->name;
            tail_read = tail_read || strcmp(tail, e->name) == 0;
        }
    return {program_read, tail_read, last_messages(dosbox_log)};
}

ULONG start_dos_session_list(const std::string &program,
                             const std::vector<std::string> &relay_names,
                             const std::vector<std::string> &cmdlines, ULONG *sess_id, PID *pid) {
    DOSSETTINGS dos = {};
    for (int &fd : dos.Drives)
        fd = -1;
    dos.SessionDrive = SESSION_DRIVE;
    dos.SessionPath = session_dir;
    dos.Emulator = getenv("VMGATE_DOSBOX");
    dos.Windowed = windowed();
    std::string path;
    if (!open_drives(dos, path)) return DOS_SETTINGS_REFUSED;
    dos.Path = path.c_str();
    std::vector<std::string> vars;
    if (!dos_environment(path, vars)) return DOS_SETTINGS_REFUSED;
    std::vector<const char *> env;
    for (const std::string &v : vars)
        env.push_back(v.c_str());
    env.push_back(nullptr);
    dos.Environment = env.data();

    /* The session directory as it was made: its descriptor is what DOSBox
       mounts, so the drive is this directory whatever happens to its name. */
    dos.SessionDir = session_fd;

    std::vector<std::string> tails;
    for (size_t k = 0; k < cmdlines.size(); ++k)
        tails.push_back(std::string(1, SESSION_DRIVE) + ":\\" + relay_names[k] + " " + cmdlines[k]);
    std::vector<const char *> more;
    for (size_t k = 1; k < tails.size(); ++k)
        more.push_back(tails[k].c_str());
    more.push_back(nullptr);
    dos.MoreInputs = more.data();
    watch_start(program);
    dos.LogFd = dosbox_log;
    const STARTDATA sd = vmexec_start_data(program.c_str(), tails.empty() ? "" : tails[0].c_str());
    return DosStartDosSession(&sd, &dos, sess_id, pid);
}

void remove_session_dir() {
    if (!session_dir[0]) return;
    DosRemoveSessionDir(session_fd, session_dir);
    session_dir[0] = 0;
}
