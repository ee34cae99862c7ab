// workbench_test.cpp - quelt-workbench as a user meets it, driven by
// scripts: a project whose settings profile rc2ini wrote, a compiler (a
// shell script in a POSIX session) that prints messages the way a 16-bit
// compiler does, and the window's answers: the string, the messages tagged,
// the viewer on the file and line a message names, the status line.
#include "program_run.h"
#include "work_dir.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The compiler: the last argument is the source. main.c has an error at
// line 3 and a warning at line 1; util.c an error at line 2 and a message
// naming a file that does not exist.
const char *const kCompiler = R"(#!/bin/sh
for a; do src=$a; done
echo "compiling $src"
case $src in
*main.c) echo "$src(3): error C2065: 'x' : undefined"
         echo "$src(1): warning C4001: nothing"; exit 2;;
*util.c) echo "$src(2) : error C2143: syntax error : missing ';'"
         echo "gone.c(4): error C1083: cannot open"; exit 2;;
esac
)";

// A compiler that never ends: it says so, keeps its pid, and waits.
const char *const kHanging = R"(#!/bin/sh
echo $$ > hang.pid
echo "started"
exec sleep 1000
)";

class Workbench : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.file("src/main.c", "int main(void)\n{\n  return x;\n}\n");
        dir.file("src/util.c", "static int y;\nint z\n");
        dir.file("cc.sh", kCompiler);
        dir.file("hang.sh", kHanging);
        chmod("cc.sh", 0755);
        chmod("hang.sh", 0755);
        dir.dir("tmp");
        settings("./cc.sh");
    }

    void settings(const std::string &compiler) {
        dir.file("settings.rc", "\"Build\" \"Sources\" \"src/main.c;src/util.c\"\n"
                                "\"Build\" \"Compiler\" \"" +
                                    compiler + "\"\n\"Build\" \"Session\" \"posix\"\n");
        ASSERT_EQ(runShell(std::string("'") + RC2INI_BIN + "' hello.prj.ini settings.rc").status,
                  0);
    }

    // Runs the workbench on hello.prj with the script text.
    Ran session(const std::string &script, const std::string &prefix = "") {
        dir.file("session.txt", script);
        return runShell(prefix + " env TMP=$PWD/tmp '" + WORKBENCH_BIN +
                        "' hello.prj --script session.txt");
    }

    WorkDir dir;
};

// Open, change an option and save it, build all, the messages tagged; Enter
// on the second message shows its file at its line, its lines numbered.
const char *const kMainSession = R"(# the string of the first source, from the defaults
expect 3000 3010 text /Ot /G2 src/main.c
# Disable Optimization, saved with the project
click 3000 3011
click 257 356
click 356 357
click 356 1
click 257 266
click 257 1
expect 3000 3010 text /Od /G2 src/main.c
click 3000 3013
wait 3000 3014 disabled
expect 3000 3020 count 6
expect 3000 3020 item 5 src/util.c(2) : error C2143: syntax error : missing ';'
# the first message is shown when the build ends
expect 3000 3030 text src/main.c:3
expect 3000 3031 line 3
# each line numbered
expect 3000 3031 text 1  int main(void)\n2  {\n3    return x;\n4  }\n
select 3000 3020 3
enter 3000 3020
expect 3000 3030 text src/main.c:1
expect 3000 3031 line 1
click 3000 3017
expect 3000 3030 text src/util.c:2
expect 3000 3031 line 2
expect 3000 3031 text 1  static int y;\n2  int z\n
expect 3000 3040 contains exit status 2; 2 errors, 1 warning
click 3000 3017
expect 3000 3040 contains no further message
select 3000 3020 6
expect 3000 3040 contains the file gone.c of message 6 cannot be found
escape 3000
)";

TEST_F(Workbench, BuildsTagsMessagesAndShowsTheirFilesAtTheirLines) {
    Ran r = session(kMainSession);
    ASSERT_EQ(r.status, 0) << r.err;
    // The option was stored with the project: the command line reads it.
    Ran cmd = runShell(std::string("'") + QUELT_BIN + "' cmdline hello.prj src/main.c");
    EXPECT_EQ(cmd.out, "/Od /G2 src/main.c\n") << cmd.err;
}

