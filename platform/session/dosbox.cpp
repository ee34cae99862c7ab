/*
 * dosbox.cpp - DOS sessions run by DOSBox (see dossession.h).
 *
 * DOSBox reads its configuration from the session directory, through the
 * descriptor it inherits, and its [autoexec] section mounts the drives,
 * sets PATH and starts RUNS.BAT, which runs the program once per tail and
 * quits. (DOSBox holds [autoexec] in 4 KiB: some 75 runs would not fit
 * there.) DOSBox's shell expands '%' and takes
 * redirections in the lines it runs, so the program's command tail never
 * passes through it: it stands in START.TAI.
 */
#include "dossession.h"
#include "session_start.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr const char *TAIL_FILE = "START.TAI";
constexpr const char *CONFIG_FILE = "DOSBOX.CNF";
constexpr const char *RUNS_FILE = "RUNS.BAT";

/* Everything but the drives and the run: no sound, no devices a command
   does not need, the fastest CPU the host gives. */
constexpr const char *CONFIG = "[sdl]\n"
                               "fullscreen=false\n"
                               "output=surface\n"
                               "autolock=false\n"
                               "waitonerror=false\n"
                               "priority=normal,normal\n"
                               "[dosbox]\n"
                               "memsize=16\n"
                               "[cpu]\n"
                               "core=auto\n"
                               "cycles=max\n"
                               "[mixer]\n"
                               "nosound=true\n"
                               "[midi]\n"
                               "mpu401=none\n"
                               "mididevice=none\n"
                               "[sblaster]\n"
                               "sbtype=none\n"
                               "oplmode=none\n"
                               "[gus]\n"
                               "gus=false\n"
                               "[speaker]\n"
                               "pcspeaker=false\n"
                               "tandy=off\n"
                               "disney=false\n"
                               "[joystick]\n"
                               "joysticktype=none\n"
                               "[serial]\n"
                               "serial1=disabled\n"
                               "serial2=disabled\n"
                               "serial3=disabled\n"
                               "serial4=disabled\n"
                               "[dos]\n"
                               "xms=true\n"
                               "ems=true\n"
                               "umb=true\n"
                               "keyboardlayout=none\n"
                               "[ipx]\n"
                               "ipx=false\n";

bool valid_tail(const char *tail) {
    std::string_view t = tail ? tail : "";
    return t.size() <= DOS_TAIL_MAX && t.find_first_of("\r\n") == std::string_view::npos;
}

bool valid_path(const char *path) {
    std::string_view p = path ? path : "";
    return p.find_first_of("%<>|\"\r\n") == std::string_view::npos;
}

/* The program's name on the session drive: its file name in upper case,
   which must be an 8.3 name; empty when it is none. */
std::string dos_name(const char *host_path) {
    std::string_view p = host_path;
    size_t slash = p.rfind('/');
    std::string_view file = slash == std::string_view::npos ? p : p.substr(slash + 1);
    size_t dot = file.find('.');
    std::string_view base = file.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? "" : file.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3 ||
        ext.find('.') != std::string_view::npos)
        return "";
    std::string name;
    for (char c : file) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-' || c == '.';
        if (!ok) return "";
        name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return name;
}

/* Writes `data` as the new file `name` in `dir`; 0 or errno. */
int write_new(int dir, const char *name, std::string_view data) {
    int fd = openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    int err = 0;
    for (size_t done = 0; done < data.size();) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (close(fd) != 0 && !err) err = errno;
    return err;
}

/* The contents of the file `path`; false when it cannot be read. */
bool read_all(const char *path, std::string &data) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[16384];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        data.append(buf, static_cast<size_t>(n));
    }
    int err = errno;
    close(fd);
    errno = err;
    return n == 0;
}

/* The emulator's path: as given when it holds a '/' (empty when nothing is
   there), else the first executable file of that name on PATH; empty when
   there is none. */
