/*
 * vmgate.cpp - runs a command line in a session of its own through vmexec and
 * relays the command's output and status as if it were its own.
 *
 * vmgate WORD...: the words, joined by single blanks, are the command line;
 * vmgate takes no options. It creates an empty relay file (8.3 name, ".CTN",
 * in TMP, else TMPDIR, else the current directory, exclusively, mode 0600),
 * starts vmexec (from its own directory, else from ../libexec/quelt beside
 * it) with the tail "RELAYFILE CMDLINE" and the relay file's descriptor
 * (RELAY_FD_VARIABLE), copies the relay file to standard output through its
 * own descriptor while vmexec appends to it, and ends with the exit status
 * the status word maps to, once the session has ended. Should the relay
 * file's name come to refer to another file, or to none, the session is
 * stopped and vmgate ends with EXIT_RELAY_REPLACED.
 *
 * Relay file: the command's output, then 0x1A and the status word, low byte
 * first. The end marker is the 0x1A that starts the last three bytes once the
 * session has ended; every byte before it is output, 0x1A bytes included.
 * While the session runs only bytes that may still become that tail are held
 * back.
 *
 * Exit status: see exit_status() and the ExitCode values. VMGATE_STATUS set
 * to a non-empty value adds one line with the full status word on stderr.
 *
 * Signals SIGILL, SIGTERM, SIGQUIT, SIGINT and SIGHUP stop the session, close
 * and delete the relay file, then print the three report lines without
 * waiting for standard output (lines it cannot take at once are lost) and
 * end with 8. The handlers are installed before main runs; SIGQUIT, SIGINT
 * or SIGHUP ignored by the starter (nohup) stays ignored.
 *
 * VMGATE_SESSION=dos runs the command line in a DOS session instead: DOSBox
 * running VMEXEC.COM, with the relay file in a session directory of its own
 * (see dos_session.h).
 *
 * VMGATE_LIST=FILE (no words then) runs the command lines of FILE, one per
 * line, one after the other: in one DOS session (VMEXEC.COM run once per
 * line, each run with a relay file of its own), or in one POSIX session per
 * line. Standard output then carries frames, so that each line's output and
 * status stay apart: "@out K N\n" and N bytes of line K's output (K counts
 * from 0), and "@end K EXIT WORD\n" once line K has ended (EXIT as vmgate
 * would end for it, WORD its status word, -1 when there was no end marker).
 * vmgate then ends with 0 when every line got its "@end", else with its own
 * exit status for what went wrong.
 */
#include "dos_session.h"
#include "dossession.h"
#include "pmsession.h"
#include "relay.h"
#include "tail.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iterator>
#include <linux/falloc.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using relay::END_MARKER;
using relay::STATUS_NOT_RUN;
using relay::TAIL_LEN;
constexpr size_t CHUNK = 64 * 1024; /* one read of the relay file */
/* A pass waits at most PASS_MS; where the relay file's directory cannot be
   watched, 1 ms after one that relayed something and twice as long as the
   last after one that did not. */
constexpr int PASS_MS = 20;
constexpr int NAME_TRIES = 36 * 36;
constexpr off_t FREE_STEP = 4 << 20;
/* The most one copy to standard output takes before vmexec is told how far
   the relay has come: small against RELAY_AHEAD_MAX, so that the command
   goes on writing while vmgate writes. */
constexpr size_t CREDIT_STEP = 1 << 20;

enum ExitCode {
    EXIT_NO_HANDLER = 2,       /* a signal handler could not be installed */
    EXIT_SIGNAL = 8,           /* ended by SIGILL, SIGTERM, SIGQUIT, SIGINT or SIGHUP */
    EXIT_RELAY_REPLACED = 121, /* the relay file's name no longer refers to it */
    EXIT_STDOUT = 122,         /* standard output cannot be written */
    EXIT_NO_RELAY = 123,       /* the relay file cannot be created */
    EXIT_NO_SESSION = 124,     /* vmexec cannot be started */
    EXIT_NO_MARKER = 125,      /* the session ended without an end marker */
    EXIT_ODD_STATUS = 126,     /* a status word of an unknown kind */
    EXIT_NOT_RUN = 127,        /* status word 0xFFFF: no interpreter could be run */
    EXIT_SIGNALLED = 128,      /* + signal number: the command was ended by a signal */
};

const int stop_signals[] = {SIGILL, SIGTERM, SIGQUIT, SIGINT, SIGHUP};
/* Stop signals of the terminal: one that vmgate's starter ignores (nohup, a
   background job of a script) stays ignored. */
const int terminal_signals[] = {SIGQUIT, SIGINT, SIGHUP};

} // namespace

/* What the signal handler stops, closes and deletes. */
ULONG sess_id = 0;
PID pid = 0;
char tempfile[PATH_MAX];
int handle = -1;
volatile sig_atomic_t relay_deleted = 0; /* the name is gone, the file still open */
/* The eventfd on which vmexec learns how many bytes vmgate has written out
   (FLOW_FD_VARIABLE); -1 for a DOS session. */
int flow_fd = -1;
/* The session is a DOS session. */
bool dos_flow = false;
/* How the DOS session's leader (the guard, which ends as DOSBox ended)
   ended: its wait status, -1 while unknown. */
int dos_end_status = -1;
/* A DOS session that ends before VMEXEC.COM ran may be started once more. */
bool dos_retry_left = false;
constexpr int RETRY_START = -1; /* relay_end: start the DOS session once more */
/* Read buffer, for a standard output the kernel cannot copy to directly. */
unsigned char tmpbuf[CHUNK];
int rc = 0;