// Add File... adds the file chosen in the file dialog: one below the project's
// directory by its name from there, one elsewhere by its full path; Cancel adds nothing.
TEST_F(Workbench, AddFileAddsTheFileChosen) {
    dir.file("lib/extra.c");
    const fs::path outside = fs::canonical(dir.path()).parent_path() /
                             ("quelt-outside-" + std::to_string(getpid()) + ".c");
    std::ofstream(outside) << "int w;\n";
    const std::string project = fs::canonical(dir.path()).string();
    Ran r =
        session("click 3000 3005\nexpect 60100 101 text " + project +
                "\ntext 60100 103 lib/extra.c\nclick 60100 1\n"
                "expect 3000 3001 item 3 lib/extra.c\nexpect 3000 3040 contains added lib/extra.c\n"
                "click 3000 3005\nescape 60100\nexpect 3000 3001 count 3\n"
                "click 3000 3005\ntext 60100 103 " +
                outside.string() + "\nclick 60100 1\nexpect 3000 3001 item 4 " + outside.string() +
                "\nescape 3000\n");
    fs::remove(outside);
    ASSERT_EQ(r.status, 0) << r.err;
    Ran ini = runShell(std::string("'") + fs::path(RC2INI_BIN).parent_path().string() +
                       "/ini2rc' hello.prj.ini");
    EXPECT_NE(ini.out.find("\"src/main.c;src/util.c;lib/extra.c;" + outside.string() + "\""),
              std::string::npos)
        << ini.out;
}

TEST_F(Workbench, AddsAndRemovesSourcesInTheSettingsProfile) {
    Ran r = session("text 3000 3002 src/new.c\nclick 3000 3003\n"
                    "expect 3000 3001 item 3 src/new.c\nexpect 3000 3001 selected 3\n"
                    "expect 3000 3010 text /Ot /G2 src/new.c\n"
                    "select 3000 3001 1\nclick 3000 3004\nexpect 3000 3001 count 2\n"
                    "click 3000 3015\nexpect 3100 3101 text ./cc.sh\nexpect 3100 3104 checked\n"
                    "text 3100 3105 C=.\nclick 3100 1\nescape 3000\n");
    ASSERT_EQ(r.status, 0) << r.err;
    Ran ini = runShell(std::string("'") + fs::path(RC2INI_BIN).parent_path().string() +
                       "/ini2rc' hello.prj.ini");
    EXPECT_NE(ini.out.find("\"Build\" \"Sources\" \"src/util.c;src/new.c\""), std::string::npos)
        << ini.out;
    EXPECT_NE(ini.out.find("\"Build\" \"Drives\" \"C=.\""), std::string::npos) << ini.out;
}

