// gen_test.cpp - the Code Generation Options and Custom Storage Model
// dialogs: reading back at OK, the threshold field, DEFAULT and CANCEL, the
// custom model opened on every click, and values no button stands for.
#include "harness.h"

#include <cstring>

namespace {

void ExpectCodeGenDefaults() {
    EXPECT_EQ(GenModelix, 0);
    EXPECT_EQ(GenFloatix, 3);
    EXPECT_EQ(GenPascal + GenPm + GenNstack + GenConst + Genthresh, 0);
    EXPECT_STREQ(Genthreshamount, "");
}

const DialogCase kCases[] = {
    {"OpensWithTheDefaultsAndOkKeepsThem", nullptr,
     "expect 400 401 checked\nexpect 400 402 unchecked\nexpect 400 411 checked\n"
     "expect 400 408 unchecked\nexpect 400 414 unchecked\nexpect 400 416 unchecked\n"
     "expect 400 418 unchecked\nexpect 400 419 text \nclick 400 1\n",
     1,
     [] {
         ExpectCodeGenDefaults();
         EXPECT_EQ(CGenActive, 0);
     }},
    {"OkReadsTheGroupsAndBoxes", nullptr,
     "click 400 404\nclick 400 409\nclick 400 414\nclick 400 417\nclick 400 416\n"
     "expect 400 401 unchecked\nexpect 400 411 unchecked\nclick 400 1\n",
     1,
     [] {
         EXPECT_EQ(GenModelix, 3);
         EXPECT_EQ(GenFloatix, 1);
         EXPECT_EQ(GenPascal, 1);
         EXPECT_EQ(GenConst, 1);
         EXPECT_EQ(GenNstack, 1);
         EXPECT_EQ(GenPm, 0);
     }},
    {"ThresholdTypedWithTheBoxOffIsDropped", [] { std::strcpy(Genthreshamount, "77"); },
     "expect 400 419 text 77\ntext 400 419 4096\nclick 400 1\n", 1,
     [] {
         EXPECT_EQ(Genthresh, 0);
         EXPECT_STREQ(Genthreshamount, "");
     }},
    {"ThresholdTakesEightCharactersOfAnyText", nullptr,
     "click 400 418\ntext 400 419 12ab56789\nexpect 400 419 text 12ab5678\nclick 400 1\n", 1,
     [] {
         EXPECT_EQ(Genthresh, 1);
         EXPECT_STREQ(Genthreshamount, "12ab5678");
     }},
    {"CancelAfterChangesKeepsTheState", nullptr,
     "click 400 405\nclick 400 415\nclick 400 418\ntext 400 419 9\nclick 400 2\n", 0,
     [] {
         ExpectCodeGenDefaults();
         EXPECT_EQ(CGenActive, 0);
     }},
    {"CancelAfterDefaultKeepsTheDefaults",
     [] {
         GenModelix = 3;
         GenFloatix = 0;
         GenPascal = GenPm = GenNstack = GenConst = Genthresh = 1;
         std::strcpy(Genthreshamount, "50");
         GenCustDataix = 2;
     },
     "click 400 282\nexpect 400 401 checked\nexpect 400 404 unchecked\nexpect 400 411 checked\n"
     "expect 400 408 unchecked\nexpect 400 414 unchecked\nexpect 400 418 unchecked\n"
     "expect 400 419 text \nclick 400 2\n",
     0,
     [] {
         ExpectCodeGenDefaults();
         EXPECT_EQ(GenCustDataix, 2);
     }},
    {"ResetChangesNothing", [] { GenPm = 1; },
     "click 400 281\nexpect 400 415 checked\nexpect 400 401 checked\nclick 400 1\n", 1,
     [] {
         EXPECT_EQ(GenPm, 1);
         EXPECT_EQ(GenModelix, 0);
     }},
    // Custom Model already selected: its click still opens the dialog, and
    // its OK stores although the Code Generation dialog is cancelled.
    {"CustomModelOpensOnEveryClickAndStoresAtItsOk", [] { GenModelix = 5; },
     "expect 400 406 checked\nclick 400 406\nexpect 500 502 checked\nexpect 500 505 checked\n"
     "expect 500 509 checked\nclick 500 503\nclick 500 507\nclick 500 511\nclick 500 1\n"
     "click 400 406\nexpect 500 503 checked\nexpect 500 502 unchecked\nexpect 500 507 checked\n"
     "expect 500 511 checked\nescape 500\nclick 400 2\n",
     0,
     [] {
         EXPECT_EQ(GenCustCodeix, 1);
         EXPECT_EQ(GenCustDataix, 2);
         EXPECT_EQ(GenCustSegmix, 2);
         EXPECT_EQ(GenModelix, 5);
     }},
    {"EscapeInCustomModelKeepsTheChoices", [] { GenCustCodeix = 1; },
     "click 400 406\nexpect 500 503 checked\nclick 500 502\nclick 500 506\nescape 500\n"
     "click 400 1\n",
     1,
     [] {
         EXPECT_EQ(GenCustCodeix, 1);
         EXPECT_EQ(GenCustDataix, 0);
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
     "expect 400 401 unchecked\nexpect 400 406 unchecked\nexpect 400 408 unchecked\n"
     "expect 400 412 unchecked\nexpect 400 414 unchecked\nexpect 400 415 unchecked\n"
     "click 400 406\nexpect 500 505 unchecked\nexpect 500 506 unchecked\n"
     "expect 500 507 unchecked\nexpect 500 509 unchecked\nexpect 500 511 unchecked\n"
     "click 500 1\nclick 400 1\n",
     1,
     [] {
         EXPECT_EQ(GenModelix, 5); // "Custom Model" was clicked
         EXPECT_EQ(GenFloatix, 6);
         EXPECT_EQ(GenPascal, 0);
         EXPECT_EQ(GenPm, 0);
         EXPECT_EQ(GenCustDataix, 3);
         EXPECT_EQ(GenCustSegmix, 3);
     }},
};

class CodeGeneration : public DialogTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(CodeGeneration, Run) {
    RunCase(GENPROC, DLG_GEN, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, CodeGeneration, ::testing::ValuesIn(kCases), CaseName);

} // namespace
