// ctl_test.cpp - the General Control Information dialog: fields read at OK,
// debugger boxes written at every click and their reach into optimization
// while the Optimization dialog is closed, DEFAULT, RESET and CANCEL.
#include "harness.h"

#include <cstring>
#include <string>

namespace {

// Tests CTLPROC with a table: RunCase applies a row's setup to the fresh globals, opens the dialog
// under the row's script, compares the dialog result (1 after OK, 0 after CANCEL) and calls the
// row's check on the globals. The rows separate two kinds of input. Text fields, the object type
// and the plain boxes reach the globals at OK, whereas debugger clicks and DEFAULT write at once
// and survive CANCEL. A debugger kind turned on while None is on also disables optimization.
void ExpectNoSingleOptimization() {
    for (int i = 0; i < OPT_OPTIONS_COUNT; ++i)
        EXPECT_EQ(OptOptions[i], 0) << "option " << i;
}

// What is left of the 274 characters that one row types into the version field.
const std::string kVersion255(255, 'v');

const DialogCase kCases[] = {
    {"LineInfoWithNoneOnDisablesOptimization", [] { OptOptions[2] = 1; },
     "expect DLG_CTL ID_CtlDebNone checked\n"
     "click DLG_CTL ID_CtlDebLine\n"
     "expect DLG_CTL ID_CtlDebNone unchecked\n"
     "expect DLG_CTL ID_CtlDebLine checked\n"
     "click DLG_CTL BTN_OK\n",
     1,
     [] {
         EXPECT_EQ(CtlDebNone, 0);
         EXPECT_EQ(CtlDebLine, 1);
         // The click found None on, and that is what sets OptNone and clears the single options,
         // including the OptOptions[2] set up for this row.
         EXPECT_EQ(OptNone, 1);
         EXPECT_EQ(Optall, 0);
         ExpectNoSingleOptimization();
         EXPECT_EQ(CtlActive, 0);
     }},
    {"SymdebWithNoneOnTurnsMaximumOff", [] { Optall = 1; },
     "click DLG_CTL ID_CtlDebSym\n"
     "click DLG_CTL BTN_OK\n",
     1,
     [] {
         EXPECT_EQ(CtlDebSym, 1);
         EXPECT_EQ(OptNone, 1);
         EXPECT_EQ(Optall, 0);
     }},
    {"SymdebWithNoneOffLeavesOptimization", [] { CtlDebNone = 0; },
     "expect DLG_CTL ID_CtlDebNone unchecked\n"
     "click DLG_CTL ID_CtlDebSym\n"
     "expect DLG_CTL ID_CtlDebSym checked\n"
     "click DLG_CTL BTN_OK\n",
     1,
     [] {
         EXPECT_EQ(CtlDebSym, 1);
         // None was already off when the kind was clicked, so optimization keeps its fresh values,
         // with OptOptions[0] on.
         EXPECT_EQ(OptNone, 0);
         EXPECT_EQ(OptOptions[0], 1);
     }},
    {"NoneOnClearsBothKindsNoneOffSetsNothing",
     [] {
         CtlDebNone = 0;
         CtlDebLine = CtlDebSym = 1;
     },
     "click DLG_CTL ID_CtlDebNone\n"
     "expect DLG_CTL ID_CtlDebNone checked\n"
     "expect DLG_CTL ID_CtlDebLine unchecked\n"
     "expect DLG_CTL ID_CtlDebSym unchecked\n"
     "click DLG_CTL ID_CtlDebNone\n"
     "expect DLG_CTL ID_CtlDebNone unchecked\n"
     "expect DLG_CTL ID_CtlDebLine unchecked\n"
     "click DLG_CTL BTN_OK\n",
     1,
     [] {
         EXPECT_EQ(CtlDebNone + CtlDebLine + CtlDebSym, 0);
         EXPECT_EQ(OptNone, 0);
     }},
    {"BothKindsOffDoesNotSetNoneAgain", nullptr,
     "click DLG_CTL ID_CtlDebLine\n"
     "click DLG_CTL ID_CtlDebLine\n"
     "expect DLG_CTL ID_CtlDebNone unchecked\n"
     "expect DLG_CTL ID_CtlDebLine unchecked\n"
     "click DLG_CTL BTN_OK\n",
     1,
     [] {
         EXPECT_EQ(CtlDebNone + CtlDebLine + CtlDebSym, 0);
         // The first click disabled optimization, and the second, which turned the kind off again,
         // does not bring it back.
         EXPECT_EQ(OptNone, 1);
     }},
    {"CancelDropsFieldsButKeepsDebuggerClicks", [] { std::strcpy(CtlVersion, "v1"); },
     "text DLG_CTL ID_CtlVersion v2\n"
     "click DLG_CTL ID_CtlObjTypeix_1\n"
     "click DLG_CTL ID_CtlDefLib\n"
     "click DLG_CTL ID_CtlUseB1\n"
     "click DLG_CTL ID_CtlDebSym\n"
     "click DLG_CTL BTN_CANCEL\n",
     0,
     [] {
         EXPECT_STREQ(CtlVersion, "v1");
         EXPECT_EQ(CtlObjTypeix, 0);
         EXPECT_EQ(CtlDefLib, 0);
         EXPECT_EQ(CtlUseB1, 0);
         // Unlike the four fields above, this click was written when it happened, and its effect
         // on None and optimization stays too.
         EXPECT_EQ(CtlDebSym, 1);
         EXPECT_EQ(CtlDebNone, 0);
         EXPECT_EQ(OptNone, 1);
     }},
    {"FieldsAreStoredAsTypedWithinTheirLimits",
     [] {
         // Both start non-empty, so an emptied field can be told from one that was not stored at
         // all.
         std::strcpy(CtlDataSeg, "OLD_DATA");
         std::strcpy(CtlCodeSeg, "OLD_CODE");
     },
     std::string("expect DLG_CTL ID_CtlDataSeg text OLD_DATA\n"
                 "text DLG_CTL ID_CtlNameLen 1x34\n"
                 "expect DLG_CTL ID_CtlNameLen text 1x3\n") +
         "text DLG_CTL ID_CtlVersion " + std::string(274, 'v') + "\n" +
         "text DLG_CTL ID_CtlDataSeg\n"
         "text DLG_CTL ID_CtlCodeSeg C_SEG_NAME_THAT_IS_LONGER_THAN_FORTY_CHARACTERS\n"
         "click DLG_CTL ID_CtlObjTypeix_1\n"
         "click DLG_CTL ID_CtlDefLib\n"
         "click DLG_CTL ID_CtlUseB1\n"
         "click DLG_CTL BTN_OK\n",
     1,
     [] {
         // The field holds three characters and accepts letters, so 1x34 ends as 1x3.
         EXPECT_STREQ(CtlNameLen, "1x3");
         EXPECT_EQ(std::string(CtlVersion), kVersion255);
         EXPECT_STREQ(CtlDataSeg, "");
         // Forty of the 47 typed characters fit.
         EXPECT_STREQ(CtlCodeSeg, "C_SEG_NAME_THAT_IS_LONGER_THAN_FORTY_CHA");
         EXPECT_EQ(CtlObjTypeix, 1);
         EXPECT_EQ(CtlDefLib, 1);
         EXPECT_EQ(CtlUseB1, 1);
     }},
    {"DefaultShowsAndStoresTheDefaultsButLeavesOptimization",
     [] {
         // These values start away from their defaults, and the optimization pair away from its
         // fresh state, so the check can show which of them DEFAULT rewrites.
         CtlObjTypeix = 1;
         CtlDefLib = CtlUseB1 = 1;
         CtlDebNone = 0;
         CtlDebLine = 1;
         std::strcpy(CtlNameLen, "8");
         std::strcpy(CtlVersion, "x");
         std::strcpy(CtlDataSeg, "D");
         std::strcpy(CtlCodeSeg, "C");
         OptNone = 1;
         OptOptions[0] = 0;
     },
     "click DLG_CTL BTN_DEFAULT\n"
     "expect DLG_CTL ID_CtlObjTypeix_0 checked\n"
     "expect DLG_CTL ID_CtlObjTypeix_1 unchecked\n"
     "expect DLG_CTL ID_CtlDefLib unchecked\n"
     "expect DLG_CTL ID_CtlUseB1 unchecked\n"
     "expect DLG_CTL ID_CtlDebNone checked\n"
     "expect DLG_CTL ID_CtlDebLine unchecked\n"
     "expect DLG_CTL ID_CtlNameLen text 31\n"
     "expect DLG_CTL ID_CtlVersion text \n"
     "expect DLG_CTL ID_CtlCodeSeg text \n"
     "click DLG_CTL BTN_CANCEL\n",
     0,
     [] {
         EXPECT_EQ(CtlObjTypeix, 0);
         EXPECT_EQ(CtlDefLib + CtlUseB1 + CtlDebLine + CtlDebSym, 0);
         EXPECT_EQ(CtlDebNone, 1);
         EXPECT_STREQ(CtlNameLen, "31");
         EXPECT_STREQ(CtlVersion, "");
         EXPECT_STREQ(CtlDataSeg, "");
         EXPECT_STREQ(CtlCodeSeg, "");
         // DEFAULT restores this dialog's own options; optimization stays disabled even though
         // None is on again.
         EXPECT_EQ(OptNone, 1);
     }},
    {"ResetChangesNothing", [] { CtlObjTypeix = 1; },
     "click DLG_CTL BTN_RESET\n"
     "expect DLG_CTL ID_CtlObjTypeix_1 checked\n"
     "expect DLG_CTL ID_CtlDebNone checked\n"
     "click DLG_CTL BTN_OK\n",
     1,
     [] {
         EXPECT_EQ(CtlObjTypeix, 1);
         EXPECT_EQ(CtlDebNone, 1);
     }},
};

// The SetUp inherited from DialogTest runs before each row, so the debugger and optimization
// changes of one row do not leak into the next.
class GeneralControl : public DialogTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(GeneralControl, Run) {
    RunCase(CTLPROC, DLG_CTL, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, GeneralControl, ::testing::ValuesIn(kCases), CaseName);

} // namespace
