// opt_test.cpp - the Optimization dialog: every click writes the working
// state, the lock of the nine single optimizations, the reach into the
// debugger and stack settings, DEFAULT, RESET and CANCEL.
#include "harness.h"

#include <array>

namespace {

using Nine = std::array<USHORT, OPT_OPTIONS_COUNT>;

void ExpectOptions(const Nine &want) {
    for (int i = 0; i < OPT_OPTIONS_COUNT; ++i)
        EXPECT_EQ(OptOptions[i], want[i]) << "option " << i;
}

const DialogCase kCases[] = {
    {"OpenWithMaximumLocksAndClearsTheNine",
     [] {
         Optall = 1;
         OptOptions[3] = 1;
     },
     "expect 356 358 checked\nexpect 356 357 unchecked\nexpect 356 359 disabled\n"
     "expect 356 362 unchecked\nexpect 356 362 disabled\nexpect 356 367 disabled\nclick 356 1\n",
     1,
     [] {
         ExpectOptions({});
         EXPECT_EQ(Optall, 1);
         EXPECT_EQ(OptActive, 0);
     }},
    {"OpenWithDisabledLocksTheNine", [] { OptNone = 1; },
     "expect 356 357 checked\nexpect 356 359 unchecked\nexpect 356 359 disabled\nclick 356 1\n", 1,
     [] {
         ExpectOptions({});
         EXPECT_EQ(OptNone, 1);
     }},
    {"MaximumOnAndOffLeavesTheNineOffAndStackCheckingOff",
     [] {
         CtlDebNone = 0;
         CtlDebSym = 1;
     },
     "expect 356 359 checked\nclick 356 358\nexpect 356 359 unchecked\nexpect 356 359 disabled\n"
     "click 356 358\nexpect 356 358 unchecked\nexpect 356 359 enabled\nexpect 356 359 unchecked\n"
     "expect 356 367 enabled\nclick 356 1\n",
     1,
     [] {
         ExpectOptions({});
         EXPECT_EQ(Optall, 0);
         EXPECT_EQ(OptNone, 0);
         EXPECT_EQ(GenNstack, 1);
         EXPECT_EQ(CtlDebNone, 1);
         EXPECT_EQ(CtlDebSym, 0);
         EXPECT_EQ(CtlDebLine, 0);
     }},
    {"MaximumTurnsDisabledOff", [] { OptNone = 1; },
     "click 356 358\nexpect 356 357 unchecked\nexpect 356 358 checked\n"
     "expect 356 360 disabled\nclick 356 1\n",
     1,
     [] {
         EXPECT_EQ(OptNone, 0);
         EXPECT_EQ(Optall, 1);
     }},
    {"DisabledTurnsMaximumOff", [] { Optall = 1; },
     "click 356 357\nexpect 356 358 unchecked\nexpect 356 357 checked\n"
     "expect 356 360 disabled\nclick 356 1\n",
     1,
     [] {
         EXPECT_EQ(OptNone, 1);
         EXPECT_EQ(Optall, 0);
         EXPECT_EQ(GenNstack, 0);
     }},
    {"DisabledOffUnlocksWithNothingBack", [] { OptNone = 1; },
     "click 356 357\nexpect 356 359 enabled\nexpect 356 359 unchecked\nclick 356 1\n", 1,
     [] {
         ExpectOptions({});
         EXPECT_EQ(OptNone, 0);
     }},
    {"SingleOptionTurnedOffStillSetsDebuggerNone",
     [] {
         CtlDebNone = 0;
         CtlDebLine = 1;
         CtlDebSym = 1;
     },
     "click 356 359\nexpect 356 359 unchecked\nclick 356 1\n", 1,
     [] {
         ExpectOptions({});
         EXPECT_EQ(CtlDebNone, 1);
         EXPECT_EQ(CtlDebLine, 0);
         EXPECT_EQ(CtlDebSym, 0);
     }},
    {"CancelKeepsTheClicks", nullptr,
     "click 356 360\nclick 356 366\nexpect 356 366 checked\nclick 356 2\n", 0,
     [] {
         ExpectOptions({1, 1, 0, 0, 0, 0, 0, 1, 0});
         EXPECT_EQ(OptActive, 0);
     }},
    {"DefaultGivesSpeedAloneAndLeavesDebuggerAndStack",
     [] {
         Optall = 1;
         CtlDebNone = 0;
         CtlDebLine = 1;
         GenNstack = 1;
     },
     "click 356 282\nexpect 356 357 unchecked\nexpect 356 358 unchecked\nexpect 356 359 checked\n"
     "expect 356 359 enabled\nexpect 356 360 unchecked\nexpect 356 367 enabled\nclick 356 2\n",
     0,
     [] {
         ExpectOptions({1});
         EXPECT_EQ(Optall, 0);
         EXPECT_EQ(OptNone, 0);
         EXPECT_EQ(CtlDebNone, 0);
         EXPECT_EQ(CtlDebLine, 1);
         EXPECT_EQ(GenNstack, 1);
     }},
    {"ResetChangesNothing", [] { OptOptions[4] = 1; },
     "click 356 281\nexpect 356 359 checked\nexpect 356 363 checked\nexpect 356 360 unchecked\n"
     "click 356 1\n",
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
     "expect 356 357 unchecked\nexpect 356 358 checked\nexpect 356 359 disabled\n"
     "click 356 358\nexpect 356 359 enabled\nclick 356 1\n",
     1,
     [] {
         EXPECT_EQ(OptNone, 0);
         EXPECT_EQ(Optall, 0);
         ExpectOptions({});
     }},
};

class Optimization : public DialogTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(Optimization, Run) {
    RunCase(OPTPROC, DLG_OPT, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, Optimization, ::testing::ValuesIn(kCases), CaseName);

} // namespace