std::string find_emulator(const char *name) {
    std::string want = name && *name ? name : "dosbox";
    struct stat st;
    if (want.find('/') != std::string::npos) return stat(want.c_str(), &st) == 0 ? want : "";
    const char *path = getenv("PATH");
    std::string_view dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!dirs.empty()) {
        size_t colon = dirs.find(':');
        std::string dir(dirs.substr(0, colon));
        dirs = colon == std::string_view::npos ? "" : dirs.substr(colon + 1);
        std::string candidate = (dir.empty() ? "." : dir) + "/" + want;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

std::string fd_path(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

std::string tail_file(unsigned k) {
    char name[13];
    DosTailFileName(k, name);
    return name;
}

/* The drive the program starts on: C: when there is one. */
char start_drive(const DOSSETTINGS &dos) {
    return dos.Drives['C' - 'A'] >= 0 ? 'C' : dos.SessionDrive;
}

/* The batch file of the runs of the program: one per tail, each tail file
   deleted once its run has ended (DOS has closed the run's files by then),
   then DOSBox quits. Each run starts at the root of the start drive, where
   the first one did, whatever drive or directory the one before it left
   current. */
std::string runs(const DOSSETTINGS &dos, const std::string &program, size_t count) {
    std::string at = std::string(1, dos.SessionDrive) + ":\\";
    std::string start = std::string(1, start_drive(dos)) + ":\r\ncd \\\r\n";
    std::string lines = "@echo off\r\n";
    for (size_t k = 0; k < count; ++k) {
        std::string tail = at + tail_file(static_cast<unsigned>(k));
        if (k > 0) lines += start;
        lines += at + program + " @" + tail + "\r\n";
        lines += "del " + tail + "\r\n";
    }
    return lines + "exit\r\n";
}

size_t more_inputs(const DOSSETTINGS &dos) {
    size_t n = 0;
    while (dos.MoreInputs && dos.MoreInputs[n])
        ++n;
    return n;
}

std::string autoexec(const DOSSETTINGS &dos) {
    std::string lines = "[autoexec]\n@echo off\n";
    for (int i = 0; i < DOS_DRIVES; ++i)
        if (dos.Drives[i] >= 0 && 'A' + i != dos.SessionDrive)
            lines += "mount " + std::string(1, static_cast<char>('a' + i)) + " " +
                     fd_path(dos.Drives[i]) + " >nul\n";
    char drive = static_cast<char>(dos.SessionDrive - 'A' + 'a');
    lines += "mount " + std::string(1, drive) + " " + fd_path(dos.SessionDir) + " >nul\n";
    if (dos.Path && *dos.Path) lines += "set PATH=" + std::string(dos.Path) + "\n";
    for (const char *const *v = dos.Environment; v && *v; ++v)
        lines += "set " + std::string(*v) + "\n";
    /* Temporary files stay on the session's own drive, so that the tools of
       sessions running side by side never meet in one directory. */
    std::string own = std::string(1, dos.SessionDrive) + ":\\";
    lines += "set TMP=" + own + "\nset TEMP=" + own + "\n";
    lines += std::string(1, start_drive(dos)) + ":\n";
    return lines + own + RUNS_FILE + "\n";
}

bool valid_settings(const DOSSETTINGS *dos) {
    if (!dos || dos->SessionDir < 0 || dos->SessionDrive < 'A' || dos->SessionDrive > 'Y')
        return false;
    if (dos->Drives[dos->SessionDrive - 'A'] >= 0 || dos->Drives['Z' - 'A'] >= 0) return false;
    for (const char *const *v = dos->Environment; v && *v; ++v)
        if (!valid_path(*v) || !strchr(*v, '=') || **v == '=') return false;
    return valid_path(dos->Path);
}

/* The caller's environment with SDL's drivers chosen for the session. */
std::vector<std::string> session_environment(bool windowed) {
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        std::string_view v = *e;
        if (v.rfind("SDL_VIDEODRIVER=", 0) == 0 || v.rfind("SDL_AUDIODRIVER=", 0) == 0) continue;
        env.emplace_back(v);
    }
    env.emplace_back("SDL_AUDIODRIVER=dummy");
    if (!windowed) env.emplace_back("SDL_VIDEODRIVER=dummy");
    return env;
}

/* What the guard removes when vmgate is gone. */
struct Guarded {
    int dir;
    const char *path;
};

/* Leads the session with DOSBox as its child: ends with it, or, when the
   session's creator has ended first, kills it and removes the session
   directory. */
[[noreturn]] void guard_session(pid_t program, pid_t starter, const void *arg) {
    const Guarded *g = static_cast<const Guarded *>(arg);
    sigset_t wake;
    sigemptyset(&wake);
    sigaddset(&wake, SIGCHLD);
    sigaddset(&wake, SESSION_GUARD_SIGNAL);
    for (;;) {
        int status = 0;
        if (waitpid(program, &status, WNOHANG) == program)
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        if (getppid() != starter) {
            kill(program, SIGKILL);
            while (waitpid(program, nullptr, 0) < 0 && errno == EINTR) {
            }
            DosRemoveSessionDir(g->dir, g->path);
            _exit(127);
        }
        sigwaitinfo(&wake, nullptr);
    }
}

/* How deep empty_dir goes: deeper than a DOS path (at most 80 characters,
   R:\A\B\...) reaches, and a bound on the stack it takes in a signal
   handler. */
constexpr int EMPTY_DIR_DEPTH = 48;

/* Removes what the directory open on `dir` holds, subdirectories with what
   they hold, through descriptors only: a subdirectory is opened by its name
   in its parent without following a link, and a link is removed as a link,
   so nothing outside the directory is touched. Async-signal-safe. */
void empty_dir(int dir, int depth) {
    /* Removing entries while reading the directory may skip some: read it
       again until a pass removes nothing. */
    for (int pass = 0; pass < 8; ++pass) {
        lseek(dir, 0, SEEK_SET);
        int removed = 0;
        alignas(8) char buf[1024];
        long n;
        while ((n = syscall(SYS_getdents64, dir, buf, sizeof buf)) > 0)
            for (long off = 0; off < n;) {
                /* linux_dirent64: ino (8), off (8), reclen (2), type (1), name */
                unsigned short reclen;
                memcpy(&reclen, buf + off + 16, sizeof reclen);
                const char *name = buf + off + 19;
                off += reclen;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
                if (unlinkat(dir, name, 0) == 0) {
                    ++removed;
                    continue;
                }
                int sub = depth < EMPTY_DIR_DEPTH
                              ? openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                              : -1;
                if (sub >= 0) {
                    empty_dir(sub, depth + 1);
                    close(sub);
                }
                if (unlinkat(dir, name, AT_REMOVEDIR) == 0) ++removed;
            }
        if (removed == 0) break;
    }
}

} // namespace

