// parse_error_test.cpp - PARSEERROR over real list windows of the window
// system and real files in a temporary directory: both passes, the order of
// appended names, the three outputs, tags, and every way a call can fail.
#include "parserr.h"
#include "pmwin_hooks.h"
#include "queltopt.h"
#include "work_dir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// A handle no tag can have (its offset byte is not 0): marks lines untouched.
constexpr ULONG OLD = 0x00AB0000u;
// What every output holds before a call; no expected result uses this value, so an output that
// still has it was not written.
constexpr uint16_t UNSET = 0xBEEF;

LONG send(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2 = 0) {
    return LONGFROMMR(WinSendMsg(h, msg, mp1, mp2));
}

// Items go in at the end one by one, so item i of the vector is line i of the list. The caller
// owns the window; the fixture destroys it in TearDown.
HWND makeList(const Texts &items) {
    HWND h = PmCreateListWindow(0, 1);
    for (const std::string &t : items)
        send(h, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(t.c_str()));
    return h;
}

// Reads the list back in index order, so a result can be compared with the expected names and
// their positions in one step.
Texts texts(HWND h) {
    Texts out;
    char buf[1024];
    for (LONG i = 0; i < send(h, LM_QUERYITEMCOUNT, 0); ++i) {
        send(h, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof buf), MPFROMP(buf));
        out.emplace_back(buf);
    }
    return out;
}

std::vector<ULONG> tags(HWND h) {
    std::vector<ULONG> out;
    for (LONG i = 0; i < send(h, LM_QUERYITEMCOUNT, 0); ++i)
        out.push_back(ULONG(send(h, LM_QUERYITEMHANDLE, MPFROMSHORT(i))));
    return out;
}

// The line fills the low 16 bits and the file position the top byte: tag(5, 1) is 0x01000005. Bits
// 16-23 stay 0, which is what keeps OLD distinct. Pass only positions 0-255, since higher bits are
// shifted out.
constexpr ULONG tag(uint16_t line, ULONG file) {
    return line | file << 24;
}

// The result starts at -1, which is neither the 0 of success nor the 1 of failure, so it must come
// from the call.
struct Outputs {
    int16_t result = -1;
    uint16_t start = UNSET, end = UNSET, current = UNSET;
};

class ParseErrorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // a.c and A.C have to be two files, so these tests need a file system that tells letter
        // case apart.
        for (const char *f : {"a.c", "b.c", "c.c", "d.c", "A.C", "my file.c"})
            dir.file(f);
    }
    // Table tests also call this by hand after each case, and the framework calls it once more at
    // the end. Zeroing the handles keeps that last call from destroying the same windows twice.
    void TearDown() override {
        PmDestroyWindow(errors);
        PmDestroyWindow(files);
        errors = files = 0;
    }
    // Fills the error list (every handle OLD) and selects a line (-1: none).
    void setUp(const Texts &lines, LONG selected, const Texts &names = {}) {
        errors = makeList(lines);
        // Handles are set by index, so this has to follow the inserts.
        for (size_t i = 0; i < lines.size(); ++i)
            send(errors, LM_SETITEMHANDLE, MPFROMSHORT(i), MPFROMLONG(OLD));
        if (selected >= 0) send(errors, LM_SELECTITEM, MPFROMSHORT(selected), TRUE);
        files = makeList(names);
    }
    Outputs parse() {
        Outputs o;
        // An arbitrary value in the last argument; it must come back unchanged from every call,
        // whether it succeeds or fails.
        uint32_t action = 0x5A5A;
        o.result = PARSEERROR(errors, &o.start, &o.end, files, &o.current, nullptr, &action);
        EXPECT_EQ(action, 0x5A5Au);
        return o;
    }

    WorkDir dir;
    HWND errors = 0;
    HWND files = 0;
};