namespace {

/* List mode: the line being relayed (-1: not in list mode). */
long list_index = -1;

/* Appends "LABEL CODE\n" to `line` at `*n`; async-signal-safe. */
void report(char *line, size_t *n, const char *label, long code) {
    while (*label)
        line[(*n)++] = *label++;
    unsigned long v = code < 0 ? 0UL - static_cast<unsigned long>(code) : code;
    char digits[24];
    int d = 0;
    do {
        digits[d++] = static_cast<char>('0' + v % 10);
    } while (v /= 10);
    if (code < 0) line[(*n)++] = '-';
    while (d)
        line[(*n)++] = digits[--d];
    line[(*n)++] = '\n';
}

/* Writes `len` bytes to standard output only as far as it takes them at
   once: a full pipe, a stalled terminal or socket loses them instead.
   Async-signal-safe. */
void write_at_once(const char *buf, size_t len) {
    struct stat st;
    struct termios tio;
    ssize_t ignored = 0;
    if (fstat(1, &st) != 0) return;
    if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) {
        ignored = write(1, buf, len);
    } else if (S_ISSOCK(st.st_mode)) {
        ignored = send(1, buf, len, MSG_DONTWAIT | MSG_NOSIGNAL);
    } else if (S_ISFIFO(st.st_mode) || tcgetattr(1, &tio) == 0) {
        /* A description of its own, so that O_NONBLOCK stays ours. */
        int fd = open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) {
            ignored = write(fd, buf, len);
            close(fd);
        }
    } else {
        struct pollfd pfd = {1, POLLOUT, 0};
        if (poll(&pfd, 1, 0) == 1 && (pfd.revents & POLLOUT)) ignored = write(1, buf, len);
    }
    (void)ignored;
}

/* True when the relay file's name still refers to the file vmgate made and
   holds open. Async-signal-safe. */
bool relay_name_intact() {
    struct stat named, held;
    return handle >= 0 && tempfile[0] && lstat(tempfile, &named) == 0 &&
           fstat(handle, &held) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

/* Deletes the relay file's name if it is still the relay file's; 0 (also
   when it was deleted before) or the errno of the failure. A relay file
   whose name has been taken over lives on elsewhere: it is emptied, so none
   of the output stays behind in it. So is one still linked after its name
   was deleted: the name was taken over between the check and the delete of
   drop_name_after_session, which deleted the other file. Async-signal-safe. */
int delete_relay_name() {
    struct stat held;
    if (relay_deleted) {
        if (handle >= 0 && fstat(handle, &held) == 0 && held.st_nlink > 0)
            (void)!ftruncate(handle, 0);
        return 0;
    }
    if (!tempfile[0]) return ENOENT;
    if (!relay_name_intact()) return handle >= 0 && ftruncate(handle, 0) != 0 ? errno : ENOENT;
    if (unlink(tempfile) != 0) return errno;
    relay_deleted = 1;
    return 0;
}

/* Once the session has ended nobody needs the relay file's name any more:
   deleting it then means that whatever happens to vmgate later (SIGKILL
   during a long drain into a slow reader) leaves no relay file behind. The
   file itself stays open. A name taken over is left to the relay loop.
   Async-signal-safe. */
void drop_name_after_session() {
    if (!relay_deleted && relay_name_intact() && unlink(tempfile) == 0) relay_deleted = 1;
    if (relay_deleted) remove_session_dir(); /* a DOS session's directory goes with it */
}

/* Closes the relay file and deletes its name; the delete's result. */
int close_and_delete(int *closed) {
    int deleted = delete_relay_name();
    *closed = handle < 0 ? EBADF : (close(handle) == 0 ? 0 : errno);
    handle = -1;
    return deleted;
}

/* Everything is cleaned up before anything is written: standard output may
   take nothing. */
extern "C" void handler(int) {
    ULONG stopped = DosStopSession(STOP_SESSION_ALL, sess_id);
    int closed;
    int deleted = close_and_delete(&closed);
    remove_session_dir();
    char lines[128];
    size_t n = 0;
    report(lines, &n, "DosStopSession rc = ", static_cast<long>(stopped));
    report(lines, &n, "DosClose rc = ", closed);
    report(lines, &n, "DosDelete rc = ", deleted);
    write_at_once(lines, n);
    _exit(EXIT_SIGNAL);
}

/* Only wakes the relay loop's wait when a file in the relay file's
   directory was written. */
extern "C" void dir_written(int) {}

/* Set when SIGCHLD came outside the relay loop's wait. */
volatile sig_atomic_t child_event = 0;

bool leader_ended() {
    siginfo_t info = {};
    return sess_id &&
           waitid(P_PID, static_cast<id_t>(sess_id), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == static_cast<pid_t>(sess_id);
}

/* SIGCHLD: wakes the relay loop's wait; while vmgate writes standard output
   it also lets go of the relay file's name as soon as the session's leader
   has ended (the leader is reaped by the relay loop). */
extern "C" void child_ended(int) {
    int saved = errno;
    child_event = 1;
    if (leader_ended()) drop_name_after_session();
    errno = saved;
}

sigset_t stop_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : stop_signals)
        sigaddset(&set, sig);
    return set;
}

