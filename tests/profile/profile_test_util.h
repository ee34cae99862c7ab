/*
 * profile_test_util.h - helpers for the profile tests: scratch directories,
 * whole-file reads and writes, and running rc2ini / ini2rc as a user would
 * (own process, standard output and error captured, exit status returned).
 */
#ifndef PROFILE_TEST_UTIL_H
#define PROFILE_TEST_UTIL_H

#include <gtest/gtest.h>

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

// Runs a program; inChild runs in the child just before exec (limits, user).
inline RunResult run(const std::string &prog, const std::vector<std::string> &args,
                     const std::function<void()> &inChild = {}) {
    TempDir capture;
    std::string outPath = capture / "out", errPath = capture / "err";
    int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    RunResult r;
    pid_t pid = ::fork();
    if (pid == 0) {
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
    int ws = 0;
    ::waitpid(pid, &ws, 0);
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -WTERMSIG(ws);
    r.out = readFile(outPath);
    r.err = readFile(errPath);
    return r;
}

inline RunResult rc2ini(const std::string &ini, const std::string &rc,
                        const std::function<void()> &inChild = {}) {
    return run(program("rc2ini"), {ini, rc}, inChild);
}

inline RunResult ini2rc(const std::string &ini) {
    return run(program("ini2rc"), {ini});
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
