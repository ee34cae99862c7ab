// timer_list_test.cpp - window timers, list boxes in dialogs and the script
// lines that drive them (select, enter, wait) on the headless core.
#include "pmwin.h"
#include "presenter.h"

#include "../../headless_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs short scripts against one dialog and compares what its window procedure recorded with what
// each script line should cause. A script goes through run, which loads it, opens the dialog with
// proc as its procedure and hands back the dialog's result and the script's error. While the
// dialog runs, proc appends notifications and timer ticks to a shared log, which run empties first
// so that no test sees another's entries. Two tests need no script: they call the timer and list
// functions directly, one of them with a presenter that records changes.
const char kResources[] = R"(
DLGTEMPLATE 70
DIALOG "Lists", 0, 0, 200, 100, FCF_TITLEBAR
BEGIN
    CONTROL 1, PUSHBUTTON, "OK", 8, 7, 35, 13
    CONTROL 71, LISTBOX, "", 5, 30, 90, 60
    CONTROL 72, MLE, "", 100, 30, 90, 60, MLS_READONLY
    CONTROL 73, LTEXT, "", 100, 20, 90, 8
    CONTROL 74, PUSHBUTTON, "Start", 50, 7, 35, 13
END
)";

HMODULE module() {
    // The literal's closing NUL is not part of the resource text, hence the minus one.
    return PmRegisterResources(kResources, sizeof kResources - 1);
}

std::vector<std::string> seen; // "select 1", "enter 1", "timer 2"
int ticks = 0;

// Button 74 starts timer 2, which adds one item per tick and stops itself
// after the third; the label counts the ticks.
MRESULT proc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    HWND list = WinWindowFromID(dlg, 71);
    switch (msg) {
    case WM_INITDLG:
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("first"));
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("second"));
        WinSetWindowText(WinWindowFromID(dlg, 72), "one\ntwo\nthree");
        return 0;
    case WM_CONTROL:
        // Any notification other than LN_ENTER is logged as "select". The logged index counts from
        // 0 while script lines count items from 1, so "select 70 71 2" is logged as "select 1".
        if (SHORT1FROMMP(mp1) == 71)
            seen.push_back(std::string(SHORT2FROMMP(mp1) == LN_ENTER ? "enter " : "select ") +
                           std::to_string(LONGFROMMR(WinSendMsg(list, LM_QUERYSELECTION, 0, 0))));
        return 0;
    case WM_COMMAND:
        // Only button 74 is handled here. Button 1 falls through to WinDlgDefProc's counterpart
        // below, WinDefDlgProc, and the dialog ends with result 1.
        if (SHORT1FROMMP(mp1) == 74) {
            EXPECT_EQ(WinStartTimer(0, dlg, 2, 5), 2u);
            return 0;
        }
        break;
    case WM_TIMER:
        seen.push_back("timer " + std::to_string(LONGFROMMP(mp1)));
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("tick"));
        WinSetWindowText(WinWindowFromID(dlg, 73), std::to_string(++ticks).c_str());
        // The item and the label are updated before the stop, so the third tick still leaves its
        // "tick" in the list and "3" in the label.
        if (ticks == 3) WinStopTimer(0, dlg, 2);
        return 0;
    }
    return WinDefDlgProc(dlg, msg, mp1, mp2);
}

struct Outcome {
    // The id of the button that ended the dialog, or DID_ERROR when a script line failed.
    ULONG result;
    std::string error;
};

Outcome run(const char *script) {
    seen.clear();
    ticks = 0;
    EXPECT_TRUE(PmLoadScriptText("s", script)) << PmScriptError();
    ULONG r = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, proc, module(), 70, nullptr);
    // PmScriptError is read only after PmEndScript reports failure; an empty error means the
    // script succeeded.
    std::string error = PmEndScript() ? "" : PmScriptError();
    return {r, error};
}

TEST(Timers, FireUntilStoppedAndAScriptWaitsForThem) {
    // Count 5 is the two items from WM_INITDLG plus three ticks, which makes item 5 a "tick".
    Outcome r =
        run("click 70 74\nwait 70 73 text 3\nexpect 70 71 count 5\nexpect 70 71 item 5 tick\n"
            "click 70 1\n");
    EXPECT_EQ(r.result, 1u) << r.error;
    EXPECT_EQ(seen, (std::vector<std::string>{"timer 2", "timer 2", "timer 2"}));
    // Stopped: nothing further is due, and a wait fails at once.
    EXPECT_EQ(pmwin::nextTimerDue(), -1);
    // This new dialog starts with an empty label and nobody presses Start, so no timer could ever
    // satisfy the wait.
    r = run("wait 70 73 text 1\n");
    EXPECT_EQ(r.result, DID_ERROR);
    EXPECT_EQ(r.error, "s:1: control 73 of dialog 70 has text \"\", expected \"1\" (no timer runs "
                       "that could change it)");
}

