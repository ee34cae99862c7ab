// outf_list_test.cpp - the Output Files, Listing Options and Source Code
// Control dialogs: what they show, what OK reads, the field limits, the
// radio groups read as positions, DEFAULT, RESET and CANCEL, and a packing
// value without a button.
#include "harness.h"

#include <cstring>
#include <string>

namespace {

// Has the signature of a case's check, so the table can name it directly instead of wrapping it in
// a lambda.
void ExpectOutputsCleared() {
    // The switches are 0 or 1, so a zero sum means all five are off. A failure shows the total but
    // not which one was on.
    EXPECT_EQ(OutSrcList + OutMap + OutObjList + OutAsmList + OutComList, 0);
    for (const char *name : {OutSrcName, OutMapName, OutObjFname, OutObjName, OutExeName})
        EXPECT_STREQ(name, "");
}

// A nullptr setup runs the script on the fixture's starting state: all listing switches off and
// the names empty.
const DialogCase kOutputCases[] = {
    {"ShowsTheStateAndOkKeepsIt",
     [] {
         // Two switches and two names are set and the rest left alone, so a control wired to the
         // wrong variable shows up in the script or in the check.
         OutMap = OutAsmList = 1;
         std::strcpy(OutSrcName, "a.lst");
         std::strcpy(OutExeName, "b.exe");
     },
     "expect DLG_OUTF ID_OutMap checked\n"
     "expect DLG_OUTF ID_OutAsmList checked\n"
     "expect DLG_OUTF ID_OutSrcList unchecked\n"
     "expect DLG_OUTF ID_OutObjList unchecked\n"
     "expect DLG_OUTF ID_OutSrcName text a.lst\n"
     "expect DLG_OUTF ID_OutExeName text b.exe\n"
     "click DLG_OUTF BTN_OK\n",
     1,
     [] {
         EXPECT_EQ(OutMap, 1);
         EXPECT_EQ(OutAsmList, 1);
         // OK reads the unchecked boxes too; none of them may pick up the state of a neighbour.
         EXPECT_EQ(OutSrcList + OutObjList + OutComList, 0);
         EXPECT_STREQ(OutSrcName, "a.lst");
         EXPECT_STREQ(OutExeName, "b.exe");
         // The flag has to be back at 0 once the dialog is closed.
         EXPECT_EQ(OutfActive, 0);
     }},
    {"ListingKindsExcludeEachOtherAndMayAllBeOff", nullptr,
     "click DLG_OUTF ID_OutObjList\n"
     "click DLG_OUTF ID_OutAsmList\n"
     "expect DLG_OUTF ID_OutObjList unchecked\n"
     "expect DLG_OUTF ID_OutAsmList checked\n"
     "expect DLG_OUTF ID_OutComList unchecked\n"
     "click DLG_OUTF ID_OutAsmList\n"
     "expect DLG_OUTF ID_OutAsmList unchecked\n"
     "click DLG_OUTF BTN_OK\n",
     1, [] { EXPECT_EQ(OutObjList + OutAsmList + OutComList, 0); }},
    {"CombinedAfterAssembly", [] { OutAsmList = 1; },
     "click DLG_OUTF ID_OutComList\n"
     "expect DLG_OUTF ID_OutAsmList unchecked\n"
     "expect DLG_OUTF ID_OutObjList unchecked\n"
     "click DLG_OUTF BTN_OK\n",
     1,
     [] {
         // Assembly was on from the setup and was never clicked. Choosing combined must clear it
         // in the stored state as well as in the box.
         EXPECT_EQ(OutComList, 1);
         EXPECT_EQ(OutAsmList, 0);
     }},
    {"CancelKeepsTheState", [] { std::strcpy(OutMapName, "m.map"); },
     "text DLG_OUTF ID_OutMapName other.map\n"
     "click DLG_OUTF ID_OutSrcList\n"
     "click DLG_OUTF BTN_CANCEL\n",
     0,
     [] {
         // Typed text and clicks stay in the controls until OK reads them, so CANCEL loses both.
         // The Optimization dialog differs: there a click is stored at once.
         EXPECT_STREQ(OutMapName, "m.map");
         EXPECT_EQ(OutSrcList, 0);
     }},
    {"CancelAfterDefaultKeepsTheDefaults",
     [] {
         // Just one listing kind is set, since the three exclude each other. All five names are
         // filled so that the check can show each of them emptied.
         OutSrcList = OutMap = OutComList = 1;
         std::strcpy(OutSrcName, "s");
         std::strcpy(OutMapName, "m");
         std::strcpy(OutObjFname, "o");
         std::strcpy(OutObjName, "x.obj");
         std::strcpy(OutExeName, "x.exe");
     },
     "click DLG_OUTF BTN_DEFAULT\n"
     "expect DLG_OUTF ID_OutSrcList unchecked\n"
     "expect DLG_OUTF ID_OutComList unchecked\n"
     "expect DLG_OUTF ID_OutSrcName text \n"
     "expect DLG_OUTF ID_OutExeName text \n"
     "click DLG_OUTF BTN_CANCEL\n",
     0, ExpectOutputsCleared},
    {"NamesTakeTwoHundredFiftyNineCharacters", nullptr,
     "text DLG_OUTF ID_OutObjFname " + std::string(260, 'n') +
         "\n"
         "expect DLG_OUTF ID_OutObjFname text " +
         std::string(259, 'n') + "\ntext DLG_OUTF ID_OutObjName x.obj\nclick DLG_OUTF BTN_OK\n",
     1,
     [] {
         // The script types 260 characters and the field takes 259, so the last one is lost. The
         // limit counts characters without the terminating null.
         EXPECT_EQ(std::string(OutObjFname), std::string(259, 'n'));
         EXPECT_STREQ(OutObjName, "x.obj");
     }},
    {"ResetChangesNothing", [] { OutMap = 1; },
     "click DLG_OUTF BTN_RESET\n"
     "expect DLG_OUTF ID_OutMap checked\n"
     "click DLG_OUTF BTN_OK\n",
     1, [] { EXPECT_EQ(OutMap, 1); }},
};

// LstWarnix is the position of the checked button, 0 to 3. It starts at 2, which is why LevelThree
// finds button 2 checked without a setup.
const DialogCase kListingCases[] = {
    {"LevelZero", nullptr,
     "click DLG_LIST ID_LstWarnix_0\n"
     "click DLG_LIST BTN_OK\n",
     1, [] { EXPECT_EQ(LstWarnix, 0); }},
    {"LevelThree", nullptr,
     "expect DLG_LIST ID_LstWarnix_2 checked\n"
     "click DLG_LIST ID_LstWarnix_3\n"
     "click DLG_LIST BTN_OK\n",
     1, [] { EXPECT_EQ(LstWarnix, 3); }},
    {"ShowsTheStateAndOkKeepsIt",
     [] {
         // Level 1 differs from the starting level 2, so a checked button 1 proves that the dialog
         // showed the stored value.
         LstWarnix = 1;
         std::strcpy(LstTitle, "T");
         std::strcpy(LstPage, "60");
     },
     "expect DLG_LIST ID_LstWarnix_1 checked\n"
     "expect DLG_LIST ID_LstWarnix_2 unchecked\n"
     "expect DLG_LIST ID_LstTitle text T\n"
     "expect DLG_LIST ID_LstPage text 60\nclick DLG_LIST BTN_OK\n",
     1,
     [] {
         EXPECT_EQ(LstWarnix, 1);
         EXPECT_STREQ(LstTitle, "T");
         EXPECT_STREQ(LstPage, "60");
         EXPECT_EQ(ListActive, 0);
     }},
    {"FieldLimitsAndTextAsTyped", nullptr,
     "text DLG_LIST ID_LstLine 1234\n"
     "expect DLG_LIST ID_LstLine text 123\n"
     "text DLG_LIST ID_LstPage ab\n"
     "text DLG_LIST ID_LstTitle " +
         std::string(100, 't') + "\nexpect DLG_LIST ID_LstTitle text " + std::string(99, 't') +
         "\ntext DLG_LIST ID_LstSubTitle sub\nclick DLG_LIST BTN_OK\n",
     1,
     [] {
         // The field takes three characters: of 1234 the final 4 is dropped.
         EXPECT_STREQ(LstLine, "123");
         // The page length is stored as text exactly as typed; letters are neither refused nor
         // converted.
         EXPECT_STREQ(LstPage, "ab");
         // The same cut at a larger limit: 100 characters typed, 99 kept.
         EXPECT_EQ(std::string(LstTitle), std::string(99, 't'));
         EXPECT_STREQ(LstSubTitle, "sub");
     }},
    {"CancelKeepsTheState", nullptr,
     "click DLG_LIST ID_LstWarnix_0\n"
     "text DLG_LIST ID_LstLine 80\n"
     "click DLG_LIST BTN_CANCEL\n",
     0,
     [] {
         // The click on level 0 was never read, so the starting level 2 remains.
         EXPECT_EQ(LstWarnix, 2);
         EXPECT_STREQ(LstLine, "");
     }},
    {"CancelAfterDefaultKeepsTheDefaults",
     [] {
         // Each value differs from its default (level 2 and empty texts), so the check can tell
         // whether DEFAULT wrote it.
         LstWarnix = 0;
         std::strcpy(LstLine, "80");
         std::strcpy(LstSubTitle, "s");
     },
     "click DLG_LIST BTN_DEFAULT\n"
     "expect DLG_LIST ID_LstWarnix_2 checked\n"
     "expect DLG_LIST ID_LstWarnix_0 unchecked\n"
     "expect DLG_LIST ID_LstLine text \n"
     "expect DLG_LIST ID_LstSubTitle text \nclick DLG_LIST BTN_CANCEL\n",
     0,
     [] {
         // DEFAULT writes the variables at once rather than just refilling the controls, and the
         // CANCEL that follows does not undo it.
         EXPECT_EQ(LstWarnix, 2);
         EXPECT_STREQ(LstLine, "");
         EXPECT_STREQ(LstSubTitle, "");
     }},
    {"ResetChangesNothing", [] { LstWarnix = 3; },
     "click DLG_LIST BTN_RESET\n"
     "expect DLG_LIST ID_LstWarnix_3 checked\n"
     "click DLG_LIST BTN_OK\n",
     1, [] { EXPECT_EQ(LstWarnix, 3); }},
};

// SctlPackix is a button position from 0 to 2, not a size in bytes, and starts at 2. The DWord
// case therefore sets 0 first; otherwise its click would change nothing.
const DialogCase kSourceCases[] = {
    {"Byte", nullptr,
     "expect DLG_SCTL ID_SctlPackix_2 checked\n"
     "click DLG_SCTL ID_SctlPackix_0\n"
     "click DLG_SCTL BTN_OK\n",
     1, [] { EXPECT_EQ(SctlPackix, 0); }},
    {"DWord", [] { SctlPackix = 0; }, "click DLG_SCTL ID_SctlPackix_2\nclick DLG_SCTL BTN_OK\n", 1,
     [] { EXPECT_EQ(SctlPackix, 2); }},
    {"ShowsTheStateAndReadsTheBoxes",
     [] {
         // Position 1 is neither the start nor an end of the group, so showing it depends on the
         // stored value being read.
         SctlConly = SctlCaseI = 1;
         SctlPackix = 1;
     },
     "expect DLG_SCTL ID_SctlPackix_1 checked\n"
     "expect DLG_SCTL ID_SctlConly checked\n"
     "expect DLG_SCTL ID_SctlCaseI checked\n"
     "expect DLG_SCTL ID_SctlDext unchecked\n"
     "click DLG_SCTL ID_SctlSyntax\n"
     "click DLG_SCTL ID_SctlDext\n"
     "click DLG_SCTL BTN_OK\n",
     1,
     [] {
         // Values from the setup and values from the clicks must both survive the same OK:
         // packing, SctlConly and SctlCaseI were loaded, SctlSyntax and SctlDext were clicked.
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
     "expect DLG_SCTL ID_SctlPackix_0 unchecked\n"
     "expect DLG_SCTL ID_SctlPackix_1 unchecked\n"
     "expect DLG_SCTL ID_SctlPackix_2 unchecked\n"
     "expect DLG_SCTL ID_SctlConly unchecked\nclick DLG_SCTL BTN_OK\n",
     1,
     [] {
         // With no button checked there is no position to read, so OK has to leave the variable
         // alone instead of storing a default.
         EXPECT_EQ(SctlPackix, 3);
         EXPECT_EQ(SctlConly, 0);
     }},
    {"PackingThreeReplacedByAPickedButton", [] { SctlPackix = 3; },
     "click DLG_SCTL ID_SctlPackix_1\n"
     "click DLG_SCTL BTN_OK\n",
     1, [] { EXPECT_EQ(SctlPackix, 1); }},
    {"CancelKeepsTheState", nullptr,
     "click DLG_SCTL ID_SctlJ\n"
     "click DLG_SCTL ID_SctlPackix_0\n"
     "click DLG_SCTL BTN_CANCEL\n",
     0,
     [] {
         // Both clicks are discarded: the box was off and the packing was 2 before the dialog
         // opened.
         EXPECT_EQ(SctlJ, 0);
         EXPECT_EQ(SctlPackix, 2);
     }},
    {"CancelAfterDefaultKeepsTheDefaults",
     [] {
         // All six boxes are on and the packing has no button of its own. DEFAULT has to replace
         // even such a value with 2.
         SctlConly = SctlSyntax = SctlDecl = SctlDext = SctlJ = SctlCaseI = 1;
         SctlPackix = 3;
     },
     "click DLG_SCTL BTN_DEFAULT\n"
     "expect DLG_SCTL ID_SctlPackix_2 checked\n"
     "expect DLG_SCTL ID_SctlConly unchecked\n"
     "expect DLG_SCTL ID_SctlDext unchecked\nclick DLG_SCTL BTN_CANCEL\n",
     0,
     [] {
         // As in the other two dialogs of this file, the defaults are already stored when CANCEL
         // closes the dialog.
         EXPECT_EQ(SctlConly + SctlSyntax + SctlDecl + SctlDext + SctlJ + SctlCaseI, 0);
         EXPECT_EQ(SctlPackix, 2);
     }},
    {"ResetChangesNothing", [] { SctlDecl = 1; },
     "click DLG_SCTL BTN_RESET\n"
     "expect DLG_SCTL ID_SctlDecl checked\n"
     "click DLG_SCTL BTN_OK\n",
     1, [] { EXPECT_EQ(SctlDecl, 1); }},
};

// Three classes keep the suites apart: the tables share case names such as ResetChangesNothing,
// and a test is identified by suite and name together.
class OutputFiles : public DialogTest, public ::testing::WithParamInterface<DialogCase> {};
class ListingOptions : public DialogTest, public ::testing::WithParamInterface<DialogCase> {};
class SourceCodeControl : public DialogTest, public ::testing::WithParamInterface<DialogCase> {};

// The procedure, the template and the table belong together: the scripts in kOutputCases address
// DLG_OUTF by name, so a case placed in another table would look for the wrong dialog.
TEST_P(OutputFiles, Run) {
    RunCase(OUTFPROC, DLG_OUTF, GetParam());
}
TEST_P(ListingOptions, Run) {
    RunCase(LISTPROC, DLG_LIST, GetParam());
}
TEST_P(SourceCodeControl, Run) {
    RunCase(SCTLPROC, DLG_SCTL, GetParam());
}

// Each table is bound to the suite that opens its dialog. A new entry in a table becomes a test
// without further code here.
INSTANTIATE_TEST_SUITE_P(Cases, OutputFiles, ::testing::ValuesIn(kOutputCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Cases, ListingOptions, ::testing::ValuesIn(kListingCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Cases, SourceCodeControl, ::testing::ValuesIn(kSourceCases), CaseName);

} // namespace
