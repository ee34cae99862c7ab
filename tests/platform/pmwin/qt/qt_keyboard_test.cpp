// qt_keyboard_test.cpp - a person's keys on real windows of the Qt presenter
// (offscreen): Tab and Shift+Tab follow the template's tab stops, a radio
// group is entered on its checked button and the arrow keys move within it;
// Space presses the focused button (a plain check box only tells the
// procedure); Enter presses the focused push button, else the default button,
// except in an editor, where it breaks the line; Escape cancels. A dialog that opens takes the
// keyboard and gives it back to the button that opened it when it closes.
//
// Keys go to the window, as a keyboard's do, so they reach whatever control
// has the focus.
#include "pmwin.h"
#include "presenter.h"
#include "qt_steps.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <string>
#include <vector>

using namespace qtsteps;

namespace {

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
    CONTROL 66, PUSHBUTTON, "Open", 100, 30, 50, 13, WS_GROUP | WS_TABSTOP
END
DLGTEMPLATE 80
DIALOG "Sub", 0, 0, 100, 50, FCF_TITLEBAR
BEGIN
    CONTROL 1, PUSHBUTTON, "OK", 8, 7, 35, 13, BS_DEFAULT | WS_GROUP | WS_TABSTOP
    CONTROL 81, ENTRYFIELD, "", 8, 30, 80, 8, ES_MARGIN | WS_TABSTOP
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
DLGTEMPLATE 95
DIALOG "Focus first on a box", 0, 0, 200, 60, FCF_TITLEBAR
BEGIN
    CONTROL 96, AUTOCHECKBOX, "First", 5, 40, 80, 10, WS_GROUP | WS_TABSTOP
    CONTROL 97, ENTRYFIELD, "text", 5, 20, 80, 8, WS_GROUP | WS_TABSTOP
    CONTROL 1, PUSHBUTTON, "OK", 100, 7, 35, 13, BS_DEFAULT | WS_GROUP | WS_TABSTOP
END
)";

HMODULE module() {
    return PmRegisterResources(kResources, sizeof kResources - 1);
}

std::vector<std::string> seen; // "command 1", "control 62"
HWND frame = 0;

// Checks "Two" at the start, records what it gets, and opens the sub-dialog
// with button 66 as the main dialog opens an option dialog.
MRESULT keysProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        WinSendMsg(WinWindowFromID(dlg, 72), BM_SETCHECK, MPFROMSHORT(1), 0);
        WinSetWindowPos(dlg, HWND_TOP, 5, 5, 0, 0, SWP_MOVE | SWP_SHOW);
        return 0;
    case WM_CONTROL:
        seen.push_back("control " + std::to_string(SHORT1FROMMP(mp1)));
        return 0;
    case WM_COMMAND:
        seen.push_back("command " + std::to_string(SHORT1FROMMP(mp1)));
        if (SHORT1FROMMP(mp1) == 66) {
            HWND button = WinWindowFromID(dlg, 66);
            WinEnableWindow(button, FALSE);
            WinDlgBox(HWND_DESKTOP, frame, WinDefDlgProc, module(), 80, nullptr);
            WinEnableWindow(button, TRUE);
            return 0;
        }
        break;
    }
    return WinDefDlgProc(dlg, msg, mp1, mp2);
}

void press(HWND dlg, int key, Qt::KeyboardModifiers mods = {}) {
    QTest::keyClick(widgetOf(dlg)->windowHandle(), static_cast<Qt::Key>(key), mods);
}

ULONG focusedId() {
    QWidget *w = QApplication::focusWidget();
    return w ? pmwin::state(w->property("hwnd").toUInt()).id : 0;
}

class QtKeyboard : public ::testing::Test {
  protected:
    void SetUp() override {
        seen.clear();
        pmwin::Presenter *qt = PmQtPresenter();
        ASSERT_NE(qt, nullptr);
        pmwin::setPresenter(qt);
        if (!frame) frame = PmCreateFrameWindow("Workbench", "keys.prj");
    }
    void TearDown() override { pmwin::setPresenter(nullptr); }
};

