/*
 * vmexec.cpp - the command runner that vmgate starts in a session of its own.
 *
 * vmexec TAIL: TAIL is the relay file's path, one blank and the command line
 * (see tail.h; several arguments are joined by single blanks first). vmexec
 * writes only into the relay file vmgate made: the descriptor vmgate hands
 * over (RELAY_FD_VARIABLE), once the path names that same file and it is
 * still empty; it never opens the path itself. It runs the command line
 * through the interpreter with one pipe as its standard output and standard
 * error (so the bytes keep the order written), copies the pipe into the
 * relay file, and once the interpreter has ended and the pipe is drained
 * appends 0x1A and the 16-bit status word, low byte first, in one write. The
 * interpreter never holds the relay file itself: a command that opens
 * /dev/stdout or /dev/stderr afresh opens the pipe, and cannot truncate or
 * overwrite what has been relayed. The copy waits while the relay file is
 * RELAY_AHEAD_MAX bytes ahead of what vmgate has written out (vmgate counts
 * that on the eventfd of FLOW_FD_VARIABLE), so a slow reader holds the
 * command back in its writes into the full pipe instead of filling TMP.
 *
 * vmexec guards its session: when vmgate ends without stopping it (killed
 * outright), vmexec kills every other process of the session, deletes the
 * relay file and ends.
 *
 * The interpreter is the program COMSPEC names, run as COMSPEC /c CMDLINE,
 * when it is set and can be run; otherwise VMEXEC_SHELL -c -- CMDLINE. The
 * command line reaches it as one string, quoting intact.
 *
 * Status word: low byte the exit code (the signal number when a signal ended
 * the interpreter), high byte 0 normal end, 1 ended by SIGINT, 2 ended by
 * another signal; 0xFFFF when no interpreter could be run.
 *
 * Exit status: see ExitStatus.
 */
#include "pmsession.h"
#include "quelt_version.h"
#include "relay.h"
#include "tail.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef VMEXEC_SHELL
#define VMEXEC_SHELL "/bin/sh"
#endif

namespace {

enum ExitStatus {
    EXIT_TAIL_WRITTEN = 0,  /* also: --help and --version answered */
    EXIT_NO_RELAY_NAME = 1, /* no relay file named */
    EXIT_NO_RELAY = 2,      /* no relay file of vmgate's: nothing is run or written */
    EXIT_NO_TAIL = 3,       /* the output or the tail could not be written */
    EXIT_STARTER_GONE = 4,  /* vmgate ended first: session stopped, relay file deleted */
};

/* What the guard needs when vmgate is gone: the relay file, once taken. */
char relay_path[PATH_MAX];
volatile sig_atomic_t relay_fd = -1;
pid_t starter = 0;

/* The parent-death signal: sent by the kernel when vmgate ends. */
int guard_signal() {
    return SIGRTMIN;
}

/* True when `path` still names the file open on `fd`. */
bool names_file(const char *path, int fd) {
    struct stat named, held;
    return lstat(path, &named) == 0 && fstat(fd, &held) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}

/* vmgate has ended without stopping the session: nothing of it may go on
   running, and no relay file may be left. A signal from anyone else while
   vmgate runs changes nothing. */
extern "C" void starter_gone(int) {
    if (getppid() == starter) return;
    StopOwnSession();
    if (relay_fd >= 0 && names_file(relay_path, relay_fd)) unlink(relay_path);
    _exit(EXIT_STARTER_GONE);
}

/* Makes vmexec the guard of its session, before anything is started. */
void guard_session() {
    starter = getppid();
    struct sigaction gone = {};
    gone.sa_handler = starter_gone;
    gone.sa_flags = SA_RESTART;
    sigfillset(&gone.sa_mask);
    sigaction(guard_signal(), &gone, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, guard_signal());
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    prctl(PR_SET_PDEATHSIG, guard_signal());
    /* vmgate may have ended before the signal was set. */
    if (getppid() != starter) starter_gone(guard_signal());
}

/* --help, -h and --version: vmexec is no program to run by hand. */
bool answer_option(const char *arg) {
    static const char started_by[] =
        "vmexec is started by vmgate only: it runs a command line for vmgate and hands\n"
        "the output and the status back through the relay file that vmgate made.\n"
        "Run the command through vmgate instead: vmgate COMMAND-LINE\n";
    if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
        fputs("Usage: vmexec RELAYFILE COMMAND-LINE (started by vmgate only)\n", stdout);
        fputs(started_by, stdout);
        return true;
    }
    if (strcmp(arg, "--version") == 0) {
        fputs(QUELT_VERSION_TEXT("vmexec"), stdout);
        fputs(started_by, stdout);
        return true;
    }
    return false;
}

