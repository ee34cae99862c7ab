// core_test.cpp - the window system's rules on the headless core: what a
// click does per kind of control, routing to the procedure and the default
// procedure, text limits and editors, radio groups, nested runs and their
// unwinding, owner disabling, placement metrics, scripts and the resource
// reader. Dialogs are driven by scripts, as a person's input would be.
#include "pmwin.h"
#include "presenter.h"
#include "resources.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Dialog 10 has one or more controls for each click rule, and 11 and 12 serve nested runs. The ids
// carry meaning: Proc opens a dialog for 50, 51 and 52, while lower command ids go to the default
// procedure. A GROUPBOX starts a group, so 21 to 23 belong to 20 and 31 belongs to 30. Tests also
// name ids 40, 41 and the dialog size directly.
const char kResources[] = R"(
STRINGTABLE
BEGIN
    7, "Seven \"quoted\""
END
DLGTEMPLATE 10
DIALOG "Kinds", 0, 0, 200, 100, FCF_TITLEBAR
BEGIN
    CONTROL 1, PUSHBUTTON, "OK", 8, 7, 35, 13, BS_DEFAULT
    CONTROL 3, PUSHBUTTON, "HELP", 50, 7, 35, 13, BS_HELP
    CONTROL 11, CHECKBOX, "plain", 5, 80, 50, 10
    CONTROL 12, AUTOCHECKBOX, "auto", 5, 70, 50, 10
    CONTROL 20, GROUPBOX, "group", 60, 20, 60, 70
    CONTROL 21, AUTORADIOBUTTON, "a", 65, 70, 40, 10
    CONTROL 22, AUTORADIOBUTTON, "b", 65, 60, 40, 10
    CONTROL 23, RADIOBUTTON, "plain radio", 65, 50, 40, 10
    CONTROL 30, GROUPBOX, "other", 130, 20, 60, 70
    CONTROL 31, AUTORADIOBUTTON, "c", 135, 70, 40, 10
    CONTROL 40, ENTRYFIELD, "", 5, 40, 50, 8, ES_MARGIN
    CONTROL 41, MLE, "", 5, 20, 50, 18, MLS_BORDER
    CONTROL 50, PUSHBUTTON, "open 11", 8, 30, 35, 13
    CONTROL 51, PUSHBUTTON, "open 12", 8, 40, 35, 13
END
DLGTEMPLATE 11
DIALOG "Second", 0, 0, 100, 50, FCF_TITLEBAR
BEGIN
    CONTROL 1, PUSHBUTTON, "OK", 8, 7, 35, 13
    CONTROL 52, PUSHBUTTON, "open 12", 8, 30, 35, 13
END
DLGTEMPLATE 12
DIALOG "Third", 0, 0, 100, 50, FCF_TITLEBAR
BEGIN
    CONTROL 1, PUSHBUTTON, "OK", 8, 7, 35, 13
END
)";

HMODULE module() {
    // Leaves out the literal's terminating null. Registering the same text again gives the same
    // handle, so tests can call this freely.
    return PmRegisterResources(kResources, sizeof kResources - 1);
}

// What the procedures saw, as text: "10 command 1", "10 control 12 1", ...
std::vector<std::string> seen;
// The owner window, made anew for each Core test and destroyed after it.
HWND frame = 0;
HWND first = 0;                 // the latest dialog 10
HWND firstCheck = 0;            // its check box 12, as a dialog keeps a control handle
// Starts as true, so the check for false can pass only if dialog 12 really opened while 10 was
// hidden.
bool firstVisibleAt12 = true;   // whether 10 was visible when 12 opened
// An entry is added when a call returns, so the innermost run comes first.
std::vector<std::string> order; // returns of nested WinDlgBox calls

// Declared ahead because RunDialog passes Proc to WinDlgBox and Proc calls RunDialog.
MRESULT Proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

std::string tag(HWND hwnd) {
    return std::to_string(pmwin::state(hwnd).templateId);
}

// WinDlgBox comes back only when the dialog's run is over, including runs opened inside it. The
// entry in `order`, such as "12=1", therefore marks the moment of return and not that of
// dismissal.
ULONG RunDialog(ULONG id, HWND owner) {
    ULONG r = WinDlgBox(HWND_DESKTOP, owner, Proc, module(), id, nullptr);
    order.push_back(std::to_string(id) + "=" + std::to_string(r));
    return r;
}

