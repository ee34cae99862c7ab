/*
 * session.cpp - the session manager: child sessions as POSIX sessions.
 *
 * The session table is the manager's own record of the sessions it started;
 * it is read by DosStopSession, which must stay usable from a signal handler,
 * so its entries are lock-free atomics and DosStopSession uses only
 * async-signal-safe calls (kill, waitpid, open, read, getdents64, nanosleep).
 */
#include "pmsession.h"
#include "session_start.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Session {
    std::atomic<pid_t> leader{0}; /* 0: free entry */
    std::atomic<int> ended{0};    /* the leader has been reaped */
    std::atomic<int> status{0};   /* its wait status, once reaped */
};

Session sessions[SESSION_MAX];

/* How long DosStopSession keeps sweeping for processes that are still alive. */
constexpr int SWEEP_ROUNDS = 400;
constexpr long SWEEP_PAUSE_NS = 5 * 1000 * 1000;

Session *find_session(ULONG id) {
    if (id == 0 || id > 0x7FFFFFFFu) return nullptr;
    for (Session &s : sessions)
        if (s.leader.load() == static_cast<pid_t>(id)) return &s;
    return nullptr;
}

bool valid_startdata(const STARTDATA *psd) {
    return psd && psd->Length == STARTDATA_LENGTH_BASIC && psd->Related == SSF_RELATED_CHILD &&
           psd->TraceOpt == SSF_TRACEOPT_NONE && psd->TermQ == 0 && psd->Environment == nullptr &&
           psd->InheritOpt == SSF_INHERTOPT_PARENT &&
           (psd->SessionType == SSF_TYPE_WINDOWEDVDM || psd->SessionType == SSF_TYPE_DEFAULT) &&
           psd->PgmName && psd->PgmName[0];
}

/* In the forked child, once it leads its session: runs the program, with
   the signals at their defaults. */
[[noreturn]] void run_program(const SessionProgram &program, int errfd) {
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    for (int i = 0; i < program.keep_count; ++i)
        fcntl(program.keep_fds[i], F_SETFD, 0);
    if (program.quiet) {
        int null = open("/dev/null", O_RDWR);
        for (int fd = 0; null >= 0 && fd <= 2; ++fd)
            if (fd != null) dup2(fd > 0 && program.log_fd > 2 ? program.log_fd : null, fd);
        if (null > 2) close(null);
    }

    if (program.envp)
        execve(program.path, program.argv, program.envp);
    else
        execv(program.path, program.argv);
    int err = errno;
    ssize_t ignored = write(errfd, &err, sizeof err);
    (void)ignored;
    _exit(127);
}

/* Runs in the forked child: becomes the session leader and runs the program,
   or, with a guard, becomes the guard and runs the program in a child of its
   own. Only async-signal-safe calls between fork and exec. */
[[noreturn]] void become_session(const SessionProgram &program, pid_t parent, int errfd) {
    setsid();
    if (program.guard) {
        /* The guard learns of its creator's end by SESSION_GUARD_SIGNAL. */
        sigset_t wake;
        sigemptyset(&wake);
        sigaddset(&wake, SIGCHLD);
        sigaddset(&wake, SESSION_GUARD_SIGNAL);
        sigprocmask(SIG_BLOCK, &wake, nullptr);
        prctl(PR_SET_PDEATHSIG, SESSION_GUARD_SIGNAL);
        if (getppid() != parent) _exit(127);
        pid_t guard = getpid();
        pid_t child = fork();
        if (child > 0) {
            close(errfd);
            program.guard(child, parent, program.guard_arg);
            _exit(127);
        }
        if (child < 0) {
            int err = errno;
            ssize_t ignored = write(errfd, &err, sizeof err);
            (void)ignored;
            _exit(127);
        }
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != guard) _exit(127);
        run_program(program, errfd);
    }
    /* A session must not outlive its creator, even one killed outright. */
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    run_program(program, errfd);
}