/* True for a terminal stop signal that the starter left ignored. */
bool left_ignored(int sig) {
    struct sigaction old = {};
    return std::find(std::begin(terminal_signals), std::end(terminal_signals), sig) !=
               std::end(terminal_signals) &&
           sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

bool install_handlers() {
    sigset_t stops = stop_set();
    struct sigaction stop = {};
    stop.sa_handler = handler;
    stop.sa_mask = stops;
    sigaddset(&stop.sa_mask, SIGCHLD);
    sigaddset(&stop.sa_mask, SIGIO);
    for (int sig : stop_signals)
        if (!left_ignored(sig) && sigaction(sig, &stop, nullptr) != 0) return false;
    /* A stop signal that came before, held back by the starter's mask, is
       taken now. */
    if (sigprocmask(SIG_UNBLOCK, &stops, nullptr) != 0) return false;

    struct sigaction child = {};
    child.sa_handler = child_ended;
    child.sa_flags = SA_NOCLDSTOP | SA_RESTART;
    child.sa_mask = stops;
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    /* A closed standard output is handled where it is written. */
    if (sigaction(SIGCHLD, &child, nullptr) != 0 || sigaction(SIGPIPE, &ignore, nullptr) != 0)
        return false;
    struct sigaction written = {};
    written.sa_handler = dir_written;
    if (sigaction(SIGIO, &written, nullptr) != 0) return false;

    /* SIGCHLD and SIGIO are taken only inside the relay loop's wait (ppoll),
       SIGCHLD also while standard output is written (ReadData). */
    sigset_t wake;
    sigemptyset(&wake);
    sigaddset(&wake, SIGCHLD);
    sigaddset(&wake, SIGIO);
    return sigprocmask(SIG_BLOCK, &wake, nullptr) == 0;
}

/* The handlers go in before anything else of the program runs, so that a
   stop signal right after the start already finds them. */
bool handlers_installed = false;

[[gnu::constructor(101)]] void install_handlers_early() {
    handlers_installed = install_handlers();
}

/* Keeps the handler out while the globals it uses are being changed. */
void block_stop_signals(sigset_t *old) {
    sigset_t set = stop_set();
    sigprocmask(SIG_BLOCK, &set, old);
}

void restore_signals(const sigset_t *old) {
    sigprocmask(SIG_SETMASK, old, nullptr);
}

/* Standard handles that are closed get a read-only /dev/null: no file of
   ours may become standard output, and writes to a closed standard output
   still fail. */
void reserve_standard_handles() {
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            int null = open("/dev/null", O_RDONLY);
            if (null >= 0 && null != fd) {
                dup2(null, fd);
                close(null);
            }
        }
}

