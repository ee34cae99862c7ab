/*
 * dos_test.cpp - vmgate running real DOS programs in a headless DOSBox.
 *
 * Every test gets a directory of its own: the working directory (drive C:,
 * holding the DOS programs and files), a TMP directory and a HOME. The
 * fixture checks that nothing is left behind: no session directory or relay
 * file, no process in the working directory (DOSBox runs there), nothing
 * written into HOME.
 */
#include "child_process.h"
#include "dos_names.h"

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
#include <grp.h>
#include <map>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace relaytest;

const std::string VMGATE = std::string(DOS_BIN_DIR) + "/vmgate";
const fs::path PROGRAMS = DOS_PROGRAMS;
const fs::path FILES = DOS_FILES;

/* Processes (other than this one) whose working directory is `dir`. */
std::vector<pid_t> processes_in(const fs::path &dir) {
    std::vector<pid_t> found;
    for (const auto &entry : fs::directory_iterator("/proc")) {
        std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code ec;
        fs::path cwd = fs::read_symlink(entry.path() / "cwd", ec);
        pid_t pid = static_cast<pid_t>(std::stol(name));
        if (!ec && cwd == dir && pid != getpid()) found.push_back(pid);
    }
    return found;
}

bool dosbox_missing() {
    return system("command -v dosbox >/dev/null 2>&1") != 0;
}

std::string hello(const std::string &tail) {
    return "Hello from DOS\r\n[" + tail + "]\r\n";
}

class Dos : public ::testing::Test {
  protected:
    fs::path root, tmp, work, home;
    Env env;

