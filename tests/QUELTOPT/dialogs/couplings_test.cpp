// couplings_test.cpp - option dialogs open together from the main dialog:
// the Optimization, General Control and Code Generation dialogs updating one
// another through their kept handles, the buttons of open dialogs, and the
// stacked placement.
#include "harness.h"
#include "presenter.h"

namespace {

void ExpectNoSingleOptimization() {
    for (int i = 0; i < OPT_OPTIONS_COUNT; ++i)
        EXPECT_EQ(OptOptions[i], 0) << "option " << i;
}

const DialogCase kCases[] = {
    {"OptimizationAndGeneralControlFollowEachOther",
     [] {
         CtlDebNone = 0;
         CtlDebLine = 1;
     },
     "click 257 600\nexpect 600 606 checked\nclick 257 356\nexpect 257 356 disabled\n"
     "expect 257 600 disabled\nexpect 257 400 enabled\n"
     // a single optimization switches the open dialog's debugger to None
     "click 356 360\nexpect 600 605 checked\nexpect 600 606 unchecked\n"
     // a debugger kind turned on disables optimization in the open dialog
     "click 600 607\nexpect 600 605 unchecked\nexpect 356 357 checked\n"
     "expect 356 359 disabled\nexpect 356 360 unchecked\nexpect 356 360 disabled\n"
     "click 356 1\nexpect 257 356 enabled\nclick 600 1\nexpect 257 600 enabled\nclick 257 2\n",
     0,
     [] {
         EXPECT_EQ(CtlDebSym, 1);
         EXPECT_EQ(CtlDebNone, 0);
         EXPECT_EQ(CtlDebLine, 0);
         EXPECT_EQ(OptNone, 1);
         ExpectNoSingleOptimization();
         EXPECT_EQ(OptActive + CtlActive, 0);
     }},
    // Three open: maximum optimization reaches both others at once, and the
    // Code Generation dialog's OK reads the box the other dialog turned on.
    {"MaximumReachesGeneralControlAndCodeGeneration",
     [] {
         CtlDebNone = 0;
         CtlDebLine = CtlDebSym = 1;
     },
     "click 257 400\nclick 257 600\nclick 257 356\nexpect 400 416 unchecked\n"
     "click 356 358\nexpect 400 416 checked\nexpect 600 605 checked\nexpect 600 606 unchecked\n"
     "expect 600 607 unchecked\nclick 356 2\nclick 600 2\nclick 400 1\nclick 257 2\n",
     0,
     [] {
         EXPECT_EQ(GenNstack, 1);
         EXPECT_EQ(Optall, 1);
         EXPECT_EQ(CtlDebNone, 1);
         EXPECT_EQ(CtlDebLine + CtlDebSym, 0);
     }},
    // Closed dialogs are reached only through the working state.
    {"ClosedDialogsChangeOnlyInTheWorkingState", nullptr,
     "click 257 356\nclick 356 358\nclick 356 1\nclick 257 400\nexpect 400 416 checked\n"
     "click 400 2\nclick 257 600\nclick 600 606\nclick 600 1\nclick 257 356\n"
     "expect 356 357 checked\nexpect 356 358 unchecked\nexpect 356 359 disabled\n"
     "click 356 1\nclick 257 2\n",
     0,
     [] {
         EXPECT_EQ(OptNone, 1);
         EXPECT_EQ(Optall, 0);
         EXPECT_EQ(GenNstack, 1);
         EXPECT_EQ(CtlDebLine, 1);
     }},
    // The Code Generation dialog closed while the Optimization dialog stays
    // open: its handle is no longer used.
    {"AClosedDialogsHandleIsNotUsed", nullptr,
     "click 257 400\nclick 257 356\nclick 400 1\nclick 356 358\nclick 356 1\nclick 257 2\n", 0,
     [] {
         EXPECT_EQ(GenNstack, 1);
         EXPECT_EQ(CGenActive, 0);
     }},
    {"MainDialogResetAndDefaultDoNothing", nullptr,
     "click 257 281\nclick 257 282\nclick 257 259\nclick 900 905\nclick 900 1\nclick 257 2\n", 0,
     [] { EXPECT_EQ(LstWarnix, 3); }},
};

class Couplings : public DialogTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(Couplings, Run) {
    RunCase(MAINPROC, DLG_MAIN, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, Couplings, ::testing::ValuesIn(kCases), CaseName);

// Where the Listing Options dialog went at its WM_INITDLG.
RECTL placedAt;

MRESULT RecordingListProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MRESULT r = LISTPROC(hwnd, msg, mp1, mp2);
    if (msg == WM_INITDLG) placedAt = pmwin::state(hwnd).rect;
    return r;
}

TEST_F(DialogTest, SubDialogsStackOneTitleBarPerOpenDialog) {
    tb = RECTL{0, 0, 200, 20};
    for (USHORT open : {0, 2}) {
        OptActive = CtlActive = open ? 1 : 0;
        ASSERT_EQ(RunDialog(RecordingListProc, DLG_LIST, "click 900 2\n").error, "");
        LONG cx = placedAt.xRight - placedAt.xLeft, cy = placedAt.yTop - placedAt.yBottom;
        EXPECT_EQ(placedAt.xLeft, parent.xRight - cx - 1);
        EXPECT_EQ(placedAt.yBottom, parent.yTop - 20 - cy - open * 20) << open << " open";
    }
}

} // namespace