/* The command line: every argument, joined by single blanks, unparsed. */
std::string get_cmdline(int argc, char **argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

bool exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

/* vmexec (or `name`) lives in the directory of the running vmgate, or in an
   installed tree in libexec/quelt beside vmgate's bin directory. */
std::string vmexec_path(const char *argv0, const char *name = "vmexec") {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string self = n > 0 ? std::string(buf, static_cast<size_t>(n)) : (argv0 ? argv0 : "");
    size_t slash = self.rfind('/');
    if (slash == std::string::npos) return name;
    std::string beside = self.substr(0, slash + 1) + name;
    std::string installed = self.substr(0, slash + 1) + "../libexec/quelt/" + name;
    return !exists(beside) && exists(installed) ? installed : beside;
}

void trim(std::string_view &v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
        v.remove_prefix(1);
    while (!v.empty() &&
           (v.back() == ' ' || v.back() == '\t' || v.back() == '\n' || v.back() == '\r'))
        v.remove_suffix(1);
}

bool is_directory(const std::string &dir) {
    struct stat st;
    return !dir.empty() && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

/* TMP when it names an existing directory (surrounding blanks and one
   trailing ';' ignored), else TMPDIR when it names one, else the current
   directory. */
std::string tmp_directory() {
    const char *tmp = getenv("TMP");
    std::string_view v = tmp ? tmp : "";
    trim(v);
    if (!v.empty() && v.back() == ';') v.remove_suffix(1);
    trim(v);
    const char *tmpdir = getenv("TMPDIR");
    for (std::string dir : {std::string(v), std::string(tmpdir ? tmpdir : "")})
        if (is_directory(dir)) return dir;
    return ".";
}

/* 36^8: the number of relay file names (eight characters of 0-9A-Z). */
constexpr uint64_t NAME_SPACE = 2821109907456ULL;
static_assert(relay::NAME_DIGITS == 8, "NAME_SPACE counts the names of eight digits");

uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

/* The number of name `k`: random, so that nobody else can take the names
   beforehand. VMGATE_NAME_SEED=N (tests only) makes the names N, N+1, ... */
uint64_t name_number(int k) {
    static const char *seed = getenv("VMGATE_NAME_SEED");
    if (seed && *seed) return (strtoull(seed, nullptr, 10) + static_cast<uint64_t>(k)) % NAME_SPACE;
    uint64_t r;
    if (getrandom(&r, sizeof r, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof r)) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        r = mix(static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
                (static_cast<uint64_t>(getpid()) << 40) ^ static_cast<uint64_t>(k));
    }
    return r % NAME_SPACE;
}

/* The relay file's name of `number`: its base-36 digits, the extension. */
std::string relay_name(uint64_t number) {
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string name(relay::NAME_DIGITS, '0');
    for (size_t i = relay::NAME_DIGITS; i-- > 0; number /= 36)
        name[i] = digits[number % 36];
    return name + relay::EXTENSION;
}

/* Creates the relay file in `dir`, which is open on `dirfd` (AT_FDCWD: it
   is taken by its name); 0 or the errno of the failure. A name that exists
   (file, link, anything) is never opened: the next name is tried. */
int create_relay_file(const std::string &dir, int dirfd) {
    std::string prefix = dir == "." ? "./" : (dir.back() == '/' ? dir : dir + "/");
    for (int k = 0; k < NAME_TRIES; ++k) {
        std::string name = relay_name(name_number(k));
        std::string path = prefix + name;
        if (path.size() >= sizeof tempfile) return ENAMETOOLONG;
        sigset_t old;
        block_stop_signals(&old);
        int fd = openat(dirfd, dirfd == AT_FDCWD ? path.c_str() : name.c_str(),
                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        int err = errno;
        if (fd >= 0) {
            memcpy(tempfile, path.c_str(), path.size() + 1);
            handle = fd;
            relay_deleted = 0; /* a new name, after the one a run before deleted */
        }
        restore_signals(&old);
        if (fd >= 0) {
            fchmod(fd, 0600); /* a strict umask must not lock vmexec out */
            return 0;
        }
        if (err != EEXIST) return err;
    }
    return EEXIST;
}

/* Asks for SIGIO whenever a file in `dir` is written, so that a wait ends as
   soon as the relay file grows, or a DOS session's tail file is deleted at
   the end of a run (inotify would do the same, but its tear-down
   at exit takes several milliseconds). False where the file system cannot
   tell; the waits are short enough then. The descriptor stays open to the
   end. */
bool watch_directory(const std::string &dir) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // cppcheck-suppress resourceLeak ; the watch lives on fd, which stays open to the end
    if (fcntl(fd, F_NOTIFY, DN_MODIFY | DN_DELETE | DN_MULTISHOT) == 0) return true;
    close(fd);
    return false;
}

/* Waits `ms` milliseconds, or less when the session's leader ends or the
   watched directory changes first. */
void wait_for_change(int ms) {
    sigset_t mask;
    sigprocmask(SIG_SETMASK, nullptr, &mask);
    sigdelset(&mask, SIGCHLD);
    sigdelset(&mask, SIGIO);
    struct timespec limit = {ms / 1000, (ms % 1000) * 1000000L};
    ppoll(nullptr, 0, &limit, &mask);
}

/* Waits until standard output takes data again (it may be non-blocking). */
bool wait_writable(int fd) {
    struct pollfd pfd = {fd, POLLOUT, 0};
    while (poll(&pfd, 1, -1) < 0)
        if (errno != EINTR) return false;
    return true;
}

/* How far the relay file being relayed has been written out, for the DOS
   session's flow check, which runs in a signal handler. */
std::atomic<long long> written_out{0};

/* The relay file has been written out up to `at`, `n` bytes more than
   before: vmexec is told. */
void credit(off_t at, size_t n) {
    written_out.store(at);
    uint64_t v = n;
    if (flow_fd >= 0 && n > 0) {
        ssize_t ignored = write(flow_fd, &v, sizeof v);
        (void)ignored;
    }
}

/* Writes all of `text` to standard output; false when it fails. */
bool write_all(const std::string &text) {
    for (size_t done = 0; done < text.size();) {
        ssize_t w = write(1, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno == EAGAIN && wait_writable(1)) continue;
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

/* Copies relay-file bytes [*from, end) to standard output through tmpbuf. */
bool copy_by_read(int fd, off_t *from, off_t end) {
    while (*from < end) {
        size_t want = static_cast<size_t>(std::min<off_t>(end - *from, CHUNK));
        ssize_t n = pread(fd, tmpbuf, want, *from);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return true; /* a failed read delivers nothing */
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(1, tmpbuf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0 && errno == EAGAIN && wait_writable(1)) continue;
            if (w <= 0) return false;
            done += w;
        }
        *from += n;
        credit(*from, static_cast<size_t>(n));
    }
    return true;
}

/* Copies relay-file bytes [*from, end) to standard output, in the kernel
   where standard output allows it. False when standard output fails. */
bool copy_out(int fd, off_t *from, off_t end) {
    while (*from < end) {
        size_t want = static_cast<size_t>(std::min<off_t>(end - *from, CREDIT_STEP));
        ssize_t n = sendfile(1, fd, from, want);
        if (n > 0) {
            credit(*from, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) return true; /* the file is shorter than it was */
        if (errno == EINTR) continue;
        if (errno == EAGAIN && wait_writable(1)) continue;
        if (errno == EINVAL || errno == ENOSYS) return copy_by_read(fd, from, end);
        return false;
    }
    return true;
}

/* As copy_out; in list mode the bytes go out as one "@out" frame. */
bool send_out(int fd, off_t *from, off_t end) {
    if (*from >= end) return true;
    if (list_index >= 0 &&
        !write_all("@out " + std::to_string(list_index) + " " + std::to_string(end - *from) + "\n"))
        return false;
    off_t want = end;
    if (!copy_out(fd, from, end)) return false;
    /* A frame promises its length: a relay file that came up short (cut by
       someone else) is made up with blanks. */
    if (list_index >= 0 && *from < want) {
        std::string fill(static_cast<size_t>(want - *from), ' ');
        *from = want;
        return write_all(fill);
    }
    return true;
}

/* Where the bytes that may still be the tail begin in [sent, size): at the
   first 0x1A among the last three bytes; `size` when there is none. */
off_t tail_candidate(int fd, off_t sent, off_t size) {
    off_t from = std::max<off_t>(sent, size - static_cast<off_t>(TAIL_LEN));
    unsigned char last[TAIL_LEN];
    ssize_t n = pread(fd, last, static_cast<size_t>(size - from), from);
    for (ssize_t i = 0; i < n; ++i)
        if (last[i] == END_MARKER) return from + i;
    return size;
}

/* How far the relay file has been relayed, and how much of that has been
   given back to the file system. */
struct RelayPos {
    off_t sent = 0;
    off_t freed = 0;
};

/* Relayed bytes are not needed again: freeing them in steps of FREE_STEP keeps
   a long output from filling TMP (with vmexec at most RELAY_AHEAD_MAX bytes
   ahead, the relay file holds at most FREE_STEP + RELAY_AHEAD_MAX bytes)
   and lets the writer reuse warm pages. File systems without holes simply
   keep the bytes. */
void free_relayed(int fd, RelayPos &pos) {
    off_t upto = pos.sent - pos.sent % FREE_STEP;
    if (upto <= pos.freed) return;
    fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, pos.freed, upto - pos.freed);
    pos.freed = upto;
}

/* The most zero bytes at the end of what a DOS session wrote so far that
   are held back (see zeros_candidate). */
constexpr size_t ZERO_HOLD = 64 * 1024;

/* Where the zero bytes at the end of [sent, end) begin (looking at most
   ZERO_HOLD bytes back), while a DOS session runs. DOSBox cuts a file at
   the position its program has written to when the program writes 0
   bytes (as DOS's built-in commands do at their end), before it has
   written out the bytes it holds back for that file: for that moment the
   relay file ends in zeros that stand for output still to come. They are
   relayed once more output follows them or the session has ended. */
off_t zeros_candidate(int fd, off_t sent, off_t end) {
    const off_t limit = std::max<off_t>(sent, end - static_cast<off_t>(ZERO_HOLD));
    unsigned char last[4096];
    off_t at = end;
    while (at > limit) {
        off_t from = std::max<off_t>(limit, at - static_cast<off_t>(sizeof last));
        ssize_t n = pread(fd, last, static_cast<size_t>(at - from), from);
        if (n != at - from) return end;
        while (n > 0 && last[n - 1] == 0)
            --n;
        if (n > 0) return from + n;
        at = from;
    }
    return at;
}

/* Relays everything the relay file holds now beyond what was sent, except a
   possible tail (and, `complete` false in a DOS session, zeros that may be
   output still to come). False when standard output cannot be written. */
bool ReadData(int fd, RelayPos &pos, bool complete) {
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size <= pos.sent) return true;
    off_t end = tail_candidate(fd, pos.sent, st.st_size);
    if (dos_flow && !complete) end = zeros_candidate(fd, pos.sent, end);
    sigset_t chld, old;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    sigprocmask(SIG_UNBLOCK, &chld, &old);
    bool written = send_out(fd, &pos.sent, end);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    free_relayed(fd, pos);
    return written;
}

/* The next pass's wait: with the directory watched always the longest, as
   each write ends it anyway. */
int next_wait(int ms, bool relayed, bool watched) {
    if (watched) return PASS_MS;
    return relayed ? 1 : std::min(2 * ms, PASS_MS);
}

/* The exit status for a status word; the full word is only in VMGATE_STATUS's
   report line. */
int exit_status(uint16_t word) {
    unsigned how = word >> 8, code = word & 0xFF;
    if (word == STATUS_NOT_RUN) return EXIT_NOT_RUN;
    switch (how) {
    case 0: /* normal end */
    case 3: /* stayed resident: still an end with an exit code */
        return static_cast<int>(code);
    case 1: /* ended by SIGINT */
    case 2: /* ended by another signal */
        return EXIT_SIGNALLED + static_cast<int>(code & 0x7F);
    default:
        return EXIT_ODD_STATUS;
    }
}

/* Starts the session with the relay file's descriptor handed down to vmexec
   (see RELAY_FD_VARIABLE); vmgate keeps only its own. */
ULONG start_session(const STARTDATA &sd) {
    if (flow_fd >= 0) close(flow_fd); /* the last line's, in list mode */
    if (flow_fd >= 0) close(flow_fd); /* the last line's, in a list */
    flow_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    int passed = fcntl(handle, F_DUPFD, 3); /* without close-on-exec */
    int flow = flow_fd < 0 ? -1 : fcntl(flow_fd, F_DUPFD, 3);
    if (passed < 0 || flow < 0) {
        if (passed >= 0) close(passed);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    setenv(RELAY_FD_VARIABLE, std::to_string(passed).c_str(), 1);
    setenv(FLOW_FD_VARIABLE, std::to_string(flow).c_str(), 1);
    sigset_t old;
    block_stop_signals(&old);
    ULONG started = DosStartSession(&sd, &sess_id, &pid);
    restore_signals(&old);
    close(passed);
    close(flow);
    unsetenv(RELAY_FD_VARIABLE);
    unsetenv(FLOW_FD_VARIABLE);
    return started;
}

const char *start_error_text(ULONG err) {
    switch (err) {
    case ERROR_FILE_NOT_FOUND:
        return "no such file";
    case ERROR_ACCESS_DENIED:
        return "permission denied";
    case ERROR_NOT_ENOUGH_MEMORY:
        return "not enough memory";
    case ERROR_INVALID_PARAMETER:
        return "the command line is too long";
    case ERROR_DOS_NO_EMULATOR:
        return "DOSBox cannot be found (VMGATE_DOSBOX, else dosbox on PATH)";
    case ERROR_DISK_FULL:
        return "no space left for the session's files in the relay file's directory";
    default:
        return "cannot be run";
    }
}

/* The clean-up of every end after the relay file exists: no session process
   survives, the relay file is closed and deleted. Stop signals stay blocked
   to the end, so the handler cannot repeat any of it. */
int finish(int code) {
    sigset_t old;
    block_stop_signals(&old);
    if (sess_id) DosStopSession(STOP_SESSION_SPECIFIED, sess_id);
    int closed;
    close_and_delete(&closed);
    tempfile[0] = 0;
    remove_session_dir();
    return code;
}

/* What ended a DOS session without an end marker, as ": ..." for the
   message: how DOSBox ended and what it said, and a full file system of the
   relay file (DOS could not write it then). */
std::string dos_end_cause() {
    std::string cause;
    int code = WIFEXITED(dos_end_status) ? WEXITSTATUS(dos_end_status) : -1;
    if (code >= 0 && code <= 128) cause = "DOSBox exited with status " + std::to_string(code);
    if (code > 128) cause = "DOSBox was ended by signal " + std::to_string(code - 128);
    if (dos_end_status < 0) cause = "DOSBox's end is unknown";
    DosStartReport r = dos_start_report();
    if (!r.said.empty()) cause += "; it said: " + r.said;
    struct statvfs fs;
    if (handle >= 0 && fstatvfs(handle, &fs) == 0 &&
        static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize < (1u << 20))
        cause += "; the relay file's file system has " +
                 std::to_string(static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize / 1024) +
                 " KiB free: DOS may have found it full";
    return ": " + cause;
}

/* True when the DOS session ended before VMEXEC.COM ran (it never read its
   command tail), so that nothing of the command line ran; `why` then says
   so, with what DOSBox did. */
bool dos_never_ran(std::string &why) {
    DosStartReport r = dos_start_report();
    if (r.tail_read) return false;
    why = std::string("the DOS session ended before VMEXEC.COM ran (DOSBox ") +
          (r.program_read ? "loaded it, but it never read its command tail" : "never loaded it") +
          ")" + dos_end_cause();
    return true;
}

/* The end of one relay file, once everything before its tail is relayed:
   the exit status its tail gives (EXIT_NO_MARKER when it has none, after
   relaying the rest as output). In list mode the status goes out as an
   "@end" frame instead, and the result is 0, or EXIT_STDOUT. */
int relay_end(RelayPos &pos) {
    struct stat st;
    off_t size = fstat(handle, &st) == 0 ? st.st_size : pos.sent;
    unsigned char tail[TAIL_LEN];
    long word = -1;
    int status;
    if (size - pos.sent == static_cast<off_t>(TAIL_LEN) &&
        pread(handle, tail, TAIL_LEN, pos.sent) == static_cast<ssize_t>(TAIL_LEN) &&
        tail[0] == END_MARKER) {
        word = tail[1] | tail[2] << 8;
        status = exit_status(static_cast<uint16_t>(word));
        const char *want = getenv("VMGATE_STATUS");
        if (list_index < 0 && want && *want)
            fprintf(stderr, "vmgate: status word %ld (0x%04lX), exit status %d\n", word, word,
                    status);
    } else {
        if (dos_flow && list_index < 0 && size == 0) {
            std::string why;
            if (dos_never_ran(why) && dos_retry_left) {
                fprintf(stderr, "vmgate: %s; the session is started once more\n", why.c_str());
                return RETRY_START;
            }
            if (!why.empty()) {
                fprintf(stderr, "vmgate: %s\n", why.c_str());
                return EXIT_NO_MARKER;
            }
        }
        if (!send_out(handle, &pos.sent, size)) return EXIT_STDOUT;
        std::string cause = dos_flow ? dos_end_cause() : "";
        if (list_index < 0)
            fprintf(stderr, "vmgate: the session ended without an end marker%s\n", cause.c_str());
        else
            fprintf(stderr, "vmgate: line %ld of the list ended without an end marker%s\n",
                    list_index + 1, cause.c_str());
        status = EXIT_NO_MARKER;
    }
    if (list_index < 0) return status;
    std::string frame = "@end " + std::to_string(list_index) + " " + std::to_string(status) + " " +
                        std::to_string(word) + "\n";
    return write_all(frame) ? 0 : EXIT_STDOUT;
}

/* The relay files of a DOS session's list, made up front (descriptor and
   path); `handle` and `tempfile` are the one being relayed. */
struct RelayFile {
    int fd;
    std::string path;
};
std::vector<RelayFile> list_relays;

/* Moves on to the relay file of the next line of a DOS session's list:
   the one relayed so far is closed and its name deleted. */
void next_list_relay(RelayPos &pos) {
    sigset_t old;
    block_stop_signals(&old);
    if (!relay_deleted && relay_name_intact()) unlink(tempfile);
    close(handle);
    ++list_index;
    const RelayFile &next = list_relays[static_cast<size_t>(list_index)];
    handle = next.fd;
    memcpy(tempfile, next.path.c_str(), next.path.size() + 1);
    relay_deleted = !relay_name_intact(); /* gone with the session directory */
    restore_signals(&old);
    pos = RelayPos();
    written_out.store(0);
}

/* A DOS session cannot be held back through a pipe: while the relay files
   hold more than RELAY_AHEAD_MAX bytes that are not written out yet, the
   DOS machine is stopped (DosPauseDosSession), until they hold half as
   much. The check runs at every pass and every FLOW_TICK_MS (SIGALRM), so
   that it also runs while vmgate waits for a slow reader to take its
   output; the tick only ever stops the machine, the pass resumes it. */
constexpr int FLOW_TICK_MS = 10;
volatile sig_atomic_t dos_paused = 0;

/* The bytes of the relay files not written out yet: the rest of the one
   being relayed and, for a list, the whole of those behind it. Async-signal
   safe. */
long long dos_backlog() {
    struct stat st;
    long long backlog =
        handle >= 0 && fstat(handle, &st) == 0 ? st.st_size - written_out.load() : 0;
    for (size_t k = static_cast<size_t>(list_index + 1); list_index >= 0 && k < list_relays.size();
         ++k)
        if (fstat(list_relays[k].fd, &st) == 0) backlog += st.st_size;
    return backlog;
}

void pause_dos(bool pause) {
    if (sess_id && DosPauseDosSession(sess_id, pause) == NO_ERROR) dos_paused = pause;
}

extern "C" void flow_tick(int) {
    int saved = errno;
    if (dos_flow && !dos_paused && dos_backlog() > RELAY_AHEAD_MAX) pause_dos(true);
    errno = saved;
}

/* The pass's flow check; the tick is held off meanwhile. */
void dos_flow_pass() {
    if (!dos_flow) return;
    sigset_t alrm, old;
    sigemptyset(&alrm);
    sigaddset(&alrm, SIGALRM);
    sigprocmask(SIG_BLOCK, &alrm, &old);
    long long backlog = dos_backlog();
    if (!dos_paused && backlog > RELAY_AHEAD_MAX) pause_dos(true);
    if (dos_paused && backlog <= RELAY_AHEAD_MAX / 2) pause_dos(false);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

/* Starts (or, `on` false, ends) the ticks of the DOS session's flow check. */
void dos_flow_ticks(bool on) {
    if (!dos_flow) return;
    struct sigaction tick = {};
    tick.sa_handler = flow_tick;
    tick.sa_flags = SA_RESTART;
    if (on) sigaction(SIGALRM, &tick, nullptr);
    struct itimerval every = {};
    if (on) every.it_interval.tv_usec = every.it_value.tv_usec = FLOW_TICK_MS * 1000;
    setitimer(ITIMER_REAL, &every, nullptr);
}

bool list_has_next() {
    return list_index >= 0 && static_cast<size_t>(list_index) + 1 < list_relays.size();
}

/* Ends the relay file of each line of a DOS session's list whose run has
   ended (all of them once the session has ended) but the last; 0, or the
   exit status for a failure. */
int end_ended_runs(RelayPos &pos, bool session_done) {
    while (list_has_next() && (session_done || dos_run_ended(static_cast<unsigned>(list_index)))) {
        if (!ReadData(handle, pos, true)) return EXIT_STDOUT;
        if (int failed = relay_end(pos)) return failed;
        next_list_relay(pos);
        if (!ReadData(handle, pos, session_done)) return EXIT_STDOUT;
    }
    return 0;
}

/* Runs passes until the session has ended and the relay file is drained;
   returns the exit status. */
int relay_passes(bool watched) {
    STATUSDATA statusData = {STATUSDATA_LENGTH, SET_SESSION_UNCHANGED, SET_SESSION_UNCHANGED};
    RelayPos pos;
    int wait_ms = 1;
    bool Done = false;
    while (!Done) {
        Done = DosSetSession(sess_id, &statusData) != NO_ERROR;
        if (Done) {
            if (dos_flow && DosQuerySessionEnd(sess_id, &dos_end_status) != NO_ERROR)
                dos_end_status = -1;
            /* Whatever the command left running must not write behind the
               tail, nor outlive vmgate. */
            sigset_t old;
            block_stop_signals(&old);
            DosStopSession(STOP_SESSION_SPECIFIED, sess_id);
            sess_id = 0;
            restore_signals(&old);
        }
        if (!relay_deleted && !relay_name_intact()) {
            fprintf(stderr,
                    "vmgate: the relay file %s was removed or replaced by another file; the "
                    "command was stopped\n",
                    tempfile);
            return EXIT_RELAY_REPLACED;
        }
        if (Done) {
            sigset_t old;
            block_stop_signals(&old);
            drop_name_after_session();
            restore_signals(&old);
        }
        off_t before = pos.sent;
        bool written = ReadData(handle, pos, Done);
        int failed = written ? end_ended_runs(pos, Done) : EXIT_STDOUT;
        if (failed == EXIT_STDOUT) {
            if (errno != EPIPE)
                fprintf(stderr, "vmgate: cannot write standard output: %s\n", strerror(errno));
            return EXIT_STDOUT;
        }
        if (failed) return failed;
        dos_flow_pass();
        wait_ms = next_wait(wait_ms, pos.sent != before, watched);
        if (!Done && !child_event) wait_for_change(wait_ms);
        child_event = 0;
    }

    /* What is left is the tail, or output after all when it is none. */
    return relay_end(pos);
}

int relay(bool watched) {
    dos_flow_ticks(true);
    int status = relay_passes(watched);
    dos_flow_ticks(false);
    return status;
}

/* The lines of the VMGATE_LIST file; false (with a message) when it cannot
   be read. */
constexpr size_t LIST_FILE_MAX = 1 << 20;

bool read_list(const char *path, std::vector<std::string> &lines) {
    FILE *f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "vmgate: VMGATE_LIST: cannot read %s: %s\n", path, strerror(errno));
        return false;
    }
    std::string data;
    char buf[16384];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0 && data.size() <= LIST_FILE_MAX)
        data.append(buf, n);
    bool failed = ferror(f) != 0;
    fclose(f);
    if (failed || data.size() > LIST_FILE_MAX) {
        fprintf(stderr, "vmgate: VMGATE_LIST: cannot read %s: %s\n", path,
                failed ? "read error" : "longer than 1 MiB");
        return false;
    }
    for (size_t at = 0; at < data.size();) {
        size_t nl = data.find('\n', at);
        std::string line = data.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        at = nl == std::string::npos ? data.size() : nl + 1;
    }
    return true;
}

