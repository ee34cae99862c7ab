// filedlg_test.cpp - the file dialog on the headless core, driven by
// scripts as a person drives it: what it lists and in which order, a file
// chosen by selecting it, by Enter, by typing its name (relative or
// absolute), directories gone into, a name that is not there, Cancel and
// Escape, the place it starts from, and what fails cleanly. Scripts name it
// `file` (template 60100).
#include "pmwin.h"
#include "presenter.h"

#include "../../work_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace fs = std::filesystem;

struct FileDialog : ::testing::Test {
    WorkDir dir;
    std::string root;
    void SetUp() override {
        pmwin::setPresenter(&pmwin::headlessPresenter());
        dir.file("b.h");
        dir.file("a.c");
        dir.file(".hidden");
        dir.file("sub/c.c");
        dir.dir("sub/deeper");
        root = fs::canonical(dir.path()).string();
    }
    // Runs the dialog from start under the script; the script's error or "".
    std::string Run(const std::string &script, FILEDLG &f, const std::string &start = "") {
        f = FILEDLG{};
        f.cbSize = sizeof f;
        start.copy(f.szFullFile, sizeof f.szFullFile - 1);
        EXPECT_TRUE(PmLoadScriptText("f", script.c_str())) << PmScriptError();
        EXPECT_TRUE(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &f));
        std::string error = PmScriptError() ? PmScriptError() : "";
        PmEndScript();
        return error;
    }
};

TEST_F(FileDialog, ChoosesAFileAsAPersonDoes) {
    const std::string listed = "expect file 101 text " + root +
                               "\nexpect file 102 count 4\n"
                               "expect file 102 item 1 ../\nexpect file 102 item 2 sub/\n"
                               "expect file 102 item 3 a.c\nexpect file 102 item 4 b.h\n";
    const struct {
        const char *name;
        std::string script, start;
        ULONG result;
        std::string chosen; // relative to the directory, when chosen
    } rows[] = {
        {"select, then OK", "select file 102 3\nexpect file 103 text a.c\nclick file 1\n", "",
         DID_OK, "a.c"},
        {"Enter on a file", "select file 102 4\nenter file 102\n", "", DID_OK, "b.h"},
        {"into a directory by Enter, a name typed",
         "select file 102 2\nenter file 102\nexpect file 101 text " + root +
             "/sub\nexpect file 102 count 3\nexpect file 102 item 2 deeper/\n"
             "expect file 102 item 3 c.c\ntext file 103 c.c\nclick file 1\n",
         "", DID_OK, "sub/c.c"},
        {"a directory typed, then out again by ..",
         "text file 103 sub\nclick file 1\nexpect file 101 text " + root +
             "/sub\nexpect file 103 text \ntext file 103 ..\nclick file 1\n"
             "expect file 101 text " +
             root + "\ntext file 103 b.h\nclick file 1\n",
         "", DID_OK, "b.h"},
        {"an absolute name", "text file 103 " + root + "/sub/c.c\nclick file 1\n", "", DID_OK,
         "sub/c.c"},
        {"a name that is not there, then Cancel",
         "text file 103 nope.c\nclick file 1\n"
         "expect file 104 text There is no file nope.c\nclick file 2\n",
         "", DID_CANCEL, ""},
        {"OK with no name",
         "click file 1\nexpect file 104 text Type or select a file's name\n"
         "escape file\n",
         "", DID_CANCEL, ""},
        {"started from a file: its directory, its name in the field",
         "expect file 103 text b.h\nclick file 1\n", "b.h", DID_OK, "b.h"},
        {"started from a directory", "expect file 101 text " + root + "/sub\nescape file\n", "sub",
         DID_CANCEL, ""},
        {"a path shorter than the start", "text file 103 ../../a.c\nclick file 1\n",
         root + "/sub/deeper", DID_OK, "a.c"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FILEDLG f;
        const bool atRoot = row.start.empty();
        EXPECT_EQ(Run((atRoot ? listed : "") + row.script, f, row.start), "");
        EXPECT_EQ(f.lReturn, row.result);
        if (row.result == DID_OK) {
            EXPECT_EQ(std::string(f.szFullFile), root + "/" + row.chosen);
        }
    }
}

TEST_F(FileDialog, WhatCannotWorkFailsCleanly) {
    FILEDLG f{};
    EXPECT_FALSE(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr));
    f.cbSize = sizeof f - 1;
    EXPECT_FALSE(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &f));
    // Without a script the headless presenter shows nothing: the dialog cannot run.
    f.cbSize = sizeof f;
    EXPECT_FALSE(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &f));
    EXPECT_EQ(f.lReturn, DID_ERROR);
}

} // namespace