TEST_F(ParseErrorTest, TagsEveryRecognisedLineAndAppendsNamesInPassOrder) {
    setUp(
        {
            "b.c(1) : first line",
            "cl -c a.c",
            "a.c(2) : x",
            "c.c(3) : the selected line",
            "d.c(4) : x",
            "missing.c(6) : x",
            "a.c(5) : x",
        },
        3);
    Outputs o = parse();
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.start, 0);
    EXPECT_EQ(o.end, 7); // the line count, not the last index
    // This is the position of the selected line's file in the file list, not the index of the
    // selected line, which is 3.
    EXPECT_EQ(o.current, 0);
    // The selected line's file, then the lines above nearest first, then below.
    EXPECT_EQ(texts(files), (Texts{"c.c", "a.c", "b.c", "d.c"}));
    EXPECT_EQ(tags(errors), (std::vector<ULONG>{tag(1, 2), OLD, tag(2, 1), tag(3, 0), tag(4, 3),
                                                OLD, tag(5, 1)}));
}

TEST_F(ParseErrorTest, OutputsWhenTheSelectedLineIsAtEitherEnd) {
    struct Case {
        Texts lines;
        LONG selected;
        uint16_t start, end;
    };
    // With the selection on the first line there is nothing above to visit, and on the last line
    // nothing below. Start must still be 0 and end the line count, even when the last line is no
    // message.
    const Case cases[] = {
        {{"a.c(1) : x"}, 0, 0, 1},
        {{"a.c(1) : x", "b.c(2) : x", "other"}, 0, 0, 3},
        {{"other", "b.c(2) : x", "a.c(1) : x"}, 2, 0, 3},
    };
    for (const Case &c : cases) {
        setUp(c.lines, c.selected);
        Outputs o = parse();
        EXPECT_EQ(o.result, 0) << c.selected;
        EXPECT_EQ(o.start, c.start) << c.selected;
        EXPECT_EQ(o.end, c.end) << c.selected;
        EXPECT_EQ(o.current, 0) << c.selected;
        TearDown();
    }
}

TEST_F(ParseErrorTest, ReusesKnownNamesAndTellsLetterCaseApart) {
    // The selected b.c is found at 1, so nothing is appended for it. A.C does not match the a.c at
    // 2 and goes to 3; my file.c follows at 4.
    setUp({"A.C(1) : x", "b.c(2) : selected", "a.c(3) : x", "my file.c(4) : x", "b.c(5) : x"}, 1,
          {"z.c", "b.c", "a.c"});
    Outputs o = parse();
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.current, 1);
    EXPECT_EQ(texts(files), (Texts{"z.c", "b.c", "a.c", "A.C", "my file.c"}));
    EXPECT_EQ(tags(errors),
              (std::vector<ULONG>{tag(1, 3), tag(2, 1), tag(3, 2), tag(4, 4), tag(5, 1)}));
}

TEST_F(ParseErrorTest, ALineNotRecognisedKeepsTheTagOfAnEarlierCall) {
    setUp({"a.c(1) : x", "b.c(2) : x"}, 0);
    ASSERT_EQ(parse().result, 0);
    // The file goes away: the line is no longer recognised, its tag stays.
    std::filesystem::remove(dir.path() / "b.c");
    ASSERT_EQ(parse().result, 0);
    EXPECT_EQ(tags(errors), (std::vector<ULONG>{tag(1, 0), tag(2, 1)}));
    // The second call finds a.c already listed and adds no second entry.
    EXPECT_EQ(texts(files), (Texts{"a.c", "b.c"}));
}

TEST_F(ParseErrorTest, ReadsLinesCutAt289Characters) {
    // Name + "(12):" exactly fills 289 characters; one more character in the
    // name pushes the colon past what is read.
    std::string name;
    // The loop stops at 270 characters and 14 more make 284, which with the 5 of "(12):" is 289.
    // Splitting the name into short directories keeps each part within the usual limit on a file
    // name's length.
    while (name.size() + 10 < PARSE_LINE_MAX - 5 - 10)
        name += "abcdefghi/";
    std::string fits = name + std::string(PARSE_LINE_MAX - 5 - name.size(), 'f');
    std::string cut = fits + "g";
    // Both files exist, so only the cut can explain why the second line is not recognised. The
    // third line's colon is also character 289, and the long text after it does no harm.
    dir.file(fits);
    dir.file(cut);
    setUp({fits + "(12):", cut + "(13):", fits + "(14): " + std::string(500, 'm')}, 0);
    Outputs o = parse();
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(tags(errors), (std::vector<ULONG>{tag(12, 0), OLD, tag(14, 0)}));
}