// Logs what arrives before acting on it, so a nested dialog's entries follow the command that
// opened it. Messages that leave the switch by break, and those without a case, go to the default
// procedure.
MRESULT Proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    USHORT id = SHORT1FROMMP(mp1);
    switch (msg) {
    case WM_INITDLG:
        seen.push_back(tag(hwnd) + " init");
        // Kept in globals because tests use these handles after the dialog has closed.
        if (tag(hwnd) == "10") first = hwnd, firstCheck = WinWindowFromID(hwnd, 12);
        if (tag(hwnd) == "12") firstVisibleAt12 = WinIsWindowVisible(first);
        return 0;
    case WM_COMMAND:
        seen.push_back(tag(hwnd) + " command " + std::to_string(id));
        // Dialog 11 is owned by the frame, so the dialog whose button opened it stays enabled.
        // Dialog 12 below is owned by the dialog clicked, which is disabled for as long as 12 is
        // open.
        if (id == 50) RunDialog(11, frame);
        if (id == 51 || id == 52) RunDialog(12, hwnd);
        // The default procedure would close the dialog with the command id as its result.
        // Returning here keeps a dialog open after its "open" button, while OK (1) and cancel (2)
        // go on to be closed.
        if (id >= 50) return 0;
        break;
    case WM_CONTROL:
        // The second short of mp1 is the notification code, the final 1 in "10 control 12 1".
        seen.push_back(tag(hwnd) + " control " + std::to_string(id) + " " +
                       std::to_string(SHORT2FROMMP(mp1)));
        return 0;
    case WM_HELP:
        seen.push_back(tag(hwnd) + " help " + std::to_string(id));
        break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Each test starts with the headless presenter, empty logs and a new frame. The logs are globals,
// so a test that runs several dialogs and compares a log exactly must clear it in between.
struct Core : ::testing::Test {
    void SetUp() override {
        pmwin::setPresenter(&pmwin::headlessPresenter());
        seen.clear();
        order.clear();
        frame = PmCreateFrameWindow("bench", "");
    }
    void TearDown() override {
        // Also drops a script that a failed test left loaded, so that it cannot drive the next
        // test's dialogs.
        PmEndScript();
        PmDestroyWindow(frame);
    }
    // Runs dialog 10 under the script; returns its result.
    ULONG Script(const std::string &text) {
        // The script is named "t", which is why expected errors begin with "t:" and a line number.
        // A script that does not load fails the test, but the dialog call is still made.
        EXPECT_TRUE(PmLoadScriptText("t", text.c_str())) << PmScriptError();
        return RunDialog(10, frame);
    }
};

// One click rule: the clicks, the log they must leave without the closing OK, and the control
// states to check through the script itself.
struct ClickRow {
    const char *script;
    std::vector<std::string> seen;
    const char *expectAfter; // script lines that must hold afterwards
};

// The plain check box and plain radio button only notify and stay unchecked, while the auto kinds
// change themselves. Clicking 31 and then 21 leaves both checked because they are in different
// groups. The HELP button sends WM_HELP instead of a command.
TEST_F(Core, EachKindOfControlDoesWhatItsRuleSays) {
    const ClickRow rows[] = {
        {"click 10 11", {"10 init", "10 control 11 1"}, "expect 10 11 unchecked"},
        {"click 10 12", {"10 init", "10 control 12 1"}, "expect 10 12 checked"},
        {"click 10 12\nclick 10 12",
         {"10 init", "10 control 12 1", "10 control 12 1"},
         "expect 10 12 unchecked"},
        {"click 10 21\nclick 10 22",
         {"10 init", "10 control 21 1", "10 control 22 1"},
         "expect 10 21 unchecked\nexpect 10 22 checked"},
        {"click 10 31\nclick 10 21",
         {"10 init", "10 control 31 1", "10 control 21 1"},
         "expect 10 31 checked\nexpect 10 21 checked"},
        {"click 10 23", {"10 init", "10 control 23 1"}, "expect 10 23 unchecked"},
        {"click 10 3", {"10 init", "10 help 3"}, ""},
    };
    for (const auto &row : rows) {
        seen.clear();
        // For the second row this gives "click 10 12", "expect 10 12 checked", "click 10 1". The
        // states are checked while the dialog is still open, and the last click closes it. An
        // empty expectation leaves a blank line, which the language accepts.
        std::string s = std::string(row.script) + "\n" + row.expectAfter + "\nclick 10 1\n";
        // PmScriptError() is null when nothing failed, and a null char pointer must not be
        // streamed.
        EXPECT_EQ(Script(s), 1u) << row.script << ": " << (PmScriptError() ? PmScriptError() : "");
        auto want = row.seen;
        want.push_back("10 command 1");
        EXPECT_EQ(seen, want) << row.script;
        // Ends the script before the next row loads its own, and reports whether it ran without
        // failure.
        EXPECT_TRUE(PmEndScript()) << PmScriptError();
    }
}

TEST_F(Core, DefaultProcedureClosesWithTheCommandIdAndEscapeCancels) {
    EXPECT_EQ(Script("click 10 1"), 1u);
    // Escape reaches the procedure as command 2, and the default procedure closes with that id.
    EXPECT_EQ(Script("escape 10"), DID_CANCEL);
    EXPECT_EQ(seen.back(), "10 command 2");
}

// With nobody to answer, a dialog would never end, so the call fails before the procedure sees a
// message. Template 99 does not exist and gives the same result.
TEST_F(Core, WithoutAScriptTheHeadlessPresenterShowsNoDialog) {
    EXPECT_EQ(RunDialog(10, frame), DID_ERROR);
    EXPECT_TRUE(seen.empty()); // no WM_INITDLG either
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, frame, Proc, module(), 99, nullptr), DID_ERROR);
}

