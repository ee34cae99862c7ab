// runner.h - the compiles of one build, run one after another through
// vmgate without blocking the window: poll() hands over what happened since
// the last call (a compile began, a line of its output, it ended).
#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

struct Compile {
    std::string source;      // as the project names it
    std::string commandLine; // COMPILER STRING, one command line for vmgate
};

struct BuildEvent {
    enum Kind { Begin, Line, End } kind = Line;
    size_t compile = 0; // index into the build's compiles
    std::string text;   // Line: one line of output, without its line break
    int status = 0;     // End: vmgate's exit status (128 + N after signal N)
};

class BuildRunner {
  public:
    struct Setup {
        std::string vmgate;    // the program that runs each command line
        std::string directory; // where it runs (the project's directory)
        std::vector<std::pair<std::string, std::string>> environment; // set for it
    };

    BuildRunner() = default;
    BuildRunner(const BuildRunner &) = delete;
    BuildRunner &operator=(const BuildRunner &) = delete;
    ~BuildRunner();

    // Starts the first compile; false with error when it cannot be started.
    bool start(const Setup &setup, std::vector<Compile> compiles, std::string &error);
    // Appends what happened since the last call; never blocks.
    void poll(std::vector<BuildEvent> &events);
    // Ends the running compile (SIGTERM: vmgate stops its session and
    // removes what it made) and drops the ones not yet begun.
    void stop();
    bool running() const { return pid_ > 0 || next_ < compiles_.size(); }
    bool stopped() const { return stopped_; }

  private:
    bool launch(std::string &error);
    void readOutput(std::vector<BuildEvent> &events);

    Setup setup_;
    std::vector<Compile> compiles_;
    size_t next_ = 0;    // the next compile to begin
    size_t current_ = 0; // the compile running
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string partial_; // output after the last line break
    std::vector<BuildEvent> pending_; // happened outside poll()
    bool stopped_ = false;
};
