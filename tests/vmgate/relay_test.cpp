/*
 * relay_test.cpp - vmgate and vmexec run as real processes.
 *
 * Every test gets a directory of its own with a TMP directory and a working
 * directory; the fixture checks that no relay file is left in either. The
 * commands run through /bin/sh unless COMSPEC is set.
 */
#include "child_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <map>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace fs = std::filesystem;

namespace {

using namespace relaytest;

const std::string BIN = RELAY_BIN_DIR;
const std::string VMGATE = BIN + "/vmgate";
const std::string VMEXEC = BIN + "/vmexec";
const std::string VMEXEC_NOSHELL = RELAY_NOSHELL_VMEXEC;

/* A process is gone once it has no entry or only a zombie's. */
bool gone(pid_t pid) {
    for (int i = 0; i < 300; ++i) {
        std::string stat = proc_stat(pid);
        size_t paren = stat.rfind(')');
        if (stat.empty() || paren == std::string::npos || stat[paren + 2] == 'Z') return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::vector<pid_t> wait_for_pids(const fs::path &file, size_t count) {
    for (int i = 0; i < 1000; ++i) {
        std::vector<pid_t> pids;
        std::istringstream in(read_file(file));
        for (long p; in >> p;)
            pids.push_back(static_cast<pid_t>(p));
        if (pids.size() >= count) return pids;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

/* Waits for `pid` to end, at most `seconds`; its exit status, or -1. */
int wait_at_most(pid_t pid, int seconds) {
    for (int i = 0; i < seconds * 100; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

std::vector<fs::path> relay_files(const fs::path &dir) {
    std::vector<fs::path> found;
    for (const auto &entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".CTN") found.push_back(entry.path());
    return found;
}

/* The first relay-file name vmgate with process id `pid` tries. */
std::string first_relay_name(pid_t pid) {
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string name = "00000000.CTN";
    unsigned long id = static_cast<unsigned long>(pid);
    for (int i = 5; i >= 0; --i, id /= 36)
        name[i] = digits[id % 36];
    return name;
}

std::string pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 7 + i / 251) % 256);
    return s;
}

class Relay : public ::testing::Test {
  protected:
    fs::path root, tmp, work;
    Env env;

    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "relaytest.XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        root = templ;
        tmp = root / "tmp";
        work = root / "work";
        fs::create_directories(tmp);
        fs::create_directories(work);
        env = {{"TMP", tmp.string()},
               {"TMPDIR", std::nullopt},
               {"COMSPEC", std::nullopt},
               {"VMGATE_STATUS", "1"}};
    }

    void TearDown() override {
        for (const fs::path &dir : {tmp, work})
            for (const auto &entry : fs::directory_iterator(dir))
                EXPECT_NE(entry.path().extension(), ".CTN") << "left behind: " << entry.path();
        fs::remove_all(root);
    }

    Result gate(const std::vector<std::string> &words, const std::string &program = VMGATE) {
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), words.begin(), words.end());
        Child c = spawn(argv, env, work.string());
        return collect(c);
    }

    /* A directory holding a copy of vmgate and, if given, `vmexec` as its
       vmexec. */
    std::string gate_copy(const std::optional<fs::path> &vmexec) {
        fs::path dir = root / "bin";
        fs::create_directories(dir);
        fs::copy_file(VMGATE, dir / "vmgate", fs::copy_options::overwrite_existing);
        if (vmexec) fs::copy_file(*vmexec, dir / "vmexec", fs::copy_options::overwrite_existing);
        return (dir / "vmgate").string();
    }

    fs::path script(const std::string &name, const std::string &body) {
        fs::path p = work / name;
        write_file(p, "#!/bin/sh\n" + body);
        fs::permissions(p, fs::perms::owner_all);
        return p;
    }
};

std::string status_line(unsigned word) {
    char buf[64];
    snprintf(buf, sizeof buf, "status word %u (0x%04X)", word, word);
    return buf;
}

TEST_F(Relay, OutputIsRelayedWholeAtEverySize) {
    /* The pattern holds 0x1A bytes; sizes around the tail's split points at
       the start and at the read-chunk boundary, and many chunks. */
    for (size_t size :
         {0, 1, 2, 3, 4, 254, 255, 256, 257, 65533, 65534, 65535, 65536, 65537, (1 << 22) + 5}) {
        SCOPED_TRACE("size " + std::to_string(size));
        std::string data = pattern(size);
        write_file(work / "data", data);
        Result r = gate({"cat data"});
        EXPECT_EQ(r.code, 0);
        EXPECT_TRUE(r.out == data) << "output of " << r.out.size() << " bytes differs";
        EXPECT_NE(r.err.find(status_line(0)), std::string::npos) << r.err;
    }
}

TEST_F(Relay, EndMarkerBytesInTheOutputAreOutput) {
    struct Case {
        std::string output;
        int status;
    } cases[] = {
        {"a\x1A", 0},
        {"\x1A", 5},
        {std::string("\x1A\x01\x00", 3), 3}, /* looks like a tail of its own */
        {"x\x1A\x1A", 0},
        {"\x1A\x1A\x1A", 26}, /* status low byte is 0x1A as well */
        {std::string("text\r\n\x1A\x00\x00\x1A", 10), 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.output));
        write_file(work / "data", c.output);
        Result r = gate({"cat data; exit " + std::to_string(c.status)});
        EXPECT_EQ(r.code, c.status);
        EXPECT_EQ(r.out, c.output);
    }
}