// A program asks which script drives the runs (to tell a script's CANCEL
// from a person's): the loaded one, until it is ended.
TEST_F(Core, NamesTheScriptThatDrivesTheRuns) {
    EXPECT_EQ(PmScriptName(), nullptr);
    ASSERT_TRUE(PmLoadScriptText("steps", "click 10 1"));
    EXPECT_STREQ(PmScriptName(), "steps");
    EXPECT_EQ(RunDialog(10, frame), 1u);
    // The end of a dialog, even after the script's last line, does not unload the script. Only
    // PmEndScript clears the name.
    EXPECT_STREQ(PmScriptName(), "steps");
    EXPECT_TRUE(PmEndScript());
    EXPECT_EQ(PmScriptName(), nullptr);
}

// Sets a limit of 3 and then a text of 9 characters. The text must stay whole, because the limit
// binds typing and not the program.
MRESULT LimitProc(HWND h, ULONG m, MPARAM a, MPARAM b) {
    if (m == WM_INITDLG) {
        WinSendMsg(WinWindowFromID(h, 40), EM_SETTEXTLIMIT, MPFROMSHORT(3), 0);
        WinSetWindowText(WinWindowFromID(h, 40), "long text");
    }
    return WinDefDlgProc(h, m, a, b);
}

// The first script types 36 characters and 32 stay, ending in "012345". The second finds the
// program's "long text" uncut, types "abcd" and gets "abc" under the limit of 3.
TEST_F(Core, TypingIsCutAtTheLimitWhileTheProgramSetsAnyText) {
    // Entry fields take 32 characters until a limit is set.
    EXPECT_EQ(Script("text 10 40 abcdefghijklmnopqrstuvwxyz0123456789\n"
                     "expect 10 40 text abcdefghijklmnopqrstuvwxyz012345\nclick 10 1"),
              1u)
        << PmScriptError();
    PmEndScript();
    ASSERT_TRUE(PmLoadScriptText("t", "expect 10 40 text long text\ntext 10 40 abcd\n"
                                      "expect 10 40 text abc\nclick 10 1"));
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, frame, LimitProc, module(), 10, nullptr), 1u)
        << PmScriptError();
}

