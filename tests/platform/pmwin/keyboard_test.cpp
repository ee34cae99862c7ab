// keyboard_test.cpp - where the keyboard goes in a dialog, on the headless
// core: Tab and Shift+Tab follow the template's tab stops, a radio group is
// entered on its checked button and left past its own tab stop, the arrow
// keys move round the group of the focused button and click a radio button
// they reach. A group starts at WS_GROUP or at a group box, so a group box
// without WS_GROUP still keeps its buttons to themselves. The Qt presenter
// asks the same operations (tests/platform/pmwin/qt/qt_keyboard_test.cpp).
#include "pmwin.h"
#include "presenter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Groups and tab stops come from the order of the CONTROL lines and their styles. Dialog 60 splits
// into 1-2, 61-63, 70-73, 64, 65 and 66-67; dialog 90 into 1 and 91, then 92-94, then 2. Moving a
// line or changing a style changes the focus lists expected below.
const char kResources[] = R"(
DLGTEMPLATE 60
DIALOG "Keys", 0, 0, 200, 140, FCF_TITLEBAR
BEGIN
    CONTROL 1, PUSHBUTTON, "OK", 8, 7, 35, 13, BS_DEFAULT | WS_GROUP | WS_TABSTOP
    CONTROL 2, PUSHBUTTON, "CANCEL", 50, 7, 40, 13, WS_TABSTOP
    CONTROL 61, AUTOCHECKBOX, "Automatic", 5, 120, 80, 10, WS_GROUP | WS_TABSTOP
    CONTROL 62, CHECKBOX, "Plain", 5, 108, 80, 10, WS_TABSTOP
    CONTROL 63, AUTOCHECKBOX, "No tab stop", 5, 96, 80, 10
    CONTROL 70, GROUPBOX, "Radios", 100, 80, 90, 55, WS_GROUP
    CONTROL 71, AUTORADIOBUTTON, "One", 105, 115, 60, 10, WS_TABSTOP
    CONTROL 72, AUTORADIOBUTTON, "Two", 105, 102, 60, 10
    CONTROL 73, AUTORADIOBUTTON, "Three", 105, 89, 60, 10
    CONTROL 64, ENTRYFIELD, "", 5, 75, 80, 8, ES_MARGIN | WS_GROUP | WS_TABSTOP
    CONTROL 65, MLE, "", 5, 30, 80, 35, MLS_BORDER | MLS_VSCROLL | WS_GROUP | WS_TABSTOP
    CONTROL 66, PUSHBUTTON, "Later", 100, 30, 50, 13, WS_GROUP | WS_TABSTOP | WS_DISABLED
    CONTROL 67, PUSHBUTTON, "Last", 100, 50, 50, 13, WS_TABSTOP
END
DLGTEMPLATE 90
DIALOG "Box without WS_GROUP", 0, 0, 200, 100, FCF_TITLEBAR
BEGIN
    CONTROL 1, PUSHBUTTON, "OK", 8, 7, 35, 13, BS_DEFAULT | WS_GROUP | WS_TABSTOP
    CONTROL 91, AUTOCHECKBOX, "Alone", 5, 80, 80, 10, WS_TABSTOP
    CONTROL 92, GROUPBOX, "Radios", 100, 30, 90, 55
    CONTROL 93, AUTORADIOBUTTON, "One", 105, 65, 60, 10, WS_TABSTOP
    CONTROL 94, AUTORADIOBUTTON, "Two", 105, 52, 60, 10
    CONTROL 2, PUSHBUTTON, "CANCEL", 50, 7, 40, 13, WS_GROUP | WS_TABSTOP
END
)";

HMODULE module() {
    // The minus one leaves the literal's terminating NUL out of the registered length.
    return PmRegisterResources(kResources, sizeof kResources - 1);
}

// Global because proc is a plain function that cannot reach the fixture.
std::vector<std::string> seen; // "control 73"

// "Two" (72) and "One" (93) start checked.
MRESULT proc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITDLG) {
        // Both ids are tried on whichever dialog opens: 72 exists only in dialog 60 and 93 only in
        // dialog 90, so the null test skips the other one.
        for (ULONG id : {72u, 93u})
            if (HWND radio = WinWindowFromID(dlg, id))
                WinSendMsg(radio, BM_SETCHECK, MPFROMSHORT(1), 0);
        return 0;
    }
    if (msg == WM_CONTROL) {
        // Only the low half of mp1, the control's id, is kept. Each notice adds an entry, so a
        // button notifying twice would show up twice.
        seen.push_back("control " + std::to_string(SHORT1FROMMP(mp1)));
        return 0;
    }
    // proc has no dismissal of its own, so the DID_CANCEL that Run expects has to come out of this
    // default handling.
    return WinDefDlgProc(dlg, msg, mp1, mp2);
}

// Runs a test's body inside the dialog's modal run, then cancels it.
class InRun final : public pmwin::Presenter {
  public:
    std::function<void(HWND)> body;
    const char *name() const override { return "in-run"; }
    pmwin::Size screenSize() override { return {1280, 1024}; }
    LONG titleBarHeight() override { return 20; }
    pmwin::Size dialogSize(const pmwin::DialogTemplate &t) override { return {t.cx, t.cy}; }
    void dialogCreated(HWND, HWND, const pmwin::DialogTemplate &,
                       const std::vector<HWND> &) override {}
    void frameCreated(HWND, const std::string &, HWND) override {}
    void windowDestroyed(HWND) override {}
    void changed(HWND, ULONG) override {}
    bool canRunDialogs() override { return true; }
    void runModal(HWND dlg) override {
        // The body runs while WinDlgBox is still on the stack, so the dialog's windows exist and
        // lambdas may capture the test's locals by reference.
        body(dlg);
        pmwin::escape(dlg);
    }
    ULONG messageBox(HWND, const std::string &, const std::string &, ULONG, ULONG) override {
        return MBID_OK;
    }
};

