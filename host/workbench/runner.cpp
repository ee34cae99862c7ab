// runner.cpp - child processes for the compiles of a build.
#include "runner.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a list of compiles one after another, each as a vmgate child whose output and errors share
// one pipe. start launches the first; after that the work moves only when poll is called, which
// reads the pipe without waiting, turns it into line events, notices the child's end and launches
// the next. The position in the list, the child's pid, the pipe and the unfinished line are shared
// by all these steps. A pid above zero means there is a child still to be waited for.
extern char **environ;

namespace {

// A line longer than this is cut: a list window shows no more of it.
constexpr size_t kLineMax = 65535;

// Follows the shell's convention: an exit with 3 gives 3, and a child ended by SIGTERM (15) gives
// 128 + 15 = 143.
int statusOf(int wait) {
    if (WIFEXITED(wait)) return WEXITSTATUS(wait);
    if (WIFSIGNALED(wait)) return 128 + WTERMSIG(wait);
    return 255;
}

// The environment of the child: this process's, with the setup's names set.
std::vector<std::string> childEnvironment(const BuildRunner::Setup &setup) {
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto &[n, v] : setup.environment)
            replaced = replaced || n == name;
        // Inherited entries with a name from the setup are dropped, so the child does not see an
        // old value ahead of the new one.
        if (!replaced) env.push_back(entry);
    }
    for (const auto &[n, v] : setup.environment)
        env.push_back(n + "=" + v);
    return env;
}

} // namespace

// Waits for the child after the signal so that no zombie remains; this blocks for as long as the
// child takes to end.
BuildRunner::~BuildRunner() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int st = 0;
        while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
        }
    }
    if (fd_ >= 0) close(fd_);
}

bool BuildRunner::start(const Setup &setup, std::vector<Compile> compiles, std::string &error) {
    if (running()) {
        error = "a build is running";
        return false;
    }
    setup_ = setup;
    compiles_ = std::move(compiles);
    next_ = 0;
    stopped_ = false;
    pending_.clear();
    // An empty list succeeds without a child and without events.
    if (compiles_.empty()) return true;
    if (!launch(error)) {
        next_ = compiles_.size();
        return false;
    }
    // start has no event list to fill, so Begin is queued here and the next poll delivers it ahead
    // of the compile's output.
    pending_.push_back({BuildEvent::Begin, 0, {}, 0});
    return true;
}

bool BuildRunner::launch(std::string &error) {
    // Advanced before anything can fail, so after a failed launch next_ already points past this
    // compile.
    current_ = next_++;
    // Everything the child needs is made before the fork: after it, only
    // calls that are safe in a child of a process with threads.
    std::vector<std::string> env = childEnvironment(setup_);
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = setup_.vmgate, line = compiles_[current_].commandLine;
    char *argv[] = {program.data(), line.data(), nullptr};
    int pipefd[2];
    // Close-on-exec keeps the pipe's own descriptors out of the new program; the copies dup2 makes
    // as 1 and 2 do not inherit the flag and stay open.
    if (pipe2(pipefd, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    pid_t pid = fork();
    if (pid < 0) {
        error = std::string("cannot start ") + program + ": " + std::strerror(errno);
        close(pipefd[0]);
        close(pipefd[1]);
        return false;
    }
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (devnull >= 0) dup2(devnull, 0);
        dup2(pipefd[1], 1);
        dup2(pipefd[1], 2);
        // _exit leaves without flushing stdio buffers copied from the parent. The parent sees 126
        // or 127 as the compile's status.
        if (chdir(setup_.directory.c_str()) != 0) _exit(126);
        execve(program.c_str(), argv, envp.data());
        _exit(127);
    }
    // The parent's write end must go, or the read would never report end of output.
    close(pipefd[1]);
    fd_ = pipefd[0];
    // Only the read end becomes non-blocking, so poll never waits here, while the child still
    // blocks on a full pipe.
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    pid_ = pid;
    partial_.clear();
    return true;
}

void BuildRunner::readOutput(std::vector<BuildEvent> &events) {
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0 || errno != EAGAIN) { // end of output
                close(fd_);
                fd_ = -1;
            }
            return;
        }
        partial_.append(buf, static_cast<size_t>(n));
        size_t start = 0;
        // Complete lines become events and the tail waits for the next read: "ab\r\ncd" gives the
        // line "ab" and keeps "cd".
        for (size_t nl; (nl = partial_.find('\n', start)) != std::string::npos; start = nl + 1) {
            std::string text = partial_.substr(start, nl - start);
            if (!text.empty() && text.back() == '\r') text.pop_back();
            if (text.size() > kLineMax) text.resize(kLineMax);
            events.push_back({BuildEvent::Line, current_, std::move(text), 0});
        }
        partial_.erase(0, start);
        if (partial_.size() > kLineMax) { // a line without end: cut it here
            events.push_back({BuildEvent::Line, current_, partial_.substr(0, kLineMax), 0});
            partial_.clear();
        }
    }
}

void BuildRunner::poll(std::vector<BuildEvent> &events) {
    for (BuildEvent &e : pending_)
        events.push_back(std::move(e));
    pending_.clear();
    // Goes round again after a successful launch, so one call can finish several short compiles;
    // it returns as soon as a child is still running.
    while (pid_ > 0) {
        if (fd_ >= 0) readOutput(events);
        int st = 0;
        pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == 0) return; // still running
        if (r < 0 && errno == EINTR) continue;
        // Ended: what it wrote before it ended is in the pipe (a process it
        // left behind may hold the pipe open; its later output is not this
        // compile's).
        if (fd_ >= 0) readOutput(events);
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
        if (!partial_.empty())
            events.push_back({BuildEvent::Line, current_, std::move(partial_), 0});
        partial_.clear();
        pid_ = -1;
        events.push_back({BuildEvent::End, current_, {}, r < 0 ? 255 : statusOf(st)});
        if (stopped_ || next_ >= compiles_.size()) return;
        std::string error;
        size_t begun = next_;
        if (!launch(error)) {
            // A compile that could not start still gets Begin, a line with the reason and End with
            // 127, and the rest of the list is given up.
            events.push_back({BuildEvent::Begin, begun, {}, 0});
            events.push_back({BuildEvent::Line, begun, error, 0});
            events.push_back({BuildEvent::End, begun, {}, 127});
            next_ = compiles_.size();
            return;
        }
        events.push_back({BuildEvent::Begin, current_, {}, 0});
    }
}

// Only asks the child to end and does not wait: a later poll collects it and reports its End. With
// next_ at the end of the list, nothing further is launched.
void BuildRunner::stop() {
    stopped_ = true;
    next_ = compiles_.size();
    if (pid_ > 0) kill(pid_, SIGTERM);
}