TEST_F(Core, EditorsCountLinesAndExportCrLf) {
    struct Ed {
        // A static member of a local struct, since C++ has no local functions and WinDlgBox takes
        // a plain function pointer. Inside the struct this name hides the file's own Proc.
        static MRESULT Proc(HWND h, ULONG m, MPARAM a, MPARAM b) {
            // The checks run when OK is pressed, after the script has typed the text. Other
            // messages take the default path.
            if (m != WM_COMMAND || SHORT1FROMMP(a) != 1) return WinDefDlgProc(h, m, a, b);
            HWND e = WinWindowFromID(h, 41);
            auto q = [&](ULONG msg, MPARAM p1 = 0, MPARAM p2 = 0) {
                return static_cast<LONG>(WinSendMsg(e, msg, p1, p2));
            };
            EXPECT_EQ(q(MLM_QUERYLINECOUNT), 3);
            EXPECT_EQ(q(MLM_CHARFROMLINE, 1), 4);
            EXPECT_EQ(q(MLM_CHARFROMLINE, 3), 7); // line count: the end of the text
            q(MLM_SETSEL, 0, 4);
            char buf[16];
            // Positions 0 to 4 cover "abc" and one break. The export writes the break as CR LF, so
            // 4 characters become 5 bytes.
            EXPECT_EQ(q(MLM_QUERYSELTEXT, MPFROMP(buf)), 5);
            EXPECT_STREQ(buf, "abc\r\n");
            // A size of 3 leaves room for 2 characters and the terminating null.
            EXPECT_EQ(q(MLM_QUERYSELTEXT, MPFROMP(buf), 3), 2); // cut to the buffer
            EXPECT_STREQ(buf, "ab");
            q(MLM_SETSEL, 7, 7);
            // The CR LF goes in as a single break, so the three bytes count as 2 characters.
            EXPECT_EQ(q(MLM_INSERT, MPFROMP("z\r\n")), 2);
            // Selects the first line with its break, 0 to 4, and clears it. "de" and the inserted
            // "z" remain, and the window text is given with CR LF again.
            q(MLM_SETSEL, 0, q(MLM_CHARFROMLINE, 1));
            q(MLM_CLEAR);
            char all[32];
            WinQueryWindowText(e, sizeof all, all);
            EXPECT_STREQ(all, "de\r\nz\r\n");
            // This branch does not reach the default procedure, so it must close the dialog
            // itself.
            WinDismissDlg(h, 1);
            return 0;
        }
    };
    ASSERT_TRUE(
        PmLoadScriptText("t", "text 10 41 abc\\nde\\n\nexpect 10 41 text abc\\nde\\n\nclick 10 1"));
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, frame, Ed::Proc, module(), 10, nullptr), 1u)
        << PmScriptError();
}

// The group box counts as 0, so radio button 21 has index 1 and 22 has index 2. The result is -1
// while no button of the group is checked. The question may be put to a button that is not itself
// checked.
TEST_F(Core, CheckIndexCountsFromTheGroupsHead) {
    struct Idx {
        static MRESULT Proc(HWND h, ULONG m, MPARAM a, MPARAM b) {
            if (m == WM_COMMAND && SHORT1FROMMP(a) == 1) {
                HWND first = WinWindowFromID(h, 21);
                EXPECT_EQ(LONGFROMMR(WinSendMsg(first, BM_QUERYCHECKINDEX, 0, 0)), -1);
                WinSendMsg(WinWindowFromID(h, 22), BM_SETCHECK, MPFROMSHORT(1), 0);
                EXPECT_EQ(LONGFROMMR(WinSendMsg(first, BM_QUERYCHECKINDEX, 0, 0)), 2);
                // Checking 21 from the program also unchecks 22, as a click would.
                WinSendMsg(first, BM_SETCHECK, MPFROMSHORT(1), 0); // one per group
                EXPECT_EQ(LONGFROMMR(WinSendMsg(first, BM_QUERYCHECKINDEX, 0, 0)), 1);
                EXPECT_EQ(WinSendMsg(WinWindowFromID(h, 22), BM_QUERYCHECK, 0, 0), 0u);
            }
            // OK falls through to here after the checks, and the default procedure closes the
            // dialog with 1.
            return WinDefDlgProc(h, m, a, b);
        }
    };
    ASSERT_TRUE(PmLoadScriptText("t", "click 10 1"));
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, frame, Idx::Proc, module(), 10, nullptr), 1u);
}