TEST_F(ParseErrorTest, FailsWithoutWritingWhenThereIsNothingToStartFrom) {
    struct Case {
        const char *what;
        Texts lines;
        LONG selected;
    };
    // The selected line is judged before the others: in the second and third cases a.c(1) is a
    // good message, yet it must stay untagged and its name must not be added.
    const Case cases[] = {
        {"no selection", {"a.c(1) : x"}, -1},
        {"selected line names no file", {"a.c(1) : x", "missing.c(2) : x"}, 1},
        {"selected line is not a message", {"a.c(1) : x", "cl -c a.c"}, 1},
        {"empty list", {}, -1},
    };
    for (const Case &c : cases) {
        // The seeded entry shows that a failed call neither adds to the file list nor empties it.
        setUp(c.lines, c.selected, {"seed.c"});
        Outputs o = parse();
        EXPECT_EQ(o.result, 1) << c.what;
        EXPECT_EQ(o.start, UNSET) << c.what;
        EXPECT_EQ(o.end, UNSET) << c.what;
        EXPECT_EQ(o.current, UNSET) << c.what;
        EXPECT_EQ(texts(files), Texts{"seed.c"}) << c.what;
        for (ULONG t : tags(errors))
            EXPECT_EQ(t, OLD) << c.what;
        TearDown();
    }
}

TEST_F(ParseErrorTest, RefusesAListLongerThanItsMessagesCanAddress) {
    // Every line is a good message and the first is selected, so the length alone causes the
    // refusal, before any name is added.
    Texts lines(PARSE_LIST_MAX + 1, "a.c(1) : x");
    setUp(lines, 0);
    Outputs o = parse();
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.current, UNSET);
    EXPECT_TRUE(texts(files).empty());
}

TEST_F(ParseErrorTest, KeepsWhatWasDoneWhenTheFileListReportsAnError) {
    // Lines: 0 a.c, 1 b.c, 2 selected c.c, 3 d.c, 4 a.c. Searches run in the
    // order 2, 1, 0, 3, 4; the search after okSearches fails.
    struct Case {
        // Each recognised line costs one search, even when its file is already listed. This counts
        // the searches that succeed before the fault sets in.
        ULONG okSearches;
        LONG failWith;
        uint16_t start, end, current;
        Texts names;
        std::vector<ULONG> tags;
    };
    // Start and end follow the work line by line. After one good search start is 2, after two it
    // is 1. End is written only once the upward pass is through: with three good searches it is
    // the selected line, 2, and with four it is 3, the last line done. The line count 5 would need
    // a complete run.
    const Case cases[] = {
        {0, LIT_ERROR, UNSET, UNSET, UNSET, {}, {OLD, OLD, OLD, OLD, OLD}},
        {1, LIT_ERROR, 2, UNSET, 0, {"c.c"}, {OLD, OLD, tag(3, 0), OLD, OLD}},
        {2, LIT_ERROR, 1, UNSET, 0, {"c.c", "b.c"}, {OLD, tag(2, 1), tag(3, 0), OLD, OLD}},
        {4,
         LIT_ERROR,
         0,
         3,
         0,
         {"c.c", "b.c", "a.c", "d.c"},
         {tag(1, 2), tag(2, 1), tag(3, 0), tag(4, 3), OLD}},
        {3,
         -7, // any other negative answer is an error too
         0,
         2,
         0,
         {"c.c", "b.c", "a.c"},
         {tag(1, 2), tag(2, 1), tag(3, 0), OLD, OLD}},
    };
    for (const Case &c : cases) {
        setUp({"a.c(1) : x", "b.c(2) : x", "c.c(3) : x", "d.c(4) : x", "a.c(5) : x"}, 2);
        ASSERT_TRUE(PmSetListFault(files, LM_SEARCHSTRING, c.okSearches, c.failWith));
        Outputs o = parse();
        EXPECT_EQ(o.result, 1) << c.okSearches;
        EXPECT_EQ(o.start, c.start) << c.okSearches;
        EXPECT_EQ(o.end, c.end) << c.okSearches;
        EXPECT_EQ(o.current, c.current) << c.okSearches;
        PmSetListFault(files, 0, 0, 0);
        EXPECT_EQ(texts(files), c.names) << c.okSearches;
        EXPECT_EQ(tags(errors), c.tags) << c.okSearches;
        TearDown();
    }
}