/* Reads the child's exec error, if any: 0 once the program runs. */
int exec_result(int errfd) {
    int err = 0;
    ssize_t n;
    do {
        n = read(errfd, &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(sizeof err) ? (err ? err : ENOEXEC) : 0;
}

void reap(pid_t child) {
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

long parse_long(const char *&p) {
    long v = 0;
    while (*p >= '0' && *p <= '9')
        v = v * 10 + (*p++ - '0');
    return v;
}

/* Fields of /proc/PID/stat behind the command name: state, ppid, pgrp, session. */
bool read_stat(const char *name, char &state, long &ppid, long &session) {
    char path[64] = "/proc/";
    size_t len = 6;
    while (*name && len < sizeof path - 6)
        path[len++] = *name++;
    const char suffix[] = "/stat";
    for (char c : suffix)
        path[len++] = c;

    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[512];
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) return false;
    buf[n] = 0;
    const char *p = nullptr;
    for (ssize_t i = n - 1; i >= 0; --i)
        if (buf[i] == ')') {
            p = buf + i + 1;
            break;
        }
    if (!p || p[0] != ' ' || !p[1]) return false;
    state = p[1];
    p += 2;
    long fields[3];
    for (long &field : fields) {
        if (*p++ != ' ') return false;
        field = parse_long(p);
    }
    ppid = fields[0];
    session = fields[2];
    return true;
}

/* Kills every live process of session `sid`; returns how many were found. */
int kill_members(pid_t sid) {
    int dir = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return 0;
    int found = 0;
    long self = getpid();
    alignas(8) char buf[4096];
    long n;
    while ((n = syscall(SYS_getdents64, dir, buf, sizeof buf)) > 0) {
        for (long off = 0; off < n;) {
            /* linux_dirent64: ino (8), off (8), reclen (2), type (1), name */
            unsigned short reclen;
            __builtin_memcpy(&reclen, buf + off + 16, sizeof reclen);
            const char *name = buf + off + 19;
            off += reclen;
            if (name[0] < '1' || name[0] > '9') continue;
            const char *q = name;
            long pid = parse_long(q);
            if (*q) continue;
            char state = 0;
            long ppid = 0, session = 0;
            if (!read_stat(name, state, ppid, session) || session != sid) continue;
            if (state == 'Z' || state == 'X' || state == 'x') {
                /* an orphan of the session handed to us as its subreaper */
                if (ppid == self && pid != sid) waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG);
                continue;
            }
            if (pid == self) continue; /* the guard of its own session */
            kill(static_cast<pid_t>(pid), SIGKILL);
            ++found;
        }
    }
    close(dir);
    return found;
}

/* True when the caller has no child process at all, not even a zombie. As
   the subreaper of its sessions it then has no session process left anywhere:
   every one of them is a descendant. */
bool no_children() {
    siginfo_t info;
    return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD;
}

/* Kills session `sid` until none of its processes is found alive any more;
   `whole_group` also signals the leader's process group at every round. */
void sweep(pid_t sid, bool whole_group) {
    for (int round = 0; round < SWEEP_ROUNDS; ++round) {
        if (whole_group) kill(-sid, SIGKILL);
        if (kill_members(sid) == 0) break;
        struct timespec pause = {0, SWEEP_PAUSE_NS};
        nanosleep(&pause, nullptr);
    }
}

void stop_one(Session &s) {
    pid_t sid = s.leader.load();
    if (sid <= 0) return;
    if (s.ended.load() && no_children()) {
        s.ended.store(0);
        s.leader.store(0);
        return;
    }
    sweep(sid, true);
    if (!s.ended.load()) reap(sid);
    s.ended.store(0);
    s.leader.store(0);
}

} // namespace

ULONG session_start_error(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
    case EAGAIN:
        return ERROR_NOT_ENOUGH_MEMORY;
    case E2BIG:
        return ERROR_INVALID_PARAMETER; /* the input string is too long */
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    default:
        return ERROR_SMG_START_FAILED;
    }
}

