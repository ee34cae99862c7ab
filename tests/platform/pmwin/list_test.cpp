// list_test.cpp - list windows: insertion, selection, handles, texts cut to
// the caller's buffer, and searches (the exact case-sensitive one from the
// index must agree with a scan after insertions and deletions anywhere).
#include "pmwin_hooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

LONG send(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2 = 0) {
    return static_cast<LONG>(WinSendMsg(h, msg, mp1, mp2));
}
LONG insert(HWND h, const char *text, SHORT at = LIT_END) {
    return send(h, LM_INSERTITEM, MPFROMSHORT(at), MPFROMP(text));
}
LONG findExact(HWND h, const char *text) {
    return send(h, LM_SEARCHSTRING, MPFROM2SHORT(LSS_CASESENSITIVE, LIT_FIRST), MPFROMP(text));
}

struct List : ::testing::Test {
    HWND h = PmCreateListWindow(0, 1);
    ~List() override { PmDestroyWindow(h); }
};

TEST_F(List, AppendsAndReadsBackCutToTheBuffer) {
    ASSERT_NE(h, 0u);
    EXPECT_EQ(insert(h, "alpha.c"), 0);
    EXPECT_EQ(insert(h, "b.c"), 1);
    EXPECT_EQ(send(h, LM_QUERYITEMCOUNT, 0), 2);
    char buf[4] = "xxx";
    EXPECT_EQ(send(h, LM_QUERYITEMTEXT, MPFROM2SHORT(0, sizeof buf), MPFROMP(buf)), 3);
    EXPECT_STREQ(buf, "alp");
    EXPECT_EQ(send(h, LM_QUERYITEMTEXT, MPFROM2SHORT(7, sizeof buf), MPFROMP(buf)), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(insert(h, "x", 5), LIT_ERROR);
    EXPECT_EQ(insert(h, nullptr), LIT_ERROR);
}

TEST_F(List, SelectionFollowsInsertionsAndDeletions) {
    EXPECT_EQ(send(h, LM_QUERYSELECTION, 0), LIT_NONE);
    insert(h, "a");
    insert(h, "b");
    EXPECT_TRUE(send(h, LM_SELECTITEM, MPFROMSHORT(1), TRUE));
    insert(h, "first", 0);
    EXPECT_EQ(send(h, LM_QUERYSELECTION, 0), 2);
    send(h, LM_DELETEITEM, MPFROMSHORT(2));
    EXPECT_EQ(send(h, LM_QUERYSELECTION, 0), LIT_NONE);
    EXPECT_FALSE(send(h, LM_SELECTITEM, MPFROMSHORT(9), TRUE));
}

TEST_F(List, HandlesAreThirtyTwoBitsPerItem) {
    insert(h, "a");
    EXPECT_TRUE(send(h, LM_SETITEMHANDLE, MPFROMSHORT(0), MPFROMLONG(0xFF00002Au)));
    EXPECT_EQ(static_cast<ULONG>(send(h, LM_QUERYITEMHANDLE, MPFROMSHORT(0))), 0xFF00002Au);
    EXPECT_FALSE(send(h, LM_SETITEMHANDLE, MPFROMSHORT(1), 5));
}

TEST_F(List, ExactSearchIsCaseSensitiveWholeTextFirstPosition) {
    for (const char *t : {"Main.c", "main.c", "main.c", "main.cpp"})
        insert(h, t);
    EXPECT_EQ(findExact(h, "main.c"), 1);
    EXPECT_EQ(findExact(h, "Main.c"), 0);
    EXPECT_EQ(findExact(h, "MAIN.C"), LIT_NONE);
    EXPECT_EQ(findExact(h, "main"), LIT_NONE);
    EXPECT_EQ(send(h, LM_SEARCHSTRING, MPFROM2SHORT(0, LIT_FIRST), MPFROMP("MAIN.C")), 0);
    EXPECT_EQ(send(h, LM_SEARCHSTRING, MPFROM2SHORT(LSS_PREFIX | LSS_CASESENSITIVE, LIT_FIRST),
                   MPFROMP("main.cp")),
              3);
    // From an index the search starts after it and wraps around.
    EXPECT_EQ(send(h, LM_SEARCHSTRING, MPFROM2SHORT(LSS_CASESENSITIVE, 1), MPFROMP("main.c")), 2);
    EXPECT_EQ(send(h, LM_SEARCHSTRING, MPFROM2SHORT(LSS_CASESENSITIVE, 2), MPFROMP("main.c")), 1);
}

// The index must agree with the list after edits that shift positions.
TEST_F(List, IndexAgreesWithTheItemsAfterEditsAnywhere) {
    for (int i = 0; i < 50; ++i)
        insert(h, ("f" + std::to_string(i % 10)).c_str());
    insert(h, "new", 3);
    send(h, LM_DELETEITEM, MPFROMSHORT(0));
    send(h, LM_SETITEMTEXT, MPFROMSHORT(5), MPFROMP("f0"));
    insert(h, "f9");
    char buf[16];
    for (const char *name : {"f0", "f1", "f9", "new", "none"}) {
        LONG scan = LIT_NONE;
        for (LONG i = send(h, LM_QUERYITEMCOUNT, 0) - 1; i >= 0; --i) {
            send(h, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof buf), MPFROMP(buf));
            if (std::string(buf) == name) scan = i;
        }
        EXPECT_EQ(findExact(h, name), scan) << name;
    }
    send(h, LM_DELETEALL, 0);
    EXPECT_EQ(findExact(h, "f1"), LIT_NONE);
}

