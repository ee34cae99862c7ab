// opt_test.cpp - the Optimization dialog: every click writes the working
// state, the lock of the nine single optimizations, the reach into the
// debugger and stack settings, DEFAULT, RESET and CANCEL.
#include "harness.h"

#include <array>

namespace {

using Nine = std::array<USHORT, OPT_OPTIONS_COUNT>;

// Missing trailing values in the braces are zero, so {} asks for all nine off and {1} for index 0
// alone. EXPECT_EQ goes on after a mismatch, so one run reports each wrong index.
void ExpectOptions(const Nine &want) {
    for (int i = 0; i < OPT_OPTIONS_COUNT; ++i)
        EXPECT_EQ(OptOptions[i], want[i]) << "option " << i;
}

// An entry holds the test name, a setup or nullptr, the script, the expected dialog result and a
// check or nullptr. The result is 1 where the script ends with BTN_OK and 0 where it ends with
// BTN_CANCEL.
const DialogCase kCases[] = {
    {"OpenWithMaximumLocksAndClearsTheNine",
     [] {
         // A contradictory start: maximum together with a single option. Index 0 is also on before
         // any setup, so two entries have to be cleared.
         Optall = 1;
         OptOptions[3] = 1;
     },
     "expect DLG_OPT ID_Optall checked\n"
     "expect DLG_OPT ID_OptNone unchecked\n"
     "expect DLG_OPT ID_OptOptions_0 disabled\n"
     "expect DLG_OPT ID_OptOptions_3 unchecked\n"
     "expect DLG_OPT ID_OptOptions_3 disabled\n"
     "expect DLG_OPT ID_OptOptions_8 disabled\n"
     "click DLG_OPT BTN_OK\n",
     1,
     [] {
         // The clearing must reach the stored array, not just the boxes on the screen.
         ExpectOptions({});
         EXPECT_EQ(Optall, 1);
         EXPECT_EQ(OptActive, 0);
     }},
    {"OpenWithDisabledLocksTheNine", [] { OptNone = 1; },
     "expect DLG_OPT ID_OptNone checked\n"
     "expect DLG_OPT ID_OptOptions_0 unchecked\n"
     "expect DLG_OPT ID_OptOptions_0 disabled\n"
     "click DLG_OPT BTN_OK\n",
     1,
     [] {
         ExpectOptions({});
         EXPECT_EQ(OptNone, 1);
     }},
    {"MaximumOnAndOffLeavesTheNineOffAndStackCheckingOff",
     [] {
         // The opposite of what is checked at the end, so that the final values can only come from
         // the clicks.
         CtlDebNone = 0;
         CtlDebSym = 1;
     },
     "expect DLG_OPT ID_OptOptions_0 checked\n"
     "click DLG_OPT ID_Optall\n"
     "expect DLG_OPT ID_OptOptions_0 unchecked\n"
     "expect DLG_OPT ID_OptOptions_0 disabled\n"
     "click DLG_OPT ID_Optall\n"
     "expect DLG_OPT ID_Optall unchecked\n"
     "expect DLG_OPT ID_OptOptions_0 enabled\n"
     "expect DLG_OPT ID_OptOptions_0 unchecked\n"
     "expect DLG_OPT ID_OptOptions_8 enabled\nclick DLG_OPT BTN_OK\n",
     1,
     [] {
         ExpectOptions({});
         EXPECT_EQ(Optall, 0);
         EXPECT_EQ(OptNone, 0);
         // Turning maximum off again takes nothing back: the nine stay off, GenNstack stays 1 and
         // the debugger setting stays at none.
         EXPECT_EQ(GenNstack, 1);
         EXPECT_EQ(CtlDebNone, 1);
         EXPECT_EQ(CtlDebSym, 0);
         EXPECT_EQ(CtlDebLine, 0);
     }},
    {"MaximumTurnsDisabledOff", [] { OptNone = 1; },
     "click DLG_OPT ID_Optall\n"
     "expect DLG_OPT ID_OptNone unchecked\n"
     "expect DLG_OPT ID_Optall checked\n"
     "expect DLG_OPT ID_OptOptions_1 disabled\nclick DLG_OPT BTN_OK\n",
     1,
     [] {
         EXPECT_EQ(OptNone, 0);
         EXPECT_EQ(Optall, 1);
     }},
    {"DisabledTurnsMaximumOff", [] { Optall = 1; },
     "click DLG_OPT ID_OptNone\n"
     "expect DLG_OPT ID_Optall unchecked\n"
     "expect DLG_OPT ID_OptNone checked\n"
     "expect DLG_OPT ID_OptOptions_1 disabled\nclick DLG_OPT BTN_OK\n",
     1,
     [] {
         EXPECT_EQ(OptNone, 1);
         EXPECT_EQ(Optall, 0);
         // In contrast to a click on maximum, neither opening with it set nor clicking disabled
         // turns GenNstack on.
         EXPECT_EQ(GenNstack, 0);
     }},
    {"DisabledOffUnlocksWithNothingBack", [] { OptNone = 1; },
     "click DLG_OPT ID_OptNone\n"
     "expect DLG_OPT ID_OptOptions_0 enabled\n"
     "expect DLG_OPT ID_OptOptions_0 unchecked\n"
     "click DLG_OPT BTN_OK\n",
     1,
     [] {
         // Index 0 was on before the dialog opened with OptNone set. Unlocking makes it available
         // again but does not restore it.
         ExpectOptions({});
         EXPECT_EQ(OptNone, 0);
     }},
    {"SingleOptionTurnedOffStillSetsDebuggerNone",
     [] {
         // Index 0 starts on, so the single click below turns it off. Even that direction moves
         // the debugger settings to none.
         CtlDebNone = 0;
         CtlDebLine = 1;
         CtlDebSym = 1;
     },
     "click DLG_OPT ID_OptOptions_0\n"
     "expect DLG_OPT ID_OptOptions_0 unchecked\n"
     "click DLG_OPT BTN_OK\n",
     1,
     [] {
         ExpectOptions({});
         EXPECT_EQ(CtlDebNone, 1);
         EXPECT_EQ(CtlDebLine, 0);
         EXPECT_EQ(CtlDebSym, 0);
     }},
    {"CancelKeepsTheClicks", nullptr,
     "click DLG_OPT ID_OptOptions_1\n"
     "click DLG_OPT ID_OptOptions_7\n"
     "expect DLG_OPT ID_OptOptions_7 checked\n"
     "click DLG_OPT BTN_CANCEL\n",
     0,
     [] {
         // Index 0 comes from the starting state, 1 and 7 from the clicks. The result is 0, yet
         // both clicks remain because they were written at once.
         ExpectOptions({1, 1, 0, 0, 0, 0, 0, 1, 0});
         EXPECT_EQ(OptActive, 0);
     }},
    {"DefaultGivesSpeedAloneAndLeavesDebuggerAndStack",
     [] {
         // Optall is a setting DEFAULT has to change; the other three are settings it must leave
         // as they are.
         Optall = 1;
         CtlDebNone = 0;
         CtlDebLine = 1;
         GenNstack = 1;
     },
     "click DLG_OPT BTN_DEFAULT\n"
     "expect DLG_OPT ID_OptNone unchecked\n"
     "expect DLG_OPT ID_Optall unchecked\n"
     "expect DLG_OPT ID_OptOptions_0 checked\n"
     "expect DLG_OPT ID_OptOptions_0 enabled\n"
     "expect DLG_OPT ID_OptOptions_1 unchecked\n"
     "expect DLG_OPT ID_OptOptions_8 enabled\n"
     "click DLG_OPT BTN_CANCEL\n",
     0,
     [] {
         // The script ends with CANCEL, so these values show that DEFAULT itself wrote them.
         ExpectOptions({1});
         EXPECT_EQ(Optall, 0);
         EXPECT_EQ(OptNone, 0);
         EXPECT_EQ(CtlDebNone, 0);
         EXPECT_EQ(CtlDebLine, 1);
         EXPECT_EQ(GenNstack, 1);
     }},
    {"ResetChangesNothing", [] { OptOptions[4] = 1; },
     "click DLG_OPT BTN_RESET\n"
     "expect DLG_OPT ID_OptOptions_0 checked\n"
     "expect DLG_OPT ID_OptOptions_4 checked\n"
     "expect DLG_OPT ID_OptOptions_1 unchecked\n"
     "click DLG_OPT BTN_OK\n",
     1,
     [] {
         ExpectOptions({1, 0, 0, 0, 1});
     }},
    // Only a record can carry both; the string gives maximum the precedence.
    {"BothTopSettingsFromARecordKeepMaximum",
     [] {
         OptNone = 1;
         Optall = 1;
     },
     "expect DLG_OPT ID_OptNone unchecked\n"
     "expect DLG_OPT ID_Optall checked\n"
     "expect DLG_OPT ID_OptOptions_0 disabled\n"
     "click DLG_OPT ID_Optall\nexpect DLG_OPT ID_OptOptions_0 enabled\nclick DLG_OPT BTN_OK\n",
     1,
     [] {
         // OptNone was dropped on opening and does not come back when maximum is clicked off.
         EXPECT_EQ(OptNone, 0);
         EXPECT_EQ(Optall, 0);
         ExpectOptions({});
     }},
};

// The suite needs a class of its own because GoogleTest ties TEST_P and the instantiation together
// by class name.
class Optimization : public DialogTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(Optimization, Run) {
    RunCase(OPTPROC, DLG_OPT, GetParam());
}

// GoogleTest needs parameter names that are unique within the suite and made of letters, digits or
// underscores, so new case names should keep to that.
INSTANTIATE_TEST_SUITE_P(Cases, Optimization, ::testing::ValuesIn(kCases), CaseName);

} // namespace