struct Keyboard : ::testing::Test {
    void SetUp() override {
        seen.clear();
        pmwin::setPresenter(&presenter);
    }
    // The presenter is a member of the fixture, so its registered address has to be withdrawn
    // before the fixture is destroyed.
    void TearDown() override { pmwin::setPresenter(nullptr); }
    void Run(ULONG tmpl, std::function<void(HWND)> body) {
        presenter.body = std::move(body);
        EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, proc, module(), tmpl, nullptr), DID_CANCEL);
    }
    InRun presenter;
};

// A null handle becomes 0, an id no control in the templates has, so a case can list 0 for a key
// that yields no target.
ULONG idOf(HWND h) {
    return h ? pmwin::state(h).id : 0;
}

// Keys: +1 Tab, -1 Shift+Tab, +2 arrow down/right, -2 arrow up/left.
constexpr int kTab = 1, kBacktab = -1, kDown = 2, kUp = -2;

struct FocusCase {
    const char *name;
    ULONG tmpl;
    ULONG start; // 0: as the dialog opens
    std::vector<int> keys;
    // Holds one entry more than keys, since the starting control is recorded before the first key.
    std::vector<ULONG> focus; // after each key; the first entry: on opening
};

// In dialog 60, Tab from 62 passes 63, which has no tab stop, and lands on 72, the checked button,
// although the group's WS_TABSTOP is on 71. After 65 it passes the disabled 66, reaches 67 and
// wraps to 1.
const FocusCase kFocusCases[] = {
    {"opens on its first tab stop", 60, 0, {}, {1}},
    {"tab visits the tab stops in template order, a radio group on its checked button, "
     "skipping a disabled one",
     60,
     1,
     {kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab},
     {1, 2, 61, 62, 72, 64, 65, 67, 1}},
    {"shift+tab goes back the same way",
     60,
     1,
     {kBacktab, kBacktab, kBacktab, kBacktab, kBacktab},
     {1, 67, 65, 64, 72, 62}},
    {"shift+tab leaves a radio group past its own tab stop", 60, 73, {kBacktab}, {73, 62}},
    {"a control without a tab stop is left by tab", 60, 63, {kTab}, {63, 72}},
    {"arrows move through a radio group in a ring",
     60,
     72,
     {kDown, kDown, kUp, kDown, kUp},
     {72, 73, 71, 73, 71, 73}},
    {"arrows move through a group of check boxes, skipping none",
     60,
     61,
     {kDown, kDown, kDown, kUp},
     {61, 62, 63, 61, 63}},
    {"arrows on a push button alone in its group stay", 60, 67, {kDown}, {67, 67}},
    {"arrows are not the core's in an entry field", 60, 64, {kDown}, {64, 0}},
    {"a group box without WS_GROUP still ends the group before it",
     90,
     91,
     {kDown, kDown},
     {91, 1, 91}},
    {"a group box without WS_GROUP still starts a group of its own",
     90,
     94,
     {kDown, kDown},
     {94, 93, 94}},
    {"tab enters that group on its checked button", 90, 91, {kTab, kTab}, {91, 93, 2}},
};

TEST_F(Keyboard, FocusFollowsTheTemplatesTabStopsAndGroups) {
    // Each case opens a fresh dialog, so a radio button clicked by one case's arrows does not
    // change which button is checked in the next.
    for (const FocusCase &c : kFocusCases) {
        SCOPED_TRACE(c.name);
        std::vector<ULONG> focus;
        Run(c.tmpl, [&](HWND dlg) {
            HWND at = c.start ? WinWindowFromID(dlg, c.start) : pmwin::tabStop(dlg, 0, true);
            focus.push_back(idOf(at));
            for (int key : c.keys) {
                HWND to = key == kTab || key == kBacktab ? pmwin::tabStop(dlg, at, key == kTab)
                                                         : pmwin::arrow(at, key == kDown);
                focus.push_back(idOf(to));
                // A null result is recorded but does not move the position, so a further key would
                // start from the last real control.
                if (to) at = to;
            }
        });
        EXPECT_EQ(focus, c.focus);
    }
}

TEST_F(Keyboard, ArrowsClickTheRadioButtonTheyReachAndOnlyThat) {
    Run(60, [](HWND dlg) {
        // Moves from 61 to 62. A notice from either check box would add an entry to seen and fail
        // the final comparison.
        pmwin::arrow(WinWindowFromID(dlg, 61), true); // check box: focus only
        HWND two = WinWindowFromID(dlg, 72);
        EXPECT_EQ(idOf(pmwin::arrow(two, true)), 73u);
        EXPECT_TRUE(WinSendMsg(WinWindowFromID(dlg, 73), BM_QUERYCHECK, 0, 0));
        EXPECT_FALSE(WinSendMsg(two, BM_QUERYCHECK, 0, 0));
    });
    // The exact match also shows that checking 72 at WM_INITDLG and its losing the check to 73
    // send no WM_CONTROL.
    const std::vector<std::string> expected = {"control 73"};
    EXPECT_EQ(seen, expected);
}

} // namespace
