// build_road.h - the build road: a project's compiles run through vmgate,
// several side by side, each compile's output lines and its end delivered
// as events.
//
// The road takes the sources of a build, each with the invocation string
// the library gave for it, and runs "COMPILER INVOCATION" for each through
// vmgate (VMGATE_LIST, so that a DOS session runs many compiles and each
// compile's output and status stay apart) from the project's directory.
// Up to `jobs` vmgate runs go side by side: a DOS session takes a share of
// the sources (its start costs most of a compile's time), a POSIX session
// one source. Each run has a TMP of its own.
//
// A DOS command tail is short: where "COMPILER INVOCATION" is longer than a
// DOS session takes, the switches go into the environment variable
// `switchesVariable` (the line becomes "COMPILER SOURCE"), else into a
// response file ("COMPILER @X:\Rnnnn.RSP SOURCE", on a drive of the road's
// own) when `responseFiles` is set; else the compile is refused
// (RoadEnd::Refused, the text names the length and the limit).
//
// Events come in the order of the sources when `ordered` is set: every
// event of a compile before any of the next one, each compile's lines in
// the order the compiler printed them. Otherwise each event comes as soon
// as it is known; its `source` tells which compile it belongs to. Once a
// compile ends with a status other than 0 (or is refused or cannot run),
// the road stops the others and starts no more unless `keepGoing`; the
// compiles after it are then not delivered (ordered) or end as Stopped.
//
// Use from a program with an event loop (Qt, the pmwin message loop, a
// poll loop): construct, start(), watch fd() for readability (a
// QSocketNotifier, or poll), and on each wake-up call pump(0), which never
// blocks, and handle the events it returns; done() tells when the build is
// over. stop() ends every session at once (the user's "Stop build", a
// signal), waiting only for the sessions' own clean-up: nothing of them is
// left behind, no DOSBox process, no session directory. The destructor
// stops too. A program without a loop calls pump(-1) until done().
//
// One thread: a BuildRoad is used from the thread that made it (each
// vmgate it starts gets SIGTERM from the kernel should that thread end
// first, so a program killed outright leaves no session running). It sends
// SIGTERM only to the vmgate processes it started.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace quelt {

struct RoadSettings {
    std::string vmgate;           // the vmgate program to run
    std::string directory = ".";  // the project's directory: every compile runs there
    bool dos = false;             // DOS sessions, else POSIX sessions
    std::string dosDrives;        // VMGATE_DOS_DRIVES for DOS sessions (empty: none)
    std::string dosPath;          // VMGATE_DOS_PATH for DOS sessions (empty: none)
    std::string compiler;         // the command that gets the invocation string
    std::string switchesVariable; // long DOS lines: the variable that takes the switches
    bool responseFiles = false;   // long DOS lines: the switches in a response file
    unsigned jobs = 1;            // vmgate runs side by side (at least 1)
    bool keepGoing = false;       // go on after a compile that failed
    bool ordered = true;          // events in the order of the sources
};

struct RoadSource {
    std::string name;       // the source as the compiler sees it (a DOS name in a DOS session)
    std::string invocation; // the library's invocation string for it, ending with `name`
};

enum class RoadEventKind { Started, Line, Ended };

enum class RoadEnd {
    Ran,     // the compile ran; `status` is its exit status
    Refused, // its command line does not fit a DOS session; `text` says why
    NotRun,  // vmgate could not run it; `text` says why, `status` is vmgate's exit status
    Stopped, // stopped before it ended (only when not `ordered`)
};

struct RoadEvent {
    RoadEventKind kind;
    size_t source = 0; // index of the compile in the sources
    // Started: the command line run. Line: one output line, without its
    // line break (LF or CR LF). Ended: empty, or why it did not run.
    std::string text;
    RoadEnd end = RoadEnd::Ran; // Ended only
    int status = 0;             // Ended only
};

// The command line and the variable a compile runs with (in a POSIX session
// each word of the switches quoted for the shell, so that they reach the
// compiler as the builder wrote them); `error` names the
// length and the limit when it cannot run. `responseFile` is the DOS path of
// the response file to use (and `responseText` what goes into it) when one
// is needed. Exposed for the callers' own checks and for the tests.
struct RoadCommand {
    std::string line;
    std::string variable; // "NAME=VALUE" for the session, or empty
    std::string responseText;
    std::string error;
};
RoadCommand road_command(const RoadSettings &settings, const RoadSource &source,
                         const std::string &responsePath);

// The name of the source `path` (relative to settings.directory) as its
// compile is to get it, to be given to the library so that it ends the
// invocation string: in a DOS session its DOS spelling (dos_spelling.h); in
// a POSIX session the name itself, quoted for the shell where it holds
// anything but letters, digits and "_./+-,=:@%", so that "my util.c" stays
// one argument and no name is taken as a command; a name that begins with
// "-" is given as "./-NAME", so that it is not taken as an option.
std::string road_source_name(const RoadSettings &settings, const std::string &path);

// The longest command line a DOS session takes, and the most a variable's
// NAME=VALUE may hold in DOSBox's environment.
inline constexpr size_t kDosLineMax = 110;
inline constexpr size_t kDosVariableMax = 900;

class BuildRoad {
  public:
    BuildRoad(RoadSettings settings, std::vector<RoadSource> sources);
    ~BuildRoad();
    BuildRoad(const BuildRoad &) = delete;
    BuildRoad &operator=(const BuildRoad &) = delete;

    // Makes the road's own directory and starts the first sessions; false
    // (with the reason in `error`) when nothing could be started.
    bool start(std::string &error);
    // Readable whenever pump() has something to do; -1 before start().
    int fd() const;
    // Reads what the sessions wrote, waiting at most timeoutMs (-1: until
    // something happens, 0: not at all), starts further sessions, and
    // returns the events that are due.
    std::vector<RoadEvent> pump(int timeoutMs);
    // Every compile has been delivered, or the build was stopped.
    bool done() const;
    // Ends every session now and removes the road's own directory.
    void stop();
    // True when a compile failed, was refused or could not run.
    bool failed() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace quelt
