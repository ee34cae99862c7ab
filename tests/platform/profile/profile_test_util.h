/*
 * profile_test_util.h - helpers for the profile tests: scratch directories,
 * whole-file reads and writes, and running rc2ini / ini2rc as a user would
 * (own process, standard output and error captured, exit status returned).
 */
#ifndef PROFILE_TEST_UTIL_H
#define PROFILE_TEST_UTIL_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace prftest {

namespace fs = std::filesystem;

inline std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
  public:
    TempDir() {
        const char *base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/prftest.XXXXXX";
        if (!::mkdtemp(tmpl.data())) std::abort();
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        // Undo any permission a test took away, so that the tree can go.
        for (auto &e : fs::recursive_directory_iterator(path_, ec))
            if (e.is_directory(ec)) fs::permissions(e.path(), fs::perms::owner_all, ec);
        fs::permissions(path_, fs::perms::owner_all, ec);
        fs::remove_all(path_, ec);
    }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }
    const std::string &path() const { return path_; }

  private:
    std::string path_;
};

struct RunResult {
    int status = -1; // exit status, or -signal
    std::string out;
    std::string err;
};

inline std::string program(const char *name) {
    return std::string(PROFILE_BIN_DIR) + "/" + name;
}

// A program started in its own process, standard output and error going to files.
class Running {
  public:
    // inChild runs in the child just before exec (limits, user, environment).
    Running(const std::string &prog, const std::vector<std::string> &args,
            const std::function<void()> &inChild = {})
        : outPath_(capture_ / "out"), errPath_(capture_ / "err") {
        int outFd = ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int errFd = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(outFd, 1);
            ::dup2(errFd, 2);
            if (inChild) inChild();
            std::vector<char *> argv;
            argv.push_back(const_cast<char *>(prog.c_str()));
            for (const auto &a : args)
                argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            ::execvp(prog.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(outFd);
        ::close(errFd);
    }
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;
    ~Running() {
        if (pid_ > 0) wait();
    }

    pid_t pid() const { return pid_; }
    // Whether it has ended, without waiting.
    bool ended() {
        if (pid_ > 0 && ::waitpid(pid_, &ws_, WNOHANG) == pid_) pid_ = 0;
        return pid_ <= 0;
    }
    RunResult wait() {
        if (pid_ > 0) ::waitpid(pid_, &ws_, 0);
        pid_ = 0;
        RunResult r;
        r.status = WIFEXITED(ws_) ? WEXITSTATUS(ws_) : -WTERMSIG(ws_);
        r.out = readFile(outPath_);
        r.err = readFile(errPath_);
        return r;
    }

  private:
    TempDir capture_;
    std::string outPath_, errPath_;
    pid_t pid_ = -1;
    int ws_ = 0;
};

// Runs a program to its end.
inline RunResult run(const std::string &prog, const std::vector<std::string> &args,
                     const std::function<void()> &inChild = {}) {
    return Running(prog, args, inChild).wait();
}

inline RunResult rc2ini(const std::string &ini, const std::string &rc,
                        const std::function<void()> &inChild = {}) {
    return run(program("rc2ini"), {ini, rc}, inChild);
}

// rc2ini's completion line, and its first two lines.
inline std::string done(int code) {
    return "rc2ini utility complete - return code " + std::to_string(code) + "\n";
}

inline std::string opening(const std::string &rc, const std::string &ini) {
    return "Opening input file <" + rc + ">\nOpening output file <" + ini + ">\n";
}

inline RunResult ini2rc(const std::string &ini) {
    return run(program("ini2rc"), {ini});
}

// Names in a directory other than the ones given and their writers' lock files: what a
// write left behind.
inline std::vector<std::string> strayFiles(const std::string &dir,
                                           const std::vector<std::string> &known) {
    std::vector<std::string> out;
    for (auto &e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename();
        bool isKnown = std::any_of(known.begin(), known.end(), [&](const std::string &k) {
            return name == k || name == "." + k + ".lock";
        });
        if (!isKnown) out.push_back(name);
    }
    return out;
}

// What `file -b` calls the file; empty when the tool is missing.
inline std::string fileType(const std::string &path) {
    RunResult r = run("file", {"-b", path});
    if (r.status != 0) return {};
    while (!r.out.empty() && (r.out.back() == '\n' || r.out.back() == ' '))
        r.out.pop_back();
    return r.out;
}

} // namespace prftest

#endif