TEST_F(Relay, ExitCodesAndSignalsMapToTheExitStatus) {
    struct Case {
        std::string command;
        int code;
        unsigned word;
    } cases[] = {
        {"exit 0", 0, 0x0000},
        {"exit 1", 1, 0x0001},
        {"exit 7", 7, 0x0007},
        {"exit 255", 255, 0x00FF},
        {"kill -INT $$", 130, 0x0102},
        {"kill -KILL $$", 137, 0x0209},
        {"kill -TERM $$", 143, 0x020F},
        /* The command signals its own process group (trap 'kill 0' EXIT). */
        {"kill 0", 143, 0x020F},
        {"trap 'kill -HUP 0' EXIT; exit 4", 129, 0x0201},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        Result r = gate({c.command});
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(status_line(c.word)), std::string::npos) << r.err;
    }
}

TEST_F(Relay, OutputAppendedToAFile) {
    /* Standard output the kernel will not copy to directly. */
    std::string data = pattern(200000);
    write_file(work / "data", data);
    write_file(work / "log", "head\n");
    Child c = spawn({VMGATE, "cat data"}, env, work.string(), false, (work / "log").string());
    Result r = collect(c);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(read_file(work / "log") == "head\n" + data);
}

TEST_F(Relay, ClosedStandardOutputIsAnError) {
    Child c = spawn({VMGATE, "echo lost"}, env, work.string(), false, "-");
    Result r = collect(c);
    EXPECT_EQ(r.code, 122);
    EXPECT_NE(r.err.find("cannot write standard output"), std::string::npos) << r.err;
}

TEST_F(Relay, ReaderGoneStopsTheCommand) {
    Child c = spawn({VMGATE, "echo $$ > pids; exec yes"}, env, work.string());
    char buf[4096];
    ASSERT_GT(read(c.out, buf, sizeof buf), 0);
    close(c.out);
    c.out = open("/dev/null", O_RDONLY);
    Result r = collect(c);
    EXPECT_EQ(r.code, 122);
    EXPECT_EQ(r.err, ""); /* a closed pipe is no news to the reader that closed it */
    std::vector<pid_t> pids = wait_for_pids(work / "pids", 1);
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_TRUE(gone(pids[0]));
}