TEST_F(ParseErrorTest, AFailedAppendTagsNothingAndFails) {
    struct Case {
        ULONG okAppends;
        LONG failWith;
        uint16_t start, current;
        std::vector<ULONG> tags;
    };
    // With no good append the selected line itself fails and no output is written. With one, b.c
    // is stored at 0 and its line tagged; the append for a.c above then fails, so start stays at 1
    // and c.c is never reached.
    const Case cases[] = {
        {0, LIT_MEMERROR, UNSET, UNSET, {OLD, OLD, OLD}},
        {1, LIT_ERROR, 1, 0, {OLD, tag(2, 0), OLD}},
    };
    for (const Case &c : cases) {
        setUp({"a.c(1) : x", "b.c(2) : selected", "c.c(3) : x"}, 1);
        ASSERT_TRUE(PmSetListFault(files, LM_INSERTITEM, c.okAppends, c.failWith));
        Outputs o = parse();
        EXPECT_EQ(o.result, 1) << c.okAppends;
        EXPECT_EQ(o.start, c.start) << c.okAppends;
        EXPECT_EQ(o.end, UNSET) << c.okAppends;
        EXPECT_EQ(o.current, c.current) << c.okAppends;
        EXPECT_EQ(tags(errors), c.tags) << c.okAppends;
        TearDown();
    }
}

TEST_F(ParseErrorTest, NeverTagsALineWithAPositionTheTagCannotHold) {
    // 300 names known already; the tag's file number holds positions 0-255.
    Texts names;
    for (int i = 0; i < 300; ++i)
        names.push_back("f" + std::to_string(i));
    // Only these of the 300 listed names exist on disk, and they lie on both sides of the limit at
    // 255.
    for (const char *f : {"f5", "f255", "f256", "f299"})
        dir.file(f);
    setUp({"f5(1) : x", "f299(65535) : selected", "f255(65535) : x", "f256(3) : x", "a.c(4) : x"},
          1, names);
    Outputs o = parse();
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.current, 299); // the full position still reaches the caller
    EXPECT_EQ(o.start, 0);
    EXPECT_EQ(o.end, 5);
    EXPECT_EQ(tags(errors), (std::vector<ULONG>{tag(1, 5), OLD, 0xFF00FFFFu, OLD, OLD}));
    ASSERT_EQ(texts(files).size(), 301u); // a.c is still added, at 300
    EXPECT_EQ(texts(files).back(), "a.c");
}

// More distinct names in one call than the file tests are remembered for:
// later names are tested each time and still answered right.
TEST_F(ParseErrorTest, ManyDistinctNamesInOneCallAreEachTestedRight) {
    // Each number gives one existing and one missing name, so a call meets 5000 distinct names.
    // The second round repeats them all, which must add no entries.
    constexpr int kNames = 2500;
    Texts lines;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < kNames; ++i) {
            std::string name = "dir/n" + std::to_string(i) + ".c";
            if (round == 0) dir.file(name);
            lines.push_back(name + "(" + std::to_string(i) + ") : x");
            lines.push_back("dir/gone" + std::to_string(i) + ".c(1) : x");
        }
    setUp(lines, 0);
    Outputs o = parse();
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.end, lines.size());
    Texts names = texts(files);
    ASSERT_EQ(names.size(), size_t(kNames)); // each once, no missing file among them
    EXPECT_EQ(names.back(), "dir/n" + std::to_string(kNames - 1) + ".c");
    std::vector<ULONG> t = tags(errors);
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < kNames; ++i) {
            // Every number takes two lines, the existing name first: round 1, number 3 is at (2500
            // + 3) * 2 = 5006.
            size_t line = size_t(round * kNames + i) * 2;
            EXPECT_EQ(t[line], i < 256 ? tag(uint16_t(i), ULONG(i)) : OLD) << line;
            EXPECT_EQ(t[line + 1], OLD) << line;
        }
}

} // namespace