/* The descriptor number in the environment variable `name`; -1 when there
   is none. */
int handed_over_fd(const char *name) {
    const char *v = getenv(name);
    if (!v || !*v) return -1;
    long fd = 0;
    for (const char *p = v; *p; ++p) {
        if (*p < '0' || *p > '9' || fd > INT_MAX / 10) return -1;
        fd = fd * 10 + (*p - '0');
    }
    return fd > 2 ? static_cast<int>(fd) : -1;
}

/* The relay file vmgate made and handed over, if `path` names it: a regular
   file, open for writing, still empty. -1 (with a message) otherwise. */
int take_relay(const std::string &path) {
    int fd = handed_over_fd(RELAY_FD_VARIABLE);
    unsetenv(RELAY_FD_VARIABLE); /* not the command's business */
    if (fd < 0) {
        fputs("vmexec: no relay file handed over; vmexec is started by vmgate only\n", stderr);
        return -1;
    }
    struct stat st;
    int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0 || flags < 0 ||
        (flags & O_ACCMODE) == O_RDONLY || path.size() >= sizeof relay_path ||
        !names_file(path.c_str(), fd)) {
        fprintf(stderr, "vmexec: %s is not the relay file vmgate made\n", path.c_str());
        return -1;
    }
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    memcpy(relay_path, path.c_str(), path.size() + 1);
    relay_fd = fd;
    return fd;
}

/* How far the relay file is ahead of what vmgate has written out (see
   FLOW_FD_VARIABLE). */
struct Flow {
    int fd = -1; /* vmgate's eventfd; -1: nothing holds vmexec back */
    uint64_t written = 0;
    uint64_t credited = 0;
};

/* vmgate's eventfd, if it handed one over (not the command's business). */
Flow take_flow() {
    Flow flow;
    int fd = handed_over_fd(FLOW_FD_VARIABLE);
    unsetenv(FLOW_FD_VARIABLE);
    if (fd >= 0 && fcntl(fd, F_SETFD, FD_CLOEXEC) == 0) flow.fd = fd;
    return flow;
}

/* How many of `want` bytes may go into the relay file now: waits (with
   `mask`) while it is RELAY_AHEAD_MAX bytes ahead of what vmgate has
   written out. */
size_t room(Flow &flow, size_t want, const sigset_t *mask) {
    if (flow.fd < 0) return want;
    const uint64_t max = RELAY_AHEAD_MAX;
    for (;;) {
        if (flow.written - flow.credited + want <= max) return want;
        uint64_t got;
        while (read(flow.fd, &got, sizeof got) == static_cast<ssize_t>(sizeof got))
            flow.credited += got;
        uint64_t ahead = flow.written - flow.credited;
        if (ahead < max) return std::min<uint64_t>(want, max - ahead);
        struct pollfd pfd = {flow.fd, POLLIN, 0};
        ppoll(&pfd, 1, nullptr, mask);
    }
}

using relay::END_MARKER;
using relay::STATUS_NOT_RUN;
using relay::TAIL_LEN;
/* The output pipe's capacity; the largest an unprivileged process may ask. */
constexpr int PIPE_SIZE = 1 << 20;

uint16_t status_word(int wstatus) {
    if (WIFEXITED(wstatus)) return static_cast<uint16_t>(WEXITSTATUS(wstatus) & 0xFF);
    if (WIFSIGNALED(wstatus)) {
        int sig = WTERMSIG(wstatus);
        uint16_t how = sig == SIGINT ? 1 : 2;
        return static_cast<uint16_t>(how << 8 | (sig & 0xFF));
    }
    return STATUS_NOT_RUN;
}

/* In the forked child: the interpreter, or the errno of the last failed exec
   on `errfd`. */
[[noreturn]] void exec_interpreter(const std::string &cmdline, int errfd) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const char *comspec = getenv("COMSPEC");
    if (comspec && *comspec) {
        char *argv[] = {const_cast<char *>(comspec), const_cast<char *>("/c"),
                        const_cast<char *>(cmdline.c_str()), nullptr};
        execv(comspec, argv);
    }
    /* "--": a command line that begins with '-' is no option of the shell. */
    char *argv[] = {const_cast<char *>("sh"), const_cast<char *>("-c"), const_cast<char *>("--"),
                    const_cast<char *>(cmdline.c_str()), nullptr};
    execv(VMEXEC_SHELL, argv);
    int err = errno;
    ssize_t ignored = write(errfd, &err, sizeof err);
    (void)ignored;
    _exit(127);
}

