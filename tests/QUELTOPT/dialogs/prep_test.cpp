// prep_test.cpp - the Preprocessor Options dialog: the editors filled from
// the lists and read back line by line within the capacities, empty lines,
// lines longer than an entry, the exclusive listing boxes, DEFAULT, RESET
// and CANCEL.
#include "harness.h"

#include <cstring>
#include <string>

namespace {

void SetList(char (*entries)[PREP_ENTRY_SIZE], SHORT &count,
             std::initializer_list<const char *> items) {
    count = 0;
    for (const char *item : items)
        std::strcpy(entries[count++], item);
}

// "P1\nP2\n...Pn" as the script types it.
std::string Lines(const char *prefix, int n) {
    std::string out;
    for (int i = 1; i <= n; ++i)
        out += std::string(i > 1 ? "\\n" : "") + prefix + std::to_string(i);
    return out;
}

const std::string kLongX(300, 'x');
const std::string kLongY(300, 'y');

const DialogCase kCases[] = {
    {"ShowsTheListsAndSwitches",
     [] {
         SetList(PrepIncludeDir, PrepInclCount, {"A\r\n", "B\r\n"});
         SetList(PrepDefines, PrepDefCount, {"X=1\r\n"});
         boolPrepComment = 1;
         boolListSONL = 1;
     },
     "expect 700 708 text A\\nB\\n\nexpect 700 709 text X=1\\n\nexpect 700 710 text \n"
     "expect 700 705 checked\nexpect 700 704 checked\nexpect 700 702 unchecked\nclick 700 1\n",
     1,
     [] {
         // The editor ends with a line break, so its last line is empty.
         ASSERT_EQ(PrepInclCount, 3);
         EXPECT_STREQ(PrepIncludeDir[0], "A\r\n");
         EXPECT_STREQ(PrepIncludeDir[1], "B\r\n");
         EXPECT_STREQ(PrepIncludeDir[2], "");
         EXPECT_EQ(PrepDefCount, 2);
         EXPECT_EQ(PrepUnDefCount, 0);
         EXPECT_EQ(boolPrepComment, 1);
         EXPECT_EQ(boolListSONL, 1);
         EXPECT_EQ(PrepActive, 0);
     }},
    {"LinesBeyondTheCapacitiesAreDropped", nullptr,
     "text 700 708 " + Lines("I", 16) + "\ntext 700 709 " + Lines("D", 17) + "\ntext 700 710 " +
         Lines("U", 6) + "\nclick 700 1\n",
     1,
     [] {
         ASSERT_EQ(PrepInclCount, 15);
         EXPECT_STREQ(PrepIncludeDir[14], "I15\r\n");
         ASSERT_EQ(PrepDefCount, 15);
         EXPECT_STREQ(PrepDefines[0], "D1\r\n");
         ASSERT_EQ(PrepUnDefCount, 5);
         EXPECT_STREQ(PrepUndefines[4], "U5\r\n");
     }},
    {"EmptyLinesGiveEmptyEntriesAndALastLineKeepsItsEnd", nullptr,
     "text 700 709 A\\n\\nB\\n\ntext 700 708 C\\nD\nclick 700 1\n", 1,
     [] {
         ASSERT_EQ(PrepDefCount, 4);
         EXPECT_STREQ(PrepDefines[0], "A\r\n");
         EXPECT_STREQ(PrepDefines[1], "\r\n");
         EXPECT_STREQ(PrepDefines[2], "B\r\n");
         EXPECT_STREQ(PrepDefines[3], "");
         ASSERT_EQ(PrepInclCount, 2);
         EXPECT_STREQ(PrepIncludeDir[1], "D");
     }},
    // An entry holds 259 characters with the line break: a longer line keeps
    // its start and its break, and the next line stays a line of its own.
    {"LongerLinesAreCutAndKeepTheirBreak", nullptr,
     "text 700 708 " + kLongX + "\\nB\\n" + kLongY + "\nclick 700 1\n", 1,
     [] {
         ASSERT_EQ(PrepInclCount, 3);
         EXPECT_EQ(std::string(PrepIncludeDir[0]), std::string(257, 'x') + "\r\n");
         EXPECT_STREQ(PrepIncludeDir[1], "B\r\n");
         EXPECT_EQ(std::string(PrepIncludeDir[2]), std::string(259, 'y'));
     }},
    {"LinesAtTheEntrySizeAreKeptWhole", nullptr,
     "text 700 710 " + std::string(257, 'a') + "\\n" + std::string(258, 'b') + "\\n" +
         std::string(259, 'c') + "\nclick 700 1\n",
     1,
     [] {
         ASSERT_EQ(PrepUnDefCount, 3);
         EXPECT_EQ(std::string(PrepUndefines[0]), std::string(257, 'a') + "\r\n");
         EXPECT_EQ(std::string(PrepUndefines[1]), std::string(257, 'b') + "\r\n");
         EXPECT_EQ(std::string(PrepUndefines[2]), std::string(259, 'c'));
     }},
    {"ListingBoxesExcludeEachOtherAndMayAllBeOff", [] { boolLstFile = 1; },
     "click 700 703\nexpect 700 702 unchecked\nclick 700 704\nexpect 700 703 unchecked\n"
     "expect 700 704 checked\nclick 700 704\nexpect 700 704 unchecked\nclick 700 1\n",
     1, [] { EXPECT_EQ(boolLstFile + boolListSOWL + boolListSONL, 0); }},
    {"ListingBoxTurnedOnWinsAtOk", [] { boolLstFile = 1; }, "click 700 703\nclick 700 1\n", 1,
     [] {
         EXPECT_EQ(boolLstFile, 0);
         EXPECT_EQ(boolListSOWL, 1);
     }},
    {"CancelKeepsTheOldLists", [] { SetList(PrepIncludeDir, PrepInclCount, {"A\r\n"}); },
     "text 700 708 Z\\n\nclick 700 705\nclick 700 2\n", 0,
     [] {
         ASSERT_EQ(PrepInclCount, 1);
         EXPECT_STREQ(PrepIncludeDir[0], "A\r\n");
         EXPECT_EQ(boolPrepComment, 0);
     }},
    {"CancelAfterDefaultLeavesEverythingEmpty",
     [] {
         SetList(PrepIncludeDir, PrepInclCount, {"A\r\n", "B\r\n"});
         SetList(PrepDefines, PrepDefCount, {"X\r\n"});
         SetList(PrepUndefines, PrepUnDefCount, {"Y\r\n"});
         boolListSOWL = boolPrepComment = boolPrepExclude = boolPrepUndAll = 1;
     },
     "click 700 282\nexpect 700 708 text \nexpect 700 709 text \nexpect 700 710 text \n"
     "expect 700 703 unchecked\nexpect 700 707 unchecked\nclick 700 2\n",
     0,
     [] {
         EXPECT_EQ(PrepInclCount + PrepDefCount + PrepUnDefCount, 0);
         EXPECT_EQ(boolListSOWL + boolPrepComment + boolPrepExclude + boolPrepUndAll, 0);
         EXPECT_STREQ(PrepIncludeDir[0], "A\r\n"); // kept, no longer counted
     }},
    {"ResetChangesNothing", [] { SetList(PrepDefines, PrepDefCount, {"X\r\n"}); },
     "click 700 281\nexpect 700 709 text X\\n\nclick 700 2\n", 0,
     [] { EXPECT_EQ(PrepDefCount, 1); }},
    {"CountsBeyondTheCapacityShowOnlyTheList",
     [] {
         SetList(PrepUndefines, PrepUnDefCount, {"U0\r\n", "U1\r\n", "U2\r\n", "U3\r\n", "U4\r\n"});
         PrepUnDefCount = 9;
         PrepInclCount = -2;
     },
     "expect 700 710 text U0\\nU1\\nU2\\nU3\\nU4\\n\nexpect 700 708 text \nclick 700 2\n", 0,
     nullptr},
};

class Preprocessor : public DialogTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(Preprocessor, Run) {
    RunCase(PREPPROC, DLG_PREP, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, Preprocessor, ::testing::ValuesIn(kCases), CaseName);

// Reopening shows the lists as last accepted, empty and cut lines included.
TEST_F(DialogTest, PreprocessorReopensWithTheAcceptedLines) {
    DialogRun first =
        RunDialog(PREPPROC, DLG_PREP, "text 700 708 A\\n\\n" + kLongX + "\\nB\nclick 700 1\n");
    ASSERT_EQ(first.error, "");
    DialogRun second =
        RunDialog(PREPPROC, DLG_PREP,
                  "expect 700 708 text A\\n\\n" + std::string(257, 'x') + "\\nB\nclick 700 1\n");
    EXPECT_EQ(second.error, "");
    EXPECT_EQ(PrepInclCount, 4);
}

} // namespace