constexpr int kBacktab = -Qt::Key_Tab; // Shift+Tab in the key lists below

// Focus moves: where focus starts (0: as the dialog opens), the keys, and
// the controls that have focus after each key.
struct FocusCase {
    const char *name;
    ULONG start;
    std::vector<int> keys;
    std::vector<ULONG> focus;
};

const FocusCase kFocusCases[] = {
    {"opens on its first tab stop", 0, {}, {}},
    {"tab visits the tab stops in template order, a radio group on its checked button",
     1,
     {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab,
      Qt::Key_Tab},
     {2, 61, 62, 72, 64, 65, 66, 1}},
    {"shift+tab goes back the same way",
     1,
     {kBacktab, kBacktab, kBacktab, kBacktab, kBacktab},
     {66, 65, 64, 72, 62}},
    {"shift+tab leaves a radio group past its own tab stop", 73, {kBacktab}, {62}},
    {"tab leaves an editor", 65, {Qt::Key_Tab}, {66}},
    {"a control without a tab stop is left by tab", 63, {Qt::Key_Tab}, {72}},
    {"arrows move through a radio group in a ring",
     72,
     {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Right, Qt::Key_Left},
     {73, 71, 73, 71, 73}},
    {"arrows move through the group of check boxes, skipping none",
     61,
     {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up},
     {62, 63, 61, 63}},
    {"arrows in an entry field are the field's own", 64, {Qt::Key_Down, Qt::Key_Left}, {64, 64}},
    {"arrows in an editor are the editor's own", 65, {Qt::Key_Up, Qt::Key_Right}, {65, 65}},
};

TEST_F(QtKeyboard, FocusFollowsTheTemplatesTabStopsAndGroups) {
    for (const FocusCase &c : kFocusCases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        Steps steps({[&] {
            const HWND dlg = openDialog(60);
            ASSERT_NE(dlg, 0u);
            ASSERT_TRUE(QTest::qWaitForWindowActive(widgetOf(dlg)));
            EXPECT_EQ(focusedId(), 1u);
            if (c.start) control(dlg, c.start)->setFocus(Qt::MouseFocusReason);
            for (size_t i = 0; i < c.keys.size(); ++i) {
                if (c.keys[i] == kBacktab)
                    press(dlg, Qt::Key_Tab, Qt::ShiftModifier);
                else
                    press(dlg, c.keys[i]);
                EXPECT_EQ(focusedId(), c.focus[i]) << "after key " << i;
            }
            pmwin::escape(dlg);
        }});
        EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, keysProc, module(), 60, nullptr),
                  DID_CANCEL);
        EXPECT_TRUE(steps.done());
    }
}

TEST_F(QtKeyboard, ArrowsOnARadioGroupClickTheButtonTheyReach) {
    Steps steps({[&] {
        const HWND dlg = openDialog(60);
        ASSERT_TRUE(QTest::qWaitForWindowActive(widgetOf(dlg)));
        control(dlg, 72)->setFocus(Qt::MouseFocusReason);
        press(dlg, Qt::Key_Down);
        EXPECT_TRUE(WinSendMsg(WinWindowFromID(dlg, 73), BM_QUERYCHECK, 0, 0));
        EXPECT_FALSE(WinSendMsg(WinWindowFromID(dlg, 72), BM_QUERYCHECK, 0, 0));
        press(dlg, Qt::Key_Down);
        EXPECT_TRUE(WinSendMsg(WinWindowFromID(dlg, 71), BM_QUERYCHECK, 0, 0));
        EXPECT_FALSE(WinSendMsg(WinWindowFromID(dlg, 73), BM_QUERYCHECK, 0, 0));
        pmwin::escape(dlg);
    }});
    WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, keysProc, module(), 60, nullptr);
    EXPECT_TRUE(steps.done());
    const std::vector<std::string> expected = {"control 73", "control 71", "command 2"};
    EXPECT_EQ(seen, expected);
}

