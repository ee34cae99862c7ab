/*
 * vmexec.cpp - the command runner that vmgate starts in a session of its own.
 *
 * vmexec TAIL: TAIL is the relay file's path, one blank and the command line
 * (see tail.h; several arguments are joined by single blanks first). vmexec
 * opens the existing relay file, makes standard output and standard error
 * one open file description on it (one shared position, so the bytes land in
 * the order written), runs the command line through the interpreter and
 * appends 0x1A and the 16-bit status word, low byte first, in one write.
 *
 * The interpreter is the program COMSPEC names, run as COMSPEC /c CMDLINE,
 * when it is set and can be run; otherwise VMEXEC_SHELL -c CMDLINE. The
 * command line reaches it as one string, quoting intact.
 *
 * Status word: low byte the exit code (the signal number when a signal ended
 * the interpreter), high byte 0 normal end, 1 ended by SIGINT, 2 ended by
 * another signal; 0xFFFF when no interpreter could be run.
 *
 * Exit status: 0 tail written; 1 no relay file named; 2 the relay file cannot
 * be opened (nothing is run); 3 the tail could not be written.
 */
#include "tail.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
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
    char *argv[] = {const_cast<char *>("sh"), const_cast<char *>("-c"),
                    const_cast<char *>(cmdline.c_str()), nullptr};
    execv(VMEXEC_SHELL, argv);
    int err = errno;
    ssize_t ignored = write(errfd, &err, sizeof err);
    (void)ignored;
    _exit(127);
}

uint16_t run_command(const std::string &cmdline) {
    int errpipe[2];
    if (pipe2(errpipe, O_CLOEXEC) != 0) return STATUS_NOT_RUN;
    pid_t child = fork();
    if (child == 0) exec_interpreter(cmdline, errpipe[1]);
    close(errpipe[1]);
    if (child < 0) {
        close(errpipe[0]);
        return STATUS_NOT_RUN;
    }
    int err = 0;
    ssize_t n;
    do {
        n = read(errpipe[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    close(errpipe[0]);

    int wstatus = 0;
    while (waitpid(child, &wstatus, 0) < 0)
        if (errno != EINTR) return STATUS_NOT_RUN;
    return n > 0 ? STATUS_NOT_RUN : status_word(wstatus);
}

/* Opens the relay file and puts it behind handles 1 and 2; false when there
   is no relay file to write to. */
bool redirect_to_relay(const std::string &path) {
    int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW);
    if (fd < 0) {
        fprintf(stderr, "vmexec: cannot open the relay file %s: %s\n", path.c_str(),
                strerror(errno));
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        fprintf(stderr, "vmexec: the relay file %s is not a regular file\n", path.c_str());
        close(fd);
        return false;
    }
    fflush(stdout);
    if ((fd != 1 && dup2(fd, 1) < 0) || (fd != 2 && dup2(fd, 2) < 0)) {
        fprintf(stderr, "vmexec: cannot redirect to the relay file: %s\n", strerror(errno));
        return false;
    }
    if (fd > 2) close(fd);
    return true;
}

bool write_tail(uint16_t status) {
    const unsigned char tail[3] = {END_MARKER, static_cast<unsigned char>(status & 0xFF),
                                   static_cast<unsigned char>(status >> 8)};
    ssize_t n;
    do {
        n = write(1, tail, sizeof tail);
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
    if (!redirect_to_relay(parts.word)) return EXIT_NO_RELAY;
    uint16_t status = run_command(std::string(parts.rest));
    return write_tail(status) ? EXIT_TAIL_WRITTEN : EXIT_NO_TAIL;
}