extern "C" ULONG DosStartDosSession(const STARTDATA *psd, const DOSSETTINGS *dos, ULONG *pidSession,
                                    PID *ppid) {
    if (!psd || psd->Length != STARTDATA_LENGTH_BASIC || psd->Related != SSF_RELATED_CHILD ||
        psd->SessionType != SSF_TYPE_WINDOWEDVDM || !psd->PgmName || !pidSession ||
        !valid_settings(dos))
        return ERROR_INVALID_PARAMETER;
    if (!valid_tail(psd->PgmInputs) || more_inputs(*dos) > DOS_MORE_INPUTS)
        return ERROR_INVALID_PARAMETER;
    for (size_t k = 0; k < more_inputs(*dos); ++k)
        if (!valid_tail(dos->MoreInputs[k])) return ERROR_INVALID_PARAMETER;
    std::string program = dos_name(psd->PgmName);
    if (program.empty()) return ERROR_INVALID_PARAMETER;
    std::string emulator = find_emulator(dos->Emulator);
    if (emulator.empty()) return ERROR_DOS_NO_EMULATOR;

    std::string code;
    if (!read_all(psd->PgmName, code)) return session_start_error(errno);
    std::string config = std::string(CONFIG) + autoexec(*dos);
    std::string batch = runs(*dos, program, 1 + more_inputs(*dos));
    const struct {
        const char *name;
        std::string_view data;
    } files[] = {
        {program.c_str(), code},
        {TAIL_FILE, psd->PgmInputs ? psd->PgmInputs : ""},
        {CONFIG_FILE, config},
        {RUNS_FILE, batch},
    };
    for (const auto &f : files)
        if (int err = write_new(dos->SessionDir, f.name, f.data)) return session_start_error(err);
    for (size_t k = 0; k < more_inputs(*dos); ++k)
        if (int err = write_new(dos->SessionDir, tail_file(static_cast<unsigned>(k + 1)).c_str(),
                                dos->MoreInputs[k]))
            return session_start_error(err);

    std::vector<int> keep = {dos->SessionDir};
    for (int fd : dos->Drives)
        if (fd >= 0) keep.push_back(fd);
    std::string conf = fd_path(dos->SessionDir) + "/" + CONFIG_FILE;
    char *argv[] = {emulator.data(), const_cast<char *>("-conf"), conf.data(), nullptr};
    std::vector<std::string> env = session_environment(dos->Windowed != 0);
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    Guarded guarded = {dos->SessionDir, dos->SessionPath};
    SessionProgram start = {emulator.c_str(),
                            argv,
                            envp.data(),
                            keep.data(),
                            static_cast<int>(keep.size()),
                            true,
                            dos->SessionPath ? guard_session : nullptr,
                            &guarded,
                            dos->LogFd > 2 ? dos->LogFd : -1};
    return start_session_program(start, pidSession, ppid);
}