/* Only wakes the copy loop's wait when the interpreter ends. */
extern "C" void child_ended(int) {}

/* SIGCHLD is taken only inside the copy loop's wait (ppoll), so the end of
   the interpreter cannot slip in between a look and a wait. */
bool watch_child_end(sigset_t *old) {
    struct sigaction child = {};
    child.sa_handler = child_ended;
    child.sa_flags = SA_NOCLDSTOP;
    sigemptyset(&child.sa_mask);
    sigset_t chld;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    return sigaction(SIGCHLD, &child, nullptr) == 0 && sigprocmask(SIG_BLOCK, &chld, old) == 0;
}

/* In the forked child: the write end of the output pipe becomes standard
   output and standard error (one pipe, so the bytes keep the order written),
   then the interpreter runs. */
[[noreturn]] void start_interpreter(const std::string &cmdline, int outfd, int errfd,
                                    const sigset_t *mask) {
    /* A process group of its own: a command that signals its group
       (kill 0) must not end vmexec before the tail is written. */
    setpgid(0, 0);
    for (int target = 1; target <= 2; ++target)
        if (outfd == target ? fcntl(target, F_SETFD, 0) != 0 : dup2(outfd, target) < 0) {
            int err = errno;
            ssize_t ignored = write(errfd, &err, sizeof err);
            (void)ignored;
            _exit(127);
        }
    sigprocmask(SIG_SETMASK, mask, nullptr);
    exec_interpreter(cmdline, errfd);
}

enum class Copied { SOME, NONE_YET, END, FAILED };

/* How the output pipe reaches the relay file. Pages move first into a pipe
   of vmexec's own (no copy, and the output pipe is locked only for that
   moment, so the command's writes are not held up while the file system
   takes the bytes), then from there into the relay file. Where a pipe or the
   file system does not take splice, bytes go through a buffer. */
struct Mover {
    int stage[2] = {-1, -1};
    bool spliced = true;
};

/* Writes `n` bytes read from `from` into the relay file through a buffer. */
bool copy_by_buffer(int from, int relay, size_t n, ssize_t *got) {
    static char buf[64 * 1024];
    *got = read(from, buf, std::min(n, sizeof buf));
    for (ssize_t done = 0; *got > 0 && done < *got;) {
        ssize_t w = write(relay, buf + done, static_cast<size_t>(*got - done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += w;
    }
    return true;
}

/* Empties the stage pipe, which holds `n` bytes, into the relay file. */
bool drain_stage(Mover &m, int relay, size_t n) {
    while (n > 0) {
        ssize_t w = m.spliced ? splice(m.stage[0], nullptr, relay, nullptr, n, SPLICE_F_MOVE) : 0;
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == EINVAL || errno == ENOSYS)) m.spliced = false;
        if (!m.spliced && !copy_by_buffer(m.stage[0], relay, n, &w)) return false;
        if (w <= 0) return false;
        n -= static_cast<size_t>(w);
    }
    return true;
}

/* Moves at most `max` bytes that are in the pipe now into the relay file at
   its position (`*moved`). Never waits for the pipe. */