    void SetUp() override {
        if (dosbox_missing()) GTEST_SKIP() << "dosbox is not installed";
        std::string templ = (fs::temp_directory_path() / "dostest.XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        root = templ;
        tmp = root / "tmp";
        work = root / "work";
        home = root / "home";
        for (const fs::path &d : {tmp, work, home})
            fs::create_directories(d);
        for (const fs::path &dir : {PROGRAMS, FILES})
            for (const auto &entry : fs::directory_iterator(dir))
                fs::copy_file(entry.path(), work / entry.path().filename());
        env = {{"TMP", tmp.string()},           {"HOME", home.string()},
               {"VMGATE_SESSION", "dos"},       {"VMGATE_DOS_WINDOW", "0"},
               {"DISPLAY", std::nullopt},       {"VMGATE_DOS_PATH", std::nullopt},
               {"VMGATE_DOSBOX", std::nullopt}, {"VMGATE_DOS_DRIVES", std::nullopt}};
    }

    void TearDown() override {
        if (root.empty()) return;
        EXPECT_TRUE(fs::is_empty(tmp)) << "left in TMP: " << fs::directory_iterator(tmp)->path();
        EXPECT_TRUE(fs::is_empty(home)) << "written into HOME";
        for (pid_t pid : processes_in(work))
            ADD_FAILURE() << "process " << pid << " left running";
        fs::remove_all(root);
    }

    Result gate(const std::vector<std::string> &words) {
        std::vector<std::string> argv = {VMGATE};
        argv.insert(argv.end(), words.begin(), words.end());
        Child c = spawn(argv, env, work);
        return collect(c);
    }
};

TEST_F(Dos, ProgramsAndCommandsRelayTheirOutputAndExitCode) {
    fs::create_directories(work / "sub");
    fs::copy_file(work / "HELLO.COM", work / "sub" / "GREET.COM");
    fs::copy_file(work / "HELLO.COM", work / "DATE.COM"); /* no command of DOSBox's */
    struct Case {
        std::vector<std::string> words;
        std::string out;
        int code;
    } cases[] = {
        /* Program files run directly: their exit code comes back. */
        {{"HELLO.COM", "7"}, hello(" 7 "), 7},
        {{"hello 200"}, hello(" 200 "), 200},
        {{"sub\\greet", "9"}, hello(" 9 "), 9},
        {{"date", "8"}, hello(" 8 "), 8},
        {{"CTRL"}, std::string("one\x1Atwo\0\a\b\t\r\nerr\x1A\x1A\xFF\r\nend\x1A\x05\x00", 27), 3},
        /* Quotes group words and are removed; an escaped quote stays. */
        {{"HELLO", "\"a  b\"", "c\\\"d"}, hello(" a  b c\"d "), 0},
        /* The interpreter runs the rest: its exit code is always 0. */
        {{"echo", "hi"}, "hi\r\n", 0},
        {{"RUN"}, "from batch\r\n" + hello(" 5"), 0},
        {{"HELLO 4 > OUT.TXT"}, "", 0},
        {{"type", "EOF.TXT"}, "before\r\n", 0}, /* type stops at the file's 0x1A */
        /* A command DOS cannot find runs nothing and ends with 127, as in a
           POSIX shell: no program or batch file of that name, no built-in. */
        {{"nosuch"}, "Illegal command: nosuch.\r\n", 127},
        {{"NOPE.COM", "1"}, "Illegal command: NOPE.COM.\r\n", 127},
        {{"EOF.TXT"}, "Illegal command: EOF.TXT.\r\n", 127},
        {{"sub\\nosuch"}, "Illegal command: sub\\nosuch.\r\n", 127},
        /* The command as the interpreter sees it: redirections taken out,
           what follows a '|' dropped. A command not found says so where the
           line sends its output. */
        {{">OUT2.TXT echo hi"}, "", 0},
        {{"<nul echo x"}, "x\r\n", 0},
        {{"echo a|NOPE"}, "a\r\n", 0},
        {{"NOPE|echo x"}, "Illegal command: NOPE.\r\n", 127},
        {{"NOPE >> OUT3.TXT"}, "", 127},
        {{"@echo hi"}, "Illegal command: @echo.\r\n", 127}, /* as COMMAND.COM /c has it */
        {{"/?"}, "", 0}, /* no command at all: the interpreter does nothing */
        {{"cd.."}, "", 0},
        {{"C:"}, "", 0}, /* a drive */
        {{"c:"}, "", 0},
        {{"C:\\"}, "", 0},
        {{"1:"}, "Illegal command: 1:.\r\n", 127},
        {{"ECHO.hi"}, "hi\r\n", 0},
        {{"run.bat"}, "from batch\r\n" + hello(" 5"), 0},
        {{}, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        Result r = gate(c.words);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
    EXPECT_EQ(read_file(work / "OUT.TXT"), hello(" 4"));
    EXPECT_EQ(read_file(work / "OUT2.TXT"), "hi\r\n");
    EXPECT_EQ(read_file(work / "OUT3.TXT"), "Illegal command: NOPE.\r\n");
}

/* What a list of `count` command lines printed, line by line: frames
   "@out K N\n" and N bytes, "@end K EXIT WORD\n". */
struct Runs {
    std::vector<std::string> outs;
    std::vector<int> codes; /* -1: no @end */
};
Runs frames(const std::string &out, size_t count) {
    Runs runs{std::vector<std::string>(count), std::vector<int>(count, -1)};
    for (size_t at = 0; at < out.size();) {
        size_t eol = out.find('\n', at);
        std::string head = out.substr(at, eol - at);
        at = eol == std::string::npos ? out.size() : eol + 1;
        unsigned k = 0, n = 0;
        int code = 0, word = 0;
        if (sscanf(head.c_str(), "@out %u %u", &k, &n) == 2 && k < count) {
            runs.outs[k] += out.substr(at, n);
            at += n;
        } else if (sscanf(head.c_str(), "@end %u %d %d", &k, &code, &word) == 3 && k < count) {
            runs.codes[k] = code;
        } else {
            ADD_FAILURE() << "not a frame: " << head;
            break;
        }
    }
    return runs;
}

/* The built-in commands are those the session's DOSBox lists (HELP /ALL),
   and the names of its settings (CONFIG -WRITECONF), which it shows or
   changes: each of them runs. A command of MS-DOS's own interpreter that
   this DOSBox does not have is one DOS cannot find (127), not a run that did
   nothing (0). */
TEST_F(Dos, TheInterpretersOwnCommandsRunAndNoOthers) {
    write_file(work / "ALL.BAT", "@echo off\r\nKEYS\r\nhelp /all\r\nconfig -writeconf ALL.CNF\r\n");
    Result help = gate({"ALL.BAT"});
    ASSERT_EQ(help.code, 0) << help.err;
    std::vector<std::string> lines; /* each run as a line of its own */
    for (size_t at = 0; (at = help.out.find("<\x1b[34;1m", at)) != std::string::npos;) {
        at += 8; /* "<\e[34;1mNAME    \e[0m> text" */
        lines.push_back(help.out.substr(at, help.out.find_first_of(" \x1b", at) - at) + " /?");
    }
    for (const char *some : {"TYPE /?", "LH /?"}) /* LH only in the whole list */
        ASSERT_NE(std::find(lines.begin(), lines.end(), some), lines.end()) << help.out;
    std::ifstream conf(work / "ALL.CNF");
    size_t settings = 0;
    for (std::string line; std::getline(conf, line) && line.rfind("[autoexec]", 0) != 0;) {
        size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || line[0] == '[' || eq == std::string::npos) continue;
        lines.push_back(line.substr(0, eq)); /* the name alone: shows the value */
        ++settings;
    }
    ASSERT_GT(settings, 0u) << read_file(work / "ALL.CNF");
    size_t known = lines.size();
    for (const char *msdos : {"BREAK", "CALL", "CHCP", "CTTY", "DATE", "FOR", "LOCK", "PROMPT",
                              "TIME", "TRUENAME", "UNLOCK", "VERIFY", "VOL"})
        if (std::find(lines.begin(), lines.end(), std::string(msdos) + " /?") == lines.end())
            lines.push_back(std::string(msdos) + " /?");
    std::string list;
    for (const std::string &l : lines)
        list += l + "\n";
    write_file(work / "list.txt", list);
    env["VMGATE_LIST"] = (work / "list.txt").string();
    Result r = gate({});
    ASSERT_EQ(r.code, 0) << r.err;
    Runs runs = frames(r.out, lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(runs.codes[i], i < known ? 0 : 127);
        if (i < known)
            EXPECT_EQ(runs.outs[i].find("Illegal command"), std::string::npos) << runs.outs[i];
        else
            EXPECT_EQ(runs.outs[i],
                      "Illegal command: " + lines[i].substr(0, lines[i].find(' ')) + ".\r\n");
    }
}

/* Which lines are commands DOS cannot find, asked of DOSBox itself: each
   line runs once through vmgate and once as COMMAND /C LINE (a program
   whose own status is always 0, whose output is the interpreter's own).
   The outputs agree, and vmgate ends with 127 exactly where the
   interpreter said "Illegal command". */
TEST_F(Dos, CommandsNotFoundAreThoseDosboxCannotRun) {
    fs::create_directories(work / "sub");
    const std::vector<std::string> lines = {
        "echo hi",      "ECHO.hi",      "echo/hi",  "echo=hi",    "echo:hi", "echo;hi",
        "echo,hi",      "echo+hi",      "echo[hi",  "cd..",       "cd\\sub", "cd\\",
        "type EOF.TXT", "type.EOF.TXT", "HELLO.",   "HELLO.COM.", "RUN",     "run.bat",
        "RUN.",         "NOPE",         "nope.exe", "EOF.TXT",    "EOF",     "sub\\nosuch",
        "C:",           "c:\\",         "C:.",      "Q:",         "1:",      "cycles",
        "cycles=max",   "rem x",        "set X=1",  "ver",        "vol",     "date",
        "for",          "prompt $p",    "if",       "goto",       "/?",      "=x",
        "@echo hi",     "HELLO,3",      "HELLO*",   "HEL?O",      "*.COM",   "|echo x",
        "echo a|NOPE",  "NOPE|echo x",  "HELLO.BAT"};
    std::string ours, theirs;
    for (const std::string &l : lines) {
        ours += l + "\n";
        theirs += "COMMAND /C " + l + "\n";
    }
    std::vector<Runs> runs;
    for (const std::string *list : {&ours, &theirs}) {
        write_file(work / "list.txt", *list);
        env["VMGATE_LIST"] = (work / "list.txt").string();
        Result r = gate({});
        ASSERT_EQ(r.code, 0) << r.err;
        runs.push_back(frames(r.out, lines.size()));
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        const std::string &said = runs[1].outs[i];
        EXPECT_EQ(runs[0].outs[i], said);
        EXPECT_EQ(runs[1].codes[i], 0);
        EXPECT_EQ(runs[0].codes[i], said.rfind("Illegal command: ", 0) == 0 ? 127 : 0) << said;
    }
}

/* A list of as many lines as a DOS session takes runs in one DOSBox, each
   line with its own output and exit code (DOSBox's start-up section holds
   only some 75 runs: they stand in a batch file of the session's). */
TEST_F(Dos, AListOfAThousandLinesRunsEachLine) {
    std::string list;
    for (int k = 0; k < 1000; ++k)
        list += "HELLO " + std::to_string(k) + "\n";
    write_file(work / "list.txt", list);
    env["VMGATE_LIST"] = (work / "list.txt").string();
    Result r = gate({});
    ASSERT_EQ(r.code, 0) << r.err;
    Runs runs = frames(r.out, 1000);
    for (int k = 0; k < 1000; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(runs.codes[k], k % 256);
        EXPECT_EQ(runs.outs[k], hello(" " + std::to_string(k) + " "));
    }
}

/* Each line of a list starts where a command alone would: on C:, at its
   root, whatever drive or directory the line before it left current. */
TEST_F(Dos, EachLineOfAListStartsWhereACommandAloneWould) {
    fs::create_directories(work / "sub");
    write_file(work / "list.txt", "cd sub\nHELLO 1\nZ:\nHELLO 2\nR:\nHELLO 3\n");
    env["VMGATE_LIST"] = (work / "list.txt").string();
    Result r = gate({});
    ASSERT_EQ(r.code, 0) << r.err;
    Runs runs = frames(r.out, 6);
    EXPECT_EQ(runs.codes, (std::vector<int>{0, 1, 0, 2, 0, 3})) << r.out;
}

TEST_F(Dos, SwitchesGluedToTheProgramNameAreItsTail) {
    /* As DOS users type them: CL/c X.C, LINK/NOLOGO. The name ends where the
       interpreter ends it, at '/' or '='; the tail starts there. */
    fs::create_directories(work / "sub");
    fs::copy_file(work / "HELLO.COM", work / "sub" / "GREET.COM");
    struct Case {
        std::vector<std::string> words;
        std::string out;
        int code;
    } cases[] = {
        {{"HELLO/c", "7"}, hello("/c 7 "), 7},
        {{"hello/9"}, hello("/9 "), 9},
        {{"HELLO.COM/NOLOGO/5"}, hello("/NOLOGO/5 "), 5},
        {{"HELLO=6"}, hello("=6 "), 6},
        {{"sub\\greet/x", "4"}, hello("/x 4 "), 4},
        {{"C:HELLO/3"}, hello("/3 "), 3},
        /* Still the interpreter's: redirections, and names it does not end
           at such a character (it cannot find them either). */
        {{"HELLO/c 8 > OUT.TXT"}, "", 0},
        {{"HELLO,7"}, "Illegal command: HELLO,7.\r\n", 127},
        {{"HELLO;7"}, "Illegal command: HELLO;7.\r\n", 127},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        Result r = gate(c.words);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
    EXPECT_NE(read_file(work / "OUT.TXT").find("Hello from DOS"), std::string::npos);
}

TEST_F(Dos, TemporaryFilesStayOnTheSessionsDrive) {
    /* Also over a TMP of the user's own handed in. */
    env["TMP"] = tmp.string();
    for (const char *handed : {"", "TMP"}) {
        env["VMGATE_DOS_ENV"] = handed;
        Result r = gate({"set"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("TMP=R:\\\r\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("TEMP=R:\\\r\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("TMP=" + tmp.string()), std::string::npos) << r.out;
    }
}

TEST_F(Dos, LargeOutputIsRelayedWhole) {
    Result r = gate({"BIG"});
    EXPECT_EQ(r.code, 0) << r.err;
    std::string expected(1 << 20, '\0');
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = static_cast<char>(i % 251);
    EXPECT_TRUE(r.out == expected) << r.out.size() << " bytes";
}

/* Text of `n` bytes in lines of 32 characters, none of them 0x1A. */
std::string text_of(size_t n) {
    std::string t;
    for (size_t line = 0; t.size() < n; ++line) {
        char buf[40];
        snprintf(buf, sizeof buf, "line %08zu of the big file\r\n", line);
        t += buf;
    }
    t.resize(n);
    return t;
}

/* DOS's own commands write 0 bytes at their end, which makes DOSBox cut
   the relay file at the end of the output before it writes the last part
   of it: zeros stand there for a moment, and are not relayed for it. */
TEST_F(Dos, TheLastPartOfABuiltInCommandsOutputIsRelayed) {
    const std::string text = text_of(300001);
    write_file(work / "MID.TXT", text);
    for (int run = 0; run < 3; ++run) {
        Result r = gate({"type", "MID.TXT"});
        EXPECT_EQ(r.code, 0) << r.err;
        ASSERT_TRUE(r.out == text)
            << "run " << run << ": " << r.out.size() << " bytes, the last "
            << r.out.substr(r.out.size() - std::min<size_t>(8, r.out.size()));
    }
}

/* A reader that takes nothing stops the DOS machine once the relay file is
   a few MiB ahead of it; once it reads, every byte comes. */
TEST_F(Dos, AStalledReaderStopsTheDosMachineAndLosesNothing) {
    const std::string text = text_of(12 << 20);
    write_file(work / "BIG.TXT", text);
    Child c = spawn({VMGATE, "type BIG.TXT"}, env, work);
    std::this_thread::sleep_for(std::chrono::seconds(3)); /* DOSBox types 12 MiB in about 1 s */
    off_t size = -1;
    for (const auto &dir : fs::directory_iterator(tmp))
        for (const auto &f : fs::directory_iterator(dir.path()))
            if (f.path().extension() == ".CTN") size = static_cast<off_t>(fs::file_size(f.path()));
    EXPECT_GE(size, 0) << "no relay file: the session has ended";
    EXPECT_LE(size, 6 << 20) << "the relay file ran ahead of the reader";
    std::string out;
    char buf[65536];
    for (ssize_t n; (n = read(c.out, buf, sizeof buf)) != 0;)
        if (n > 0)
            out.append(buf, static_cast<size_t>(n));
        else if (errno != EINTR)
            break;
    close(c.out);
    c.out = open("/dev/null", O_RDONLY);
    Result r = collect(c);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(out == text) << out.size() << " bytes";
}

TEST_F(Dos, WritesOfNothingLeaveTheOutputAlone) {
    /* DOSBox would cut the relay file behind the bytes it still holds back,
       so that zeros stood in their place while vmgate relays. */
    Child c = spawn({VMGATE, "ZERO"}, env, work);
    ASSERT_TRUE(eventually([&] { return fs::exists(work / "STARTED"); }));
    /* A moment for vmgate to relay what the relay file holds meanwhile. */
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::ofstream(work / "GO").flush();
    Result r = collect(c);
    EXPECT_EQ(r.code, 4) << r.err;
    EXPECT_EQ(r.out, "before after");
    EXPECT_EQ(read_file(work / "CUT.TXT"), "abc"); /* other files are cut as in DOS */
}

TEST_F(Dos, HostDirectoriesJoinThePath) {
    fs::path tools = root / "my tools";
    fs::create_directories(tools);
    fs::copy_file(work / "HELLO.COM", tools / "TOOL.COM");
    fs::create_directories(tools / "sub");
    fs::copy_file(work / "HELLO.COM", tools / "sub" / "INSUB.COM");
    fs::create_directories(work / "bin");
    fs::copy_file(work / "HELLO.COM", work / "bin" / "LOCAL.COM");
    env["VMGATE_DOS_PATH"] = tools.string() + ";C:\\BIN";
    /* A name with a directory is looked for on PATH too, as DOSBox does. */
    for (std::string program : {"TOOL", "LOCAL", "sub\\insub"}) {
        Result r = gate({program, "6"});
        EXPECT_EQ(r.code, 6) << program << ": " << r.err;
        EXPECT_EQ(r.out, hello(" 6 "));
    }
}

TEST_F(Dos, DrivesNamedByTheUserComeFirst) {
    /* E: and D: as named; the PATH's directory takes the next free letter,
       F:; C: stays the current directory. */
    fs::path c600 = root / "c600", inc = root / "inc", tools = root / "tools";
    for (const fs::path &d : {c600, inc, tools})
        fs::create_directories(d);
    fs::copy_file(work / "HELLO.COM", c600 / "CL.COM");
    fs::copy_file(work / "HELLO.COM", tools / "TOOL.COM");
    fs::copy_file(work / "HELLO.COM", inc / "DH.COM");
    env["VMGATE_DOS_DRIVES"] = "e=" + c600.string() + ";D=" + inc.string();
    env["VMGATE_DOS_PATH"] = tools.string();
    struct Case {
        std::vector<std::string> words;
        std::string out;
        int code;
    } cases[] = {
        {{"E:\\CL", "3"}, hello(" 3 "), 3}, {{"F:\\TOOL", "4"}, hello(" 4 "), 4},
        {{"TOOL", "5"}, hello(" 5 "), 5},   {{"d:\\dh", "2"}, hello(" 2 "), 2},
        {{"HELLO", "6"}, hello(" 6 "), 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        Result r = gate(c.words);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}

TEST_F(Dos, AliasesAreTheNamesDosboxGivesLongNames) {
    /* Long names sharing their first letters (more than nine of them, so
       that the number takes two digits), blanks, several dots, a name that
       looks like an alias, two names differing in letter case only. Each
       file holds its own name; DOSBox types each by the short name worked
       out here. */
    fs::path names = work / "names";
    fs::create_directories(names);
    std::vector<std::string> longNames = {
        "longfilename.c", "longfileother.c", "LongFileThird.c", "longfilename.h", "a b.c",
        "ab cd",          "abc.defg",        "x.tar.gz",        ".bashrc",        "12345678.1234",
        "ab.c.d",         "LONGFI~1.C",      "Main.c",          "main.c",         "c."};
    for (int i = 1; i <= 12; ++i)
        longNames.push_back("collide" + std::to_string(100 + i).substr(1) + ".c");
    for (const std::string &n : longNames)
        std::ofstream(names / n) << n << "\r\n";
    std::vector<std::pair<std::string, std::string>> shorts;
    ASSERT_TRUE(dosnames::dosbox_short_names(
        names.c_str(),
        [](void *c, const char *name, const char *shortName) {
            static_cast<decltype(shorts) *>(c)->emplace_back(name, shortName);
        },
        &shorts));
    ASSERT_EQ(shorts.size(), longNames.size());
    fs::path batch = root / "batch";
    fs::create_directories(batch);
    std::ofstream bat(batch / "T.BAT");
    bat << "@echo off\r\n";
    std::string expected;
    for (const auto &[name, shortName] : shorts) {
        /* DOSBox keeps ab.c.d as AB.C.D, which no DOS name can open. */
        if (std::count(shortName.begin(), shortName.end(), '.') > 1) continue;
        bat << "type C:\\NAMES\\" << shortName << " >> E:\\OUT.TXT\r\n";
        expected += name + "\r\n";
    }
    bat.close();
    env["VMGATE_DOS_DRIVES"] = "E=" + batch.string();
    Result r = gate({"E:\\T.BAT"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(batch / "OUT.TXT"), expected);
}

/* DOS programs name the files they opened the way they opened them: as
   given on the command line, through a drive, by an alias. quelt errors
   --dos-names tags each message with the Linux file it names and lists
   each file once, under the name that opens it here. */
TEST_F(Dos, MessagesOfDosProgramsNameTheLinuxFiles) {
    for (const char *f :
         {"src/main.c", "src/longfilename.c", "src/longfileother.c", "inc/defs.h"}) {
        fs::create_directories((work / f).parent_path());
        std::ofstream(work / f) << f << "\r\n";
    }
    std::string other; /* the alias DOSBox gives longfileother.c */
    ASSERT_TRUE(dosnames::dosbox_short_names((work / "src").c_str(),
                                             [](void *c, const char *name, const char *shortName) {
                                                 if (std::string(name) == "longfileother.c")
                                                     *static_cast<std::string *>(c) = shortName;
                                             },
                                             &other));
    ASSERT_EQ(other.substr(0, 7), "LONGFI~");
    Result typed = gate({"type", "src\\" + other}); /* DOSBox's own alias for it */
    EXPECT_EQ(typed.out, "src/longfileother.c\r\n");
    env["VMGATE_DOS_DRIVES"] = "E=inc";
    auto errors = [&](const std::string &log, const std::vector<std::string> &options) {
        std::ofstream(work / "build.log") << log;
        std::vector<std::string> argv = {QUELT_BIN, "errors", "--dos-names"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back("build.log");
        Env quelt = env;
        quelt["QUELT_UI"] = "headless";
        Child c = spawn(argv, quelt, work);
        return collect(c);
    };

    Result r = gate({"OPENS", "SRC\\MAIN.C", "src\\" + other, "c:\\inc\\defs.h", "C:\\SRC\\MAIN.C",
                     "E:\\DEFS.H"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    Result tagged = errors(r.out, {});
    EXPECT_EQ(tagged.code, 0) << tagged.err;
    EXPECT_EQ(tagged.out, "src/main.c:1: error A100: opened as given\n"
                          "src/longfileother.c:2: error A100: opened as given\n"
                          "inc/defs.h:3: error A100: opened as given\n"
                          "src/main.c:4: error A100: opened as given\n"
                          "inc/defs.h:5: error A100: opened as given\n");
    Result json = errors(r.out, {"--json"});
    EXPECT_NE(json.out.find("\"files\":[\"src/main.c\",\"src/longfileother.c\",\"inc/defs.h\"]"),
              std::string::npos)
        << json.out;

    /* A program built with bcc, in the forms of today's tools. */
    if (!fs::exists(work / "NAMES.COM")) GTEST_SKIP() << "bcc is not installed";
    r = gate({"NAMES", "SRC\\MAIN.C", "c:\\inc\\defs.h", "E:\\DEFS.H"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    tagged = errors(r.out, {"--forms", "all"});
    EXPECT_EQ(tagged.code, 0) << tagged.err;
    EXPECT_EQ(tagged.out, "src/main.c:1: error C1001: opened as given\n"
                          "src/main.c:1:2: warning: the same file again\n"
                          "inc/defs.h:2: error C1002: opened as given\n"
                          "inc/defs.h:2:3: warning: the same file again\n"
                          "inc/defs.h:3: error C1003: opened as given\n"
                          "inc/defs.h:3:4: warning: the same file again\n");
}

TEST_F(Dos, EveryEntryOfALongPathIsSearched) {
    fs::create_directories(work / "bin");
    fs::copy_file(work / "HELLO.COM", work / "bin" / "LOCAL.COM");
    auto missing_dirs = [](int n) {
        std::string list;
        for (int i = 0; i < n; ++i)
            list += "C:\\NODIR" + std::to_string(i) + ";";
        return list;
    };
    /* The DOS PATH is these entries and Z:\. */
    const std::string paths[] = {
        missing_dirs(30) + "C:\\BIN",                /* over 255 characters */
        missing_dirs(85) + "C:\\BIN",                /* nearly what DOSBox holds */
        "C:\\" + std::string(150, 'A') + ";C:\\BIN", /* no DOS path is that long */
        missing_dirs(5) + "C:\\" + std::string(300, 'B') + ";" + missing_dirs(20) + "C:\\BIN",
    };
    for (const std::string &path : paths) {
        SCOPED_TRACE(std::to_string(path.size()) + " characters");
        env["VMGATE_DOS_PATH"] = path;
        Result r = gate({"LOCAL", "6"});
        EXPECT_EQ(r.code, 6) << r.err;
        EXPECT_EQ(r.out, hello(" 6 "));
    }
}

TEST_F(Dos, VmexecComOfAnInstalledTreeIsFound) {
    fs::create_directories(root / "inst" / "bin");
    fs::create_directories(root / "inst" / "libexec" / "quelt");
    fs::copy_file(VMGATE, root / "inst" / "bin" / "vmgate");
    fs::copy_file(fs::path(VMGATE).parent_path() / "VMEXEC.COM",
                  root / "inst" / "libexec" / "quelt" / "VMEXEC.COM");
    Child c = spawn({(root / "inst" / "bin" / "vmgate").string(), "HELLO", "2"}, env, work);
    Result r = collect(c);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_EQ(r.out, hello(" 2 "));
}

TEST_F(Dos, CommandLineMustFitTheDosCommandTail) {
    /* The relay file's path (R:\NNNNNNNN.CTN) and a blank leave 110 characters. */
    std::string fits = "echo " + std::string(105, 'x');
    Result r = gate({fits});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, std::string(105, 'x') + "\r\n");

    struct Case {
        std::string line, message;
    } refused[] = {
        {fits + "x", "the command line is 111 characters long; a DOS session takes at most 110"},
        {"echo a\necho b", "cannot hold a line break"},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.line);
        Result t = gate({c.line});
        EXPECT_EQ(t.code, 124);
        EXPECT_NE(t.err.find(c.message), std::string::npos) << t.err;
        EXPECT_EQ(t.out, "");
    }
}

TEST_F(Dos, AWindowWhenADisplayIsThereUnlessRefused) {
    /* A stand-in for DOSBox notes the video driver it was given. */
    fs::path fake = root / "fake-dosbox";
    fs::path seen = root / "seen";
    std::ofstream(fake) << "#!/bin/sh\necho \"${SDL_VIDEODRIVER:-window} $SDL_AUDIODRIVER $1\" > '"
                        << seen.string() << "'\n";
    fs::permissions(fake, fs::perms::owner_all);
    env["VMGATE_DOSBOX"] = fake.string();
    struct Case {
        std::optional<std::string> display, window;
        std::string driver;
    } cases[] = {
        {std::nullopt, std::nullopt, "dummy"},
        {":5", std::nullopt, "window"},
        {":5", "1", "window"},
        {":5", "0", "dummy"},
        {"", std::nullopt, "dummy"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.display) + " " +
                     ::testing::PrintToString(c.window));
        env["DISPLAY"] = c.display;
        env["VMGATE_DOS_WINDOW"] = c.window;
        Result r = gate({"HELLO"});
        EXPECT_EQ(r.code, 125); /* the stand-in writes no end marker */
        EXPECT_EQ(read_file(seen), c.driver + " dummy -conf\n");
    }
}

/* A DOS session that ends before VMEXEC.COM ran is started once more
   (nothing of the command ran); one that ends later is not. Either way the
   message says how DOSBox ended and what it said. Stand-ins for DOSBox
   count their starts in STARTS. */
TEST_F(Dos, ASessionThatEndsBeforeItsProgramRanIsStartedOnceMore) {
    const fs::path starts = root / "STARTS";
    const std::string count = "echo x >> '" + starts.string() + "'\n";
    struct Case {
        std::string name, script, program;
        int code;
        std::string out, message;
        size_t starts;
    } cases[] = {
        {"fails at every start",
         count + "echo 'Exit to error: Could not open the display' >&2\nexit 1\n", "HELLO 7", 125,
         "",
         "the DOS session ended before VMEXEC.COM ran (DOSBox never loaded it): DOSBox exited "
         "with status 1; it said: Exit to error: Could not open the display\n",
         2},
        {"fails at the first start",
         count + "test $(wc -l < '" + starts.string() +
             "') -gt 1 || { echo 'Exit to error: busy' >&2; exit 3; }\nexec dosbox \"$@\"\n",
         "HELLO 7", 7, hello(" 7 "),
         "the DOS session ended before VMEXEC.COM ran (DOSBox never loaded it): DOSBox exited "
         "with status 3; it said: Exit to error: busy; the session is started once more\n",
         2},
        {"is killed while the program runs",
         count +
             "dosbox \"$@\" &\nwhile ! test -e STARTED; do sleep 0.05; done\nkill -9 $!\nwait $!\n",
         "WAIT", 125, "", "the session ended without an end marker: DOSBox was ended by signal 9",
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(starts);
        fs::remove(work / "STARTED");
        fs::path fake = root / "dosbox-stand-in";
        write_file(fake, "#!/bin/sh\n" + c.script);
        fs::permissions(fake, fs::perms::owner_all);
        env["VMGATE_DOSBOX"] = fake.string();
        Result r = gate({c.program});
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_NE(r.err.find("vmgate: " + c.message), std::string::npos) << r.err;
        std::string lines = read_file(starts);
        EXPECT_EQ(static_cast<size_t>(std::count(lines.begin(), lines.end(), '\n')), c.starts);
    }
}

TEST_F(Dos, SessionsThatCannotStart) {
    struct Case {
        std::string name, value, message;
    } cases[] = {
        {"VMGATE_SESSION", "vdm", "VMGATE_SESSION is vdm; it can be dos or posix"},
        {"VMGATE_DOSBOX", (root / "missing").string(), "DOSBox cannot be found"},
        {"VMGATE_DOSBOX", "no-such-dosbox", "DOSBox cannot be found"},
        {"VMGATE_DOS_PATH", (root / "missing").string(), "VMGATE_DOS_PATH: "},
        {"VMGATE_DOS_PATH", "C:\\%X%", "cannot stand on a DOS PATH"},
        {"VMGATE_DOS_PATH", "C:\\A\nB", "cannot stand on a DOS PATH"},
        {"VMGATE_DOS_PATH", "C:\\" + std::string(1000, 'X'), "DOSBox holds at most 1000"},
        {"VMGATE_DOS_DRIVES", "E=/a;e=/b", "VMGATE_DOS_DRIVES: drive E: is named twice"},
        {"VMGATE_DOS_DRIVES", "R=/tmp", "drive R: is the session's own"},
        {"VMGATE_DOS_DRIVES", "E=" + (root / "missing").string(),
         "VMGATE_DOS_DRIVES: E=" + (root / "missing").string() + ": No such file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name + "=" + c.value);
        Env saved = env;
        env[c.name] = c.value;
        Result r = gate({"HELLO"});
        EXPECT_EQ(r.code, 124);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("vmgate:", 1), std::string::npos) << "one message only: " << r.err;
        EXPECT_EQ(r.out, "");
        env = saved;
    }
}

TEST_F(Dos, SignalsStopTheSessionAndCleanUp) {
    /* SIGKILL leaves the clean-up to the session's guard. */
    for (int sig : {SIGTERM, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(strsignal(sig));
        fs::remove(work / "STARTED");
        Child c = spawn({VMGATE, "WAIT"}, env, work);
        ASSERT_TRUE(eventually([&] { return fs::exists(work / "STARTED"); }));
        kill(c.pid, sig);
        Result r = collect(c);
        if (sig == SIGKILL) {
            EXPECT_EQ(r.code, 1000 + SIGKILL);
            eventually([&] { return processes_in(work).empty() && fs::is_empty(tmp); }, 500);
        } else {
            EXPECT_EQ(r.code, 8);
            EXPECT_EQ(r.out, "DosStopSession rc = 0\nDosClose rc = 0\nDosDelete rc = 0\n");
        }
        EXPECT_TRUE(processes_in(work).empty());
        EXPECT_TRUE(fs::is_empty(tmp));
    }
}

TEST_F(Dos, EveryEndRemovesTheSessionDirectoryWhole) {
    /* NEST.BAT makes R:\SUB\DEEP\F.TXT. */
    Result nest = gate({"NEST"});
    EXPECT_EQ(nest.code, 0) << nest.err;
    EXPECT_TRUE(fs::is_empty(tmp));

    /* Links out of the session directory go as links: what they point at stays. */
    fs::path outside = root / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "KEEP.TXT") << "keep";
    struct Case {
        std::string program;
        int sig; /* 0: the program ends by itself once GO is there */
        int code;
    } cases[] = {
        {"ZERO", 0, 4},
        {"WAIT", SIGTERM, 8},
        {"WAIT", SIGKILL, 1000 + SIGKILL}, /* the session's guard cleans up */
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program + " " + std::to_string(c.sig));
        fs::remove(work / "STARTED");
        fs::remove(work / "GO");
        Child child = spawn({VMGATE, c.program}, env, work);
        ASSERT_TRUE(eventually([&] { return fs::exists(work / "STARTED"); }));
        fs::path session = fs::directory_iterator(tmp)->path();
        fs::create_directories(session / "SUB" / "DEEP");
        std::ofstream(session / "SUB" / "DEEP" / "F.TXT") << "x";
        fs::create_directory_symlink(outside, session / "LINK");
        fs::create_directory_symlink(outside, session / "SUB" / "OUT");
        fs::create_symlink(outside / "KEEP.TXT", session / "SUB" / "DEEP" / "KEEP.TXT");
        if (c.sig)
            kill(child.pid, c.sig);
        else
            std::ofstream(work / "GO").flush();
        Result r = collect(child);
        EXPECT_EQ(r.code, c.code) << r.err;
        if (c.sig == SIGKILL) eventually([&] { return fs::is_empty(tmp); }, 500);
        EXPECT_TRUE(fs::is_empty(tmp)) << "left: " << session;
        EXPECT_EQ(read_file(outside / "KEEP.TXT"), "keep");
        fs::remove_all(session);
    }
}

/* Runs as `uid`: whenever a session directory appears in `dir`, renames it
   away and puts a directory of its own, open to all, under the name, with a
   file in it. Ends once a file named "stop" appears, every directory before
   it taken over in full. */
[[noreturn]] void take_over_session_dirs(const fs::path &dir, uid_t uid, gid_t gid) {
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(1);
    int in = inotify_init1(0);
    if (in < 0 || inotify_add_watch(in, dir.c_str(), IN_CREATE) < 0) _exit(1);
    std::ofstream(dir / "ready").flush();
    alignas(struct inotify_event) char buf[4096];
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        for (ssize_t off = 0; off < n;) {
            auto *ev = reinterpret_cast<struct inotify_event *>(buf + off);
            off += static_cast<ssize_t>(sizeof *ev + ev->len);
            fs::path path = dir / (ev->len ? ev->name : "");
            if (path.filename() == "stop") _exit(0);
            struct stat st;
            if (!(ev->mask & IN_ISDIR) || lstat(path.c_str(), &st) != 0 || st.st_uid == uid ||
                rename(path.c_str(), (path.string() + ".stolen").c_str()) != 0)
                continue;
            if (mkdir(path.c_str(), 0777) == 0 && chmod(path.c_str(), 0777) == 0)
                std::ofstream(path / "MINE.TXT") << "mine";
        }
    }
}

TEST_F(Dos, AttackerInASharedTmpCapturesNothingAndLosesNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the attacker as another user";
    struct passwd *nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    fs::permissions(root, fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    fs::path shared = root / "shared";
    fs::create_directories(shared);
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    pid_t attacker = fork();
    if (attacker == 0) take_over_session_dirs(shared, nobody->pw_uid, nobody->pw_gid);
    ASSERT_TRUE(eventually([&] { return fs::exists(shared / "ready"); }, 500));
    env["TMP"] = shared.string();
    for (int run = 0; run < 8; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        Result r = gate({"HELLO", "3"});
        bool relayed = r.code == 3 && r.out == hello(" 3 ");
        bool refused =
            (r.code == 121 && r.err.find("was removed or replaced") != std::string::npos) ||
            (r.code == 123 && r.err.find("was replaced by another") != std::string::npos);
        EXPECT_TRUE(relayed || refused) << r.code << " " << r.out << r.err;
    }
    // Stopped between two take-overs, not in the middle of one.
    std::ofstream(shared / "stop").flush();
    int status = 0;
    const bool stopped =
        eventually([&] { return waitpid(attacker, &status, WNOHANG) == attacker; });
    if (!stopped) kill(attacker, SIGKILL), waitpid(attacker, &status, 0);
    ASSERT_TRUE(stopped && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    fs::remove(shared / "stop");
    /* vmgate's directories are left empty; the attacker's keep their file. */
    for (const auto &entry : fs::recursive_directory_iterator(shared)) {
        struct stat st;
        ASSERT_EQ(lstat(entry.path().c_str(), &st), 0);
        if (st.st_uid == nobody->pw_uid && S_ISDIR(st.st_mode)) {
            EXPECT_EQ(read_file(entry.path() / "MINE.TXT"), "mine") << entry.path();
        } else if (st.st_uid != nobody->pw_uid) {
            EXPECT_TRUE(S_ISDIR(st.st_mode) && fs::is_empty(entry.path()))
                << "left behind: " << entry.path();
        }
    }
}

} // namespace