// A reader slower than the command holds the command back: the relay file
// stays a few MiB ahead of what the reader took (vmexec waits, the command
// blocks in its writes), and once the reader reads, every byte comes and
// the status with it.
TEST_F(Relay, ASlowReaderHoldsTheCommandBackAndLosesNothing) {
    Child c = spawn({VMGATE, "head -c 100000000 /dev/zero; exit 3"}, env, work.string());
    std::this_thread::sleep_for(std::chrono::seconds(1)); /* the reader takes nothing */
    std::vector<fs::path> files = relay_files(tmp);
    struct stat st {};
    EXPECT_TRUE(files.size() == 1 && stat(files[0].c_str(), &st) == 0)
        << "the command has ended: nothing held it back";
    EXPECT_LE(st.st_size, 6 << 20) << "the relay file ran ahead of the reader";
    EXPECT_LE(st.st_blocks * 512, 12 << 20);
    size_t total = 0;
    char buf[65536];
    for (ssize_t n; (n = read(c.out, buf, sizeof buf)) != 0;)
        if (n > 0)
            total += static_cast<size_t>(n);
        else if (errno != EINTR)
            break;
    close(c.out);
    c.out = open("/dev/null", O_RDONLY);
    Result r = collect(c);
    EXPECT_EQ(total, 100000000u);
    EXPECT_EQ(r.code, 3) << r.err;
}

// A list runs each line in a session of its own; every line's relay file
// goes (the fixture finds none left), not only the first one's.
TEST_F(Relay, EveryRelayFileOfAListIsDeleted) {
    write_file(work / "list.txt", "echo one\necho two\nexit 3\n");
    env["VMGATE_LIST"] = (work / "list.txt").string();
    Result r = gate({});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "@out 0 4\none\n@end 0 0 0\n@out 1 4\ntwo\n@end 1 0 0\n@end 2 3 3\n");
}

