// quelt build as a user runs it: settings written by rc2ini, compiles in
// POSIX and DOS sessions (MARKS.COM, ARGENV.COM and WAIT.COM as compilers),
// messages mapped to the Linux files, statuses, parallel builds, long
// lines and a stop by SIGTERM.
#include "child_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

using namespace relaytest;

namespace {

// Runs the built programs as child processes in a project directory made for each test, and checks
// exit statuses, output lines and what is left behind. Project does the setting up: file writes
// sources, settings makes the profile through rc2ini, record_with_includes makes a record by
// playing a dialog script, and build starts quelt in the directory and collects its result.
// Sources, record and profile must be in place before build is called. Tests that need a DOS
// session skip themselves when dosbox or nasm is missing. The last test follows the process tree
// through /proc to see that a stopped build ends its sessions.
const std::string BIN = BIN_DIR;

// When HAVE_NASM is 0 no shell is started; otherwise command -v ends with a status other than 0 if
// dosbox is not on the PATH.
bool dosbox_missing() {
    return !HAVE_NASM || system("command -v dosbox >/dev/null 2>&1") != 0;
}

// Owns two directories and removes both at its end. tmp lies beside dir and not inside it, so that
// tmp_empty sees what quelt left there and none of the project's files.
struct Project {
    fs::path dir, tmp;
    Project() {
        char templ[] = "/tmp/build-project.XXXXXX";
        dir = mkdtemp(templ);
        tmp = dir.string() + ".tmp";
        fs::create_directories(tmp);
    }
    ~Project() {
        fs::remove_all(dir);
        fs::remove_all(tmp);
    }
    void file(const std::string &name, const std::string &text) const {
        fs::create_directories((dir / name).parent_path());
        write_file(dir / name, text);
    }
    // The settings profile, written by rc2ini from "App" "Key" "Value" lines.
    void settings(const std::string &name, const std::string &triples) const {
        write_file(tmp / "settings.rc", triples);
        Child c = spawn({BIN + "/rc2ini", (dir / name).string(), (tmp / "settings.rc").string()},
                        {}, dir.string());
        Result r = collect(c);
        // Goes by the text rc2ini prints. A failed ASSERT leaves this helper and not the test that
        // called it.
        ASSERT_NE(r.out.find("return code 0"), std::string::npos) << r.out;
        // tmp has to be empty again, or a later tmp_empty would find this file and blame quelt for
        // it.
        fs::remove(tmp / "settings.rc");
    }
    // A record whose Preprocessor include list holds `dirs` ("\n" between).
    void record_with_includes(const std::string &name, const std::string &dirs) const {
        // Takes a user's way through the dialogs: 263 in the main dialog opens the Preprocessor
        // Options, 708 is the list of include directories, 1 is OK, and 266 ticks Save with
        // Project before the main dialog is closed with OK.
        write_file(tmp / "inc.txt", "click 257 263\ntext 700 708 " + dirs +
                                        "\nclick 700 1\nclick 257 266\nclick 257 1\n");
        Child c = spawn({BIN + "/quelt", "edit", name, "x", "--script", (tmp / "inc.txt").string()},
                        {{"QUELT_UI", "headless"}}, dir.string());
        Result r = collect(c);
        ASSERT_EQ(r.code, 0) << r.err;
        fs::remove(tmp / "inc.txt");
    }
    Result build(std::vector<std::string> args, Env env = {}) const {
        args.insert(args.begin(), {BIN + "/quelt", "build"});
        // Set after the caller's values, so these two win and quelt's temporary files land where
        // tmp_empty looks.
        env["TMP"] = tmp.string();
        env["TMPDIR"] = tmp.string();
        Child c = spawn(args, env, dir.string());
        return collect(c);
    }
    bool tmp_empty() const { return fs::is_empty(tmp); }
};

std::vector<std::string> lines_of(const std::string &s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// A shell script as the compiler: prints a message for its source in the
// form file(line) : ..., a line of its own, and ends with the status the
// source's first line names.
const char *const kShellCompiler = "#!/bin/sh\n"
                                   "for a; do s=$a; done\n"
                                   "echo \"compiling $s\"\n"
                                   "echo \"$s(2) : error C2065: 'x' : undeclared\"\n"
                                   "exit $(head -n 1 \"$s\")\n";

TEST(QueltBuild, PosixBuildMapsMessagesAndTellsAFailedCompileFromAWrongArgument) {
    Project p;
    p.file("cc.sh", kShellCompiler);
    fs::permissions(p.dir / "cc.sh", fs::perms::owner_all);
    p.file("src/a.c", "0\n");
    p.file("src/b.c", "3\n");
    p.file("src/c.c", "0\n");
    p.settings("hello.prj.ini", "\"Build\" \"Sources\" \"src/a.c; src/b.c;src/c.c\"\n"
                                "\"Build\" \"Compiler\" \"./cc.sh\"\n"
                                "\"Build\" \"Session\" \"posix\"\n");
    // Stops after the failed compile.
    Result r = p.build({"hello.prj"});
    // Status 1 stands for a failed compile, whatever the compiler's own status was, here 3 from
    // b.c. As c.c is not started, two sources give two lines each, and src/a.c(2) has become
    // src/a.c:2.
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(lines_of(r.out),
              (std::vector<std::string>{
                  "compiling src/a.c", "src/a.c:2: error C2065: 'x' : undeclared",
                  "compiling src/b.c", "src/b.c:2: error C2065: 'x' : undeclared"}));
    // Goes on with --keep-going, with progress lines on standard error.
    r = p.build({"hello.prj", "--keep-going", "--progress"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(lines_of(r.out).size(), 6u);
    EXPECT_NE(r.err.find("[1/3] ./cc.sh ... src/a.c\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[2/3] src/b.c: ran, status 3\n"), std::string::npos) << r.err;
    // Sources on the command line override Sources; all of them pass.
    r = p.build({"hello.prj", "src/c.c", "--json"});
    // The compiler's exit status decides and not its messages: c.c prints an error line but ends
    // with 0, so the build passes.
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines_of(r.out),
              (std::vector<std::string>{
                  "{\"file\":null,\"line\":null,\"column\":null,\"severity\":null,\"code\":null,"
                  "\"text\":\"compiling src/c.c\",\"source\":\"src/c.c\"}",
                  "{\"file\":\"src/c.c\",\"line\":2,\"column\":null,\"severity\":\"error\","
                  "\"code\":\"C2065\",\"text\":\"error C2065: 'x' : undeclared\",\"source\":"
                  "\"src/c.c\"}",
                  "{\"source\":\"src/c.c\",\"name\":\"src/c.c\",\"end\":\"ran\",\"status\":0}"}));
    // A name the shell would split, or run, stays one argument.
    for (std::string name : {"src/my util.c", "src/x;echo hacked.c"}) {
        // The compiler echoes the name it was given, so a name cut at the blank or at the
        // semicolon would change the first line of the output.
        p.file(name, "0\n");
        r = p.build({"hello.prj", name});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(lines_of(r.out),
                  (std::vector<std::string>{"compiling " + name, name + ":2: error C2065: 'x' : "
                                                                        "undeclared"}));
    }
    // A name that begins with '-' reaches the compiler as a file, not an option.
    p.file("-dash.c", "0\n");
    r = p.build({"hello.prj", "--", "-dash.c"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines_of(r.out),
              (std::vector<std::string>{"compiling ./-dash.c",
                                        "./-dash.c:2: error C2065: 'x' : undeclared"}));
    EXPECT_TRUE(p.tmp_empty());
    // Output that cannot be written ends the build at once, status 3.
    Child closed = spawn({BIN + "/quelt", "build", "hello.prj", "--keep-going"},
                         {{"TMP", p.tmp.string()}}, p.dir.string(), false, "-");
    Result c = collect(closed);
    // 3 and not the 1 of a failed compile; --keep-going does not carry the build past output that
    // is lost.
    EXPECT_EQ(c.code, 3);
    EXPECT_NE(c.err.find("quelt build: cannot write the output"), std::string::npos) << c.err;
    EXPECT_TRUE(p.tmp_empty());
    // From another directory the files are named as they open from there.
    Child elsewhere = spawn({BIN + "/quelt", "build", (p.dir / "hello.prj").string(), "src/c.c"},
                            {{"TMP", p.tmp.string()}}, "/");
    // Started in the root directory, quelt still finds src/c.c in the project of the record. A
    // relative name in the message would not open from there, so the full path is expected.
    Result o = collect(elsewhere);
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(lines_of(o.out).at(1),
              (p.dir / "src/c.c").string() + ":2: error C2065: 'x' : undeclared");

    // quelt's own failures keep their own statuses.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char *message;
    };
    // Status 2 goes with a wrong argument or setting, 3 with a file that cannot be read. In the
    // fourth case src is a directory and so cannot be read as a record.
    const Case cases[] = {
        {{"other.prj", "src/a.c"}, 2, "no compiler: set Compiler in other.prj.ini"},
        {{"hello.prj", "--session", "os2"}, 2, "Session is os2; it can be dos or posix"},
        {{"hello.prj", "--settings", "none.ini"}, 3, "cannot read the settings none.ini"},
        {{"src", "--compiler", "x", "a.c"}, 3, "cannot read record src"},
        {{"hello.prj", "-j", "0"}, 2, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        Result e = p.build(c.args);
        EXPECT_EQ(e.code, c.status) << e.err;
        EXPECT_NE(e.err.find(c.message), std::string::npos) << e.err;
    }
}

// A compile whose messages name 300 files: each is printed with its own
// file and line, also past the 256 file positions a tag can name.
TEST(QueltBuild, MessagesNamingThreeHundredFilesKeepTheirLines) {
    Project p;
    std::string script = "#!/bin/sh\n", want;
    // Each file gets a line number of its own, 2 for f0.h up to 301 for f299.h, so a message given
    // the position of another file shows in the comparison.
    for (int i = 0; i < 300; ++i) {
        std::string name = "h/f" + std::to_string(i) + ".h", line = std::to_string(i + 2);
        p.file(name, "\n");
        script += "echo '" + name + "(" + line + ") : warning C4101: w'\n";
        want += name + ":" + line + ": warning C4101: w\n";
    }
    p.file("cc.sh", script);
    fs::permissions(p.dir / "cc.sh", fs::perms::owner_all);
    p.file("a.c", "\n");
    p.settings("big.prj.ini", "\"Build\" \"Sources\" \"a.c\"\n\"Build\" \"Compiler\" "
                              "\"./cc.sh\"\n\"Build\" \"Session\" \"posix\"\n");
    Result r = p.build({"big.prj"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, want);
}

// The project of a DOS build: a record with the include path C:\INC and
// MARKS.COM (beside quelt) as the compiler.
void dos_project(const Project &p) {
    p.file("src/main.c", "#include \"defs.h\"\nint x;\n#error main is not done\n");
    p.file("src/longfilename.c", "int y;\n#warning long names work\n");
    p.file("inc/defs.h", "/* defs */\n#warning defs.h is old\n");
    // Escaped twice: the C++ literal leaves C:\\INC\n in the script, and the script's own escapes
    // make that C:\INC and a line end.
    p.record_with_includes("hello.prj", "C:\\\\INC\\n");
    p.settings("hello.prj.ini", "\"Build\" \"Sources\" \"src/main.c;src/longfilename.c\"\n"
                                "\"Build\" \"Compiler\" \"MARKS\"\n"
                                "\"Build\" \"Session\" \"dos\"\n"
                                "\"Build\" \"DosPath\" \"" +
                                    BIN + "\"\n");
}

TEST(QueltBuild, DosBuildMapsTheMessagesOfADosCompilerToTheLinuxFiles) {
    if (dosbox_missing()) GTEST_SKIP() << "dosbox or nasm is not installed";
    Project p;
    dos_project(p);
    Result r = p.build({"hello.prj", "--keep-going"});
    EXPECT_EQ(r.code, 1) << r.err;
    // C:\INC has been mapped to the project's inc directory, and longfilename.c, whose name is
    // longer than the eight characters DOS allows, comes back in full.
    EXPECT_EQ(lines_of(r.out),
              (std::vector<std::string>{"inc/defs.h:2: warning M4000: defs.h is old",
                                        "src/main.c:3: error M2000: main is not done",
                                        "src/longfilename.c:2: warning M4000: long names work"}));
    EXPECT_TRUE(p.tmp_empty());
}

TEST(QueltBuild, ParallelDosBuildPrintsEveryMessageOnceAndWhole) {
    if (dosbox_missing()) GTEST_SKIP() << "dosbox or nasm is not installed";
    Project p;
    std::string sources;
    std::vector<std::string> want;
    for (int i = 0; i < 8; ++i) {
        std::string name = "src/file" + std::to_string(i) + ".c";
        std::string text;
        for (int k = 1; k <= 20; ++k) {
            // Message k stands on line k, so 8 files with 20 messages each give 160 different
            // lines, and one that is lost, doubled or mixed with another is noticed.
            text += "#warning message " + std::to_string(k) + " of " + name + " " +
                    std::string(40, 'x') + "\n";
            want.push_back(name + ":" + std::to_string(k) + ": warning M4000: message " +
                           std::to_string(k) + " of " + name + " " + std::string(40, 'x'));
        }
        p.file(name, text);
        sources += (i ? ";" : "") + name;
    }
    p.settings("many.prj.ini", "\"Build\" \"Sources\" \"" + sources +
                                   "\"\n\"Build\" \"Compiler\" \"MARKS\"\n"
                                   "\"Build\" \"Session\" \"dos\"\n\"Build\" \"DosPath\" \"" +
                                   BIN + "\"\n");
    Result r = p.build({"many.prj", "-j", "4"});
    EXPECT_EQ(r.code, 0) << r.err;
    // The order counts as well: up to four compiles run at once, yet the messages must come out
    // grouped by source in the order of Sources.
    EXPECT_EQ(lines_of(r.out), want);
    EXPECT_TRUE(p.tmp_empty());
}

TEST(QueltBuild, ACompilerBuiltWithBccIsReadInItsOwnForm) {
    if (dosbox_missing() || !HAVE_BCC) GTEST_SKIP() << "dosbox, nasm or bcc is not installed";
    Project p;
    fs::copy_file(fs::path(BUILD_FIXTURES) / "CC16.COM", p.dir / "CC16.COM");
    p.file("src/main.c", "int x;\n#error not yet\n");
    p.file("src/util.c", "int y;\n");
    p.settings("cc.prj.ini", "\"Build\" \"Sources\" \"src/main.c;src/util.c\"\n"
                             "\"Build\" \"Compiler\" \"CC16\"\n\"Build\" \"Session\" \"dos\"\n");
    Result r = p.build({"cc.prj", "--keep-going", "--json"});
    EXPECT_EQ(r.code, 1) << r.err;
    // source holds the Linux name and name the DOS form. The compiler's status 2 is kept in the
    // end record, while quelt itself ends with 1.
    EXPECT_EQ(lines_of(r.out),
              (std::vector<std::string>{
                  "{\"file\":\"src/main.c\",\"line\":2,\"column\":null,\"severity\":\"error\","
                  "\"code\":null,\"text\":\"error: not yet\",\"source\":\"src/main.c\"}",
                  "{\"source\":\"src/main.c\",\"name\":\"SRC\\\\MAIN.C\",\"end\":\"ran\","
                  "\"status\":2}",
                  "{\"source\":\"src/util.c\",\"name\":\"SRC\\\\UTIL.C\",\"end\":\"ran\","
                  "\"status\":0}"}));
}

TEST(QueltBuild, LongDosLinesGoThroughAVariableOrAResponseFileOrAreRefused) {
    if (dosbox_missing()) GTEST_SKIP() << "dosbox or nasm is not installed";
    Project p;
    p.file("src/main.c", "int x;\n");
    fs::copy_file(fs::path(BUILD_FIXTURES) / "ARGENV.COM", p.dir / "ARGENV.COM");
    const std::string dirs = "C:\\\\" + std::string(60, 'A') + "\\nC:\\\\" + std::string(60, 'B');
    p.record_with_includes("long.prj", dirs + "\\n");
    // The switches the record yields: 8 characters for /Ot and /G2 with their blanks, 5 and 60 for
    // the first directory, 6 and 60 for the second, 139 in all.
    const std::string switches =
        "/Ot /G2 /IC:\\" + std::string(60, 'A') + " /IC:\\" + std::string(60, 'B');
    const std::string base = "\"Build\" \"Sources\" \"src/main.c\"\n"
                             "\"Build\" \"Compiler\" \"ARGENV\"\n\"Build\" \"Session\" \"dos\"\n";

    p.settings("long.prj.ini", base);
    Result r = p.build({"long.prj"});
    // ARGENV and a blank make 7, the switches 139, a blank and SRC\MAIN.C 11, together 157 and so
    // above 110. With neither a variable nor response files set up, the compile is refused with a
    // status of its own.
    EXPECT_EQ(r.code, 6);
    EXPECT_NE(r.err.find("src/main.c: the command line is 157 characters long; a DOS session "
                         "takes at most 110"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");

    fs::remove(p.dir / "long.prj.ini");
    p.settings("long.prj.ini", base + "\"Build\" \"SwitchesVariable\" \"ArgEnv\"\n");
    r = p.build({"long.prj"});
    EXPECT_EQ(r.code, 0) << r.err;
    std::vector<std::string> out = lines_of(r.out);
    // The brackets hold the arguments the compiler received: the source alone, as the switches
    // have moved to the variable. Its name was set as ArgEnv and arrives in upper case.
    EXPECT_EQ(out.at(0), "[ SRC\\MAIN.C ]");
    EXPECT_NE(std::find(out.begin(), out.end(), "ARGENV=" + switches), out.end()) << r.out;

    fs::remove(p.dir / "long.prj.ini");
    // The response file's drive comes after those of DosPath (BIN is D:).
    p.settings("long.prj.ini", base +
                                   "\"Build\" \"ResponseFiles\" \"yes\"\n\"Build\" "
                                   "\"DosPath\" \"" +
                                   BIN + "\"\n");
    r = p.build({"long.prj"});
    EXPECT_EQ(r.code, 0) << r.err;
    out = lines_of(r.out);
    // C: is the project and D: the directory in DosPath, which leaves E: for the response file.
    // The switches are replaced by its name after an @, and the source stays on the line.
    EXPECT_EQ(out.at(0), "[ @E:\\R0000.RSP SRC\\MAIN.C ]");
    auto open = std::find(out.begin(), out.end(), "<<");
    ASSERT_NE(open, out.end()) << r.out;
    EXPECT_EQ(*(open + 1), switches);
    EXPECT_TRUE(p.tmp_empty());
}

// The processes below `pid`, children of children included.
std::set<pid_t> descendants(pid_t pid) {
    std::set<pid_t> found = {pid};
    // A pass may read a grandchild before its parent and miss it, as /proc promises no order that
    // puts parents first; the next pass finds it. The loop ends with a pass that adds nothing. The
    // set starts with pid itself so that its children match, and pid is taken out at the end.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto &e : fs::directory_iterator("/proc")) {
            std::string name = e.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            pid_t self = std::stoi(name);
            std::string stat = proc_stat(self);
            // The program's name stands in parentheses and may hold blanks and parentheses itself,
            // so the fields are read from the last one on: the state, then the parent's id. A
            // process that has ended meanwhile gives an empty text and is passed over.
            size_t close = stat.rfind(')');
            if (close == std::string::npos) continue;
            pid_t parent = 0;
            char state;
            if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2) continue;
            if (found.count(parent) && !found.count(self)) {
                found.insert(self);
                grew = true;
            }
        }
    }
    found.erase(pid);
    return found;
}

TEST(QueltBuild, SigtermEndsTheBuildAtOnceAndLeavesNothingBehind) {
    if (dosbox_missing()) GTEST_SKIP() << "dosbox or nasm is not installed";
    for (int sig : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(sig));
        Project p;
        fs::copy_file(fs::path(DOS_FIXTURES) / "WAIT.COM", p.dir / "WAIT.COM");
        for (const char *name : {"a.c", "b.c", "c.c"})
            p.file(name, "");
        p.settings("stuck.prj.ini", "\"Build\" \"Sources\" \"a.c;b.c;c.c\"\n"
                                    "\"Build\" \"Compiler\" \"WAIT\"\n\"Build\" \"Session\" "
                                    "\"dos\"\n");
        Child c = spawn({BIN + "/quelt", "build", "stuck.prj", "-j", "3"},
                        {{"TMP", p.tmp.string()}, {"TMPDIR", p.tmp.string()}}, p.dir.string());
        // The signal has to wait until a session is running, which WAIT.COM shows by the file
        // STARTED; sent earlier, it could reach quelt before there is anything to stop.
        ASSERT_TRUE(eventually([&] { return fs::exists(p.dir / "STARTED"); }));
        // Taken before the signal, because the children of a dead process get another parent and
        // could no longer be found from quelt's id.
        std::set<pid_t> below = descendants(c.pid);
        EXPECT_GE(below.size(), 3u); // vmgate, the session's guard, DOSBox ...
        kill(c.pid, sig);
        Result r = collect(c);
        auto gone = [](pid_t pid) {
            std::string stat = proc_stat(pid);
            size_t close = stat.rfind(')');
            // A process in state Z has ended and just waits for its parent to collect it, so it
            // counts as gone. In "12 (vmgate) Z 1" the state stands two characters after the
            // closing parenthesis.
            return close == std::string::npos || stat[close + 2] == 'Z';
        };
        // 128 + 15 is 143, an exit status quelt gives by itself; if the signal had killed it,
        // collect would report 1015.
        if (sig == SIGTERM) {
            // At once: quelt ends only when every session has.
            EXPECT_EQ(r.code, 128 + SIGTERM) << r.err;
            for (pid_t pid : below)
                EXPECT_TRUE(gone(pid)) << "process " << pid << " left";
            EXPECT_TRUE(p.tmp_empty());
        } else {
            // Killed outright, quelt cannot stop them: each vmgate is told by
            // the kernel and stops its session. Only the build's own
            // directory stays.
            EXPECT_EQ(r.code, 1000 + SIGKILL);
            // Asks up to 1000 times with 10 ms between, so each process has at least ten seconds
            // to end after quelt is gone.
            for (pid_t pid : below)
                EXPECT_TRUE(eventually([&] { return gone(pid); })) << "process " << pid;
            // The prefix must be found at position 0, so a leftover with another name fails the
            // test.
            for (const auto &e : fs::directory_iterator(p.tmp))
                EXPECT_EQ(e.path().filename().string().rfind("quelt-build.", 0), 0u) << e.path();
        }
    }
}

} // namespace