/* Creates the relay file (in the session directory when `dos`); 0 or
   EXIT_NO_RELAY after a message. */
int make_relay(const std::string &dir, bool dos) {
    if (int err = create_relay_file(dir, dos ? session_dir_fd() : AT_FDCWD)) {
        fprintf(stderr, "vmgate: cannot create a relay file in %s: %s\n", dir.c_str(),
                strerror(err));
        return EXIT_NO_RELAY;
    }
    return 0;
}

void say_not_started(ULONG started, bool dos, const std::string &program) {
    if (started != DOS_SETTINGS_REFUSED)
        fprintf(stderr, "vmgate: cannot start %s%s: %s\n", dos ? "a DOS session running " : "",
                program.c_str(), start_error_text(started));
}

/* One POSIX session for `cmdline`: its exit status (in list mode 0 after
   its "@end" frame), or vmgate's own for a failure. */
int run_posix(const std::string &program, const std::string &dir, bool watched,
              const std::string &cmdline) {
    if (int failed = make_relay(dir, false)) return failed;
    std::string inputs = quote_tail_word(tempfile) + " " + cmdline;
    const STARTDATA sd = vmexec_start_data(program.c_str(), inputs.c_str());
    ULONG started = start_session(sd);
    if (started != NO_ERROR) {
        say_not_started(started, false, program);
        return EXIT_NO_SESSION;
    }
    return relay(watched);
}