extern "C" void DosTailFileName(unsigned k, char name[13]) {
    if (k == 0) {
        memcpy(name, TAIL_FILE, strlen(TAIL_FILE) + 1);
        return;
    }
    memcpy(name, "START000.TAI", 13);
    name[5] = static_cast<char>('0' + k / 100 % 10);
    name[6] = static_cast<char>('0' + k / 10 % 10);
    name[7] = static_cast<char>('0' + k % 10);
}

extern "C" int DosRemoveSessionDir(int dir, const char *path) {
    int saved = errno;
    if (dir >= 0) empty_dir(dir, 0);
    struct stat named, held;
    bool same = dir >= 0 && path && lstat(path, &named) == 0 && fstat(dir, &held) == 0 &&
                S_ISDIR(named.st_mode) && named.st_dev == held.st_dev &&
                named.st_ino == held.st_ino;
    int result = !same ? ENOENT : rmdir(path) == 0 ? 0 : errno;
    errno = saved;
    return result;
}

extern "C" ULONG DosPauseDosSession(ULONG idSession, int pause) {
    if (idSession == 0 || idSession > 0x7FFFFFFFu) return ERROR_SMG_SESSION_NOT_FOUND;
    /* DOSBox is the guard's one child: /proc/ID/task/ID/children. While the
       guard has not reaped it, its process id cannot go to another. */
    char path[64] = "/proc/";
    size_t len = 6;
    char digits[12];
    int d = 0;
    for (ULONG v = idSession; v; v /= 10)
        digits[d++] = static_cast<char>('0' + v % 10);
    for (int round = 0; round < 2; ++round) {
        for (int i = d; i > 0;)
            path[len++] = digits[--i];
        const char *part = round == 0 ? "/task/" : "/children";
        while (*part)
            path[len++] = *part++;
    }
    path[len] = 0;
    int saved = errno;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    char buf[64];
    ssize_t n = fd < 0 ? -1 : read(fd, buf, sizeof buf - 1);
    if (fd >= 0) close(fd);
    long child = 0;
    for (ssize_t i = 0; i < n && buf[i] >= '0' && buf[i] <= '9'; ++i)
        child = child * 10 + (buf[i] - '0');
    ULONG result = child > 0 && kill(static_cast<pid_t>(child), pause ? SIGSTOP : SIGCONT) == 0
                       ? NO_ERROR
                       : ERROR_SMG_SESSION_NOT_FOUND;
    errno = saved;
    return result;
}
