// help_test.cpp - help instances and the help window on the headless core:
// where a help request goes (the dialog's owner chain, then the desktop),
// which panel the table gives (the dialog's, a control's from F1), the help
// window as a dialog that scripts reach, its placement beside the dialog
// that asked (and off a later one that it would cover), and what fails
// cleanly (no instance, no table, no panel).
#include "pmwin.h"
#include "presenter.h"

#include "../../headless_watch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char kResources[] = R"(
DLGTEMPLATE 20
DIALOG "Twenty", 0, 0, 200, 100, FCF_TITLEBAR
BEGIN
    CONTROL 1, PUSHBUTTON, "OK", 8, 7, 35, 13, BS_DEFAULT
    CONTROL 280, PUSHBUTTON, "HELP", 50, 7, 35, 13, BS_HELP
    CONTROL 12, AUTOCHECKBOX, "Box", 5, 70, 50, 10
    CONTROL 13, AUTOCHECKBOX, "Other", 5, 50, 50, 10
    CONTROL 40, PUSHBUTTON, "open 21", 90, 7, 35, 13
END
DLGTEMPLATE 21
DIALOG "Unlisted", 0, 0, 100, 50, FCF_TITLEBAR
BEGIN
    CONTROL 1, PUSHBUTTON, "OK", 8, 7, 35, 13
    CONTROL 280, PUSHBUTTON, "HELP", 50, 7, 35, 13, BS_HELP
END
HELPTABLE 5
BEGIN
    HELPITEM 20, 6, 30
    HELPITEM 21, 6, 99
END
HELPSUBTABLE 6
BEGIN
    HELPSUBITEM 12, 31
END
HELPPANEL 30, "Twenty's panel"
BEGIN
    ANCHOR 12
    "Box checked gives /X."
    ""
    ANCHOR 13, 40
    "Other gives nothing."
END
HELPPANEL 31, "Box"
BEGIN
    "Only the box: /X."
END
)";

HMODULE module() {
    return PmRegisterResources(kResources, sizeof kResources - 1);
}

MRESULT Proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == 40) {
        WinDlgBox(HWND_DESKTOP, hwnd, Proc, module(), 21, nullptr);
        return 0;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2); // the help request included
}

HELPINIT Init(HMODULE hmod, ULONG table) {
    HELPINIT init{};
    init.cb = sizeof init;
    init.hmodHelpTableModule = hmod;
    init.idHelpTable = table;
    init.pszHelpWindowTitle = "Test Help";
    return init;
}

struct Help : ::testing::Test {
    HWND frame = 0, help = 0;
    void SetUp() override {
        pmwin::setPresenter(&pmwin::headlessPresenter());
        frame = PmCreateFrameWindow("bench", "");
        HELPINIT init = Init(0, 5);
        help = WinCreateHelpInstance(1, &init);
        ASSERT_NE(help, 0u);
        ASSERT_TRUE(WinAssociateHelpInstance(help, frame));
    }
    void TearDown() override {
        PmEndScript();
        WinDestroyHelpInstance(help);
        PmDestroyWindow(frame);
    }
    // Runs dialog 20, owned by owner, under the script; the script's error or "".
    std::string Run(const std::string &script, HWND owner) {
        EXPECT_TRUE(PmLoadScriptText("h", script.c_str())) << PmScriptError();
        WinDlgBox(HWND_DESKTOP, owner, Proc, module(), 20, nullptr);
        std::string error = PmScriptError() ? PmScriptError() : "";
        PmEndScript();
        return error;
    }
    std::string Run(const std::string &script) { return Run(script, frame); }
};