TEST_F(Relay, OutputArrivesWhileTheCommandRuns) {
    /* Only the 0x1A that may still start the tail is held back. */
    Child c = spawn({VMGATE, "printf 'ab\\032'; exec sleep 30"}, env, work.string());
    std::string seen;
    struct pollfd pfd = {c.out, POLLIN, 0};
    while (seen.size() < 2 && poll(&pfd, 1, 10000) > 0) {
        char buf[16];
        ssize_t n = read(c.out, buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(seen, "ab");
    kill(c.pid, SIGTERM);
    Result r = collect(c);
    EXPECT_EQ(r.code, 8);
    EXPECT_EQ(seen + r.out, "abDosStopSession rc = 0\nDosClose rc = 0\nDosDelete rc = 0\n");
}

TEST_F(Relay, StatusReportOnlyWhenAskedFor) {
    env["VMGATE_STATUS"] = std::nullopt;
    Result r = gate({"exit 3"});
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.err, "");
}

TEST_F(Relay, StdoutAndStderrLandInTheOrderWritten) {
    Result r = gate({"printf a; printf b >&2; printf c; printf d >&2; echo e; echo f >&2"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "abcde\nf\n");
}

TEST_F(Relay, WritesThroughDevStdoutAndStderrKeepOrderAndLoseNothing) {
    /* Each opens standard output or standard error afresh, with truncation. */
    std::string data = pattern(300000);
    write_file(work / "data", data);
    struct Case {
        std::string command, out;
    } cases[] = {
        {"echo a; echo b >/dev/stderr; echo c", "a\nb\nc\n"},
        {"echo a; echo b >/dev/stdout; echo c >&2; echo d >/dev/stderr; echo e", "a\nb\nc\nd\ne\n"},
        {"echo a; echo b >>/dev/stdout; echo c 2>/dev/stdout >&2", "a\nb\nc\n"},
        {"printf a; exec >/dev/stdout 2>/dev/stderr; printf b; printf c >&2", "abc"},
        {"printf x; cat data >/dev/stdout; printf y >/dev/stderr; cat data >/dev/stderr",
         "x" + data + "y" + data},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        Result r = gate({c.command});
        EXPECT_EQ(r.code, 0);
        EXPECT_TRUE(r.out == c.out) << r.out.size() << " bytes instead of " << c.out.size();
    }
}

TEST_F(Relay, TheInterpreterEndsTheRunNotItsOutput) {
    struct Case {
        std::string command;
        int code;
        std::string may_hold; /* the bytes the output may consist of */
    } cases[] = {
        /* A process left running keeps writing into the output. */
        {"yes & echo $! > pids; exit 3", 3, "y\n"},
        {"yes >/dev/stderr & echo $! > pids; exit 4", 4, "y\n"},
        /* Output closed long before the interpreter ends. */
        {"echo $$ > pids; exec >&- 2>&-; sleep 0.1; exit 5", 5, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        fs::remove(work / "pids");
        Result r = gate({c.command});
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out.find_first_not_of(c.may_hold), std::string::npos) << r.out.substr(0, 80);
        std::vector<pid_t> pids = wait_for_pids(work / "pids", 1);
        ASSERT_EQ(pids.size(), 1u);
        EXPECT_TRUE(gone(pids[0]));
    }
}

TEST_F(Relay, PrintsWhatTheCommandPrints) {
    fs::create_directories(root / "tree" / "sub");
    write_file(root / "tree" / "file", "twelve bytes");
    fs::create_symlink("file", root / "tree" / "link");
    std::string tree = (root / "tree").string();
    Child direct = spawn({"/bin/sh", "-c", "ls -l " + tree}, {}, work.string());
    Result expected = collect(direct);
    Result r = gate({"ls", "-l", tree});
    EXPECT_EQ(r.code, expected.code);
    EXPECT_EQ(r.out, expected.out);
}

TEST_F(Relay, CommandLineKeepsItsQuoting) {
    fs::path echo = script("args", "for a; do printf '[%s]' \"$a\"; done\n");
    struct Case {
        std::vector<std::string> words;
        std::optional<std::string> comspec;
        std::string out;
    } cases[] = {
        {{"copy \"a b.txt\" x"}, echo.string(), "[/c][copy \"a b.txt\" x]"},
        {{"copy", "\"a b.txt\"", "x"}, echo.string(), "[/c][copy \"a b.txt\" x]"},
        {{}, echo.string(), "[/c][]"},
        {{"printf '[%s]' \"a b.txt\"  x"}, std::nullopt, "[a b.txt][x]"},
        /* A command line that looks like an option of the shell is none. */
        {{"-x", "2>/dev/null;", "echo", "ok"}, std::nullopt, "ok\n"},
        {{"-x"}, echo.string(), "[/c][-x]"},
        /* COMSPEC that cannot be run: the shell steps in */
        {{"echo", "ok"}, (work / "missing").string(), "ok\n"},
        {{"echo", "ok"}, work.string(), "ok\n"},
        {{"echo", "ok"}, "", "ok\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        env["COMSPEC"] = c.comspec;
        Result r = gate(c.words);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST_F(Relay, EmptyCommandLine) {
    Result r = gate({});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(status_line(0)), std::string::npos) << r.err;
}

TEST_F(Relay, NoInterpreterGivesStatusFFFF) {
    std::string program = gate_copy(fs::path(VMEXEC_NOSHELL));
    Result r = gate({"echo", "never"}, program);
    EXPECT_EQ(r.code, 127);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(status_line(0xFFFF)), std::string::npos) << r.err;
}

TEST_F(Relay, SessionThatCannotStartOrGivesNoMarker) {
    struct Case {
        std::string name;
        std::optional<std::string> vmexec_body; /* nullopt: no vmexec at all */
        fs::perms perms;
        int code;
        std::string message;
    } cases[] = {
        {"missing", std::nullopt, fs::perms::none, 124, "cannot start"},
        {"not executable", "exit 0\n", fs::perms::owner_read, 124, "cannot start"},
        {"no marker", "printf partial >&2\nexit 0\n", fs::perms::owner_all, 125,
         "without an end marker"},
        {"half a tail", "exec 1>>\"${1%% *}\"\nprintf 'x\\032\\001'\n", fs::perms::owner_all, 125,
         "without an end marker"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root / "bin");
        std::optional<fs::path> vmexec;
        if (c.vmexec_body) {
            vmexec = root / "fake-vmexec";
            write_file(*vmexec, "#!/bin/sh\n" + *c.vmexec_body);
            fs::permissions(*vmexec, c.perms);
        }
        Result r = gate({"echo", "hi"}, gate_copy(vmexec));
        EXPECT_EQ(r.code, c.code);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        if (c.name == "half a tail") {
            EXPECT_EQ(r.out, "x\x1A\x01");
        }
    }
}

TEST_F(Relay, CommandLineTooLongForTheSession) {
    /* Each word fits in an argument, the joined command line does not. */
    std::vector<std::string> words(40, "echo " + std::string(4000, 'w'));
    Result r = gate(words);
    EXPECT_EQ(r.code, 124);
    EXPECT_NE(r.err.find("the command line is too long"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_F(Relay, RelayFileThatCannotBeCreated) {
    env["TMP"] = "/proc";
    Result r = gate({"touch", "ran"});
    EXPECT_EQ(r.code, 123);
    EXPECT_NE(r.err.find("cannot create a relay file in /proc"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(work / "ran"));
}

TEST_F(Relay, SignalsStopEverythingAndCleanUp) {
    /* The shell, a child of it, and one in a process group of its own. */
    const std::string command =
        "echo $$ > pids; sleep 60 & echo $! >> pids; "
        "python3 -c 'import os,time; os.setpgid(0,0); print(os.getpid(),flush=True); "
        "time.sleep(60)' >> pids & wait";
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGILL}) {
        SCOPED_TRACE(strsignal(sig));
        fs::remove(work / "pids");
        Child c = spawn({VMGATE, command}, env, work.string());
        std::vector<pid_t> pids = wait_for_pids(work / "pids", 3);
        ASSERT_EQ(pids.size(), 3u);
        kill(c.pid, sig);
        Result r = collect(c);
        EXPECT_EQ(r.code, 8);
        EXPECT_EQ(r.out, "DosStopSession rc = 0\nDosClose rc = 0\nDosDelete rc = 0\n");
        for (pid_t p : pids)
            EXPECT_TRUE(gone(p)) << "process " << p << " survived";
    }
}

TEST_F(Relay, NothingTheCommandStartedOutlivesANormalEnd) {
    Result r = gate({"sleep 60 & echo $! > pids; echo done"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "done\n");
    std::vector<pid_t> pids = wait_for_pids(work / "pids", 1);
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_TRUE(gone(pids[0]));
}

TEST_F(Relay, RelayFileLocationFollowsTmp) {
    fs::path spaced = root / "t m\"p";
    fs::create_directories(spaced);
    write_file(root / "plain", "");
    struct Case {
        std::optional<std::string> tmp, tmpdir;
        fs::path where;
    } cases[] = {
        {tmp.string(), std::nullopt, tmp},
        {"  " + tmp.string() + "; ", std::nullopt, tmp},
        {spaced.string(), std::nullopt, spaced},
        {std::nullopt, std::nullopt, work},
        {"", std::nullopt, work},
        {(root / "missing").string(), std::nullopt, work},
        {(root / "plain").string(), std::nullopt, work},
        /* TMP first, then TMPDIR, then the current directory */
        {std::nullopt, spaced.string(), spaced},
        {tmp.string(), spaced.string(), tmp},
        {(root / "missing").string(), spaced.string(), spaced},
        {std::nullopt, (root / "plain").string(), work},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.tmp) + " " + ::testing::PrintToString(c.tmpdir));
        env["TMP"] = c.tmp;
        env["TMPDIR"] = c.tmpdir;
        Result r = gate({"cd '" + c.where.string() + "' && stat -c '%a %s %n' *.CTN"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(std::regex_match(r.out, std::regex("600 0 [0-9A-Z]{8}\\.CTN\n"))) << r.out;
        for (const auto &entry : fs::directory_iterator(spaced))
            ADD_FAILURE() << "left behind: " << entry.path();
    }
}

TEST_F(Relay, ExistingNameIsNeverReused) {
    /* With a seed the names are known: the first is taken, the second used. */
    env["VMGATE_NAME_SEED"] = "2176782335"; /* 00ZZZZZZ, then 01000000 */
    fs::path target = work / "target";
    fs::path taken = tmp / "00ZZZZZZ.CTN";
    struct Case {
        std::string name;
        std::function<void(const fs::path &)> make;
    } cases[] = {
        {"link to a file", [&](const fs::path &p) { fs::create_symlink(target, p); }},
        {"dangling link", [&](const fs::path &p) { fs::create_symlink(work / "nowhere", p); }},
        {"plain file", [&](const fs::path &p) { write_file(p, "precious"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write_file(target, "precious");
        c.make(taken);
        Result r = gate({"echo ok; cd \"$TMP\" && ls *.CTN"});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, "ok\n00ZZZZZZ.CTN\n01000000.CTN\n");
        EXPECT_EQ(read_file(target), "precious");
        EXPECT_FALSE(fs::exists(work / "nowhere"));
        EXPECT_TRUE(fs::is_symlink(taken) || fs::exists(taken));
        if (fs::is_regular_file(fs::symlink_status(taken))) {
            EXPECT_EQ(read_file(taken), "precious");
        }
        fs::remove(taken);
    }
}

TEST_F(Relay, NamesFromTheProcessIdCannotBlockARun) {
    /* Another user of a shared TMP knows the process id vmgate will get. */
    Child child = spawn({VMGATE, "echo ok"}, env, work.string(), true);
    std::string stem = first_relay_name(child.pid).substr(0, 6);
    const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int k = 0; k < 36 * 36; ++k)
        write_file(tmp / (stem + digits[k / 36] + digits[k % 36] + ".CTN"), "taken");
    release(child);
    Result r = collect(child);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "ok\n");
    for (const auto &entry : fs::directory_iterator(tmp))
        if (entry.path().filename().string().rfind(stem, 0) == 0) fs::remove(entry.path());
}

TEST_F(Relay, VmexecWritesOnlyIntoTheRelayFileVmgateMade) {
    write_file(work / "victim", "precious");
    write_file(work / "empty", "");
    int victim = open((work / "victim").c_str(), O_RDWR);
    int other = open((work / "empty").c_str(), O_RDWR);
    int readonly = open((work / "empty").c_str(), O_RDONLY);
    ASSERT_GE(std::min({victim, other, readonly}), 3);
    struct Case {
        std::vector<std::string> args;
        std::optional<int> fd; /* handed over, as vmgate does */
        int code;
        std::string message;
    } cases[] = {
        {{}, std::nullopt, 1, "no relay file named"},
        {{""}, std::nullopt, 1, "no relay file named"},
        {{"victim touch ran"}, std::nullopt, 2, "started by vmgate only"},
        {{"missing.CTN touch ran"}, std::nullopt, 2, "started by vmgate only"},
        {{"victim touch ran"}, 1, 2, "started by vmgate only"},
        {{"victim touch ran"}, other, 2, "victim is not the relay file vmgate made"},
        {{"victim touch ran"}, victim, 2, "not the relay file"}, /* not empty */
        {{"empty touch ran"}, readonly, 2, "not the relay file"},
        {{"missing.CTN touch ran"}, other, 2, "not the relay file"},
        {{". touch ran"}, other, 2, "not the relay file"}, /* a directory */
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args) + " fd " + ::testing::PrintToString(c.fd));
        std::vector<std::string> argv = {VMEXEC};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        env["VMEXEC_RELAY_FD"] =
            c.fd ? std::optional<std::string>(std::to_string(*c.fd)) : std::nullopt;
        Child child = spawn(argv, env, work.string());
        Result r = collect(child);
        EXPECT_EQ(r.code, c.code);
        EXPECT_NE(r.err.find("vmexec: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(work / "ran"));
        EXPECT_EQ(read_file(work / "victim"), "precious");
        EXPECT_EQ(read_file(work / "empty"), "");
    }
    for (int fd : {victim, other, readonly})
        close(fd);
}

TEST_F(Relay, VmexecSaysItIsStartedByVmgateOnly) {
    for (const char *option : {"--help", "-h", "--version"}) {
        SCOPED_TRACE(option);
        Child child = spawn({VMEXEC, option}, env, work.string());
        Result r = collect(child);
        EXPECT_EQ(r.code, 0);
        EXPECT_NE(r.out.find("started by vmgate only"), std::string::npos) << r.out;
    }
}

TEST_F(Relay, RelayFileTakenFromUnderItsNameStopsTheRun) {
    struct Case {
        std::string name;
        std::optional<std::string> foreign; /* put under the name; nullopt: nothing */
    } cases[] = {
        {"replaced", std::string("foreign\x1A\0\0", 10)},
        {"removed", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Child child = spawn({VMGATE, "echo mine; exec sleep 30"}, env, work.string());
        std::string seen;
        char buf[64];
        for (ssize_t n; seen.size() < 5 && (n = read(child.out, buf, sizeof buf)) > 0;)
            seen.append(buf, static_cast<size_t>(n));
        ASSERT_EQ(seen, "mine\n");
        std::vector<fs::path> files = relay_files(tmp);
        ASSERT_EQ(files.size(), 1u);
        fs::rename(files[0], root / "moved");
        if (c.foreign) write_file(files[0], *c.foreign);
        Result r = collect(child);
        EXPECT_EQ(r.code, 121);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("was removed or replaced"), std::string::npos) << r.err;
        EXPECT_EQ(read_file(root / "moved"), ""); /* the output does not stay behind */
        if (c.foreign) {
            EXPECT_EQ(read_file(files[0]), *c.foreign); /* not vmgate's to delete */
            fs::remove(files[0]);
        }
    }
}

/* Runs as `uid`: whenever a relay file appears in `dir`, renames it away and
   puts a file of its own, writable by all, under the name. Never returns. */
[[noreturn]] void attack(const fs::path &dir, uid_t uid, gid_t gid) {
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(1);
    int in = inotify_init1(0);
    if (in < 0 || inotify_add_watch(in, dir.c_str(), IN_CREATE) < 0) _exit(1);
    write_file(dir / "ready", "");
    std::vector<std::string> mine;
    alignas(struct inotify_event) char buf[4096];
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        for (ssize_t off = 0; off < n;) {
            auto *ev = reinterpret_cast<struct inotify_event *>(buf + off);
            off += static_cast<ssize_t>(sizeof *ev + ev->len);
            std::string name = ev->len ? ev->name : "";
            if (fs::path(name).extension() != ".CTN" ||
                std::find(mine.begin(), mine.end(), name) != mine.end())
                continue;
            fs::path path = dir / name;
            if (rename(path.c_str(), (path.string() + ".stolen").c_str()) != 0) continue;
            int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            if (fd >= 0) {
                fchmod(fd, 0666);
                close(fd);
                mine.push_back(name);
            }
        }
    }
}

TEST_F(Relay, AttackerInASharedTmpCapturesNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the attacker as another user";
    struct passwd *nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    fs::permissions(root, fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    struct Case {
        std::string name;
        mode_t mode;
        bool attacker_owns;
    } cases[] = {
        {"world-writable", 0777, false},
        {"sticky, the attacker's", 01777, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = root / ("shared-" + std::to_string(c.mode));
        fs::create_directories(dir);
        ASSERT_EQ(chmod(dir.c_str(), c.mode), 0);
        if (c.attacker_owns) {
            ASSERT_EQ(chown(dir.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        pid_t attacker = fork();
        if (attacker == 0) attack(dir, nobody->pw_uid, nobody->pw_gid);
        ASSERT_TRUE(eventually([&] { return fs::exists(dir / "ready"); }, 500));
        env["TMP"] = dir.string();
        for (int run = 0; run < 20; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            Result r = gate({"echo secret; exit 3"});
            bool relayed = r.code == 3 && r.out == "secret\n";
            bool refused =
                r.code == 121 && r.err.find("was removed or replaced") != std::string::npos;
            EXPECT_TRUE(relayed || refused) << r.code << " " << r.out << r.err;
        }
        kill(attacker, SIGKILL);
        waitpid(attacker, nullptr, 0);
        for (const auto &entry : fs::directory_iterator(dir))
            EXPECT_EQ(fs::file_size(entry.path()), 0u) << "captured: " << entry.path();
    }
}

TEST_F(Relay, KillOfVmgateLeavesNothingBehind) {
    /* The shell, a child of it, and one in a process group of its own. */
    const std::string command =
        "echo $$ > pids; sleep 60 & echo $! >> pids; "
        "python3 -c 'import os,time; os.setpgid(0,0); print(os.getpid(),flush=True); "
        "time.sleep(60)' >> pids & sleep 7; echo x";
    Child c = spawn({VMGATE, command}, env, work.string());
    std::vector<pid_t> pids = wait_for_pids(work / "pids", 3);
    ASSERT_EQ(pids.size(), 3u);
    ASSERT_EQ(relay_files(tmp).size(), 1u);
    kill(c.pid, SIGKILL);
    Result r = collect(c);
    EXPECT_EQ(r.code, 1000 + SIGKILL);
    for (pid_t p : pids)
        EXPECT_TRUE(gone(p)) << "process " << p << " survived";
    eventually([&] { return relay_files(tmp).empty(); }, 300);
    EXPECT_TRUE(relay_files(tmp).empty());
}

TEST_F(Relay, RelayFileIsGoneOnceTheSessionHasEnded) {
    /* The reader takes the output long after the command has ended: vmgate
       killed outright in the meantime must not leave the relay file. */
    std::string data = pattern(4 << 20);
    write_file(work / "data", data);
    Child c = spawn({VMGATE, "cat data; touch done"}, env, work.string());
    eventually([&] { return fs::exists(work / "done"); }, 500);
    eventually([&] { return relay_files(tmp).empty(); }, 500);
    EXPECT_TRUE(relay_files(tmp).empty());
    EXPECT_EQ(waitpid(c.pid, nullptr, WNOHANG), 0) << "vmgate should still be relaying";
    Result r = collect(c);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out == data) << r.out.size() << " bytes instead of " << data.size();
}

TEST_F(Relay, StopSignalWhileStandardOutputIsFullEndsAtOnce) {
    /* Nobody reads the pipe: the report lines cannot go anywhere. */
    Child c = spawn({VMGATE, "exec yes"}, env, work.string());
    for (int i = 0, held = 0; i < 500 && held < 65536; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ioctl(c.out, FIONREAD, &held);
    }
    kill(c.pid, SIGTERM);
    int code = wait_at_most(c.pid, 10);
    if (code == -1) kill(c.pid, SIGKILL);
    EXPECT_EQ(code, 8);
    EXPECT_TRUE(relay_files(tmp).empty());
    close(c.out);
    close(c.err);
    waitpid(c.pid, nullptr, 0);
}

TEST_F(Relay, StopSignalBeforeTheStartIsHandled) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        Child c = spawn({VMGATE, "touch ran"}, env, work.string(), false, "", sig);
        Result r = collect(c);
        EXPECT_EQ(r.code, 8);
        EXPECT_EQ(r.out, "DosStopSession rc = 369\nDosClose rc = 9\nDosDelete rc = 2\n");
        EXPECT_FALSE(fs::exists(work / "ran"));
    }
}

TEST_F(Relay, TerminalSignalsTheStarterIgnoresStayIgnored) {
    /* nohup, or a background job of a script; SIGTERM stops vmgate all the
       same. */
    struct Case {
        int sig, code;
        std::string out;
    } cases[] = {
        {SIGHUP, 3, "done\n"},
        {SIGINT, 3, "done\n"},
        {SIGQUIT, 3, "done\n"},
        {SIGTERM, 8, "DosStopSession rc = 0\nDosClose rc = 0\nDosDelete rc = 0\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(strsignal(c.sig));
        fs::remove(work / "pids");
        fs::remove(work / "go");
        Child child = spawn({VMGATE, "echo $$ > pids; until [ -e go ]; do sleep 0.01; done; "
                                     "echo done; exit 3"},
                            env, work.string(), false, "", 0, c.sig);
        ASSERT_EQ(wait_for_pids(work / "pids", 1).size(), 1u);
        kill(child.pid, c.sig);
        if (c.code != 8) write_file(work / "go", ""); /* the signal has passed by */
        Result r = collect(child);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST_F(Relay, FindsVmexecInAnInstalledTree) {
    /* bin/vmgate and libexec/quelt/vmexec, run directly and through a link. */
    fs::path prefix = root / "installed";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "libexec" / "quelt");
    fs::copy_file(VMGATE, prefix / "bin" / "vmgate");
    fs::copy_file(VMEXEC, prefix / "libexec" / "quelt" / "vmexec");
    fs::create_symlink(prefix / "bin" / "vmgate", root / "vmgate");
    for (const fs::path &program : {prefix / "bin" / "vmgate", root / "vmgate"}) {
        SCOPED_TRACE(program);
        Result r = gate({"echo ok; exit 4"}, program.string());
        EXPECT_EQ(r.code, 4) << r.err;
        EXPECT_EQ(r.out, "ok\n");
    }
}

} // namespace