// The lines between the clicks show that 10 and 11 still take input at those points. Dialog 12 is
// owned by 11, so 11 can be clicked again only after 12 has closed.
TEST_F(Core, NestedRunsUnwindInOrderAndOnlyTheOwnerIsDisabled) {
    // 10 opens 11 (owned by the frame), 11 opens 12 (owned by 11). 10 is
    // dismissed first but returns last, after the runs opened inside it.
    EXPECT_EQ(Script(R"(click 10 50
expect 10 50 enabled
click 10 1
click 11 52
expect 11 52 enabled
click 12 1
click 11 1)"),
              1u)
        << PmScriptError();
    EXPECT_EQ(order, (std::vector<std::string>{"12=1", "11=1", "10=1"}));
    // Dismissing 10 hid it at once, although its WinDlgBox call was still waiting for 11 and 12 to
    // end.
    EXPECT_FALSE(firstVisibleAt12);
    EXPECT_TRUE(WinIsWindowEnabled(frame));
}

// Handles of a closed dialog and of its controls keep failing, however many
// windows are made after it: no later window gets them.
TEST_F(Core, HandlesOfAClosedDialogNeverReachAnotherWindow) {
    ASSERT_EQ(Script("click 10 1"), 1u);
    // Copies are needed because each later run of dialog 10 overwrites the globals.
    const HWND dlg = first, check = firstCheck;
    ASSERT_NE(check, 0u);
    std::set<HWND> handles = {dlg, check};
    for (int run = 0; run < 500; ++run) {
        ASSERT_EQ(Script("click 10 12\nexpect 10 12 checked\nclick 10 1"), 1u) << PmScriptError();
        // insert() reports false for a handle seen before, so a reuse at any point in the 500 runs
        // is caught and not just one of the first dialog's handles.
        EXPECT_TRUE(handles.insert(first).second) << "run " << run;
        EXPECT_TRUE(handles.insert(firstCheck).second) << "run " << run;
        // The old check box handle must answer as no window: setting its text fails and its state
        // reads 0, although the newest box 12 was checked.
        EXPECT_FALSE(WinSetWindowText(check, "x"));
        EXPECT_EQ(WinSendMsg(check, BM_QUERYCHECK, 0, 0), 0u);
        EXPECT_FALSE(WinEnableWindow(dlg, TRUE));
    }
    // A frame window's handle must be new as well, not only those of dialogs and controls.
    HWND other = PmCreateFrameWindow("later", "");
    EXPECT_TRUE(handles.insert(other).second);
    EXPECT_FALSE(WinIsWindowVisible(dlg));
    PmDestroyWindow(other);
    EXPECT_TRUE(pmwin::openDialogs().empty());
}

TEST_F(Core, ADisabledOwnerTakesNoInputAndADismissedDialogIsHiddenAtOnce) {
    struct Row {
        const char *script, *error;
        ULONG result;
    };
    const Row rows[] = {
        {"click 10 51\nclick 10 1", "t:2: dialog 10 is disabled", DID_ERROR},
        {"click 10 50\nclick 10 1\nclick 10 50", "t:3: dialog 10 is not open", 1u},
        {"click 10 50\nclick 11 52\nescape 11\nclick 10 1", "t:3: dialog 11 is disabled",
         DID_ERROR},
        {"click 10 20", "t:1: control 20 of dialog 10 cannot be clicked", DID_ERROR},
        {"click 10 77", "t:1: dialog 10 has no control 77", DID_ERROR},
        {"click 10 50\nexpect 10 11 checked",
         "t:2: control 11 of dialog 10 is unchecked, expected checked", DID_ERROR},
        {"text 10 40 x\nexpect 10 40 text y",
         "t:2: control 40 of dialog 10 has text \"x\", expected \"y\"", DID_ERROR},
        {"click 10 50", "t:1: the script ends while dialogs are still open: 10 11", DID_ERROR},
        {"snapshot 10 ten.png\nclick 10 1", "t:1: snapshots need the Qt presenter", DID_ERROR},
        {"snapshot screen all.png\nclick 10 1", "t:1: snapshots need the Qt presenter", DID_ERROR},
        {"snapshot 11 eleven.png", "t:1: dialog 11 is not open", DID_ERROR},
    };
    for (const auto &[script, error, want] : rows) {
        // Cleared for each row so that front() is this row's innermost dialog.
        order.clear();
        ULONG result = Script(script);
        // Must stop the test here, since building a std::string from a null pointer is undefined.
        ASSERT_NE(PmScriptError(), nullptr) << script;
        EXPECT_EQ(std::string(PmScriptError()), error);
        // Dialogs open at the failure end with DID_ERROR (the innermost
        // returns first); one dismissed before it keeps its result.
        EXPECT_EQ(result, want) << script;
        // Compares only the part from "=" on, because the innermost dialog differs between rows.
        // DID_ERROR is 65535.
        EXPECT_EQ(order.front().substr(order.front().find('=')), "=65535") << script;
        EXPECT_TRUE(pmwin::openDialogs().empty());
        // A failed script fails every later run at once.
        EXPECT_EQ(RunDialog(12, frame), DID_ERROR);
        // Reports the failure by returning false, and clears the script so that the next row can
        // load its own.
        EXPECT_FALSE(PmEndScript());
    }
}

