// outf_list_test.cpp - the Output Files, Listing Options and Source Code
// Control dialogs: what they show, what OK reads, the field limits, the
// radio groups read as positions, DEFAULT, RESET and CANCEL, and a packing
// value without a button.
#include "harness.h"

#include <cstring>
#include <string>

namespace {

void ExpectOutputsCleared() {
    EXPECT_EQ(OutSrcList + OutMap + OutObjList + OutAsmList + OutComList, 0);
    for (const char *name : {OutSrcName, OutMapName, OutObjFname, OutObjName, OutExeName})
        EXPECT_STREQ(name, "");
}

const DialogCase kOutputCases[] = {
    {"ShowsTheStateAndOkKeepsIt",
     [] {
         OutMap = OutAsmList = 1;
         std::strcpy(OutSrcName, "a.lst");
         std::strcpy(OutExeName, "b.exe");
     },
     "expect 800 803 checked\nexpect 800 808 checked\nexpect 800 801 unchecked\n"
     "expect 800 807 unchecked\nexpect 800 802 text a.lst\nexpect 800 811 text b.exe\n"
     "click 800 1\n",
     1,
     [] {
         EXPECT_EQ(OutMap, 1);
         EXPECT_EQ(OutAsmList, 1);
         EXPECT_EQ(OutSrcList + OutObjList + OutComList, 0);
         EXPECT_STREQ(OutSrcName, "a.lst");
         EXPECT_STREQ(OutExeName, "b.exe");
         EXPECT_EQ(OutfActive, 0);
     }},
    {"ListingKindsExcludeEachOtherAndMayAllBeOff", nullptr,
     "click 800 807\nclick 800 808\nexpect 800 807 unchecked\nexpect 800 808 checked\n"
     "expect 800 809 unchecked\nclick 800 808\nexpect 800 808 unchecked\nclick 800 1\n",
     1, [] { EXPECT_EQ(OutObjList + OutAsmList + OutComList, 0); }},
    {"CombinedAfterAssembly", [] { OutAsmList = 1; },
     "click 800 809\nexpect 800 808 unchecked\nexpect 800 807 unchecked\nclick 800 1\n", 1,
     [] {
         EXPECT_EQ(OutComList, 1);
         EXPECT_EQ(OutAsmList, 0);
     }},
    {"CancelKeepsTheState", [] { std::strcpy(OutMapName, "m.map"); },
     "text 800 804 other.map\nclick 800 801\nclick 800 2\n", 0,
     [] {
         EXPECT_STREQ(OutMapName, "m.map");
         EXPECT_EQ(OutSrcList, 0);
     }},
    {"CancelAfterDefaultKeepsTheDefaults",
     [] {
         OutSrcList = OutMap = OutComList = 1;
         std::strcpy(OutSrcName, "s");
         std::strcpy(OutMapName, "m");
         std::strcpy(OutObjFname, "o");
         std::strcpy(OutObjName, "x.obj");
         std::strcpy(OutExeName, "x.exe");
     },
     "click 800 282\nexpect 800 801 unchecked\nexpect 800 809 unchecked\n"
     "expect 800 802 text \nexpect 800 811 text \nclick 800 2\n",
     0, ExpectOutputsCleared},
    {"NamesTakeTwoHundredFiftyNineCharacters", nullptr,
     "text 800 805 " + std::string(260, 'n') + "\nexpect 800 805 text " + std::string(259, 'n') +
         "\ntext 800 810 x.obj\nclick 800 1\n",
     1,
     [] {
         EXPECT_EQ(std::string(OutObjFname), std::string(259, 'n'));
         EXPECT_STREQ(OutObjName, "x.obj");
     }},
    {"ResetChangesNothing", [] { OutMap = 1; },
     "click 800 281\nexpect 800 803 checked\nclick 800 1\n", 1, [] { EXPECT_EQ(OutMap, 1); }},
};

const DialogCase kListingCases[] = {
    {"LevelZero", nullptr, "click 900 902\nclick 900 1\n", 1, [] { EXPECT_EQ(LstWarnix, 0); }},
    {"LevelThree", nullptr, "expect 900 904 checked\nclick 900 905\nclick 900 1\n", 1,
     [] { EXPECT_EQ(LstWarnix, 3); }},
    {"ShowsTheStateAndOkKeepsIt",
     [] {
         LstWarnix = 1;
         std::strcpy(LstTitle, "T");
         std::strcpy(LstPage, "60");
     },
     "expect 900 903 checked\nexpect 900 904 unchecked\nexpect 900 908 text T\n"
     "expect 900 907 text 60\nclick 900 1\n",
     1,
     [] {
         EXPECT_EQ(LstWarnix, 1);
         EXPECT_STREQ(LstTitle, "T");
         EXPECT_STREQ(LstPage, "60");
         EXPECT_EQ(ListActive, 0);
     }},
    {"FieldLimitsAndTextAsTyped", nullptr,
     "text 900 906 1234\nexpect 900 906 text 123\ntext 900 907 ab\n"
     "text 900 908 " +
         std::string(100, 't') + "\nexpect 900 908 text " + std::string(99, 't') +
         "\ntext 900 909 sub\nclick 900 1\n",
     1,
     [] {
         EXPECT_STREQ(LstLine, "123");
         EXPECT_STREQ(LstPage, "ab");
         EXPECT_EQ(std::string(LstTitle), std::string(99, 't'));
         EXPECT_STREQ(LstSubTitle, "sub");
     }},
    {"CancelKeepsTheState", nullptr, "click 900 902\ntext 900 906 80\nclick 900 2\n", 0,
     [] {
         EXPECT_EQ(LstWarnix, 2);
         EXPECT_STREQ(LstLine, "");
     }},
    {"CancelAfterDefaultKeepsTheDefaults",
     [] {
         LstWarnix = 0;
         std::strcpy(LstLine, "80");
         std::strcpy(LstSubTitle, "s");
     },
     "click 900 282\nexpect 900 904 checked\nexpect 900 902 unchecked\nexpect 900 906 text \n"
     "expect 900 909 text \nclick 900 2\n",
     0,
     [] {
         EXPECT_EQ(LstWarnix, 2);
         EXPECT_STREQ(LstLine, "");
         EXPECT_STREQ(LstSubTitle, "");
     }},
    {"ResetChangesNothing", [] { LstWarnix = 3; },
     "click 900 281\nexpect 900 905 checked\nclick 900 1\n", 1, [] { EXPECT_EQ(LstWarnix, 3); }},
};

const DialogCase kSourceCases[] = {
    {"Byte", nullptr, "expect 1000 1007 checked\nclick 1000 1005\nclick 1000 1\n", 1,
     [] { EXPECT_EQ(SctlPackix, 0); }},
    {"DWord", [] { SctlPackix = 0; }, "click 1000 1007\nclick 1000 1\n", 1,
     [] { EXPECT_EQ(SctlPackix, 2); }},
    {"ShowsTheStateAndReadsTheBoxes",
     [] {
         SctlConly = SctlCaseI = 1;
         SctlPackix = 1;
     },
     "expect 1000 1006 checked\nexpect 1000 1008 checked\nexpect 1000 1010 checked\n"
     "expect 1000 1001 unchecked\nclick 1000 1002\nclick 1000 1001\nclick 1000 1\n",
     1,
     [] {
         EXPECT_EQ(SctlPackix, 1);
         EXPECT_EQ(SctlConly, 1);
         EXPECT_EQ(SctlSyntax, 1); // with compile only: the boxes are independent
         EXPECT_EQ(SctlDext, 1);
         EXPECT_EQ(SctlCaseI, 1);
         EXPECT_EQ(SctlDecl + SctlJ, 0);
         EXPECT_EQ(SctlActive, 0);
     }},
    // 1005 + 3 would be "Compile Only": no button is checked and OK keeps 3.
    {"PackingThreeChecksNoButtonAndIsKept", [] { SctlPackix = 3; },
     "expect 1000 1005 unchecked\nexpect 1000 1006 unchecked\nexpect 1000 1007 unchecked\n"
     "expect 1000 1008 unchecked\nclick 1000 1\n",
     1,
     [] {
         EXPECT_EQ(SctlPackix, 3);
         EXPECT_EQ(SctlConly, 0);
     }},
    {"PackingThreeReplacedByAPickedButton", [] { SctlPackix = 3; },
     "click 1000 1006\nclick 1000 1\n", 1, [] { EXPECT_EQ(SctlPackix, 1); }},
    {"CancelKeepsTheState", nullptr, "click 1000 1009\nclick 1000 1005\nclick 1000 2\n", 0,
     [] {
         EXPECT_EQ(SctlJ, 0);
         EXPECT_EQ(SctlPackix, 2);
     }},
    {"CancelAfterDefaultKeepsTheDefaults",
     [] {
         SctlConly = SctlSyntax = SctlDecl = SctlDext = SctlJ = SctlCaseI = 1;
         SctlPackix = 3;
     },
     "click 1000 282\nexpect 1000 1007 checked\nexpect 1000 1008 unchecked\n"
     "expect 1000 1001 unchecked\nclick 1000 2\n",
     0,
     [] {
         EXPECT_EQ(SctlConly + SctlSyntax + SctlDecl + SctlDext + SctlJ + SctlCaseI, 0);
         EXPECT_EQ(SctlPackix, 2);
     }},
    {"ResetChangesNothing", [] { SctlDecl = 1; },
     "click 1000 281\nexpect 1000 1003 checked\nclick 1000 1\n", 1, [] { EXPECT_EQ(SctlDecl, 1); }},
};

class OutputFiles : public DialogTest, public ::testing::WithParamInterface<DialogCase> {};
class ListingOptions : public DialogTest, public ::testing::WithParamInterface<DialogCase> {};
class SourceCodeControl : public DialogTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(OutputFiles, Run) {
    RunCase(OUTFPROC, DLG_OUTF, GetParam());
}
TEST_P(ListingOptions, Run) {
    RunCase(LISTPROC, DLG_LIST, GetParam());
}
TEST_P(SourceCodeControl, Run) {
    RunCase(SCTLPROC, DLG_SCTL, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputFiles, ::testing::ValuesIn(kOutputCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Cases, ListingOptions, ::testing::ValuesIn(kListingCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Cases, SourceCodeControl, ::testing::ValuesIn(kSourceCases), CaseName);

} // namespace