/* One DOS session for `cmdline`: its exit status, vmgate's own for a
   failure, or RETRY_START. */
int run_dos(const std::string &program, const std::string &dir, bool watched,
            const std::string &cmdline) {
    if (int failed = make_relay(dir, true)) return failed;
    sigset_t old;
    block_stop_signals(&old);
    ULONG started = start_dos_session(program, strrchr(tempfile, '/') + 1, cmdline, &sess_id, &pid);
    restore_signals(&old);
    if (started != NO_ERROR) {
        say_not_started(started, true, program);
        return EXIT_NO_SESSION;
    }
    return relay(watched);
}

/* Every line of the list in one DOS session. */
int run_dos_list(const std::string &program, const std::string &dir, bool watched,
                 const std::vector<std::string> &lines) {
    std::vector<std::string> names;
    for (size_t k = 0; k < lines.size(); ++k) {
        if (int failed = make_relay(dir, true)) return failed;
        list_relays.push_back({handle, tempfile});
        names.emplace_back(strrchr(tempfile, '/') + 1);
    }
    handle = list_relays[0].fd;
    memcpy(tempfile, list_relays[0].path.c_str(), list_relays[0].path.size() + 1);
    list_index = 0;
    sigset_t old;
    block_stop_signals(&old);
    ULONG started = start_dos_session_list(program, names, lines, &sess_id, &pid);
    restore_signals(&old);
    if (started != NO_ERROR) {
        say_not_started(started, true, program);
        return EXIT_NO_SESSION;
    }
    return relay(watched);
}

} // namespace

