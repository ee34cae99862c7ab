// gen_test.cpp - the Code Generation Options and Custom Storage Model
// dialogs: reading back at OK, the threshold field, DEFAULT and CANCEL, the
// custom model opened on every click, and values no button stands for.
#include "harness.h"

#include <cstring>

namespace {

// Runs GENPROC through the table below and checks the global option variables after the dialog has
// closed; the rows that must end in the default state share one check function. Choices in this
// dialog stay in its controls until OK, while DEFAULT writes the globals at once and CANCEL does
// not undo it. A click on ID_GenModelix_5 opens DLG_GENCUST within the same script, and that
// dialog stores its three groups at its own OK, however the outer one ends.
void ExpectCodeGenDefaults() {
    EXPECT_EQ(GenModelix, 0);
    EXPECT_EQ(GenFloatix, 3);
    // One sum covers five on/off options; it is zero when all of them are off.
    EXPECT_EQ(GenPascal + GenPm + GenNstack + GenConst + Genthresh, 0);
    EXPECT_STREQ(Genthreshamount, "");
}

// A row holds its name, setup, script, expected dialog result and check. A null setup runs the row
// on the state StartFresh leaves.
const DialogCase kCases[] = {
    {"OpensWithTheDefaultsAndOkKeepsThem", nullptr,
     "expect DLG_GEN ID_GenModelix_0 checked\n"
     "expect DLG_GEN ID_GenModelix_1 unchecked\n"
     "expect DLG_GEN ID_GenFloatix_3 checked\n"
     "expect DLG_GEN ID_GenFloatix_0 unchecked\n"
     "expect DLG_GEN ID_GenPascal unchecked\n"
     "expect DLG_GEN ID_GenNstack unchecked\n"
     "expect DLG_GEN ID_Genthresh unchecked\n"
     "expect DLG_GEN ID_Genthreshamount text \n"
     "click DLG_GEN BTN_OK\n",
     1,
     [] {
         ExpectCodeGenDefaults();
         EXPECT_EQ(CGenActive, 0);
     }},
    {"OkReadsTheGroupsAndBoxes", nullptr,
     "click DLG_GEN ID_GenModelix_3\n"
     "click DLG_GEN ID_GenFloatix_1\n"
     "click DLG_GEN ID_GenPascal\n"
     "click DLG_GEN ID_GenConst\n"
     "click DLG_GEN ID_GenNstack\n"
     "expect DLG_GEN ID_GenModelix_0 unchecked\n"
     "expect DLG_GEN ID_GenFloatix_3 unchecked\n"
     "click DLG_GEN BTN_OK\n",
     1,
     [] {
         // The stored index equals the number at the end of the clicked button's name, here
         // ID_GenModelix_3.
         EXPECT_EQ(GenModelix, 3);
         EXPECT_EQ(GenFloatix, 1);
         EXPECT_EQ(GenPascal, 1);
         EXPECT_EQ(GenConst, 1);
         EXPECT_EQ(GenNstack, 1);
         EXPECT_EQ(GenPm, 0);
     }},
    {"ThresholdTypedWithTheBoxOffIsDropped", [] { std::strcpy(Genthreshamount, "77"); },
     "expect DLG_GEN ID_Genthreshamount text 77\n"
     "text DLG_GEN ID_Genthreshamount 4096\n"
     "click DLG_GEN BTN_OK\n",
     1,
     [] {
         EXPECT_EQ(Genthresh, 0);
         // With the box off, OK stores an empty amount: both the typed 4096 and the earlier 77 are
         // gone.
         EXPECT_STREQ(Genthreshamount, "");
     }},
    {"ThresholdTakesEightCharactersOfAnyText", nullptr,
     "click DLG_GEN ID_Genthresh\n"
     "text DLG_GEN ID_Genthreshamount 12ab56789\n"
     "expect DLG_GEN ID_Genthreshamount text 12ab5678\n"
     "click DLG_GEN BTN_OK\n",
     1,
     [] {
         EXPECT_EQ(Genthresh, 1);
         // The ninth typed character is cut, and the letters are stored as they are, so code that
         // reads this amount cannot count on a number.
         EXPECT_STREQ(Genthreshamount, "12ab5678");
     }},
    {"CancelAfterChangesKeepsTheState", nullptr,
     "click DLG_GEN ID_GenModelix_4\n"
     "click DLG_GEN ID_GenPm\n"
     "click DLG_GEN ID_Genthresh\n"
     "text DLG_GEN ID_Genthreshamount 9\n"
     "click DLG_GEN BTN_CANCEL\n",
     0,
     [] {
         ExpectCodeGenDefaults();
         EXPECT_EQ(CGenActive, 0);
     }},
    {"CancelAfterDefaultKeepsTheDefaults",
     [] {
         // The options start away from their defaults, so defaults found after CANCEL can only
         // come from the DEFAULT click.
         GenModelix = 3;
         GenFloatix = 0;
         GenPascal = GenPm = GenNstack = GenConst = Genthresh = 1;
         std::strcpy(Genthreshamount, "50");
         GenCustDataix = 2;
     },
     "click DLG_GEN BTN_DEFAULT\n"
     "expect DLG_GEN ID_GenModelix_0 checked\n"
     "expect DLG_GEN ID_GenModelix_3 unchecked\n"
     "expect DLG_GEN ID_GenFloatix_3 checked\n"
     "expect DLG_GEN ID_GenFloatix_0 unchecked\n"
     "expect DLG_GEN ID_GenPascal unchecked\n"
     "expect DLG_GEN ID_Genthresh unchecked\n"
     "expect DLG_GEN ID_Genthreshamount text \nclick DLG_GEN BTN_CANCEL\n",
     0,
     [] {
         ExpectCodeGenDefaults();
         // DEFAULT stops at this dialog's own options; the custom model's choice of 2 is left
         // alone.
         EXPECT_EQ(GenCustDataix, 2);
     }},
    {"ResetChangesNothing", [] { GenPm = 1; },
     "click DLG_GEN BTN_RESET\n"
     "expect DLG_GEN ID_GenPm checked\n"
     "expect DLG_GEN ID_GenModelix_0 checked\n"
     "click DLG_GEN BTN_OK\n",
     1,
     [] {
         EXPECT_EQ(GenPm, 1);
         EXPECT_EQ(GenModelix, 0);
     }},
    // Custom Model already selected: its click still opens the dialog, and
    // its OK stores although the Code Generation dialog is cancelled.
    {"CustomModelOpensOnEveryClickAndStoresAtItsOk", [] { GenModelix = 5; },
     "expect DLG_GEN ID_GenModelix_5 checked\n"
     "click DLG_GEN ID_GenModelix_5\n"
     "expect DLG_GENCUST ID_GenCustCodeix_0 checked\n"
     "expect DLG_GENCUST ID_GenCustDataix_0 checked\n"
     "expect DLG_GENCUST ID_GenCustSegmix_0 checked\n"
     "click DLG_GENCUST ID_GenCustCodeix_1\n"
     "click DLG_GENCUST ID_GenCustDataix_2\n"
     "click DLG_GENCUST ID_GenCustSegmix_2\n"
     "click DLG_GENCUST BTN_OK\n"
     "click DLG_GEN ID_GenModelix_5\n"
     "expect DLG_GENCUST ID_GenCustCodeix_1 checked\n"
     "expect DLG_GENCUST ID_GenCustCodeix_0 unchecked\n"
     "expect DLG_GENCUST ID_GenCustDataix_2 checked\n"
     "expect DLG_GENCUST ID_GenCustSegmix_2 checked\n"
     "escape DLG_GENCUST\n"
     "click DLG_GEN BTN_CANCEL\n",
     0,
     [] {
         // The first visit stored 1, 2 and 2 at its OK. The second changed nothing and was left
         // with Escape, and the outer CANCEL takes none of it back.
         EXPECT_EQ(GenCustCodeix, 1);
         EXPECT_EQ(GenCustDataix, 2);
         EXPECT_EQ(GenCustSegmix, 2);
         EXPECT_EQ(GenModelix, 5);
     }},
    {"EscapeInCustomModelKeepsTheChoices", [] { GenCustCodeix = 1; },
     "click DLG_GEN ID_GenModelix_5\n"
     "expect DLG_GENCUST ID_GenCustCodeix_1 checked\n"
     "click DLG_GENCUST ID_GenCustCodeix_0\n"
     "click DLG_GENCUST ID_GenCustDataix_1\n"
     "escape DLG_GENCUST\n"
     "click DLG_GEN BTN_OK\n",
     1,
     [] {
         EXPECT_EQ(GenCustCodeix, 1);
         // Still the fresh 0: Escape dropped the click on ID_GenCustDataix_1.
         EXPECT_EQ(GenCustDataix, 0);
         // The click on the custom button counts even though the inner dialog was escaped, so the
         // outer OK stores 5 over the fresh 0.
         EXPECT_EQ(GenModelix, 5);
     }},
    // A record can carry values without a button: none is checked, nothing
    // else is touched, and OK keeps them.
    {"ValuesWithoutAButtonCheckNoneAndSurviveOk",
     [] {
         GenModelix = 7;
         GenFloatix = 6;
         GenCustDataix = 3;
         GenCustSegmix = 3;
     },
     "expect DLG_GEN ID_GenModelix_0 unchecked\n"
     "expect DLG_GEN ID_GenModelix_5 unchecked\n"
     "expect DLG_GEN ID_GenFloatix_0 unchecked\n"
     "expect DLG_GEN ID_GenFloatix_4 unchecked\n"
     "expect DLG_GEN ID_GenPascal unchecked\n"
     "expect DLG_GEN ID_GenPm unchecked\n"
     "click DLG_GEN ID_GenModelix_5\n"
     "expect DLG_GENCUST ID_GenCustDataix_0 unchecked\n"
     "expect DLG_GENCUST ID_GenCustDataix_1 unchecked\n"
     "expect DLG_GENCUST ID_GenCustDataix_2 unchecked\n"
     "expect DLG_GENCUST ID_GenCustSegmix_0 unchecked\n"
     "expect DLG_GENCUST ID_GenCustSegmix_2 unchecked\n"
     "click DLG_GENCUST BTN_OK\nclick DLG_GEN BTN_OK\n",
     1,
     [] {
         EXPECT_EQ(GenModelix, 5); // "Custom Model" was clicked
         // No button of this group is checked at OK, so there is no index to read and the 6 must
         // stay rather than be replaced by 0.
         EXPECT_EQ(GenFloatix, 6);
         EXPECT_EQ(GenPascal, 0);
         EXPECT_EQ(GenPm, 0);
         // The custom dialog's OK follows the same rule for its own groups, so both 3s survive it.
         EXPECT_EQ(GenCustDataix, 3);
         EXPECT_EQ(GenCustSegmix, 3);
     }},
};

// DialogTest supplies SetUp, so each row begins with StartFresh and its setup works on known
// values.
class CodeGeneration : public DialogTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(CodeGeneration, Run) {
    RunCase(GENPROC, DLG_GEN, GetParam());
}

// CaseName turns a row's name into part of the test's name, so row names must be unique and free
// of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, CodeGeneration, ::testing::ValuesIn(kCases), CaseName);

} // namespace