ULONG start_session_program(const SessionProgram &program, ULONG *pidSession, PID *ppid) {
    Session *slot = nullptr;
    for (Session &s : sessions)
        if (s.leader.load() == 0) {
            slot = &s;
            break;
        }
    if (!slot) return ERROR_SMG_TOO_MANY_SESSIONS;

    /* Orphans of a session come back to the caller instead of init, so that
       they stay within reach of DosStopSession. */
    prctl(PR_SET_CHILD_SUBREAPER, 1);

    /* A signal handler that stops sessions must never see a child that is
       not yet in the table. */
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);

    ULONG result = NO_ERROR;
    int errpipe[2];
    pid_t parent = getpid();
    pid_t child = -1;
    if (pipe2(errpipe, O_CLOEXEC) != 0) {
        result = session_start_error(errno);
    } else {
        child = fork();
        if (child == 0) become_session(program, parent, errpipe[1]);
        int fork_errno = errno;
        close(errpipe[1]);
        if (child < 0) {
            result = session_start_error(fork_errno);
        } else if (int err = exec_result(errpipe[0])) {
            reap(child);
            result = session_start_error(err);
        } else {
            slot->ended.store(0);
            slot->leader.store(child);
            *pidSession = static_cast<ULONG>(child);
            if (ppid) *ppid = static_cast<PID>(child);
        }
        close(errpipe[0]);
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return result;
}

extern "C" ULONG DosStartSession(const STARTDATA *psd, ULONG *pidSession, PID *ppid) {
    if (!valid_startdata(psd) || !pidSession) return ERROR_INVALID_PARAMETER;
    char *argv[] = {const_cast<char *>(psd->PgmName),
                    const_cast<char *>(psd->PgmInputs ? psd->PgmInputs : ""), nullptr};
    SessionProgram program = {psd->PgmName, argv, nullptr, nullptr, 0, false, nullptr, nullptr, -1};
    return start_session_program(program, pidSession, ppid);
}

extern "C" ULONG DosSetSession(ULONG idSession, const STATUSDATA *psd) {
    if (!psd || psd->Length != STATUSDATA_LENGTH || psd->SelectInd != SET_SESSION_UNCHANGED ||
        psd->BondInd != SET_SESSION_UNCHANGED)
        return ERROR_INVALID_PARAMETER;
    Session *s = find_session(idSession);
    if (!s || s->ended.load()) return ERROR_SMG_SESSION_NOT_FOUND;
    pid_t r;
    int status = 0;
    do {
        r = waitpid(s->leader.load(), &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return NO_ERROR;
    s->status.store(r > 0 ? status : 0);
    s->ended.store(1);
    return ERROR_SMG_SESSION_NOT_FOUND;
}

extern "C" ULONG DosQuerySessionEnd(ULONG idSession, int *status) {
    Session *s = find_session(idSession);
    if (!s || !s->ended.load() || !status) return ERROR_SMG_SESSION_NOT_FOUND;
    *status = s->status.load();
    return NO_ERROR;
}

extern "C" void StopOwnSession(void) {
    int saved = errno;
    pid_t self = getpid();
    if (getsid(0) == self) sweep(self, false);
    errno = saved;
}

extern "C" ULONG DosStopSession(ULONG scope, ULONG idSession) {
    int saved = errno;
    ULONG result = ERROR_SMG_SESSION_NOT_FOUND;
    if (scope == STOP_SESSION_ALL) {
        for (Session &s : sessions)
            if (s.leader.load() != 0) {
                stop_one(s);
                result = NO_ERROR;
            }
    } else if (scope == STOP_SESSION_SPECIFIED) {
        if (Session *s = find_session(idSession)) {
            stop_one(*s);
            result = NO_ERROR;
        }
    } else {
        result = ERROR_INVALID_PARAMETER;
    }
    errno = saved;
    return result;
}
