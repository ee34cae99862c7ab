// pmshot_test.cpp - pmshot run as a program: every input it cannot use is a
// failure with its reason, never a success that rendered nothing.
#include "program_run.h"
#include "work_dir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

const char *const kOneDialog = "DLGTEMPLATE 10\n"
                               "DIALOG \"One\", 0, 0, 100, 50, FCF_TITLEBAR\n"
                               "BEGIN\n"
                               "    CONTROL 1, PUSHBUTTON, \"OK\", 8, 7, 35, 13, WS_TABSTOP\n"
                               "END\n";

// Runs pmshot with args in the current directory through the shell.
Ran run(const std::string &args) {
    return runShell(std::string("'") + PMSHOT_BIN + "' " + args);
}

TEST(Pmshot, FailsOnWhatItCannotUse) {
    WorkDir dir;
    dir.file("one.rc", kOneDialog);
    dir.file("strings.rc", "STRINGTABLE\nBEGIN\n    1, \"x\"\nEND\n");
    dir.file("afile", "x");
    dir.dir("adir");
    dir.dir("out");
    struct Case {
        const char *args;
        int status;
        const char *out; // all of standard output
        const char *err; // a part of standard error
    };
    const Case cases[] = {
        {"adir out", 1, "", "pmshot: cannot read adir: Is a directory"},
        {"none.rc out", 1, "", "pmshot: cannot read none.rc: No such file or directory"},
        {"/dev/null out", 1, "", "pmshot: /dev/null holds no dialog template"},
        {"strings.rc out", 1, "", "pmshot: strings.rc holds no dialog template"},
        {"/dev/zero out", 1, "", "pmshot: cannot read /dev/zero: longer than 16 MiB"},
        {"one.rc none", 1, "", "pmshot: cannot write to none: No such file or directory"},
        {"one.rc afile", 1, "", "pmshot: cannot write to afile: Not a directory"},
        // An empty OUTDIR would be the root.
        {"one.rc '' p-", 2, "", "pmshot: OUTDIR: an empty name names no file"},
        {"'' out", 2, "", "pmshot: SCRIPT: an empty name names no file"},
        {"one.rc out p-", 0, "out/p-10.png\n", ""},
    };
    for (const Case &c : cases) {
        Ran r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << c.args;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << ": " << r.err;
    }
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "out/p-10.png"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "out"), {}), 1);
}

} // namespace