// Replaced and deleted texts are dropped from the store once most of it is
// dead; the items that remain must read back and be found as before.
TEST_F(List, TextsSurviveManyReplacementsAndDeletions) {
    const std::string pad(200, 'p');
    for (int i = 0; i < 20; ++i)
        insert(h, ("keep" + std::to_string(i)).c_str());
    for (int round = 0; round < 2000; ++round) {
        std::string t = pad + std::to_string(round);
        send(h, LM_SETITEMTEXT, MPFROMSHORT(round % 20), MPFROMP(t.c_str()));
        insert(h, t.c_str(), 0);
        send(h, LM_DELETEITEM, MPFROMSHORT(0));
    }
    char buf[256];
    for (LONG i = 0; i < 20; ++i) {
        std::string want = pad + std::to_string(1980 + i);
        ASSERT_EQ(send(h, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof buf), MPFROMP(buf)),
                  LONG(want.size()));
        EXPECT_EQ(std::string(buf), want);
        EXPECT_EQ(findExact(h, want.c_str()), i);
    }
    EXPECT_EQ(findExact(h, "keep3"), LIT_NONE);
}

// Thousands of names, some twice: each is found at its first position.
TEST_F(List, ExactSearchOverALongListFindsTheFirstPosition) {
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(insert(h, ("src/m" + std::to_string(i % 3000) + ".c").c_str()), i);
    for (int i = 0; i < 3000; i += 7)
        EXPECT_EQ(findExact(h, ("src/m" + std::to_string(i) + ".c").c_str()), i);
    EXPECT_EQ(findExact(h, "src/m3000.c"), LIT_NONE);
    EXPECT_EQ(findExact(h, ""), LIT_NONE);
    insert(h, "");
    EXPECT_EQ(findExact(h, ""), 5000);
}

TEST_F(List, AFaultMakesAMessageReportAnError) {
    insert(h, "a");
    ASSERT_TRUE(PmSetListFault(h, LM_SEARCHSTRING, 1, LIT_ERROR));
    EXPECT_EQ(findExact(h, "a"), 0);
    EXPECT_EQ(findExact(h, "a"), LIT_ERROR);
    PmSetListFault(h, 0, 0, 0);
    EXPECT_EQ(findExact(h, "a"), 0);
    EXPECT_FALSE(PmSetListFault(HWND_DESKTOP, LM_SEARCHSTRING, 0, LIT_ERROR));
}

} // namespace

namespace {

// Many items in one message: appended after what is there, read back where
// they lie (past the 16-bit indexes of the item messages), handles set in
// one go, and found by the exact search like items added one by one.
TEST_F(List, ManyItemsGoInAndOutInOneMessage) {
    ASSERT_EQ(insert(h, "first"), 0);
    const int n = 40000;
    std::vector<std::string> texts;
    std::vector<PMLISTITEM> in;
    for (int i = 0; i < n; ++i)
        texts.push_back("line " + std::to_string(i));
    for (int i = 0; i < n; ++i)
        in.push_back(
            PMLISTITEM{texts[size_t(i)].c_str(), ULONG(texts[size_t(i)].size()), ULONG(i)});
    in[7].cchText = 3;                  // a text is cchText characters
    in[8] = PMLISTITEM{"ab\0cd", 5, 8}; // or up to a NUL within them
    PMLISTITEMS batch{ULONG(in.size()), in.data()};
    EXPECT_EQ(send(h, LM_INSERTITEMS, MPFROMP(&batch)), 1);
    EXPECT_EQ(send(h, LM_QUERYITEMCOUNT, 0), n + 1);
    PMLISTITEMS none{0, in.data()};
    EXPECT_EQ(send(h, LM_INSERTITEMS, MPFROMP(&none)), LIT_ERROR);

    std::vector<PMLISTITEM> out(10);
    PMLISTITEMS view{ULONG(out.size()), out.data()};
    EXPECT_EQ(send(h, LM_QUERYITEMS, MPFROMLONG(n - 4), MPFROMP(&view)), 5); // to the end
    EXPECT_EQ(std::string(out[4].pchText, out[4].cchText), "line 39999");
    EXPECT_EQ(out[4].ulHandle, ULONG(n - 1));
    EXPECT_EQ(send(h, LM_QUERYITEMS, MPFROMLONG(8), MPFROMP(&view)), 10);
    EXPECT_EQ(std::string(out[0].pchText, out[0].cchText), "lin");
    EXPECT_EQ(std::string(out[1].pchText, out[1].cchText), "ab");
    EXPECT_EQ(send(h, LM_QUERYITEMS, MPFROMLONG(n + 1), MPFROMP(&view)), 0);

    for (PMLISTITEM &it : out)
        it.ulHandle = 0xABCD;
    EXPECT_EQ(send(h, LM_SETITEMHANDLES, MPFROMLONG(2), MPFROMP(&view)), 10);
    EXPECT_EQ(ULONG(send(h, LM_QUERYITEMHANDLE, MPFROMSHORT(1))), 0u);
    EXPECT_EQ(ULONG(send(h, LM_QUERYITEMHANDLE, MPFROMSHORT(2))), 0xABCDu);
    EXPECT_EQ(ULONG(send(h, LM_QUERYITEMHANDLE, MPFROMSHORT(11))), 0xABCDu);
    EXPECT_EQ(ULONG(send(h, LM_QUERYITEMHANDLE, MPFROMSHORT(12))), 11u);

    EXPECT_EQ(findExact(h, "line 30000"), 30001);
    EXPECT_EQ(findExact(h, "ab"), 9);
    EXPECT_EQ(insert(h, "after"), n + 1);
}

} // namespace