TEST_F(Core, ScriptsAreCheckedWhenLoaded) {
    const std::pair<const char *, const char *> rows[] = {
        {"# fine\n\nclick 10", "s:3: click: expected a control id after the dialog id"},
        {"expect 10 11 ticked",
         "s:1: expect: expected checked, unchecked, enabled, disabled, text TEXT, contains TEXT, "
         "line N, selected N, count N or item N TEXT"},
        {"text 10 40 C:\\INCLUDE", "s:1: unknown escape '\\I' in the text (write \\\\ for a "
                                   "backslash, \\n for a line break)"},
        {"escape x", "s:1: escape: expected a dialog template id"},
        {"snapshot all x.png", "s:1: snapshot: expected a dialog template id or 'screen'"},
        {"snapshot 10", "s:1: snapshot: expected a file name after the dialog id"},
        {"clik 10 1", "s:1: unknown action 'clik' (click, text, escape, help, expect, snapshot, "
                      "select, enter, wait)"},
        {"help 10 12 13", "s:1: help: expected at most a control id after the dialog id"},
    };
    for (const auto &[text, error] : rows) {
        EXPECT_FALSE(PmLoadScriptText("s", text));
        EXPECT_EQ(std::string(PmScriptError()), error);
        // A script that was refused still makes later runs fail, instead of leaving them as if no
        // script had been asked for.
        EXPECT_EQ(RunDialog(10, frame), DID_ERROR);
    }
}

// A script saved by a Windows editor: CR LF line ends, perhaps a UTF-8
// byte order mark before the first line.
TEST_F(Core, ScriptsFromWindowsEditorsLoad) {
    // The last literal is in two pieces because a hex escape takes as many hex digits as follow:
    // the "c" of "click" would otherwise become part of \xBF. The "#" in the one before is no hex
    // digit, so it needs no split. That last text also lacks a final line end.
    for (const char *text : {"click 10 1\r\n", "\xEF\xBB\xBF# saved\r\nclick 10 1\r\n",
                             "\xEF\xBB\xBF"
                             "click 10 1"}) {
        EXPECT_TRUE(PmLoadScriptText("t", text)) << PmScriptError();
        EXPECT_EQ(RunDialog(10, frame), 1u) << text;
        EXPECT_TRUE(PmEndScript()) << PmScriptError();
    }
}

// Dialog units scale by 7/4 across and 14/8 up, so the 200 by 100 template becomes 350 by 175
// pixels. The title bar is 20 high.
TEST_F(Core, MetricsOfTheHeadlessPresenter) {
    RECTL r;
    ASSERT_TRUE(WinQueryWindowRect(HWND_DESKTOP, &r));
    EXPECT_EQ(r.xRight, 1280);
    EXPECT_EQ(r.yTop, 1024);
    struct Rect {
        static MRESULT Proc(HWND h, ULONG m, MPARAM a, MPARAM b) {
            if (m == WM_INITDLG) {
                RECTL d, t;
                WinQueryWindowRect(h, &d);
                WinQueryWindowRect(WinWindowFromID(h, FID_TITLEBAR), &t);
                EXPECT_EQ(d.xRight, 200 * 7 / 4);
                EXPECT_EQ(d.yTop, 100 * 14 / 8);
                EXPECT_EQ(t.yTop, 20);
                // Coordinates count from the bottom left. The dialog goes to x = 1280 - 350 - 1 =
                // 929 and y = 1024 - 20 - 175 = 829, so its top is at 1004. The two zeros for the
                // size are ignored because SWP_SIZE is not given.
                WinSetWindowPos(h, HWND_TOP, 1280 - d.xRight - 1, 1024 - 20 - d.yTop, 0, 0,
                                SWP_MOVE | SWP_SHOW);
                // Read after the move, still inside WM_INITDLG, so both the place and the
                // visibility must take effect at once.
                pmwin::WindowState s = pmwin::state(h);
                EXPECT_EQ(s.rect.xLeft, 1280 - 350 - 1);
                EXPECT_EQ(s.rect.yTop, 1024 - 20);
                EXPECT_TRUE(s.visible);
            }
            return WinDefDlgProc(h, m, a, b);
        }
    };
    ASSERT_TRUE(PmLoadScriptText("t", "click 10 1"));
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, frame, Rect::Proc, module(), 10, nullptr), 1u);
}

