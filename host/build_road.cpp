// build_road.cpp - the build road (see build_road.h).
//
// Each vmgate run ("batch") gets a list file with its command lines in the
// road's own directory (mkdtemp, mode 0700), a TMP of its own below it, and
// its standard output and standard error as pipes. Its standard output
// carries vmgate's list frames ("@out K N\n" and N bytes, "@end K EXIT
// WORD\n"), which are cut into lines per compile here.
#include "build_road.h"

#include "dos_spelling.h"
#include "drive_map.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/epoll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace quelt {

namespace {

constexpr size_t kBatchMax = 1000;    // command lines of one DOS session
constexpr size_t kLineKeep = 1 << 16; // longest output line kept whole
constexpr int kStopWaitMs = 5000;     // a stopped vmgate's own clean-up

std::string join_path(const std::string &dir, const std::string &name) {
    return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool write_file(const std::string &path, const std::string &data) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < data.size();) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    return close(fd) == 0 && ok;
}

// Removes the directory and what it holds (the road's own: files and
// directories it made, no links followed).
void remove_tree(const std::string &path) {
    if (DIR *d = opendir(path.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            std::string sub = join_path(path, name);
            struct stat st;
            if (lstat(sub.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                remove_tree(sub);
            else
                unlink(sub.c_str());
        }
        closedir(d);
    }
    rmdir(path.c_str());
}

std::string temp_root() {
    for (const char *name : {"TMP", "TMPDIR"}) {
        const char *v = getenv(name);
        struct stat st;
        if (v && *v && stat(v, &st) == 0 && S_ISDIR(st.st_mode)) return v;
    }
    return "/tmp";
}

// The entries of a ';'-separated list.
std::vector<std::string> entries(const std::string &list) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= list.size()) {
        size_t semi = list.find(';', at);
        out.push_back(list.substr(at, semi == std::string::npos ? std::string::npos : semi - at));
        if (semi == std::string::npos) break;
        at = semi + 1;
    }
    return out;
}

// The drive letter a host directory put last on VMGATE_DOS_PATH gets: the
// drive map's letters are taken first, then each host directory (absolute
// path) of VMGATE_DOS_PATH takes the next free letter from D:, R: skipped.
char last_path_drive(const std::string &drives, const std::string &dosPath) {
    std::string taken = "R";
    for (const std::string &e : entries(drives))
        if (e.size() > 1 && e[1] == '=')
            taken += static_cast<char>(std::toupper(static_cast<unsigned char>(e[0])));
    char next = 'D';
    auto take = [&] {
        while (next < 'Z' && taken.find(next) != std::string::npos)
            ++next;
        return next < 'Z' ? next++ : 0;
    };
    for (const std::string &e : entries(dosPath))
        if (!e.empty() && e[0] == '/') take();
    return take();
}

} // namespace

