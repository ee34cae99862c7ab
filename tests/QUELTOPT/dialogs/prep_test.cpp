// prep_test.cpp - the Preprocessor Options dialog: the editors filled from
// the lists and read back line by line within the capacities, empty lines,
// lines longer than an entry, the exclusive listing boxes, DEFAULT, RESET
// and CANCEL.
#include "harness.h"

#include <cstring>
#include <string>

namespace {

// Items are copied as they are, so a caller writes the "\r\n" that the lists store with a line.
// Each must fit PREP_ENTRY_SIZE with its terminating null, and there must be no more items than
// the list has entries. Entries behind the new count keep their old text.
void SetList(char (*entries)[PREP_ENTRY_SIZE], SHORT &count,
             std::initializer_list<const char *> items) {
    // Serves as the write index in the loop and ends as the number of items.
    count = 0;
    for (const char *item : items)
        std::strcpy(entries[count++], item);
}

// "P1\nP2\n...Pn" as the script types it.
std::string Lines(const char *prefix, int n) {
    // The separator is a backslash and an n, not a real line break, which would end the script
    // command. Lines("U", 3) gives U1\nU2\nU3 with nothing after the last line.
    std::string out;
    for (int i = 1; i <= n; ++i)
        out += std::string(i > 1 ? "\\n" : "") + prefix + std::to_string(i);
    return out;
}

// Longer than the 259 characters of an entry, so both strings are always cut. They must stay above
// kCases, whose scripts are built from them during start-up in order of definition.
const std::string kLongX(300, 'x');
const std::string kLongY(300, 'y');

// The same text has two forms in these cases: scripts write a line break as \n, while the stored
// entries hold "\r\n".
const DialogCase kCases[] = {
    {"ShowsTheListsAndSwitches",
     [] {
         SetList(PrepIncludeDir, PrepInclCount, {"A\r\n", "B\r\n"});
         SetList(PrepDefines, PrepDefCount, {"X=1\r\n"});
         boolPrepComment = 1;
         boolListSONL = 1;
     },
     "expect DLG_PREP ID_PrepIncludeDir text A\\nB\\n\n"
     "expect DLG_PREP ID_PrepDefines text X=1\\n\n"
     "expect DLG_PREP ID_PrepUndefines text \n"
     "expect DLG_PREP ID_boolPrepComment checked\n"
     "expect DLG_PREP ID_boolListSONL checked\n"
     "expect DLG_PREP ID_boolLstFile unchecked\n"
     "click DLG_PREP BTN_OK\n",
     1,
     [] {
         // The editor ends with a line break, so its last line is empty.
         ASSERT_EQ(PrepInclCount, 3);
         EXPECT_STREQ(PrepIncludeDir[0], "A\r\n");
         EXPECT_STREQ(PrepIncludeDir[1], "B\r\n");
         EXPECT_STREQ(PrepIncludeDir[2], "");
         // One define was loaded and two are read back, again because of the empty line behind the
         // final break.
         EXPECT_EQ(PrepDefCount, 2);
         // An editor with no text at all gives no entry, not one empty entry.
         EXPECT_EQ(PrepUnDefCount, 0);
         EXPECT_EQ(boolPrepComment, 1);
         EXPECT_EQ(boolListSONL, 1);
         EXPECT_EQ(PrepActive, 0);
     }},
    {"LinesBeyondTheCapacitiesAreDropped", nullptr,
     "text DLG_PREP ID_PrepIncludeDir " + Lines("I", 16) +
         "\n"
         "text DLG_PREP ID_PrepDefines " +
         Lines("D", 17) +
         "\n"
         "text DLG_PREP ID_PrepUndefines " +
         Lines("U", 6) + "\nclick DLG_PREP BTN_OK\n",
     1,
     [] {
         // Sixteen lines are typed and the last is dropped; the defines lose two of seventeen in
         // the same way.
         ASSERT_EQ(PrepInclCount, 15);
         // The last kept line still has its break, because I16 followed it in the editor.
         EXPECT_STREQ(PrepIncludeDir[14], "I15\r\n");
         ASSERT_EQ(PrepDefCount, 15);
         EXPECT_STREQ(PrepDefines[0], "D1\r\n");
         // This list is shorter than the other two: five entries, so U6 is lost.
         ASSERT_EQ(PrepUnDefCount, 5);
         EXPECT_STREQ(PrepUndefines[4], "U5\r\n");
     }},
    {"EmptyLinesGiveEmptyEntriesAndALastLineKeepsItsEnd", nullptr,
     "text DLG_PREP ID_PrepDefines A\\n\\nB\\n\n"
     "text DLG_PREP ID_PrepIncludeDir C\\nD\n"
     "click DLG_PREP BTN_OK\n",
     1,
     [] {
         // A\n\nB\n counts as four lines: A, an empty one, B, and the empty one behind the last
         // break.
         ASSERT_EQ(PrepDefCount, 4);
         EXPECT_STREQ(PrepDefines[0], "A\r\n");
         // An empty line in the middle holds its break alone, while the empty last line below has
         // nothing in it.
         EXPECT_STREQ(PrepDefines[1], "\r\n");
         EXPECT_STREQ(PrepDefines[2], "B\r\n");
         EXPECT_STREQ(PrepDefines[3], "");
         ASSERT_EQ(PrepInclCount, 2);
         // No break was typed after D, and none is added.
         EXPECT_STREQ(PrepIncludeDir[1], "D");
     }},
    // An entry holds 259 characters with the line break: a longer line keeps
    // its start and its break, and the next line stays a line of its own.
    {"LongerLinesAreCutAndKeepTheirBreak", nullptr,
     "text DLG_PREP ID_PrepIncludeDir " + kLongX + "\\nB\\n" + kLongY +
         "\n"
         "click DLG_PREP BTN_OK\n",
     1,
     [] {
         ASSERT_EQ(PrepInclCount, 3);
         // 257 characters and the two of the break make 259. The other 43 are dropped and do not
         // spill into the next entry.
         EXPECT_EQ(std::string(PrepIncludeDir[0]), std::string(257, 'x') + "\r\n");
         EXPECT_STREQ(PrepIncludeDir[1], "B\r\n");
         // The last line has no break to keep, so all 259 places go to its text.
         EXPECT_EQ(std::string(PrepIncludeDir[2]), std::string(259, 'y'));
     }},
    {"LinesAtTheEntrySizeAreKeptWhole", nullptr,
     "text DLG_PREP ID_PrepUndefines " + std::string(257, 'a') + "\\n" + std::string(258, 'b') +
         "\\n" + std::string(259, 'c') + "\nclick DLG_PREP BTN_OK\n",
     1,
     [] {
         // The three lengths sit around the limit. 257 plus the break fits exactly; 258 plus the
         // break would be 260, so one b goes; 259 without a break fits again.
         ASSERT_EQ(PrepUnDefCount, 3);
         EXPECT_EQ(std::string(PrepUndefines[0]), std::string(257, 'a') + "\r\n");
         EXPECT_EQ(std::string(PrepUndefines[1]), std::string(257, 'b') + "\r\n");
         EXPECT_EQ(std::string(PrepUndefines[2]), std::string(259, 'c'));
     }},
    {"ListingBoxesExcludeEachOtherAndMayAllBeOff", [] { boolLstFile = 1; },
     "click DLG_PREP ID_boolListSOWL\n"
     "expect DLG_PREP ID_boolLstFile unchecked\n"
     "click DLG_PREP ID_boolListSONL\n"
     "expect DLG_PREP ID_boolListSOWL unchecked\n"
     "expect DLG_PREP ID_boolListSONL checked\n"
     "click DLG_PREP ID_boolListSONL\n"
     "expect DLG_PREP ID_boolListSONL unchecked\n"
     "click DLG_PREP BTN_OK\n",
     1, [] { EXPECT_EQ(boolLstFile + boolListSOWL + boolListSONL, 0); }},
    {"ListingBoxTurnedOnWinsAtOk", [] { boolLstFile = 1; },
     "click DLG_PREP ID_boolListSOWL\n"
     "click DLG_PREP BTN_OK\n",
     1,
     [] {
         // The box that was loaded on must be stored as off, although the script never clicks it.
         EXPECT_EQ(boolLstFile, 0);
         EXPECT_EQ(boolListSOWL, 1);
     }},
    {"CancelKeepsTheOldLists", [] { SetList(PrepIncludeDir, PrepInclCount, {"A\r\n"}); },
     "text DLG_PREP ID_PrepIncludeDir Z\\n\n"
     "click DLG_PREP ID_boolPrepComment\n"
     "click DLG_PREP BTN_CANCEL\n",
     0,
     [] {
         // The editor held Z and an empty last line, which OK would have stored as two entries;
         // CANCEL leaves the single old one.
         ASSERT_EQ(PrepInclCount, 1);
         EXPECT_STREQ(PrepIncludeDir[0], "A\r\n");
         EXPECT_EQ(boolPrepComment, 0);
     }},
    {"CancelAfterDefaultLeavesEverythingEmpty",
     [] {
         // All three lists and four switches are filled so that DEFAULT has something to empty
         // everywhere.
         SetList(PrepIncludeDir, PrepInclCount, {"A\r\n", "B\r\n"});
         SetList(PrepDefines, PrepDefCount, {"X\r\n"});
         SetList(PrepUndefines, PrepUnDefCount, {"Y\r\n"});
         boolListSOWL = boolPrepComment = boolPrepExclude = boolPrepUndAll = 1;
     },
     "click DLG_PREP BTN_DEFAULT\n"
     "expect DLG_PREP ID_PrepIncludeDir text \n"
     "expect DLG_PREP ID_PrepDefines text \n"
     "expect DLG_PREP ID_PrepUndefines text \n"
     "expect DLG_PREP ID_boolListSOWL unchecked\n"
     "expect DLG_PREP ID_boolPrepUndAll unchecked\n"
     "click DLG_PREP BTN_CANCEL\n",
     0,
     [] {
         // The counts are zero after CANCEL as well, so DEFAULT stored them itself.
         EXPECT_EQ(PrepInclCount + PrepDefCount + PrepUnDefCount, 0);
         EXPECT_EQ(boolListSOWL + boolPrepComment + boolPrepExclude + boolPrepUndAll, 0);
         EXPECT_STREQ(PrepIncludeDir[0], "A\r\n"); // kept, no longer counted
     }},
    {"ResetChangesNothing", [] { SetList(PrepDefines, PrepDefCount, {"X\r\n"}); },
     "click DLG_PREP BTN_RESET\n"
     "expect DLG_PREP ID_PrepDefines text X\\n\n"
     "click DLG_PREP BTN_CANCEL\n",
     0, [] { EXPECT_EQ(PrepDefCount, 1); }},
    {"CountsBeyondTheCapacityShowOnlyTheList",
     [] {
         // Fills the list to its capacity of five, so every entry that can be shown has known
         // text.
         SetList(PrepUndefines, PrepUnDefCount, {"U0\r\n", "U1\r\n", "U2\r\n", "U3\r\n", "U4\r\n"});
         // Has to follow SetList, which would set the count back to 5. With 9 the dialog must stop
         // at the fifth entry instead of reading past the list.
         PrepUnDefCount = 9;
         // A negative count must show an empty editor.
         PrepInclCount = -2;
     },
     "expect DLG_PREP ID_PrepUndefines text U0\\nU1\\nU2\\nU3\\nU4\\n\n"
     "expect DLG_PREP ID_PrepIncludeDir text \n"
     "click DLG_PREP BTN_CANCEL\n",
     0, nullptr},
};

class Preprocessor : public DialogTest, public ::testing::WithParamInterface<DialogCase> {};

// One body runs every entry of kCases; an entry without a check, such as the last, is judged by
// its script and result.
TEST_P(Preprocessor, Run) {
    RunCase(PREPPROC, DLG_PREP, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, Preprocessor, ::testing::ValuesIn(kCases), CaseName);

// Reopening shows the lists as last accepted, empty and cut lines included.
TEST_F(DialogTest, PreprocessorReopensWithTheAcceptedLines) {
    // Both runs are in one test because the second needs the lists that the first left in the
    // global variables.
    DialogRun first = RunDialog(PREPPROC, DLG_PREP,
                                "text DLG_PREP ID_PrepIncludeDir A\\n\\n" + kLongX +
                                    "\\nB\n"
                                    "click DLG_PREP BTN_OK\n");
    // Stops here on a script error, since the second run would then compare against lists that
    // were never accepted.
    ASSERT_EQ(first.error, "");
    DialogRun second =
        RunDialog(PREPPROC, DLG_PREP,
                  "expect DLG_PREP ID_PrepIncludeDir text A\\n\\n" + std::string(257, 'x') +
                      "\\nB\n"
                      "click DLG_PREP BTN_OK\n");
    EXPECT_EQ(second.error, "");
    // A, the empty line, the cut line and B. The count does not grow on the second OK because B
    // has no break behind it, and the cut line is not shortened again because 257 characters and
    // its break fit.
    EXPECT_EQ(PrepInclCount, 4);
}

} // namespace