// The string is longer than the buffer: 5 characters and the terminating null fill its 6 bytes,
// and the count returned leaves out the null. A string id that is not there gives 0 and an empty
// buffer rather than the old contents.
TEST(Resources, StringsLoadCutToTheBuffer) {
    char buf[6];
    EXPECT_EQ(WinLoadString(1, module(), 7, sizeof buf, buf), 5);
    EXPECT_STREQ(buf, "Seven");
    EXPECT_EQ(WinLoadString(1, module(), 8, sizeof buf, buf), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(module(), module());
}

// Each message names the line at fault and what stood there. The exception is a script that stops
// without END, which has no such line.
TEST(Resources, MalformedScriptsAreRefusedWithTheLine) {
    const std::pair<const char *, const char *> rows[] = {
        {"STRINGTABLE\nBEGIN\n1 \"x\"\nEND", "line 3: expected ',', found \"x\""},
        {"DLGTEMPLATE 5\nDIALOG \"t\", 0, 0, 1, 1\nBEGIN\nCONTROL 1, KNOB, \"\", 0, 0, 1, 1\nEND",
         "line 4: expected a control kind, found KNOB"},
        {"DLGTEMPLATE 5\nDIALOG \"t\", 0, 0, 1, 1, WS_PINK\nBEGIN\nEND",
         "line 2: expected a style name, found WS_PINK"},
        {"DLGTEMPLATE 5\nDIALOG \"t\", 0, 0, 1, 1\nBEGIN\nCONTROL 1, LTEXT, \"\", 0, 0, 1, 1\n"
         "CONTROL 1, LTEXT, \"\", 0, 0, 1, 1\nEND",
         "line 5: expected a control id not used before in this dialog, found 1"},
        {"HELPTABLE 4\nBEGIN\nHELPITEM 1, 2\nEND",
         "line 3: expected ',', found the end of the line"},
        {"STRINGTABLE\nBEGIN\n1, \"x\"\n", "expected END before the end of the script"},
    };
    for (const auto &[text, error] : rows) {
        pmwin::Resources r;
        std::string e;
        EXPECT_FALSE(pmwin::parseResources(text, r, e)) << text;
        EXPECT_EQ(e, error);
    }
    // Through the public call a refused script shows up as a null module handle.
    EXPECT_EQ(PmRegisterResources("BOGUS", 5), 0);
}

TEST(Resources, NumbersBeyondThirtyTwoBitsAreRefusedNotWrapped) {
    // 4294967297 would wrap to string 1; -2147483649 to 2147483647.
    const std::pair<const char *, const char *> rows[] = {
        {"STRINGTABLE\nBEGIN\n4294967297, \"x\"\nEND", "line 3: bad number 4294967297"},
        {"STRINGTABLE\nBEGIN\n-2147483649, \"x\"\nEND", "line 3: bad number -2147483649"},
        {"STRINGTABLE\nBEGIN\n99999999999999999999, \"x\"\nEND",
         "line 3: bad number 99999999999999999999"},
    };
    for (const auto &[text, error] : rows) {
        pmwin::Resources r;
        std::string e;
        EXPECT_FALSE(pmwin::parseResources(text, r, e)) << text;
        EXPECT_EQ(e, error);
    }
    // The edges of both types still read: a LONG's least and a ULONG's greatest.
    pmwin::Resources r;
    std::string e;
    EXPECT_TRUE(pmwin::parseResources(
        "STRINGTABLE\nBEGIN\n-2147483648, \"lo\"\n0xFFFFFFFF, \"hi\"\nEND", r, e))
        << e;
    EXPECT_EQ(r.strings.count(0x80000000u), 1u);
    EXPECT_EQ(r.strings.count(0xFFFFFFFFu), 1u);
}

} // namespace
