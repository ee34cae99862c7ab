// ctl_test.cpp - the General Control Information dialog: fields read at OK,
// debugger boxes written at every click and their reach into optimization
// while the Optimization dialog is closed, DEFAULT, RESET and CANCEL.
#include "harness.h"

#include <cstring>
#include <string>

namespace {

void ExpectNoSingleOptimization() {
    for (int i = 0; i < OPT_OPTIONS_COUNT; ++i)
        EXPECT_EQ(OptOptions[i], 0) << "option " << i;
}

const std::string kVersion255(255, 'v');

const DialogCase kCases[] = {
    {"LineInfoWithNoneOnDisablesOptimization", [] { OptOptions[2] = 1; },
     "expect 600 605 checked\nclick 600 606\nexpect 600 605 unchecked\nexpect 600 606 checked\n"
     "click 600 1\n",
     1,
     [] {
         EXPECT_EQ(CtlDebNone, 0);
         EXPECT_EQ(CtlDebLine, 1);
         EXPECT_EQ(OptNone, 1);
         EXPECT_EQ(Optall, 0);
         ExpectNoSingleOptimization();
         EXPECT_EQ(CtlActive, 0);
     }},
    {"SymdebWithNoneOnTurnsMaximumOff", [] { Optall = 1; }, "click 600 607\nclick 600 1\n", 1,
     [] {
         EXPECT_EQ(CtlDebSym, 1);
         EXPECT_EQ(OptNone, 1);
         EXPECT_EQ(Optall, 0);
     }},
    {"SymdebWithNoneOffLeavesOptimization", [] { CtlDebNone = 0; },
     "expect 600 605 unchecked\nclick 600 607\nexpect 600 607 checked\nclick 600 1\n", 1,
     [] {
         EXPECT_EQ(CtlDebSym, 1);
         EXPECT_EQ(OptNone, 0);
         EXPECT_EQ(OptOptions[0], 1);
     }},
    {"NoneOnClearsBothKindsNoneOffSetsNothing",
     [] {
         CtlDebNone = 0;
         CtlDebLine = CtlDebSym = 1;
     },
     "click 600 605\nexpect 600 605 checked\nexpect 600 606 unchecked\nexpect 600 607 unchecked\n"
     "click 600 605\nexpect 600 605 unchecked\nexpect 600 606 unchecked\nclick 600 1\n",
     1,
     [] {
         EXPECT_EQ(CtlDebNone + CtlDebLine + CtlDebSym, 0);
         EXPECT_EQ(OptNone, 0);
     }},
    {"BothKindsOffDoesNotSetNoneAgain", nullptr,
     "click 600 606\nclick 600 606\nexpect 600 605 unchecked\nexpect 600 606 unchecked\n"
     "click 600 1\n",
     1,
     [] {
         EXPECT_EQ(CtlDebNone + CtlDebLine + CtlDebSym, 0);
         EXPECT_EQ(OptNone, 1);
     }},
    {"CancelDropsFieldsButKeepsDebuggerClicks", [] { std::strcpy(CtlVersion, "v1"); },
     "text 600 609 v2\nclick 600 603\nclick 600 612\nclick 600 613\nclick 600 607\n"
     "click 600 2\n",
     0,
     [] {
         EXPECT_STREQ(CtlVersion, "v1");
         EXPECT_EQ(CtlObjTypeix, 0);
         EXPECT_EQ(CtlDefLib, 0);
         EXPECT_EQ(CtlUseB1, 0);
         EXPECT_EQ(CtlDebSym, 1);
         EXPECT_EQ(CtlDebNone, 0);
         EXPECT_EQ(OptNone, 1);
     }},
    {"FieldsAreStoredAsTypedWithinTheirLimits",
     [] {
         std::strcpy(CtlDataSeg, "OLD_DATA");
         std::strcpy(CtlCodeSeg, "OLD_CODE");
     },
     std::string("expect 600 610 text OLD_DATA\ntext 600 608 1x34\nexpect 600 608 text 1x3\n") +
         "text 600 609 " + std::string(274, 'v') + "\n" +
         "text 600 610\ntext 600 611 C_SEG_NAME_THAT_IS_LONGER_THAN_FORTY_CHARACTERS\n"
         "click 600 603\nclick 600 612\nclick 600 613\nclick 600 1\n",
     1,
     [] {
         EXPECT_STREQ(CtlNameLen, "1x3");
         EXPECT_EQ(std::string(CtlVersion), kVersion255);
         EXPECT_STREQ(CtlDataSeg, "");
         EXPECT_STREQ(CtlCodeSeg, "C_SEG_NAME_THAT_IS_LONGER_THAN_FORTY_CHA");
         EXPECT_EQ(CtlObjTypeix, 1);
         EXPECT_EQ(CtlDefLib, 1);
         EXPECT_EQ(CtlUseB1, 1);
     }},
    {"DefaultShowsAndStoresTheDefaultsButLeavesOptimization",
     [] {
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
     "click 600 282\nexpect 600 602 checked\nexpect 600 603 unchecked\nexpect 600 612 unchecked\n"
     "expect 600 613 unchecked\nexpect 600 605 checked\nexpect 600 606 unchecked\n"
     "expect 600 608 text 31\nexpect 600 609 text \nexpect 600 611 text \nclick 600 2\n",
     0,
     [] {
         EXPECT_EQ(CtlObjTypeix, 0);
         EXPECT_EQ(CtlDefLib + CtlUseB1 + CtlDebLine + CtlDebSym, 0);
         EXPECT_EQ(CtlDebNone, 1);
         EXPECT_STREQ(CtlNameLen, "31");
         EXPECT_STREQ(CtlVersion, "");
         EXPECT_STREQ(CtlDataSeg, "");
         EXPECT_STREQ(CtlCodeSeg, "");
         EXPECT_EQ(OptNone, 1);
     }},
    {"ResetChangesNothing", [] { CtlObjTypeix = 1; },
     "click 600 281\nexpect 600 603 checked\nexpect 600 605 checked\nclick 600 1\n", 1,
     [] {
         EXPECT_EQ(CtlObjTypeix, 1);
         EXPECT_EQ(CtlDebNone, 1);
     }},
};

class GeneralControl : public DialogTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(GeneralControl, Run) {
    RunCase(CTLPROC, DLG_CTL, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, GeneralControl, ::testing::ValuesIn(kCases), CaseName);

} // namespace
