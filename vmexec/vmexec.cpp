/*
 * vmexec.cpp - the command runner that vmgate starts in a session of its own.
 *
 * vmexec TAIL: TAIL is the relay file's path, one blank and the command line
 * (see tail.h; several arguments are joined by single blanks first). vmexec
 * opens the existing relay file, runs the command line through the
 * interpreter with one pipe as its standard output and standard error (so the
 * bytes keep the order written), copies the pipe into the relay file, and
 * once the interpreter has ended and the pipe is drained appends 0x1A and the
 * 16-bit status word, low byte first, in one write. The interpreter never
 * holds the relay file itself: a command that opens /dev/stdout or
 * /dev/stderr afresh opens the pipe, and cannot truncate or overwrite what
 * has been relayed.
 *
 * The interpreter is the program COMSPEC names, run as COMSPEC /c CMDLINE,
 * when it is set and can be run; otherwise VMEXEC_SHELL -c -- CMDLINE. The
 * command line reaches it as one string, quoting intact.
 *
 * Status word: low byte the exit code (the signal number when a signal ended
 * the interpreter), high byte 0 normal end, 1 ended by SIGINT, 2 ended by
 * another signal; 0xFFFF when no interpreter could be run.
 *
 * Exit status: 0 tail written; 1 no relay file named; 2 the relay file cannot
 * be opened (nothing is run); 3 the output or the tail could not be written
 * into the relay file (no tail then).
 */
#include "tail.h"

#include <algorithm>
#include <cerrno>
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
    EXIT_TAIL_WRITTEN = 0,
    EXIT_NO_RELAY_NAME = 1,
    EXIT_NO_RELAY = 2,
    EXIT_NO_TAIL = 3
};

constexpr uint16_t STATUS_NOT_RUN = 0xFFFF;
constexpr unsigned char END_MARKER = 0x1A;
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

/* Moves at most `max` bytes that are in the pipe now into the relay file at
   its position (`*moved`): in the kernel where the file system allows it
   (`*spliced` goes false for good when not), else through a buffer. Never
   waits. */
Copied copy_some(int pipefd, int relay, size_t max, bool *spliced, size_t *moved) {
    static char buf[64 * 1024];
    ssize_t n;
    if (*spliced) {
        n = splice(pipefd, nullptr, relay, nullptr, max, SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
        if (n < 0 && (errno == EINVAL || errno == ENOSYS)) {
            *spliced = false;
            return copy_some(pipefd, relay, max, spliced, moved);
        }
    } else {
        n = read(pipefd, buf, std::min(max, sizeof buf));
        for (ssize_t done = 0; n > 0 && done < n;) {
            ssize_t w = write(relay, buf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return Copied::FAILED;
            done += w;
        }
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
bool copy_output(int pipefd, int relay, pid_t child, int *wstatus, const sigset_t *mask) {
    bool spliced = true;
    size_t moved = 0;
    for (;;) {
        Copied c = copy_some(pipefd, relay, PIPE_SIZE, &spliced, &moved);
        if (c == Copied::FAILED) return false;
        if (c == Copied::END) return true;
        if (has_ended(child, wstatus)) break;
        if (c == Copied::NONE_YET) wait_for_output(pipefd, mask);
    }
    int pending = 0;
    if (ioctl(pipefd, FIONREAD, &pending) != 0) return true;
    for (size_t left = static_cast<size_t>(std::max(pending, 0)); left > 0; left -= moved) {
        Copied c = copy_some(pipefd, relay, left, &spliced, &moved);
        if (c == Copied::FAILED) return false;
        if (c != Copied::SOME) break;
    }
    return true;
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
bool run_command(const std::string &cmdline, int relay, uint16_t *status) {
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
    bool copied = copy_output(out[0], relay, child, &wstatus, &wait_mask);
    if (!copied) fprintf(stderr, "vmexec: cannot write the relay file: %s\n", strerror(errno));
    close(out[0]); /* what the command still writes goes nowhere */
    if (wstatus == -1) wstatus = wait_child(child);
    if (n <= 0 && wstatus != -1) *status = status_word(wstatus);
    return copied;
}

/* Opens the relay file for vmexec's own writes; -1 when there is no relay
   file to write to. */
int open_relay(const std::string &path) {
    int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        fprintf(stderr, "vmexec: cannot open the relay file %s: %s\n", path.c_str(),
                strerror(errno));
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        fprintf(stderr, "vmexec: the relay file %s is not a regular file\n", path.c_str());
        close(fd);
        return -1;
    }
    return fd;
}

bool write_tail(int relay, uint16_t status) {
    const unsigned char tail[3] = {END_MARKER, static_cast<unsigned char>(status & 0xFF),
                                   static_cast<unsigned char>(status >> 8)};
    ssize_t n;
    do {
        n = write(relay, tail, sizeof tail);
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(sizeof tail);
}

} // namespace

int main(int argc, char **argv) {
    std::string tail = argc > 1 ? argv[1] : "";
    for (int i = 2; i < argc; ++i)
        tail.append(" ").append(argv[i]);
    TailParts parts = split_tail(tail);
    if (parts.word.empty()) {
        fputs("vmexec: no relay file named\n", stderr);
        return EXIT_NO_RELAY_NAME;
    }
    int relay = open_relay(parts.word);
    if (relay < 0) return EXIT_NO_RELAY;
    uint16_t status;
    if (!run_command(std::string(parts.rest), relay, &status)) return EXIT_NO_TAIL;
    return write_tail(relay, status) ? EXIT_TAIL_WRITTEN : EXIT_NO_TAIL;
}