namespace {

// Starts vmgate with standard input /dev/null and the pipes `out` and `err`
// in `dir`, the stop signals at their defaults and none blocked. Should the
// thread that started it end first (the program killed outright), it gets
// SIGTERM, and stops its session then too. 0, or the errno of the failure.
int start_vmgate(const std::string &path, const std::string &dir, int out, int err,
                 char *const envp[], pid_t &pid) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return errno;
    int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_t parent = getpid();
    char *argv[] = {const_cast<char *>(path.c_str()), nullptr};
    pid = fork();
    if (pid == 0) { // only async-signal-safe calls from here on
        int e = 0;
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(127);
        struct sigaction dfl = {};
        dfl.sa_handler = SIG_DFL;
        for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD})
            sigaction(sig, &dfl, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (null < 0 || dup2(null, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(dir.c_str()) != 0) {
            e = errno;
        } else {
            execve(path.c_str(), argv, envp);
            e = errno;
        }
        ssize_t ignored = write(report[1], &e, sizeof e);
        (void)ignored;
        _exit(127);
    }
    int e = pid < 0 ? errno : 0;
    close(report[1]);
    if (null >= 0) close(null);
    if (pid > 0) {
        int got = 0;
        ssize_t n;
        while ((n = read(report[0], &got, sizeof got)) < 0 && errno == EINTR) {
        }
        if (n == static_cast<ssize_t>(sizeof got)) { // it could not be run
            e = got;
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    close(report[0]);
    return e;
}

} // namespace

namespace {

// `word` as one word of a POSIX shell's command line: as it stands where it
// holds only letters, digits and "_./+-,=:@%", else in single quotes.
std::string shell_word(const std::string &word) {
    bool plain =
        !word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                                "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                "0123456789_./+-,=:@%") == std::string::npos;
    if (plain) return word;
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The switches of an invocation string as words of a POSIX shell's command
// line: split at the builder's blanks, each word quoted, so that a
// backslash, a $ or a ; in a record's text reaches the compiler as it stands
// and runs nothing.
std::string shell_words(const std::string &switches) {
    std::string line;
    size_t i = 0;
    while (i < switches.size()) {
        if (switches[i] == ' ') {
            ++i;
            continue;
        }
        size_t end = switches.find(' ', i);
        if (end == std::string::npos) end = switches.size();
        if (!line.empty()) line += ' ';
        line += shell_word(switches.substr(i, end - i));
        i = end;
    }
    return line;
}

// The invocation string without the source name that ends it, and without
// the blanks before that name.
std::string switches_of(const RoadSource &src) {
    std::string switches = src.invocation;
    if (switches.size() >= src.name.size() &&
        switches.compare(switches.size() - src.name.size(), src.name.size(), src.name) == 0)
        switches.erase(switches.size() - src.name.size());
    while (!switches.empty() && switches.back() == ' ')
        switches.pop_back();
    return switches;
}

// The DOS name of `path` in a session of the settings: relative to C:, where
// the compile runs, when the file lies under C:'s directory; else the drive
// that holds it, "E:\\..."; empty when no drive does (lexically: "." and
// ".." are worked out on the names, as the session works them out on the
// drive's own names).
std::string dos_source_name(const RoadSettings &s, const std::string &path) {
    namespace fs = std::filesystem;
    dosnames::SessionDrives drives;
    std::string error;
    // A map that is no map is refused when the build starts (vmgate's message).
    if (!dosnames::session_drive_map(s.dosDrives.c_str(), "Drives", s.dosPath.c_str(), drives,
                                     error))
        return dos_path_of(s.directory, path);
    std::error_code ec;
    const fs::path base = fs::absolute(s.directory, ec);
    // The names as written, then with their links resolved (a project
    // reached through a link, its source named by the real path).
    for (bool resolve : {false, true}) {
        auto view = [&](const fs::path &p) {
            return resolve ? fs::weakly_canonical(p, ec) : p.lexically_normal();
        };
        const fs::path file = view(base / path);
        for (int k = 0; k < dosnames::DRIVES; ++k) {
            const int d = (k + 'C' - 'A') % dosnames::DRIVES; // C: first, then D: ... B:
            if (drives.dir[d].empty()) continue;
            const fs::path root = view(base / drives.dir[d]);
            const fs::path rel = file.lexically_relative(root);
            if (rel.empty() || *rel.begin() == ".." || rel == ".") continue;
            const std::string name = dos_path_of(root.string(), rel.generic_string());
            return d == 'C' - 'A' ? name
                                  : std::string(1, static_cast<char>('A' + d)) + ":\\" + name;
        }
    }
    return "";
}

} // namespace

std::string road_source_name(const RoadSettings &s, const std::string &path) {
    if (s.dos) return dos_source_name(s, path);
    // A name that begins with '-' would reach the compiler as an option.
    return shell_word(path.starts_with('-') ? "./" + path : path);
}

RoadCommand road_command(const RoadSettings &s, const RoadSource &src,
                         const std::string &responsePath) {
    RoadCommand c;
    std::string switches = switches_of(src);
    if (!s.dos) {
        // The source name is already quoted (road_source_name).
        bool named = switches.size() < src.invocation.size();
        std::string words = shell_words(named ? switches : src.invocation);
        c.line = s.compiler + (words.empty() ? "" : " " + words) + (named ? " " + src.name : "");
        return c;
    }
    if (src.name.empty()) {
        c.error = "the source lies on no drive of the DOS session (C: is the project's directory "
                  "unless Drives names it): name a drive for its directory in Drives";
        return c;
    }
    c.line = s.compiler + " " + src.invocation;
    if (c.line.size() <= kDosLineMax) return c;
    std::string tooLong = "the command line is " + std::to_string(c.line.size()) +
                          " characters long; a DOS session takes at most " +
                          std::to_string(kDosLineMax);
    if (!s.switchesVariable.empty()) {
        std::string line = s.compiler + " " + src.name;
        std::string variable = s.switchesVariable + "=" + switches;
        bool fitsLine = line.size() <= kDosLineMax;
        bool fitsEnv = variable.size() <= kDosVariableMax &&
                       switches.find_first_of("%<>|\"\r\n") == std::string::npos;
        if (fitsLine && fitsEnv) {
            c.line = line;
            c.variable = variable;
            return c;
        }
        if (!s.responseFiles) {
            c.error =
                tooLong +
                (fitsLine
                     ? "; the switches (" + std::to_string(variable.size()) + " characters as " +
                           s.switchesVariable + "=...) do not fit DOSBox's environment (at most " +
                           std::to_string(kDosVariableMax) + ", and none of % < > | \")"
                     : "; even without its switches it is " + std::to_string(line.size()));
            return c;
        }
    }
    if (s.responseFiles) {
        std::string line = s.compiler + " @" + responsePath + " " + src.name;
        if (line.size() <= kDosLineMax) {
            c.line = line;
            c.responseText = switches + "\r\n";
            return c;
        }
        c.error = tooLong + "; even with a response file it is " + std::to_string(line.size());
        return c;
    }
    c.error = tooLong + " (set SwitchesVariable or ResponseFiles to hand the switches over)";
    return c;
}

struct BuildRoad::Impl {
    RoadSettings s;
    std::vector<RoadSource> sources;

    struct Compile {
        std::string line;     // the command line
        std::string variable; // NAME=VALUE or empty
        std::vector<RoadEvent> queue;
        std::string partial; // output not yet ended by a line break
        bool started = false, ended = false, delivered = false;
        RoadEnd end = RoadEnd::Ran;
        int status = 0;
    };
    std::vector<Compile> compiles;

    struct Batch {
        size_t first = 0, count = 0;
        pid_t pid = -1;
        int out = -1, err = -1;
        std::string frames;    // standard output not yet taken apart
        std::string errors;    // vmgate's standard error
        size_t pendingOut = 0; // bytes of an "@out" frame still to come
        long pendingIndex = -1;
        bool running = false, finished = false;
        int exitStatus = 0;
    };
    std::vector<Batch> batches;
    size_t nextBatch = 0;

    std::string dir; // the road's own directory
    char responseDrive = 0;
    int epfd = -1;
    size_t cursor = 0; // the next compile to deliver in order
    bool stopped = false, anyFailed = false;
    std::vector<RoadEvent> due;

    // ---- setting up ----

    void plan() {
        compiles.resize(sources.size());
        for (size_t i = 0; i < sources.size(); ++i) {
            std::string rsp = responseDrive ? std::string(1, responseDrive) + ":\\R" +
                                                  std::to_string(10000 + i).substr(1) + ".RSP"
                                            : "";
            RoadCommand c = road_command(s, sources[i], rsp);
            Compile &k = compiles[i];
            k.line = c.line;
            k.variable = c.variable;
            if (!c.error.empty()) {
                finish(i, RoadEnd::Refused, 124, c.error);
                continue;
            }
            if (!c.responseText.empty())
                write_file(join_path(dir, "R" + std::to_string(10000 + i).substr(1) + ".RSP"),
                           c.responseText);
        }
        // DOS: the sources shared among the sessions, runs of the same
        // variable; POSIX: one session per source.
        size_t jobs = std::max(1u, s.jobs);
        size_t runnable = 0;
        for (const Compile &k : compiles)
            runnable += k.ended ? 0 : 1;
        size_t share = s.dos ? std::min(kBatchMax, (runnable + jobs - 1) / jobs) : 1;
        share = std::max<size_t>(share, 1);
        Batch b;
        for (size_t i = 0; i < compiles.size(); ++i) {
            if (compiles[i].ended) {
                if (b.count) batches.push_back(b);
                b = Batch();
                continue;
            }
            if (b.count &&
                (b.count == share || compiles[b.first].variable != compiles[i].variable)) {
                batches.push_back(b);
                b = Batch();
            }
            if (!b.count) b.first = i;
            ++b.count;
        }
        if (b.count) batches.push_back(b);
    }

    bool launch(Batch &b, std::string &error) {
        size_t n = static_cast<size_t>(&b - batches.data());
        std::string tag = std::to_string(n);
        std::string list = join_path(dir, "L" + tag + ".LST");
        std::string tmp = join_path(dir, "T" + tag);
        std::string lines;
        for (size_t i = b.first; i < b.first + b.count; ++i)
            lines += compiles[i].line + "\n";
        if (!write_file(list, lines) || mkdir(tmp.c_str(), 0700) != 0) {
            error = "cannot write in " + dir + ": " + std::strerror(errno);
            return false;
        }
        std::vector<std::string> env;
        static const char *const replaced[] = {"VMGATE_LIST",
                                               "VMGATE_SESSION",
                                               "VMGATE_DOS_PATH",
                                               "VMGATE_DOS_DRIVES",
                                               "VMGATE_DOS_ENV",
                                               "VMGATE_STATUS",
                                               "TMP",
                                               "TMPDIR",
                                               "TEMP"};
        const std::string &variable = compiles[b.first].variable;
        std::string varName = variable.substr(0, variable.find('='));
        for (char **e = environ; *e; ++e) {
            std::string v = *e;
            std::string name = v.substr(0, v.find('='));
            bool drop = std::find_if(std::begin(replaced), std::end(replaced), [&](const char *r) {
                            return name == r;
                        }) != std::end(replaced);
            if (!drop && !(varName.size() && name == varName)) env.push_back(v);
        }
        env.push_back("VMGATE_LIST=" + list);
        env.push_back(std::string("VMGATE_SESSION=") + (s.dos ? "dos" : "posix"));
        env.push_back("TMP=" + tmp);
        env.push_back("TMPDIR=" + tmp);
        if (!s.dos) env.push_back("TEMP=" + tmp);
        if (s.dos) {
            std::string path = s.dosPath;
            if (responseDrive) path = (path.empty() ? "" : path + ";") + dir;
            if (!path.empty()) env.push_back("VMGATE_DOS_PATH=" + path);
            if (!s.dosDrives.empty()) env.push_back("VMGATE_DOS_DRIVES=" + s.dosDrives);
            if (!varName.empty()) env.push_back("VMGATE_DOS_ENV=" + varName);
        }
        if (!variable.empty()) env.push_back(variable);
        std::vector<char *> envp;
        for (std::string &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        int out[2], err[2];
        if (pipe2(out, O_CLOEXEC) != 0) {
            error = std::string("cannot make a pipe: ") + std::strerror(errno);
            return false;
        }
        if (pipe2(err, O_CLOEXEC) != 0) {
            error = std::string("cannot make a pipe: ") + std::strerror(errno);
            close(out[0]);
            close(out[1]);
            return false;
        }
        int rc = start_vmgate(s.vmgate, s.directory, out[1], err[1], envp.data(), b.pid);
        close(out[1]);
        close(err[1]);
        if (rc != 0) {
            close(out[0]);
            close(err[0]);
            error = "cannot run " + s.vmgate + ": " + std::strerror(rc);
            return false;
        }
        b.out = out[0];
        b.err = err[0];
        for (int fd : {b.out, b.err}) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.fd = fd;
            epoll_ctl(epfd, EPOLL_CTL_ADD, fd, &ev);
        }
        b.running = true;
        begin(b.first);
        return true;
    }

    // Starts further batches while there are free slots.
    bool fill(std::string &error) {
        size_t running = 0;
        for (const Batch &b : batches)
            running += b.running ? 1 : 0;
        while (!stopped && running < std::max(1u, s.jobs) && nextBatch < batches.size()) {
            if (!launch(batches[nextBatch], error)) {
                Batch &b = batches[nextBatch];
                for (size_t i = b.first; i < b.first + b.count; ++i)
                    finish(i, RoadEnd::NotRun, 124, error);
                b.finished = true;
                ++nextBatch;
                return false;
            }
            ++nextBatch;
            ++running;
        }
        return true;
    }

    // ---- events of a compile ----

    void post(size_t i, RoadEvent ev) {
        ev.source = i;
        if (s.ordered)
            compiles[i].queue.push_back(std::move(ev));
        else if (!compiles[i].delivered)
            due.push_back(std::move(ev));
    }

    void begin(size_t i) {
        Compile &k = compiles[i];
        if (k.started || k.ended) return;
        k.started = true;
        post(i, {RoadEventKind::Started, i, k.line, RoadEnd::Ran, 0});
    }

    void line(size_t i, std::string text) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        post(i, {RoadEventKind::Line, i, std::move(text), RoadEnd::Ran, 0});
    }

    void output(size_t i, const char *p, size_t n) {
        Compile &k = compiles[i];
        begin(i);
        for (size_t at = 0; at < n;) {
            const char *nl = static_cast<const char *>(std::memchr(p + at, '\n', n - at));
            size_t end = nl ? static_cast<size_t>(nl - p) : n;
            if (k.partial.size() < kLineKeep)
                k.partial.append(p + at, std::min(end - at, kLineKeep - k.partial.size()));
            if (!nl) break;
            line(i, std::move(k.partial));
            k.partial.clear();
            at = end + 1;
        }
    }

    void finish(size_t i, RoadEnd how, int status, const std::string &text) {
        Compile &k = compiles[i];
        if (k.ended) return;
        if (!k.partial.empty()) {
            line(i, std::move(k.partial));
            k.partial.clear();
        }
        if (how != RoadEnd::Refused) begin(i);
        k.ended = true;
        k.end = how;
        k.status = status;
        post(i, {RoadEventKind::Ended, i, text, how, status});
        if (how != RoadEnd::Ran || status != 0) anyFailed = true;
    }

    // ---- frames ----

    void take_frames(Batch &b) {
        for (;;) {
            if (b.pendingOut) {
                size_t n = std::min(b.pendingOut, b.frames.size());
                if (!n) return;
                size_t i = b.first + static_cast<size_t>(b.pendingIndex);
                output(i, b.frames.data(), n);
                b.frames.erase(0, n);
                b.pendingOut -= n;
                continue;
            }
            size_t nl = b.frames.find('\n');
            if (nl == std::string::npos) return;
            std::string head = b.frames.substr(0, nl);
            b.frames.erase(0, nl + 1);
            long k = -1, a = 0, c = 0;
            char kind[8] = {};
            if (std::sscanf(head.c_str(), "@%7s %ld %ld %ld", kind, &k, &a, &c) < 3 || k < 0 ||
                static_cast<size_t>(k) >= b.count)
                continue; // not a frame: vmgate's report lines after a stop
            size_t i = b.first + static_cast<size_t>(k);
            if (std::strcmp(kind, "out") == 0 && a > 0) {
                b.pendingOut = static_cast<size_t>(a);
                b.pendingIndex = k;
            } else if (std::strcmp(kind, "end") == 0) {
                finish(i, RoadEnd::Ran, static_cast<int>(a), "");
                if (static_cast<size_t>(k) + 1 < b.count) begin(i + 1);
            }
        }
    }

    bool drain(int fd, std::string &into) {
        char buf[65536];
        for (;;) {
            ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0) {
                into.append(buf, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            return n == 0; // true at the end of the pipe
        }
    }

    void close_fd(int &fd) {
        if (fd < 0) return;
        epoll_ctl(epfd, EPOLL_CTL_DEL, fd, nullptr);
        close(fd);
        fd = -1;
    }

    void batch_ended(Batch &b, int status) {
        b.running = false;
        b.finished = true;
        b.exitStatus = status;
        std::string why = b.errors;
        while (!why.empty() && (why.back() == '\n' || why.back() == '\r'))
            why.pop_back();
        if (why.empty()) why = "vmgate ended with " + std::to_string(status);
        for (size_t i = b.first; i < b.first + b.count; ++i)
            finish(i, RoadEnd::NotRun, status, why);
    }

    void reap(Batch &b) {
        int st = 0;
        pid_t r;
        while ((r = waitpid(b.pid, &st, 0)) < 0 && errno == EINTR) {
        }
        int status = r < 0 ? 125 : WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        b.pid = -1;
        batch_ended(b, status);
    }

    void read_batches() {
        for (Batch &b : batches) {
            if (!b.running) continue;
            if (b.err >= 0 && drain(b.err, b.errors)) close_fd(b.err);
            if (b.out >= 0) {
                bool ended = drain(b.out, b.frames);
                take_frames(b);
                if (ended) close_fd(b.out);
            }
            if (b.out < 0 && b.err < 0) reap(b);
        }
    }

    // ---- delivery ----

    bool failedAt(size_t i) const {
        const Compile &k = compiles[i];
        return k.end != RoadEnd::Ran || k.status != 0;
    }

    void deliver() {
        while (cursor < compiles.size()) {
            Compile &k = compiles[cursor];
            if (s.ordered) {
                for (RoadEvent &ev : k.queue)
                    due.push_back(std::move(ev));
                k.queue.clear();
            }
            if (!k.ended) return;
            k.delivered = true;
            ++cursor;
            if (failedAt(cursor - 1) && !s.keepGoing) {
                halt();
                return;
            }
        }
    }

    // Stops the build after a failed compile: the rest is not delivered
    // (in order) or ends as stopped.
    void halt() {
        terminate();
        for (size_t i = cursor; i < compiles.size(); ++i) {
            Compile &k = compiles[i];
            if (!s.ordered && k.started && !k.ended)
                due.push_back({RoadEventKind::Ended, i, "", RoadEnd::Stopped, 0});
            k.delivered = true;
        }
        cursor = compiles.size();
    }

    void terminate() {
        stopped = true;
        for (Batch &b : batches)
            if (b.running && b.pid > 0) kill(b.pid, SIGTERM);
        for (Batch &b : batches) {
            if (!b.running || b.pid <= 0) continue;
            int st;
            pid_t r = 0;
            for (int waited = 0; waited < kStopWaitMs; waited += 5) {
                r = waitpid(b.pid, &st, WNOHANG);
                if (r != 0 && !(r < 0 && errno == EINTR)) break;
                usleep(5000);
            }
            if (r == 0) {
                kill(b.pid, SIGKILL);
                waitpid(b.pid, &st, 0);
            }
            b.pid = -1;
            b.running = false;
            close_fd(b.out);
            close_fd(b.err);
        }
        if (!dir.empty()) {
            remove_tree(dir);
            dir.clear();
        }
    }

    bool running() const {
        for (const Batch &b : batches)
            if (b.running) return true;
        return false;
    }

    // Every compile delivered and every vmgate reaped (its own clean-up
    // done), or the build stopped.
    bool all_done() const { return stopped || (cursor >= compiles.size() && !running()); }
};

BuildRoad::BuildRoad(RoadSettings settings, std::vector<RoadSource> sources)
    : impl_(std::make_unique<Impl>()) {
    impl_->s = std::move(settings);
    impl_->sources = std::move(sources);
}

BuildRoad::~BuildRoad() {
    stop();
    if (impl_->epfd >= 0) close(impl_->epfd);
}

bool BuildRoad::start(std::string &error) {
    Impl &m = *impl_;
    std::string templ = join_path(temp_root(), "quelt-build.XXXXXX");
    if (!mkdtemp(templ.data())) {
        error = "cannot make a directory in " + temp_root() + ": " + std::strerror(errno);
        return false;
    }
    m.dir = templ;
    m.epfd = epoll_create1(EPOLL_CLOEXEC);
    if (m.epfd < 0) {
        error = std::string("cannot watch the sessions: ") + std::strerror(errno);
        return false;
    }
    if (m.s.dos && m.s.responseFiles) m.responseDrive = last_path_drive(m.s.dosDrives, m.s.dosPath);
    m.plan();
    std::string why;
    m.fill(why);
    m.deliver();
    return true;
}

int BuildRoad::fd() const {
    return impl_->epfd;
}

std::vector<RoadEvent> BuildRoad::pump(int timeoutMs) {
    Impl &m = *impl_;
    if (m.epfd >= 0 && !m.all_done() && m.due.empty()) {
        epoll_event evs[16];
        int n;
        while ((n = epoll_wait(m.epfd, evs, 16, m.running() ? timeoutMs : 0)) < 0 &&
               errno == EINTR) {
        }
        m.read_batches();
        std::string why;
        m.fill(why);
        m.deliver();
    }
    std::vector<RoadEvent> out;
    out.swap(m.due);
    return out;
}

bool BuildRoad::done() const {
    return impl_->all_done() && impl_->due.empty();
}

void BuildRoad::stop() {
    if (!impl_->stopped || !impl_->dir.empty()) impl_->terminate();
}

bool BuildRoad::failed() const {
    return impl_->anyFailed;
}

} // namespace quelt
