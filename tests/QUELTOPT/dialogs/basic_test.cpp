// basic_test.cpp - the General Control dialog of the basic build: no
// "Use C1L for Pass 1" box, the rest unchanged, and a session's string.
#include "harness.h"
#include "named_script.h"
#include "queltopt.h"

#include <string>

namespace {

// Drives CTLPROC's dialog and one GETCOMPILEOPTS call from text scripts, then compares the script
// error, the dialog result and the global option variables with fixed values. RunDialog loads and
// ends its own script, while the session test itself calls PmLoadScriptText and PmEndScript around
// the library call. DialogTest resets the globals before each test, so a test sets just what
// differs from the fresh state.
TEST_F(DialogTest, BasicGeneralControlHasNoControl613) {
    DialogRun run = RunDialog(CTLPROC, DLG_CTL, "expect DLG_CTL ID_CtlUseB1 unchecked\n");
    EXPECT_NE(run.error.find("has no control 613"), std::string::npos) << run.error;
}

TEST_F(DialogTest, BasicGeneralControlStoresAndDefaultsTheRest) {
    // None is on in a fresh state, so it is cleared here to make the effect of DEFAULT visible.
    CtlDebNone = 0;
    DialogRun run = RunDialog(CTLPROC, DLG_CTL,
                              "click DLG_CTL ID_CtlObjTypeix_1\n"
                              "click DLG_CTL ID_CtlDefLib\n"
                              "text DLG_CTL ID_CtlNameLen 12\n"
                              "click DLG_CTL BTN_DEFAULT\n"
                              "expect DLG_CTL ID_CtlObjTypeix_0 checked\n"
                              "expect DLG_CTL ID_CtlDefLib unchecked\n"
                              "expect DLG_CTL ID_CtlDebNone checked\n"
                              "click DLG_CTL ID_CtlObjTypeix_1\n"
                              "click DLG_CTL BTN_OK\n");
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.result, 1u);
    // DEFAULT undid the first click on this button; the 1 comes from the click after it, read at
    // OK.
    EXPECT_EQ(CtlObjTypeix, 1);
    EXPECT_EQ(CtlDefLib, 0);
    EXPECT_EQ(CtlDebNone, 1);
    EXPECT_STREQ(CtlNameLen, "31");
}

TEST_F(DialogTest, BasicSessionThroughGeneralControl) {
    char out[256] = "";
    char file[] = "f.c";
    uint8_t record[512] = {};
    uint32_t length = sizeof record, action = QUELT_ACTION_DEFAULTS;
    PmLoadScriptText("basic", Numbered("click DLG_MAIN ID_OPEN_CTL\n"
                                       "click DLG_CTL ID_CtlDefLib\n"
                                       "click DLG_CTL ID_CtlDebLine\n"
                                       "click DLG_CTL BTN_OK\n"
                                       "click DLG_MAIN BTN_OK\n")
                                  .c_str());
    int32_t result = GETCOMPILEOPTS(handleTorvex, record, &length, nullptr, out, sizeof out, 0,
                                    nullptr, file, &action);
    ASSERT_TRUE(PmEndScript()) << PmScriptError();
    EXPECT_EQ(result, QUELT_DONE);
    // /Od stands where an untouched state gives /Ot: turning line information on while None was on
    // disabled optimization. This build puts two spaces before the file name.
    EXPECT_STREQ(out, "/Od /G2 /Zl /Zd  f.c");
}

// The basic build's templates are in code page 850: 'ø', which 437 lacks,
// is typed as its byte 9B there; an en dash still fails the line.
TEST_F(DialogTest, BasicDialogsTypeInCodePage850) {
    DialogRun run = RunDialog(CTLPROC, DLG_CTL,
                              "text DLG_CTL ID_CtlVersion ø1\n"
                              "click DLG_CTL BTN_OK\n");
    EXPECT_EQ(run.error, "");
    // The literal is split because a hex escape takes every hex digit that follows and would
    // swallow the 1.
    EXPECT_STREQ(CtlVersion, "\x9B"
                             "1");
    run = RunDialog(CTLPROC, DLG_CTL, "text DLG_CTL ID_CtlVersion 1–2\n");
    EXPECT_EQ(run.error, "case:1: the text has '–' (U+2013), which code page 850 cannot hold");
}

} // namespace