TEST(Timers, OfADestroyedWindowAreDropped) {
    HWND frame = PmCreateFrameWindow("t", "");
    ASSERT_EQ(WinStartTimer(0, frame, 9, 1), 9u);
    EXPECT_EQ(WinStartTimer(0, 0x7FFFFFFF, 9, 1), 0u); // no such window
    // With a timer pending the result is 0 or more; -1 means none is left.
    EXPECT_GE(pmwin::nextTimerDue(), 0);
    PmDestroyWindow(frame);
    EXPECT_EQ(pmwin::runDueTimers(), -1);
    EXPECT_FALSE(WinStopTimer(0, frame, 9));
}

TEST(ListBoxes, SelectAndEnterNotifyTheProcedure) {
    // The expect lines leave no log entry, so five list lines give three entries.
    Outcome r = run("select 70 71 2\nexpect 70 71 selected 2\nenter 70 71\nselect 70 71 1\n"
                    "expect 70 71 contains seco\nclick 70 1\n");
    EXPECT_EQ(r.result, 1u) << r.error;
    EXPECT_EQ(seen, (std::vector<std::string>{"select 1", "enter 1", "select 0"}));
}

struct Refused {
    const char *script;
    const char *error;
};

TEST(ListBoxes, ScriptLinesRefuseWhatAPersonCannotDo) {
    const Refused cases[] = {
        {"select 70 71 3\n", "s:1: control 71 of dialog 70 has 2 items, no item 3"},
        {"enter 70 71\n", "s:1: control 71 of dialog 70 has no selected item"},
        {"text 70 72 new\n", "s:1: control 72 of dialog 70 is read-only"},
        {"expect 70 72 line 2\n",
         "s:1: control 72 of dialog 70 has its selection on line 1, expected line 2"},
        {"expect 70 71 item 1 second\n",
         "s:1: control 71 of dialog 70 has item 1 \"first\", expected \"second\""},
        {"expect 70 73 selected 1\n", "s:1: control 73 of dialog 70 is not a list"},
    };
    for (const Refused &c : cases) {
        // Each case gets a fresh dialog with two items and no selection, so the messages don't
        // depend on the order of the cases.
        Outcome r = run(c.script);
        EXPECT_EQ(r.result, DID_ERROR) << c.script;
        EXPECT_EQ(r.error, c.error);
    }
    // Malformed lines are refused when the script loads.
    for (const char *bad : {"select 70 71 0\n", "wait 70 71 selected\n", "enter 70\n"})
        EXPECT_FALSE(PmLoadScriptText("s", bad)) << bad;
    PmEndScript();
}

// A presenter that keeps what the core reports of the list.
struct Watcher final : HeadlessWatch {
    std::vector<std::pair<ULONG, ULONG>> changes; // what, generation
    HWND list = 0;
    void changed(HWND h, ULONG what) override {
        // The generation is read during the callback, so each entry holds its value at that
        // change.
        if (h == list) changes.push_back({what, pmwin::listGeneration(h)});
    }
};

TEST(ListBoxes, TellThePresenterWhetherAppendingIsEnough) {
    Watcher w;
    // The core now points at a local object, so it must be detached before the test returns.
    pmwin::setPresenter(&w);
    w.list = PmCreateListWindow(0, 1);
    auto add = [&](LONG at, const char *text) {
        WinSendMsg(w.list, LM_INSERTITEM, MPFROMSHORT(at), MPFROMP(text));
    };
    add(LIT_END, "a");
    add(LIT_END, "b");
    add(0, "c"); // not at the end
    WinSendMsg(w.list, LM_SELECTITEM, MPFROMSHORT(1), MPFROMLONG(TRUE));
    WinSendMsg(w.list, LM_SETITEMTEXT, MPFROMSHORT(1), MPFROMP("d"));
    WinSendMsg(w.list, LM_DELETEITEM, MPFROMSHORT(5), 0); // out of range: nothing
    WinSendMsg(w.list, LM_DELETEALL, 0, 0);
    using P = std::pair<ULONG, ULONG>;
    // Seven messages give six entries, as the out-of-range delete reports nothing. Both appends
    // leave the generation at 0, the insert at the front makes it 1, selecting keeps it, the new
    // text makes it 2 and deleting everything 3. An unchanged generation with CHG_ITEMS thus means
    // that items were only appended.
    const std::vector<P> want = {
        {pmwin::CHG_ITEMS, 0}, {pmwin::CHG_ITEMS, 0},
        {pmwin::CHG_ITEMS, 1}, {pmwin::CHG_SELECTION, 1},
        {pmwin::CHG_ITEMS, 2}, {pmwin::CHG_ITEMS | pmwin::CHG_SELECTION, 3},
    };
    EXPECT_EQ(w.changes, want);
    PmDestroyWindow(w.list);
    pmwin::setPresenter(nullptr);
}

} // namespace
