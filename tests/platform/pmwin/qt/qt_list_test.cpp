// qt_list_test.cpp - list boxes and read-only editors under the Qt
// presenter: the widget shows the core's items (appended, or read again
// after other changes), a person's click and double click become the core's
// selection and LN_SELECT / LN_ENTER, and window timers fire from Qt's loop.
#include "pmwin.h"
#include "presenter.h"
#include "qt_steps.h"

#include <QListWidget>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qtsteps;

namespace {

const char kResources[] = R"(
DLGTEMPLATE 80
DIALOG "List", 0, 0, 160, 100, FCF_TITLEBAR
BEGIN
    CONTROL 1, PUSHBUTTON, "OK", 8, 7, 35, 13
    CONTROL 83, PUSHBUTTON, "Other", 50, 7, 35, 13
    CONTROL 81, LISTBOX, "", 5, 30, 70, 60, WS_TABSTOP
    CONTROL 82, MLE, "", 80, 30, 70, 60, MLS_READONLY
END
)";

std::vector<std::string> notes;

MRESULT proc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND) notes.push_back("command " + std::to_string(SHORT1FROMMP(mp1)));
    if (msg == WM_CONTROL && SHORT1FROMMP(mp1) == 81) {
        HWND list = WinWindowFromID(dlg, 81);
        notes.push_back((SHORT2FROMMP(mp1) == LN_ENTER ? "enter " : "select ") +
                        std::to_string(LONGFROMMR(WinSendMsg(list, LM_QUERYSELECTION, 0, 0))));
        return 0;
    }
    if (msg == WM_TIMER) {
        WinSendMsg(WinWindowFromID(dlg, 81), LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("tick"));
        WinStopTimer(0, dlg, 1);
        return 0;
    }
    return WinDefDlgProc(dlg, msg, mp1, mp2);
}

QStringList itemsOf(QListWidget *l) {
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

TEST(QtListBox, ShowsTheCoresItemsAndTurnsClicksIntoItsActions) {
    pmwin::Presenter *qt = PmQtPresenter();
    ASSERT_NE(qt, nullptr);
    pmwin::setPresenter(qt);
    notes.clear();
    HMODULE mod = PmRegisterResources(kResources, sizeof kResources - 1);
    HWND dlg = 0, list = 0;
    QListWidget *w = nullptr;
    Steps steps({
        [&] {
            dlg = openDialog(80);
            ASSERT_NE(dlg, 0u);
            list = WinWindowFromID(dlg, 81);
            w = qobject_cast<QListWidget *>(control(dlg, 81));
            ASSERT_NE(w, nullptr);
            for (const char *t : {"a", "b", "c"})
                WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(t));
            EXPECT_EQ(itemsOf(w), (QStringList{"a", "b", "c"}));
            WinSendMsg(list, LM_DELETEITEM, MPFROMSHORT(0), 0);
            WinSendMsg(list, LM_SETITEMTEXT, MPFROMSHORT(0), MPFROMP("B"));
            EXPECT_EQ(itemsOf(w), (QStringList{"B", "c"}));
            auto *viewer = qobject_cast<QPlainTextEdit *>(control(dlg, 82));
            ASSERT_NE(viewer, nullptr);
            EXPECT_TRUE(viewer->isReadOnly());
            WinStartTimer(0, dlg, 1, 1);
        },
        [&] {
            // The timer fired from Qt's loop and added its item.
            EXPECT_EQ(itemsOf(w), (QStringList{"B", "c", "tick"}));
            QTest::mouseClick(w->viewport(), Qt::LeftButton, {},
                              w->visualItemRect(w->item(1)).center());
            EXPECT_EQ(pmwin::listSelection(list), 1);
            QTest::mouseDClick(w->viewport(), Qt::LeftButton, {},
                               w->visualItemRect(w->item(1)).center());
            // Enter on the list is the list's, and in a dialog without a
            // default button no push button takes Enter elsewhere either.
            w->setFocus();
            QTest::keyClick(w, Qt::Key_Return);
            QWidget *viewer = control(dlg, 82);
            viewer->setFocus();
            QTest::keyClick(viewer, Qt::Key_Return);
            WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(0), MPFROMLONG(TRUE));
            EXPECT_EQ(w->currentRow(), 0);
            WinDismissDlg(dlg, 1);
        },
    });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, proc, mod, 80, nullptr), 1u);
    EXPECT_TRUE(steps.done());
    // The program's own selection is no person's: only the click and the
    // double click reached the procedure.
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.front(), "select 1");
    EXPECT_NE(std::find(notes.begin(), notes.end(), "enter 1"), notes.end());
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "select 0"), 0);
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "enter 1"), 2);
    for (const std::string &n : notes)
        EXPECT_NE(n.rfind("command", 0), 0u) << "a push button took Enter: " << n;
    pmwin::setPresenter(nullptr);
}

} // namespace
