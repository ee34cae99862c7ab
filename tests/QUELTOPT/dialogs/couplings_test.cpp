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
     "click DLG_MAIN ID_OPEN_CTL\n"
     "expect DLG_CTL ID_CtlDebLine checked\n"
     "click DLG_MAIN ID_OPEN_OPT\n"
     "expect DLG_MAIN ID_OPEN_OPT disabled\n"
     "expect DLG_MAIN ID_OPEN_CTL disabled\nexpect DLG_MAIN ID_OPEN_GEN enabled\n"
     // a single optimization switches the open dialog's debugger to None
     "click DLG_OPT ID_OptOptions_1\n"
     "expect DLG_CTL ID_CtlDebNone checked\n"
     "expect DLG_CTL ID_CtlDebLine unchecked\n"
     // a debugger kind turned on disables optimization in the open dialog
     "click DLG_CTL ID_CtlDebSym\n"
     "expect DLG_CTL ID_CtlDebNone unchecked\n"
     "expect DLG_OPT ID_OptNone checked\n"
     "expect DLG_OPT ID_OptOptions_0 disabled\n"
     "expect DLG_OPT ID_OptOptions_1 unchecked\n"
     "expect DLG_OPT ID_OptOptions_1 disabled\n"
     "click DLG_OPT BTN_OK\n"
     "expect DLG_MAIN ID_OPEN_OPT enabled\n"
     "click DLG_CTL BTN_OK\n"
     "expect DLG_MAIN ID_OPEN_CTL enabled\n"
     "click DLG_MAIN BTN_CANCEL\n",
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
     "click DLG_MAIN ID_OPEN_GEN\n"
     "click DLG_MAIN ID_OPEN_CTL\n"
     "click DLG_MAIN ID_OPEN_OPT\n"
     "expect DLG_GEN ID_GenNstack unchecked\n"
     "click DLG_OPT ID_Optall\n"
     "expect DLG_GEN ID_GenNstack checked\n"
     "expect DLG_CTL ID_CtlDebNone checked\n"
     "expect DLG_CTL ID_CtlDebLine unchecked\n"
     "expect DLG_CTL ID_CtlDebSym unchecked\n"
     "click DLG_OPT BTN_CANCEL\n"
     "click DLG_CTL BTN_CANCEL\n"
     "click DLG_GEN BTN_OK\n"
     "click DLG_MAIN BTN_CANCEL\n",
     0,
     [] {
         EXPECT_EQ(GenNstack, 1);
         EXPECT_EQ(Optall, 1);
         EXPECT_EQ(CtlDebNone, 1);
         EXPECT_EQ(CtlDebLine + CtlDebSym, 0);
     }},
    // Closed dialogs are reached only through the working state.
    {"ClosedDialogsChangeOnlyInTheWorkingState", nullptr,
     "click DLG_MAIN ID_OPEN_OPT\n"
     "click DLG_OPT ID_Optall\n"
     "click DLG_OPT BTN_OK\n"
     "click DLG_MAIN ID_OPEN_GEN\n"
     "expect DLG_GEN ID_GenNstack checked\n"
     "click DLG_GEN BTN_CANCEL\n"
     "click DLG_MAIN ID_OPEN_CTL\n"
     "click DLG_CTL ID_CtlDebLine\n"
     "click DLG_CTL BTN_OK\n"
     "click DLG_MAIN ID_OPEN_OPT\n"
     "expect DLG_OPT ID_OptNone checked\n"
     "expect DLG_OPT ID_Optall unchecked\n"
     "expect DLG_OPT ID_OptOptions_0 disabled\n"
     "click DLG_OPT BTN_OK\nclick DLG_MAIN BTN_CANCEL\n",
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
     "click DLG_MAIN ID_OPEN_GEN\n"
     "click DLG_MAIN ID_OPEN_OPT\n"
     "click DLG_GEN BTN_OK\n"
     "click DLG_OPT ID_Optall\n"
     "click DLG_OPT BTN_OK\n"
     "click DLG_MAIN BTN_CANCEL\n",
     0,
     [] {
         EXPECT_EQ(GenNstack, 1);
         EXPECT_EQ(CGenActive, 0);
     }},
    {"MainDialogResetAndDefaultDoNothing", nullptr,
     "click DLG_MAIN BTN_RESET\n"
     "click DLG_MAIN BTN_DEFAULT\n"
     "click DLG_MAIN ID_OPEN_LIST\n"
     "click DLG_LIST ID_LstWarnix_3\n"
     "click DLG_LIST BTN_OK\n"
     "click DLG_MAIN BTN_CANCEL\n",
     0, [] { EXPECT_EQ(LstWarnix, 3); }},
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
        ASSERT_EQ(RunDialog(RecordingListProc, DLG_LIST, "click DLG_LIST BTN_CANCEL\n").error, "");
        LONG cx = placedAt.xRight - placedAt.xLeft, cy = placedAt.yTop - placedAt.yBottom;
        EXPECT_EQ(placedAt.xLeft, parent.xRight - cx - 1);
        EXPECT_EQ(placedAt.yBottom, parent.yTop - 20 - cy - open * 20) << open << " open";
    }
}

} // namespace
