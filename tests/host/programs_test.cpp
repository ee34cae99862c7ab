// programs_test.cpp - the kit's programs run as a user runs them: --help,
// -h and --version answered with status 0, the expected first line, nothing
// on standard error and no file made in the current directory; and one form
// of --version for every program: "PROGRAM (quelt) VERSION" alone on the
// first line, then the copyright and the licence.
#include "program_run.h"
#include "quelt_version.h"
#include "work_dir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Program {
    const char *name; // as --version names it
    const char *path;
};

const Program kPrograms[] = {
    {"quelt", QUELT_BIN},   {"quelt-workbench", WORKBENCH_BIN},
    {"rc2ini", RC2INI_BIN}, {"ini2rc", INI2RC_BIN},
    {"vmexec", VMEXEC_BIN}, {"make-sample", MAKE_SAMPLE_BIN},
#ifdef PMSHOT_BIN
    {"pmshot", PMSHOT_BIN},
#endif
};

// The programs that are not quelt's commands answer --help and -h with their
// usage ("usage: PROGRAM ...") as well.
const Program kOthers[] = {
    {"make-sample", MAKE_SAMPLE_BIN},
#ifdef PMSHOT_BIN
    {"pmshot", PMSHOT_BIN},
#endif
};

// A test name of its own for a program name ("make-sample": "make_sample").
std::string Identifier(std::string s) {
    for (char &c : s)
        if (c == '-') c = '_';
    return s;
}

struct Answer {
    Program program;
    const char *arg;
};

void PrintTo(const Answer &a, std::ostream *os) {
    *os << a.program.name << " " << a.arg;
}

std::vector<Answer> Answers() {
    std::vector<Answer> out;
    for (const Program &p : kOthers)
        for (const char *arg : {"--help", "-h", "--version"})
            out.push_back({p, arg});
    return out;
}

class ProgramAnswers : public ::testing::TestWithParam<Answer> {};

TEST_P(ProgramAnswers, Run) {
    const Answer &a = GetParam();
    const std::string first = std::string(a.arg) == "--version"
                                  ? std::string(a.program.name) + " (quelt) " QUELT_VERSION
                                  : std::string("usage: ") + a.program.name + " ";
    WorkDir dir;
    dir.dir("cwd");
    // The program runs in an empty directory of its own; its output goes
    // outside it.
    Ran r = runShell(std::string("(cd cwd && exec '") + a.program.path + "' " + a.arg + ")");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, first.size()), first) << r.out; // the first line's start
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::is_empty(dir.path() / "cwd")) << "a file was made in the current directory";
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramAnswers, ::testing::ValuesIn(Answers()),
                         [](const ::testing::TestParamInfo<Answer> &info) {
                             std::string arg = info.param.arg;
                             return Identifier(info.param.program.name) + "_" +
                                    (arg == "-h" ? "h" : arg.substr(2));
                         });

void PrintTo(const Program &p, std::ostream *os) {
    *os << p.name;
}

class VersionForm : public ::testing::TestWithParam<Program> {};

TEST_P(VersionForm, Run) {
    const Program &p = GetParam();
    WorkDir dir;
    Ran r = runShell(std::string("'") + p.path + "' --version");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = linesOf(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], std::string(p.name) + " (quelt) " QUELT_VERSION);
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "License MIT: <https://opensource.org/license/mit>"),
        lines.end())
        << r.out;
}

INSTANTIATE_TEST_SUITE_P(Programs, VersionForm, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program> &info) {
                             return Identifier(info.param.name);
                         });

} // namespace