// Stop during a compile that never ends: the compiler's process is gone and
// nothing is left in TMP.
TEST_F(Workbench, AStoppedBuildLeavesNothingBehind) {
    settings("./hang.sh");
    Ran r = session("click 3000 3012\nwait 3000 3020 contains started\nclick 3000 3014\n"
                    "wait 3000 3014 disabled\nexpect 3000 3040 contains Build stopped\n"
                    "expect 3000 3012 enabled\nescape 3000\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string pid = slurp("hang.pid");
    ASSERT_FALSE(pid.empty());
    EXPECT_NE(kill(std::stoi(pid), 0), 0) << "the compiler still runs";
    EXPECT_TRUE(fs::is_empty("tmp"));
}

// Closing the window during a build ends the build the same way.
TEST_F(Workbench, ClosingTheWindowEndsTheBuild) {
    settings("./hang.sh");
    Ran r = session("click 3000 3012\nwait 3000 3020 contains started\nescape 3000\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(kill(std::stoi(slurp("hang.pid")), 0), 0) << "the compiler still runs";
    EXPECT_TRUE(fs::is_empty("tmp"));
}

// Open in Editor: $VISUAL, else $EDITOR, with +LINE and the file, from the
// project's directory; neither set, the status line says so.
TEST_F(Workbench, OpensTheViewersFileInTheUsersEditor) {
    dir.file("ed.sh", "#!/bin/sh\necho \"$*\" > edited.tmp && mv edited.tmp edited\n");
    chmod("ed.sh", 0755);
    const std::string show = "click 3000 3012\nwait 3000 3014 disabled\nclick 3000 3017\n"
                             "expect 3000 3030 text src/main.c:1\nclick 3000 3018\n";
    struct Case {
        const char *env;
        const char *edited; // what the editor got; null: not started
        const char *status;
    } cases[] = {
        {"VISUAL=./ed.sh EDITOR=false", "+1 src/main.c", "opened src/main.c at line 1 in ./ed.sh"},
        {"EDITOR=./ed.sh", "+1 src/main.c", "in ./ed.sh"},
        {"", nullptr, "set VISUAL or EDITOR"},
    };
    for (const Case &c : cases) {
        fs::remove("edited");
        Ran r = session(show + "expect 3000 3040 contains " + c.status + "\nescape 3000\n",
                        std::string("env -u VISUAL -u EDITOR ") + c.env);
        EXPECT_EQ(r.status, 0) << c.env << r.err;
        if (!c.edited) {
            EXPECT_FALSE(fs::exists("edited"));
            continue;
        }
        for (int i = 0; i < 200 && !fs::exists("edited"); ++i)
            usleep(10000);
        EXPECT_EQ(slurp("edited"), std::string(c.edited) + "\n") << c.env;
    }
}

struct Refusal {
    const char *script; // null: no script
    const char *prefix;
    int status;
    const char *err;
};

TEST_F(Workbench, RefusesWhatItCannotUse) {
    dir.dir("adir");
    const Refusal cases[] = {
        {nullptr, "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM", 4,
         "needs a display or --script"},
        {"clik 3000 1\n", "", 3, "session.txt:1: unknown action 'clik'"},
        {"expect 3000 3010 text nothing\n", "", 3, "has text \"/Ot /G2 src/main.c\""},
        {"wait 3000 3014 enabled\n", "", 3, "no timer runs that could change it"},
        {"click 3000 3013\n", "", 3, "the script ends while dialogs are still open: 3000"},
    };
    for (const Refusal &c : cases) {
        Ran r;
        if (c.script) {
            r = session(c.script, c.prefix);
        } else {
            r = runShell(std::string(c.prefix) + " '" + WORKBENCH_BIN + "' hello.prj");
        }
        EXPECT_EQ(r.status, c.status) << (c.script ? c.script : "") << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    Ran dirProject = runShell(std::string("'") + WORKBENCH_BIN + "' adir --script session.txt");
    EXPECT_EQ(dirProject.status, 3) << dirProject.err;
    // A library that cannot be used is the workbench's complaint, not quelt's.
    dir.file("notlib.so", "not a library\n");
    for (const std::string library : {"missing.so", "notlib.so", BIN_DIR "/libpmwin.so"}) {
        Ran r = runShell(std::string("'") + WORKBENCH_BIN + "' hello.prj --script session.txt " +
                         "--library '" + library + "'");
        EXPECT_EQ(r.status, 5) << library << r.err;
        EXPECT_EQ(r.err.rfind("quelt-workbench: ", 0), 0u) << r.err;
    }
}

// The same session through the Qt presenter on a real X server: the window
// and the options dialog painted, and the whole screen pictured.
// HELP and F1 in the workbench's windows and in the options dialogs it
// opens: each shows its own panel, the options' with their switches.
TEST_F(Workbench, HelpShowsThePanelOfEveryWindow) {
    Ran r = session("click 3000 280\nexpect help 101 text Quelt Workbench\n"
                    "click 3000 3015\nhelp 3100 3101\nexpect help 101 text Build Settings\n"
                    "click 3100 2\n"
                    "click 3000 3011\nclick 257 263\nclick 700 280\n"
                    "expect help 101 text Preprocessor Options\n"
                    "expect help 100 contains Checked: /EP.\nclick 700 2\n"
                    "help 257\nexpect help 100 contains it is /Ot /G2.\n"
                    "click help 2\nclick 257 2\n"
                    "click 3000 3005\nhelp file\nexpect help 101 text Choosing a file\n"
                    "click help 2\nescape file\nescape 3000\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(Workbench, RunsUnderXvfbWithTheQtPresenter) {
    if (!QUELT_QT || system("command -v xvfb-run >/dev/null") != 0)
        GTEST_SKIP() << "needs the Qt presenter and xvfb-run";
    std::string script = kMainSession;
    script.insert(script.rfind("escape 3000"), "snapshot screen screen.png\n");
    Ran r = session(script, "env -u QT_QPA_PLATFORM QUELT_UI=qt xvfb-run -a -s '-screen 0 "
                            "1280x1024x24'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GT(fs::file_size("screen.png"), 10000u);
}

// The sample project in a DOS session: MARKS.COM (on the DOS PATH) reads
// each source as DOS names it and prints its messages in a DOS compiler's
// form, in its own order.
class WorkbenchDos : public Workbench {
  protected:
    void SetUp() override {
        if (!HAVE_DOS || system("command -v dosbox >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "needs dosbox and nasm";
        fs::copy(SAMPLE_PROJECT, dir.path(), fs::copy_options::recursive);
        dir.dir("tmp");
    }
};

TEST_F(WorkbenchDos, BuildsTheSampleProjectAndShowsTheLinuxFileOfEachDosName) {
    Ran r = session("click 3000 3013\nwait 3000 3014 disabled\n"
                    "expect 3000 3020 item 1 C:\\\\INC\\\\defs.h(2) : warning M4000: GREETING "
                    "is not final\n"
                    "expect 3000 3020 item 2 SRC\\\\MAIN.C(3) : error M2000: main() is not "
                    "written yet\n"
                    "expect 3000 3020 item 3 SRC\\\\LONGFI~1.C(2) : warning M4000: this file "
                    "has a long name\n"
                    "expect 3000 3040 contains Build ended: exit status 2; 1 error, 2 warnings\n"
                    "expect 3000 3030 text inc/defs.h:2\n"
                    "select 3000 3020 2\nenter 3000 3020\n"
                    "expect 3000 3030 text src/main.c:3\nexpect 3000 3031 line 3\n"
                    "click 3000 3017\nexpect 3000 3030 text src/longfilename.c:2\n"
                    "escape 3000\n",
                    std::string("VMGATE_DOS_PATH=") + BIN_DIR);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_empty("tmp"));
}

// Stop while a DOS program runs as the compiler (6 s into the build, time
// enough for DOSBox to start it even on a loaded machine): DOSBox ends,
// nothing of the session stays.
TEST_F(WorkbenchDos, AStoppedDosBuildLeavesNoSessionBehind) {
    dir.file("wait.rc", "\"Build\" \"Sources\" \"src/main.c\"\n\"Build\" \"Compiler\" \"WAIT\"\n"
                        "\"Build\" \"Session\" \"dos\"\n\"Build\" \"DosPath\" \"" +
                            std::string(DOS_FIXTURES) + "\"\n");
    fs::remove("hello.prj.ini");
    ASSERT_EQ(runShell(std::string("'") + RC2INI_BIN + "' hello.prj.ini wait.rc").status, 0);
    Ran r = session("click 3000 3012\nwait 3000 3040 contains , 6 s\nclick 3000 3014\n"
                    "wait 3000 3014 disabled\nexpect 3000 3040 contains Build stopped\n"
                    "escape 3000\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists("STARTED")) << "WAIT never ran";
    EXPECT_TRUE(fs::is_empty("tmp"));
    // No process of the build is left: none but this test works in the
    // project's directory.
    const std::string self = std::to_string(getpid());
    for (const auto &p : fs::directory_iterator("/proc")) {
        const std::string pid = p.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
        std::error_code ec;
        fs::path cwd = fs::read_symlink(p.path() / "cwd", ec);
        if (!ec) {
            EXPECT_NE(cwd, dir.path()) << "process " << pid << " still runs in the project";
        }
    }
}

} // namespace