// Each way of asking, and the panel it shows; the help window stays open
// beside the dialogs until it is closed (Close or Escape) or its instance
// is destroyed.
TEST_F(Help, EachRequestShowsItsPanel) {
    const std::string dialog =
        "expect help 101 text Twenty's panel\n"
        "expect help 100 text Box checked gives /X.\\n\\nOther gives nothing.\n";
    const struct {
        const char *name;
        std::string script;
    } rows[] = {
        {"help button",
         "click 20 280\n" + dialog + "expect help 100 line 1\nclick help 2\nclick 20 1"},
        {"F1", "help 20\n" + dialog + "escape help\nclick 20 1"},
        // The dialog's panel, at the line where it speaks of the control.
        {"F1 on a control without a panel",
         "help 20 13\n" + dialog + "expect help 100 line 3\nclick help 2\nclick 20 1"},
        {"F1 on a control with one",
         "help 20 12\nexpect help 101 text Box\nexpect help 100 text Only the box: /X.\n"
         "click help 2\nclick 20 1"},
        {"a dialog whose panel is missing",
         "click 20 40\nclick 21 280\nexpect help 101 text Help\n"
         "expect help 100 text There is no help for this window.\nclick 21 1\nclick help 2\n"
         "click 20 1"},
        {"one window for every request",
         "click 20 280\nhelp 20 12\nexpect help 101 text Box\nclick help 2\nclick 20 1"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(Run(row.script), "") << row.name;
        EXPECT_TRUE(pmwin::openDialogs().empty()) << row.name;
    }
}

// The help window is a dialog of its own: a person can read its text but
// not change it, and help on it shows nothing more.
TEST_F(Help, TheHelpWindowIsReadOnly) {
    EXPECT_EQ(Run("click 20 280\ntext help 100 mine\nclick 20 1"),
              "h:2: control 100 of dialog 60000 is read-only");
    EXPECT_EQ(Run("click 20 280\nhelp help\nexpect help 101 text Twenty's panel\nclick help 2\n"
                  "click 20 1"),
              "");
}

// Requests go to the instance of the dialog's owner chain, else to the
// desktop's; without either nothing opens.
TEST_F(Help, RequestsFindTheirInstance) {
    HWND other = PmCreateFrameWindow("other", "");
    EXPECT_EQ(Run("click 20 280\nexpect help 101 text Twenty's panel\nclick 20 1", other),
              "h:2: dialog 60000 is not open");
    ASSERT_TRUE(WinAssociateHelpInstance(help, HWND_DESKTOP));
    EXPECT_EQ(
        Run("click 20 280\nexpect help 101 text Twenty's panel\nclick help 2\nclick 20 1", other),
        "");
    ASSERT_TRUE(WinAssociateHelpInstance(0, HWND_DESKTOP));
    ASSERT_TRUE(WinAssociateHelpInstance(0, frame));
    EXPECT_EQ(Run("click 20 280\nexpect help 101 text Twenty's panel\nclick 20 1"),
              "h:2: dialog 60000 is not open");
    PmDestroyWindow(other);
}

LONG placeAt = 0;
RECTL helpRect{}, dialogRect{}; // as they were at the dialog's OK

MRESULT PlaceProc(HWND h, ULONG m, MPARAM a, MPARAM b) {
    if (m == WM_INITDLG) WinSetWindowPos(h, HWND_TOP, placeAt, 300, 0, 0, SWP_MOVE);
    if (m == WM_COMMAND && SHORT1FROMMP(a) == 1) {
        helpRect = pmwin::state(pmwin::openDialogs().back()).rect;
        dialogRect = pmwin::state(h).rect;
    }
    return WinDefDlgProc(h, m, a, b);
}

// Beside the dialog that asked: to its left where there is room, else to
// its right; on the screen either way.
TEST_F(Help, TheWindowOpensBesideTheDialog) {
    for (LONG x : {0L, 800L}) {
        placeAt = x;
        ASSERT_TRUE(PmLoadScriptText("p", "click 20 280\nclick 20 1"));
        WinDlgBox(HWND_DESKTOP, frame, PlaceProc, module(), 20, nullptr);
        EXPECT_TRUE(PmEndScript()) << PmScriptError();
        WinDestroyHelpInstance(help); // closes the window the last OK left open
        HELPINIT init = Init(0, 5);
        help = WinCreateHelpInstance(1, &init);
        WinAssociateHelpInstance(help, frame);
        const RECTL &w = helpRect, &d = dialogRect;
        EXPECT_EQ(w.yTop, d.yTop) << x;
        if (x == 0)
            EXPECT_GT(w.xLeft, d.xRight) << "right of a dialog at the screen's left edge";
        else
            EXPECT_LT(w.xRight, d.xLeft) << "left of a dialog with room there";
        EXPECT_GE(w.xLeft, 0);
        EXPECT_LE(w.xRight, pmwin::kHeadlessScreenCx);
    }
}

RECTL over{};                    // where dialog 21 opens
RECTL helpBefore{}, helpAfter{}; // the help window as 21 opened, and at its OK

RECTL helpWindowRect() {
    for (HWND h : pmwin::openDialogs())
        if (pmwin::state(h).text == "Test Help") return pmwin::state(h).rect;
    return RECTL{};
}

bool overlap(const RECTL &a, const RECTL &b) {
    return a.xLeft < b.xRight && b.xLeft < a.xRight && a.yBottom < b.yTop && b.yBottom < a.yTop;
}

MRESULT OverProc(HWND h, ULONG m, MPARAM a, MPARAM b) {
    if (m == WM_INITDLG) {
        WinSetWindowPos(h, HWND_TOP, over.xLeft, over.yBottom, 0, 0, SWP_MOVE);
        helpBefore = helpWindowRect();
    }
    if (m == WM_COMMAND && SHORT1FROMMP(a) == 1) {
        helpAfter = helpWindowRect();
        dialogRect = pmwin::state(h).rect;
    }
    return WinDefDlgProc(h, m, a, b);
}

MRESULT OpensOverProc(HWND h, ULONG m, MPARAM a, MPARAM b) {
    if (m == WM_INITDLG) WinSetWindowPos(h, HWND_TOP, 800, 300, 0, 0, SWP_MOVE);
    if (m == WM_COMMAND && SHORT1FROMMP(a) == 40) {
        WinDlgBox(HWND_DESKTOP, h, OverProc, module(), 21, nullptr);
        return 0;
    }
    return WinDefDlgProc(h, m, a, b);
}

// A help window already open shows the next panel where it is, unless it
// would cover the dialog that asked: then it moves beside that one.
TEST_F(Help, AnOpenWindowMovesOffTheDialogThatAsks) {
    const char *script = "click 20 280\nclick 20 40\nclick 21 280\n"
                         "expect help 100 text There is no help for this window.\n"
                         "click 21 1\nclick help 2\nclick 20 1";
    for (bool under : {true, false}) {
        // Dialog 20 opens at x 800, the help window left of it; 21 opens
        // over the help window's middle, or at the screen's right edge.
        over = under ? RECTL{400, 200, 0, 0} : RECTL{pmwin::kHeadlessScreenCx - 50, 0, 0, 0};
        ASSERT_TRUE(PmLoadScriptText("o", script));
        WinDlgBox(HWND_DESKTOP, frame, OpensOverProc, module(), 20, nullptr);
        EXPECT_TRUE(PmEndScript()) << PmScriptError();
        EXPECT_NE(helpBefore.xRight, 0) << under;
        EXPECT_EQ(overlap(helpBefore, dialogRect), under) << "the case is what it says";
        EXPECT_FALSE(overlap(helpAfter, dialogRect)) << under;
        if (!under) {
            EXPECT_EQ(helpAfter.xLeft, helpBefore.xLeft);
        }
    }
}

// A presenter that keeps which dialogs the core brings in front.
struct Stacking final : HeadlessWatch {
    std::vector<ULONG> raised; // template ids
    void changed(HWND h, ULONG what) override {
        if (what & pmwin::CHG_RAISED) raised.push_back(pmwin::state(h).templateId);
    }
};

// Every request after the one that opens the help window brings it in front
// of the other windows (it may have gone behind them); the one that opens it
// shows it, in front already.
TEST_F(Help, EachLaterRequestBringsTheWindowForward) {
    Stacking stacking;
    pmwin::setPresenter(&stacking);
    EXPECT_EQ(Run("click 20 280\nclick 20 280\nhelp 20 12\nclick help 2\nclick 20 1"), "");
    EXPECT_EQ(stacking.raised, (std::vector<ULONG>{PMHELP_WINDOW, PMHELP_WINDOW}));
    pmwin::setPresenter(&pmwin::headlessPresenter());
}

TEST_F(Help, WhatCannotWorkFailsCleanly) {
    HELPINIT init = Init(module(), 77);
    EXPECT_EQ(WinCreateHelpInstance(1, &init), 0u);
    EXPECT_EQ(init.ulReturnCode, HMERR_NO_TABLE);
    init = Init(0, 5);
    init.cb = 4;
    EXPECT_EQ(WinCreateHelpInstance(1, &init), 0u);
    EXPECT_EQ(init.ulReturnCode, HMERR_BAD_INIT);
    EXPECT_FALSE(WinAssociateHelpInstance(frame, frame)); // not an instance
    EXPECT_FALSE(PmDestroyWindow(help));                  // only WinDestroyHelpInstance ends it

    // A panel by id, through the instance of the dialog's module.
    init = Init(module(), 5);
    HWND direct = WinCreateHelpInstance(1, &init);
    ASSERT_NE(direct, 0u);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(direct, HM_DISPLAY_HELP, MPFROMSHORT(31), 0)), 0);
    EXPECT_EQ(pmwin::state(WinWindowFromID(pmwin::openDialogs().back(), PMHELP_TITLE)).text, "Box");
    EXPECT_EQ(LONGFROMMR(WinSendMsg(direct, HM_DISPLAY_HELP, MPFROMSHORT(32), 0)),
              LONG(HMERR_NO_PANEL));
    EXPECT_TRUE(WinDestroyHelpInstance(direct)); // closes its window
    EXPECT_TRUE(pmwin::openDialogs().empty());
    EXPECT_FALSE(WinDestroyHelpInstance(direct));
}

} // namespace