// A group box heads a group whether or not it has WS_GROUP, as on the
// headless core (tests/platform/pmwin/keyboard_test.cpp): the arrows keep to its
// radio buttons and the check box before it keeps to its own group.
TEST_F(QtKeyboard, AGroupBoxWithoutWsGroupStillBoundsItsGroup) {
    Steps steps({[&] {
        const HWND dlg = openDialog(90);
        ASSERT_TRUE(QTest::qWaitForWindowActive(widgetOf(dlg)));
        control(dlg, 94)->setFocus(Qt::MouseFocusReason);
        press(dlg, Qt::Key_Down);
        EXPECT_EQ(focusedId(), 93u);
        EXPECT_TRUE(WinSendMsg(WinWindowFromID(dlg, 93), BM_QUERYCHECK, 0, 0));
        control(dlg, 91)->setFocus(Qt::MouseFocusReason);
        press(dlg, Qt::Key_Down);
        EXPECT_EQ(focusedId(), 1u);
        pmwin::escape(dlg);
    }});
    WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, keysProc, module(), 90, nullptr);
    EXPECT_TRUE(steps.done());
    const std::vector<std::string> expected = {"control 93", "command 2"};
    EXPECT_EQ(seen, expected);
}

// Keys that act: the control with focus, the key, what the procedure got,
// how the dialog ended (DID_CANCEL: still open after the key, then
// cancelled by the test), and the boxes checked afterwards.
struct KeyCase {
    const char *name;
    ULONG focus;
    int key;
    std::vector<std::string> seen;
    ULONG result;
    std::vector<ULONG> checked;
    const char *editor;
};

const KeyCase kKeyCases[] = {
    {"space on a plain check box only tells the procedure",
     62,
     Qt::Key_Space,
     {"control 62", "command 2"},
     DID_CANCEL,
     {72},
     ""},
    {"space on an automatic check box toggles it",
     61,
     Qt::Key_Space,
     {"control 61", "command 2"},
     DID_CANCEL,
     {61, 72},
     ""},
    {"space on a push button presses it", 2, Qt::Key_Space, {"command 2"}, DID_CANCEL, {72}, ""},
    {"enter in an entry field presses the default button",
     64,
     Qt::Key_Return,
     {"command 1"},
     DID_OK,
     {72},
     ""},
    {"enter on a check box presses the default button",
     62,
     Qt::Key_Return,
     {"command 1"},
     DID_OK,
     {72},
     ""},
    {"enter on another push button presses that button",
     2,
     Qt::Key_Return,
     {"command 2"},
     DID_CANCEL,
     {72},
     ""},
    {"keypad enter presses the default button", 61, Qt::Key_Enter, {"command 1"}, DID_OK, {72}, ""},
    {"enter in an editor breaks the line",
     65,
     Qt::Key_Return,
     {"command 2"},
     DID_CANCEL,
     {72},
     "\r\n"},
    {"escape cancels", 64, Qt::Key_Escape, {"command 2"}, DID_CANCEL, {72}, ""},
    {"escape in an editor cancels", 65, Qt::Key_Escape, {"command 2"}, DID_CANCEL, {72}, ""},
};

TEST_F(QtKeyboard, SpaceEnterAndEscapeBecomeTheCoresActions) {
    for (const KeyCase &c : kKeyCases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        Steps steps({[&] {
            const HWND dlg = openDialog(60);
            ASSERT_NE(dlg, 0u);
            ASSERT_TRUE(QTest::qWaitForWindowActive(widgetOf(dlg)));
            control(dlg, c.focus)->setFocus(Qt::MouseFocusReason);
            press(dlg, c.key);
            if (pmwin::isDismissed(dlg)) return;
            std::vector<ULONG> checked;
            for (ULONG id : {61, 62, 63, 71, 72, 73})
                if (WinSendMsg(WinWindowFromID(dlg, id), BM_QUERYCHECK, 0, 0))
                    checked.push_back(id);
            EXPECT_EQ(checked, c.checked);
            char text[16];
            WinQueryWindowText(WinWindowFromID(dlg, 65), sizeof text, text);
            EXPECT_STREQ(text, c.editor);
            pmwin::escape(dlg);
        }});
        EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, keysProc, module(), 60, nullptr), c.result);
        EXPECT_TRUE(steps.done());
        EXPECT_EQ(seen, c.seen);
    }
}

