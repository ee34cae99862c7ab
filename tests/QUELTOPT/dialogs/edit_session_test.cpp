// edit_session_test.cpp - each dialog once as a user runs it: quelt edit
// PROJECT f.c --script SCRIPT prints the expected string and stores the
// record ("Save with Project"), and quelt cmdline builds the same string from
// the stored record. The scripts (sessions/) name their dialogs and
// controls; the run takes them numbered (named_script.h).
#include "named_script.h"
#include "program_run.h"
#include "work_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

struct Session {
    const char *name; // sessions/NAME.script
    const char *expect;
};

void PrintTo(const Session &s, std::ostream *os) {
    *os << s.name;
}

class EditSession : public ::testing::TestWithParam<Session> {};

TEST_P(EditSession, Run) {
    const Session &s = GetParam();
    const std::string script = slurp(std::string(QUELT_SESSIONS "/") + s.name + ".script");
    ASSERT_FALSE(script.empty()) << s.name;
    WorkDir dir;
    dir.file("session.script", Numbered(script));
    const std::string quelt = std::string("'") + QUELT_BIN + "' ";
    Ran edited = runShell(quelt + "edit p.prj f.c --script session.script");
    EXPECT_EQ(edited.status, 0) << edited.err;
    EXPECT_EQ(edited.out, std::string(s.expect) + "\n") << edited.err;
    Ran rebuilt = runShell(quelt + "cmdline p.prj f.c");
    EXPECT_EQ(rebuilt.status, 0) << rebuilt.err;
    EXPECT_EQ(rebuilt.out, std::string(s.expect) + "\n") << rebuilt.err;
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, EditSession,
    ::testing::Values(
        Session{"optimization", "/Ox /G2s f.c"},
        Session{"codegen", "/Ot /Gc /G2 /Gt256 /Alfu /FPi87 f.c"},
        Session{"control", "/Od /G2 /DDLL /Zl /B1 C1L.EXE /Zd /H12 /V1.0 /NT_TEXT2 f.c"},
        Session{"preprocessor", "/Ot /G2 /E /C /Iinc /Ilib /DX=1 /UY f.c"},
        Session{"outfiles", "/Ot /G2 /Fs /Faa.asm /Fep.exe f.c"},
        Session{"listing", "/Ot /G2 /W3 /Sl80 /StT f.c"},
        Session{"sourcectl", "/Ot /G2 /c /J /Zp1 f.c"}),
    [](const ::testing::TestParamInfo<Session> &info) { return std::string(info.param.name); });

} // namespace
