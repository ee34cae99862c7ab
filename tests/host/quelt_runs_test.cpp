// quelt_runs_test.cpp - quelt run as a user runs it: the defaults' strings
// of both builds, the sample record shown, records that cannot be read
// (missing, too short, a directory), wrong arguments, output that cannot be
// written, and quelt edit refusing a short project, reporting a script of
// QUELT_SCRIPT that does not load, and storing the record when the string
// cannot be written.
#include "ids.h"
#include "program_run.h"
#include "work_dir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kSample = QUELT_SAMPLES "/sample.rec";
const std::string kNoSpace = "quelt: cannot write the output: No space left on device";

// Runs `quelt args` in the current directory through the shell.
Ran quelt(const std::string &args) {
    return runShell(std::string("'") + QUELT_BIN + "' " + args);
}

// Whether a line of text is `line`.
bool HasLine(const std::string &text, const std::string &line) {
    const std::vector<std::string> lines = linesOf(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A script line acting on control ctl of dialog dlg.
std::string Step(const char *verb, unsigned dlg, unsigned ctl) {
    return std::string(verb) + " " + std::to_string(dlg) + " " + std::to_string(ctl) + "\n";
}

// Checks "Save with Project" and confirms the main dialog.
const std::string kSave =
    Step("click", DLG_MAIN, ID_SAVE_WITH_PROJECT) + Step("click", DLG_MAIN, BTN_OK);

class QueltRuns : public ::testing::Test {
  protected:
    WorkDir dir;
};

TEST_F(QueltRuns, CmdlineDefaults) {
    Ran r = quelt("cmdline --defaults hello.c");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "/Ot /G2 hello.c\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(QueltRuns, CmdlineBasicDefaults) {
    Ran r = quelt("--basic cmdline --defaults hello.c");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "/Ot /G2  hello.c\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(QueltRuns, ShowSample) {
    Ran r = quelt("show '" + kSample + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    size_t at = r.out.find("VersionStringoff   1  \"Quelt demo 1.2\"");
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("invocation string: /Ox /Gw /G2s /AL /FPi87 /B1 C1L.EXE ", at),
              std::string::npos)
        << r.out;
}

TEST_F(QueltRuns, MissingRecord) {
    Ran r = quelt("cmdline no-such.rec");
    EXPECT_EQ(r.status, 3) << r.err;
}

// A record of 48 bytes is refused with a clear message and a failing status.
TEST_F(QueltRuns, ShortRecord) {
    std::ifstream in(kSample, std::ios::binary);
    std::string bytes(48, '\0');
    ASSERT_TRUE(in.read(bytes.data(), 48));
    dir.file("short.rec", bytes);
    Ran r = quelt("cmdline short.rec");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("holds 48 bytes; an options record has at least 49"), std::string::npos)
        << r.err;
}

// A directory given as the record is refused with its reason, not a crash.
TEST_F(QueltRuns, RecordIsADirectory) {
    dir.dir("adir");
    Ran r = quelt("show adir");
    EXPECT_EQ(r.status, 3);
    const std::regex message("quelt: cannot read record .*: Is a directory");
    const std::vector<std::string> lines = linesOf(r.err);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string &l) {
        return std::regex_match(l, message);
    })) << r.err;
}

// Wrong arguments: status 2 and one message line beginning with "quelt:".
struct Arguments {
    const char *name;
    std::string args;
};

void PrintTo(const Arguments &a, std::ostream *os) {
    *os << a.args;
}

class QueltWrongArguments : public ::testing::TestWithParam<Arguments> {
  protected:
    WorkDir dir;
};

TEST_P(QueltWrongArguments, Run) {
    Ran r = quelt(GetParam().args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind("quelt", 0), 0u) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, QueltWrongArguments,
                         ::testing::Values(Arguments{"show", "show"},
                                           Arguments{"cmdline_bogus", "cmdline --bogus"},
                                           Arguments{"show_a_rec_extra", "show a.rec extra"},
                                           Arguments{"cmdline_a_b_c", "cmdline a b c"}),
                         [](const ::testing::TestParamInfo<Arguments> &info) {
                             return std::string(info.param.name);
                         });

// Output that cannot be written (a full disk) is an error, not a silent success.
class QueltOutputUnwritable : public ::testing::TestWithParam<Arguments> {
  protected:
    WorkDir dir;
};

TEST_P(QueltOutputUnwritable, Run) {
    Ran r = quelt(GetParam().args + " > /dev/full");
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(HasLine(r.err, kNoSpace)) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, QueltOutputUnwritable,
                         ::testing::Values(Arguments{"cmdline", "cmdline --defaults hello.c"},
                                           Arguments{"show", "show '" + kSample + "'"}),
                         [](const ::testing::TestParamInfo<Arguments> &info) {
                             return std::string(info.param.name);
                         });

// quelt edit refuses a project shorter than a record, and leaves it as it is.
TEST_F(QueltRuns, EditShortProject) {
    std::ifstream in(kSample, std::ios::binary);
    std::string bytes(20, '\0');
    ASSERT_TRUE(in.read(bytes.data(), 20));
    dir.file("short.prj", bytes);
    dir.file("short.prj.txt", kSave);
    Ran r = quelt("edit short.prj --script short.prj.txt");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("holds 20 bytes; an options record has at least 49"), std::string::npos)
        << r.err;
    EXPECT_EQ(slurp("short.prj"), bytes);
}

// A script named by QUELT_SCRIPT that cannot be loaded is reported with its
// line, as with --script, and ends quelt edit with status 3.
TEST_F(QueltRuns, EditQueltScriptTypo) {
    dir.file("typo.prj.txt", Step("click", DLG_MAIN, ID_OPEN_OPT) + "clik " +
                                 std::to_string(DLG_OPT) + " " + std::to_string(ID_OptNone) + "\n");
    Ran r = runShell(std::string("QUELT_SCRIPT=typo.prj.txt '") + QUELT_BIN + "' edit typo.prj");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("typo.prj.txt:2: unknown action 'clik'"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists("typo.prj"));
}

// An invocation string that cannot be written ends quelt edit with status 3;
// the record is stored all the same, since "Save with Project" was checked.
TEST_F(QueltRuns, EditOutputUnwritable) {
    dir.file("full.prj.txt", kSave);
    Ran r = quelt("edit full.prj hello.c --script full.prj.txt > /dev/full");
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(HasLine(r.err, kNoSpace)) << r.err;
    EXPECT_GT(fs::exists("full.prj") ? fs::file_size("full.prj") : 0, 0u);
}

} // namespace