// Runs action once cond holds, checking at every turn of the event loop
// (window activation arrives from the window system in its own time).
void whenTrue(std::function<bool()> cond, std::function<void()> action) {
    auto *poll = new QTimer();
    QObject::connect(poll, &QTimer::timeout, [poll, cond, action] {
        if (!cond()) return;
        poll->stop();
        poll->deleteLater();
        action();
    });
    poll->start(0);
}

TEST_F(QtKeyboard, ASubDialogTakesTheKeyboardAndGivesItBackToItsButton) {
    HWND dlg = 0;
    auto backInMain = [&] {
        EXPECT_EQ(openDialog(80), 0u);
        EXPECT_EQ(QApplication::focusWidget(), control(dlg, 66));
        press(dlg, Qt::Key_Escape);
    };
    auto inSub = [&] {
        const HWND sub = openDialog(80);
        EXPECT_EQ(QApplication::focusWidget(), control(sub, 1));
        EXPECT_FALSE(control(dlg, 66)->isEnabled());
        press(sub, Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), "typed");
        char text[16];
        WinQueryWindowText(WinWindowFromID(sub, 81), sizeof text, text);
        EXPECT_STREQ(text, "typed");
        // Back when the main dialog is active and its procedure has enabled
        // the button again after the sub-dialog's run.
        whenTrue(
            [&] {
                return QApplication::activeWindow() == widgetOf(dlg) &&
                       control(dlg, 66)->isEnabled();
            },
            backInMain);
        press(sub, Qt::Key_Return);
    };
    Steps steps({[&] {
        dlg = openDialog(60);
        ASSERT_TRUE(QTest::qWaitForWindowActive(widgetOf(dlg)));
        control(dlg, 66)->setFocus(Qt::TabFocusReason);
        whenTrue(
            [] {
                const HWND sub = openDialog(80);
                return sub && QApplication::activeWindow() == widgetOf(sub);
            },
            inSub);
        press(dlg, Qt::Key_Space); // the sub-dialog runs nested in this step
    }});
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, keysProc, module(), 60, nullptr), DID_CANCEL);
    EXPECT_TRUE(steps.done());
    const std::vector<std::string> expected = {"command 66", "command 2"};
    EXPECT_EQ(seen, expected);
}

// The control that has the focus when a dialog opens shows it at once, not
// only after a first Tab: its picture differs from the one it has when the
// focus is elsewhere.
TEST_F(QtKeyboard, FocusShowsFromTheStart) {
    Steps steps({[&] {
        const HWND dlg = openDialog(95);
        ASSERT_NE(dlg, 0u);
        ASSERT_TRUE(QTest::qWaitForWindowActive(widgetOf(dlg)));
        QWidget *box = control(dlg, 96), *entry = control(dlg, 97);
        ASSERT_EQ(focusedId(), 96u);
        const QImage boxFocused = box->grab().toImage(), entryAlone = entry->grab().toImage();
        press(dlg, Qt::Key_Tab);
        ASSERT_EQ(focusedId(), 97u);
        EXPECT_NE(box->grab().toImage(), boxFocused);
        EXPECT_NE(entry->grab().toImage(), entryAlone);
        pmwin::escape(dlg);
    }});
    WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, keysProc, module(), 95, nullptr);
    EXPECT_TRUE(steps.done());
}

} // namespace