Copied copy_some(int pipefd, int relay, size_t max, Mover &m, size_t *moved) {
    if (m.spliced && m.stage[0] < 0) {
        if (pipe2(m.stage, O_CLOEXEC) == 0)
            fcntl(m.stage[0], F_SETPIPE_SZ, PIPE_SIZE);
        else
            m.spliced = false;
    }
    ssize_t n;
    if (m.spliced) {
        n = splice(pipefd, nullptr, m.stage[1], nullptr, max, SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
        if (n > 0 && !drain_stage(m, relay, static_cast<size_t>(n))) return Copied::FAILED;
        if (n < 0 && (errno == EINVAL || errno == ENOSYS)) {
            m.spliced = false;
            return copy_some(pipefd, relay, max, m, moved);
        }
    } else if (!copy_by_buffer(pipefd, relay, max, &n)) {
        return Copied::FAILED;
    }
    *moved = n > 0 ? static_cast<size_t>(n) : 0;
    if (n > 0) return Copied::SOME;
    if (n == 0) return Copied::END;
    if (errno == EAGAIN || errno == EINTR) return Copied::NONE_YET;
    return Copied::FAILED;
}

/* Waits until the pipe holds something, or the interpreter has ended. */
void wait_for_output(int pipefd, const sigset_t *mask) {
    struct pollfd pfd = {pipefd, POLLIN, 0};
    ppoll(&pfd, 1, nullptr, mask);
}

/* True once the interpreter has ended; `*wstatus` then holds its status
   (it stays as it is when the interpreter cannot be waited for). */
bool has_ended(pid_t child, int *wstatus) {
    int st = 0;
    pid_t w = waitpid(child, &st, WNOHANG);
    if (w == child) *wstatus = st;
    return w == child || (w < 0 && errno == ECHILD);
}

/* Copies the pipe into the relay file until every writer has closed it, or
   until the interpreter has ended: then only what the pipe holds at that
   moment is taken, so a process the command left running cannot hold the run
   open. False when the relay file cannot be written. */
bool copy_output(int pipefd, int relay, pid_t child, int *wstatus, Flow &flow,
                 const sigset_t *mask) {
    Mover mover;
    size_t moved = 0;
    Copied c;
    for (;;) {
        c = copy_some(pipefd, relay, room(flow, PIPE_SIZE, mask), mover, &moved);
        flow.written += moved;
        if (c == Copied::FAILED || c == Copied::END || has_ended(child, wstatus)) break;
        if (c == Copied::NONE_YET) wait_for_output(pipefd, mask);
    }
    int pending = 0;
    if (c != Copied::FAILED && c != Copied::END && ioctl(pipefd, FIONREAD, &pending) == 0)
        for (size_t left = static_cast<size_t>(std::max(pending, 0)); left > 0; left -= moved) {
            c = copy_some(pipefd, relay, room(flow, left, mask), mover, &moved);
            flow.written += moved;
            if (c != Copied::SOME) break;
        }
    for (int fd : mover.stage)
        if (fd >= 0) close(fd);
    return c != Copied::FAILED;
}

/* The interpreter's end: its status, once it has ended. */
int wait_child(pid_t child) {
    int wstatus = 0;
    while (waitpid(child, &wstatus, 0) < 0)
        if (errno != EINTR) return -1;
    return wstatus;
}

/* Runs the command with its output going through a pipe into the relay file;
   false when the output could not be written there (no tail then). */
bool run_command(const std::string &cmdline, int relay, Flow &flow, uint16_t *status) {
    *status = STATUS_NOT_RUN;
    sigset_t old;
    int errpipe[2], out[2];
    if (!watch_child_end(&old)) return true;
    if (pipe2(errpipe, O_CLOEXEC) != 0) return true;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(errpipe[0]);
        close(errpipe[1]);
        return true;
    }
    fcntl(out[0], F_SETPIPE_SZ, PIPE_SIZE); /* fewer, larger copies */
    pid_t child = fork();
    if (child == 0) start_interpreter(cmdline, out[1], errpipe[1], &old);
    if (child > 0) setpgid(child, child); /* whichever of the two runs first */
    close(errpipe[1]);
    close(out[1]);
    if (child < 0) {
        close(errpipe[0]);
        close(out[0]);
        return true;
    }
    int err = 0;
    ssize_t n;
    do {
        n = read(errpipe[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    close(errpipe[0]);

    fcntl(out[0], F_SETFL, O_NONBLOCK);
    int wstatus = -1; /* not yet reaped */
    sigset_t wait_mask = old;
    sigdelset(&wait_mask, SIGCHLD);
    bool copied = copy_output(out[0], relay, child, &wstatus, flow, &wait_mask);
    if (!copied) fprintf(stderr, "vmexec: cannot write the relay file: %s\n", strerror(errno));
    close(out[0]); /* what the command still writes goes nowhere */
    if (wstatus == -1) wstatus = wait_child(child);
    if (n <= 0 && wstatus != -1) *status = status_word(wstatus);
    return copied;
}

bool write_tail(int relay, uint16_t status) {
    const unsigned char tail[TAIL_LEN] = {END_MARKER, static_cast<unsigned char>(status & 0xFF),
                                          static_cast<unsigned char>(status >> 8)};
    ssize_t n;
    do {
        n = write(relay, tail, sizeof tail);
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(sizeof tail);
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 2 && answer_option(argv[1])) return EXIT_TAIL_WRITTEN;
    guard_session();
    std::string tail = argc > 1 ? argv[1] : "";
    for (int i = 2; i < argc; ++i)
        tail.append(" ").append(argv[i]);
    TailParts parts = split_tail(tail);
    if (parts.word.empty()) {
        fputs("vmexec: no relay file named; vmexec is started by vmgate only\n", stderr);
        return EXIT_NO_RELAY_NAME;
    }
    int relay = take_relay(parts.word);
    Flow flow = take_flow();
    if (relay < 0) return EXIT_NO_RELAY;
    uint16_t status;
    if (!run_command(std::string(parts.rest), relay, flow, &status)) return EXIT_NO_TAIL;
    return write_tail(relay, status) ? EXIT_TAIL_WRITTEN : EXIT_NO_TAIL;
}