int main(int argc, char **argv) {
    if (!handlers_installed) return EXIT_NO_HANDLER;
    reserve_standard_handles();

    std::string cmdline = get_cmdline(argc, argv);
    bool dos = false;
    if (!dos_session_wanted(&dos)) return EXIT_NO_SESSION;
    const char *list = getenv("VMGATE_LIST");
    std::vector<std::string> lines;
    if (list && *list) {
        if (argc > 1) {
            fputs("vmgate: VMGATE_LIST names the command lines; no words go with it\n", stderr);
            return EXIT_NO_SESSION;
        }
        if (!read_list(list, lines)) return EXIT_NO_SESSION;
        if (dos && lines.size() > DOS_MORE_INPUTS + 1) {
            fprintf(stderr, "vmgate: VMGATE_LIST holds %zu lines; a DOS session runs at most %d\n",
                    lines.size(), DOS_MORE_INPUTS + 1);
            return EXIT_NO_SESSION;
        }
    } else {
        lines.push_back(cmdline);
    }
    if (dos)
        for (const std::string &line : lines)
            if (!dos_line_fits(line)) return EXIT_NO_SESSION;
    if (list && *list && lines.empty()) return 0;
    std::string program = vmexec_path(argc > 0 ? argv[0] : nullptr, dos ? "VMEXEC.COM" : "vmexec");

    std::string dir = tmp_directory();
    sigset_t held;
    block_stop_signals(&held);
    std::string relay_dir = dos ? make_session_dir(dir) : dir;
    int made = errno;
    restore_signals(&held);
    if (relay_dir.empty()) {
        fprintf(stderr, "vmgate: cannot create a relay file in %s: %s\n", dir.c_str(),
                strerror(made));
        return finish(EXIT_NO_RELAY);
    }
    bool watched = watch_directory(relay_dir);

    dos_flow = dos;
    if (dos && list && *list) return finish(run_dos_list(program, relay_dir, watched, lines));
    if (dos) {
        dos_retry_left = true;
        int status = run_dos(program, relay_dir, watched, cmdline);
        if (status != RETRY_START) return finish(status);
        /* Nothing ran: the second start gets a new session directory. */
        finish(0);
        dos_retry_left = false;
        block_stop_signals(&held);
        relay_dir = make_session_dir(dir);
        made = errno;
        restore_signals(&held);
        if (relay_dir.empty()) {
            fprintf(stderr, "vmgate: cannot create a relay file in %s: %s\n", dir.c_str(),
                    strerror(made));
            return finish(EXIT_NO_RELAY);
        }
        return finish(run_dos(program, relay_dir, watch_directory(relay_dir), cmdline));
    }
    if (!(list && *list)) return finish(run_posix(program, relay_dir, watched, cmdline));
    for (size_t k = 0; k < lines.size(); ++k) {
        list_index = static_cast<long>(k);
        rc = finish(run_posix(program, relay_dir, watched, lines[k]));
        if (rc != 0) return rc;
    }
    return 0;
}
