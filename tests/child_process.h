/*
 * child_process.h - vmgate and its kin started as real processes by the relay
 * and DOS session tests: a child with its environment, working directory and
 * standard output chosen, its output and exit status collected, and small
 * file helpers.
 */
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace relaytest {

namespace fs = std::filesystem;

using Env = std::map<std::string, std::optional<std::string>>; /* nullopt: unset */

struct Result {
    int code = -1; /* exit status, or 1000 + signal number */
    std::string out, err;
};

struct Child {
    pid_t pid = -1;
    int out = -1, err = -1, hold = -1;
};

/* Starts argv[0] with `env` applied to this process's environment. With
   `hold`, the child waits before exec until release() (so that its process id
   is known in advance). Standard output is a pipe, or closed (`stdout_to`
   "-"), or appended to the file `stdout_to`. With `pending`, that signal waits
   blocked for the program; `ignored` is ignored when the program starts. */
inline Child spawn(const std::vector<std::string> &argv, const Env &env, const std::string &cwd,
                   bool hold = false, const std::string &stdout_to = "", int pending = 0,
                   int ignored = 0) {
    int out[2], err[2], gate[2];
    if (pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC) || pipe2(gate, O_CLOEXEC)) abort();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (stdout_to == "-") {
            close(1);
        } else if (!stdout_to.empty()) {
            int fd = open(stdout_to.c_str(), O_WRONLY | O_APPEND);
            if (fd < 0 || dup2(fd, 1) < 0) _exit(202);
        }
        if (hold) {
            char c;
            close(gate[1]);
            while (read(gate[0], &c, 1) < 0 && errno == EINTR) {
            }
        }
        if (chdir(cwd.c_str()) != 0) _exit(200);
        for (const auto &[name, value] : env) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        if (pending) {
            /* The signal waits, blocked, for the program to take it. */
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, pending);
            sigprocmask(SIG_BLOCK, &set, nullptr);
            raise(pending);
        }
        if (ignored) signal(ignored, SIG_IGN);
        execv(args[0], args.data());
        _exit(201);
    }
    close(out[1]);
    close(err[1]);
    close(gate[0]);
    Child c{pid, out[0], err[0], gate[1]};
    if (!hold) {
        close(c.hold);
        c.hold = -1;
    }
    return c;
}

inline void release(Child &c) {
    close(c.hold);
    c.hold = -1;
}

inline Result collect(Child &c) {
    Result r;
    struct pollfd fds[2] = {{c.out, POLLIN, 0}, {c.err, POLLIN, 0}};
    std::string *into[2] = {&r.out, &r.err};
    int open_fds = 2;
    while (open_fds > 0) {
        if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[65536];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                into[i]->append(buf, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    int status = 0;
    waitpid(c.pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    return r;
}

inline std::string read_file(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/* A process's /proc/PID/stat, or "" once it has gone: a process that ends while
   its file is read makes the read fail (ESRCH), which is no error here. */
inline std::string proc_stat(pid_t pid) {
    std::string path = "/proc/" + std::to_string(pid) + "/stat", text;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            text.clear();
            break;
        }
        text.append(buf, size_t(n));
    }
    ::close(fd);
    return text;
}

inline void write_file(const fs::path &p, const std::string &data) {
    std::ofstream(p, std::ios::binary) << data;
}

/* Asks `done` every 10 ms until it holds, at most `tries` times; whether it held. */
inline bool eventually(const std::function<bool()> &done, int tries = 1000) {
    for (int i = 0; i < tries; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

} // namespace relaytest
