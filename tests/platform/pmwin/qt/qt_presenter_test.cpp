// qt_presenter_test.cpp - the Qt presenter under Qt's offscreen platform:
// real input on real widgets reaches the dialog procedures through the
// core, buttons never change their own state, typing obeys the core's
// limits, and nested runs leave the main dialog usable while only the owner
// is disabled.
#include "pmwin.h"
#include "presenter.h"
#include "qt_steps.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

using namespace qtsteps;

namespace {

const char kResources[] = R"(
DLGTEMPLATE 10
DIALOG "Kinds", 0, 0, 200, 100, FCF_TITLEBAR
BEGIN
    CONTROL 1, PUSHBUTTON, "OK", 8, 7, 35, 13, BS_DEFAULT
    CONTROL 11, PUSHBUTTON, "Push", 50, 7, 35, 13
    CONTROL 12, AUTOCHECKBOX, "Automatic box", 5, 80, 90, 10
    CONTROL 13, CHECKBOX, "Plain box", 5, 68, 90, 10
    CONTROL 20, GROUPBOX, "Group", 100, 40, 90, 55
    CONTROL 21, AUTORADIOBUTTON, "First", 105, 75, 60, 10
    CONTROL 22, AUTORADIOBUTTON, "Second", 105, 62, 60, 10
    CONTROL 14, ENTRYFIELD, "", 5, 50, 80, 8, ES_MARGIN
    CONTROL 15, MLE, "", 5, 24, 80, 20, MLS_BORDER | MLS_VSCROLL
    CONTROL 16, ENTRYFIELD, "", 100, 24, 80, 8
END
DLGTEMPLATE 40
DIALOG "Main", 0, 0, 120, 80, FCF_TITLEBAR
BEGIN
    CONTROL 1, PUSHBUTTON, "OK", 8, 7, 35, 13, BS_DEFAULT
    CONTROL 41, PUSHBUTTON, "Open A", 8, 60, 50, 13
    CONTROL 42, PUSHBUTTON, "Open B", 8, 44, 50, 13
    CONTROL 43, PUSHBUTTON, "Count", 8, 28, 50, 13
END
DLGTEMPLATE 50
DIALOG "Sub A", 0, 0, 100, 50, FCF_TITLEBAR
BEGIN
    CONTROL 1, PUSHBUTTON, "OK", 8, 7, 35, 13, BS_DEFAULT
END
DLGTEMPLATE 51
DIALOG "Sub B", 0, 0, 100, 50, FCF_TITLEBAR
BEGIN
    CONTROL 1, PUSHBUTTON, "OK", 8, 7, 35, 13, BS_DEFAULT
END
DLGTEMPLATE 60
DIALOG "Frames", 0, 0, 150, 80, FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON
BEGIN
    CONTROL 1, PUSHBUTTON, "OK", 8, 7, 35, 13, BS_DEFAULT
    CONTROL 61, MLE, "", 5, 30, 60, 40, MLS_BORDER | MLS_VSCROLL
    CONTROL 62, MLE, "", 80, 30, 60, 40, MLS_BORDER | MLS_HSCROLL
END
DLGTEMPLATE 70
DIALOG "Sizable", 0, 0, 150, 80, FCF_TITLEBAR | FCF_SYSMENU
BEGIN
    CONTROL 1, PUSHBUTTON, "OK", 8, 7, 35, 13, BS_DEFAULT
    CONTROL 71, MLE, "", 5, 30, 100, 40, MLS_BORDER | PMS_GROWWIDTH | PMS_GROWHEIGHT
    CONTROL 72, PUSHBUTTON, "Right", 110, 60, 35, 13, PMS_FOLLOWRIGHT
    CONTROL 73, PUSHBUTTON, "Low", 50, 7, 35, 13, PMS_FOLLOWBOTTOM
END
)";

HMODULE module() {
    return PmRegisterResources(kResources, sizeof kResources - 1);
}

// What the procedures received: "10 command 11", "10 control 13".
std::vector<std::string> seen;
HWND frame = 0;

MRESULT recordingProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    const std::string who = std::to_string(pmwin::state(dlg).templateId);
    switch (msg) {
    case WM_INITDLG:
        WinSendMsg(WinWindowFromID(dlg, 14), EM_SETTEXTLIMIT, MPFROMSHORT(5), 0);
        WinSetWindowPos(dlg, HWND_TOP, 5, 5, 0, 0, SWP_MOVE | SWP_SHOW);
        return 0;
    case WM_COMMAND:
        seen.push_back(who + " command " + std::to_string(SHORT1FROMMP(mp1)));
        if (SHORT1FROMMP(mp1) == 11) return 0;
        break;
    case WM_CONTROL:
        seen.push_back(who + " control " + std::to_string(SHORT1FROMMP(mp1)));
        return 0;
    }
    return WinDefDlgProc(dlg, msg, mp1, mp2);
}

// Options buttons of the main dialog open sub-dialogs owned by the frame.
bool mainClosed = false;
MRESULT mainProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != WM_COMMAND) return WinDefDlgProc(dlg, msg, mp1, mp2);
    const USHORT id = SHORT1FROMMP(mp1);
    seen.push_back("40 command " + std::to_string(id));
    if (id == 41 || id == 42) {
        HWND button = WinWindowFromID(dlg, id);
        WinEnableWindow(button, FALSE);
        WinDlgBox(HWND_DESKTOP, frame, WinDefDlgProc, module(), id == 41 ? 50 : 51, nullptr);
        WinEnableWindow(button, TRUE);
        seen.push_back("40 returned " + std::to_string(id));
    } else if (id == 1) {
        WinDismissDlg(dlg, 1);
    }
    return 0;
}

class QtPresenter : public ::testing::Test {
  protected:
    void SetUp() override {
        seen.clear();
        pmwin::Presenter *qt = PmQtPresenter();
        ASSERT_NE(qt, nullptr);
        pmwin::setPresenter(qt);
        if (!frame) frame = PmCreateFrameWindow("Workbench", "project.prj");
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widgetOf(frame)));
    }
    void TearDown() override { pmwin::setPresenter(nullptr); }
};

TEST_F(QtPresenter, RealInputReachesTheProcedureAndButtonsShowOnlyTheCoresState) {
    HWND dlg = 0;
    QWidget *plain = nullptr;
    Steps steps({
        [&] {
            dlg = openDialog(10);
            ASSERT_NE(dlg, 0u);
            QWidget *win = widgetOf(dlg);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(win));
            // Placed where the core put it: 5 pixels from the screen's lower-left corner.
            const QRect screen = QGuiApplication::primaryScreen()->geometry();
            EXPECT_EQ(win->geometry(), clientRect(dlg));
            EXPECT_EQ(win->geometry().left(), 5);
            EXPECT_EQ(win->geometry().bottom(), screen.height() - 1 - 5);
            clickButton(control(dlg, 11));
        },
        [&] {
            clickButton(control(dlg, 12));
            EXPECT_TRUE(WinSendMsg(WinWindowFromID(dlg, 12), BM_QUERYCHECK, 0, 0));
            EXPECT_TRUE(static_cast<QCheckBox *>(control(dlg, 12))->isChecked());
        },
        [&] {
            plain = control(dlg, 13);
            clickButton(plain);
            EXPECT_FALSE(static_cast<QCheckBox *>(plain)->isChecked());
            EXPECT_FALSE(WinSendMsg(WinWindowFromID(dlg, 13), BM_QUERYCHECK, 0, 0));
            WinSendMsg(WinWindowFromID(dlg, 13), BM_SETCHECK, MPFROMSHORT(1), 0);
            EXPECT_TRUE(static_cast<QCheckBox *>(plain)->isChecked());
            clickButton(plain);
            EXPECT_TRUE(static_cast<QCheckBox *>(plain)->isChecked());
        },
        [&] {
            // Automatic radio buttons: the core unchecks the rest of the group.
            clickButton(control(dlg, 21));
            clickButton(control(dlg, 22));
            EXPECT_FALSE(static_cast<QAbstractButton *>(control(dlg, 21))->isChecked());
            EXPECT_TRUE(static_cast<QAbstractButton *>(control(dlg, 22))->isChecked());
        },
        [&] {
            auto *entry = static_cast<QLineEdit *>(control(dlg, 14));
            QTest::keyClicks(entry, "abcdefgh");
            char buf[32];
            WinQueryWindowText(WinWindowFromID(dlg, 14), sizeof buf, buf);
            EXPECT_STREQ(buf, "abcde");
            EXPECT_EQ(entry->text(), QStringLiteral("abcde"));
        },
        [&] {
            auto *editor = static_cast<QPlainTextEdit *>(control(dlg, 15));
            editor->setFocus();
            QTest::keyClicks(editor, "ab");
            QTest::keyClick(editor, Qt::Key_Return);
            QTest::keyClicks(editor, "cd");
            char buf[32];
            WinQueryWindowText(WinWindowFromID(dlg, 15), sizeof buf, buf);
            EXPECT_STREQ(buf, "ab\r\ncd");
            // Typing amid the text goes on where it was typed.
            QTest::keyClick(editor, Qt::Key_Home);
            QTest::keyClicks(editor, "XY");
            WinQueryWindowText(WinWindowFromID(dlg, 15), sizeof buf, buf);
            EXPECT_STREQ(buf, "ab\r\nXYcd");
            EXPECT_EQ(editor->textCursor().position(), 5);
            // Text set by the procedure shows in the widget.
            WinSetWindowText(WinWindowFromID(dlg, 15), "x\r\ny");
            EXPECT_EQ(editor->toPlainText(), QStringLiteral("x\ny"));
        },
        [&] { QTest::keyClick(widgetOf(dlg), Qt::Key_Escape); },
    });
    ULONG result = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, recordingProc, module(), 10, nullptr);
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(result, DID_CANCEL);
    const std::vector<std::string> expected = {"10 command 11", "10 control 12", "10 control 13",
                                               "10 control 13", "10 control 21", "10 control 22",
                                               "10 command 2"};
    EXPECT_EQ(seen, expected);
}

TEST_F(QtPresenter, NestedRunsKeepTheMainDialogUsableAndDisableOnlyTheOwner) {
    HWND mainDlg = 0;
    Steps steps({
        [&] {
            mainDlg = openDialog(40);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(widgetOf(mainDlg)));
            EXPECT_TRUE(widgetOf(frame)->isEnabled());
            clickButton(control(mainDlg, 41)); // runs Sub A nested in this step
        },
        [&] {
            HWND a = openDialog(50);
            ASSERT_NE(a, 0u);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(widgetOf(a)));
            EXPECT_FALSE(widgetOf(frame)->isEnabled());
            EXPECT_TRUE(widgetOf(mainDlg)->isEnabled());
            EXPECT_FALSE(control(mainDlg, 41)->isEnabled());
            clickButton(control(mainDlg, 43)); // the main dialog still takes input
            clickButton(control(mainDlg, 42)); // a second sub-dialog beside the first
        },
        [&] {
            ASSERT_NE(openDialog(51), 0u);
            clickButton(control(mainDlg, 1)); // OK on the main dialog with both open
        },
        [&] {
            EXPECT_FALSE(widgetOf(mainDlg)->isVisible());
            EXPECT_FALSE(mainClosed);
            clickButton(control(openDialog(51), 1));
        },
        [&] {
            EXPECT_FALSE(mainClosed);
            EXPECT_FALSE(widgetOf(frame)->isEnabled());
            QTest::keyClick(widgetOf(openDialog(50)), Qt::Key_Escape);
        },
    });
    mainClosed = false;
    ULONG result = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, mainProc, module(), 40, nullptr);
    mainClosed = true;
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(result, 1u);
    EXPECT_TRUE(widgetOf(frame)->isEnabled());
    const std::vector<std::string> expected = {"40 command 41", "40 command 43",  "40 command 42",
                                               "40 command 1",  "40 returned 42", "40 returned 41"};
    EXPECT_EQ(seen, expected);
}

// A dialog keeps its template's size whatever its border: it cannot be
// resized and has no maximize button; a minimize button only with
// FCF_MINBUTTON.
TEST_F(QtPresenter, DialogFramesHaveTheTemplatesFixedSize) {
    struct Row {
        ULONG tmpl;
        int cx, cy; // dialog units
        bool minimize;
    };
    for (const Row &row : {Row{10, 200, 100, false}, Row{60, 150, 80, true}}) {
        SCOPED_TRACE(row.tmpl);
        Steps steps({[&] {
            const HWND dlg = openDialog(row.tmpl);
            QWidget *win = widgetOf(dlg);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(win));
            const QSize size(row.cx * 7 / 4, row.cy * 14 / 8);
            EXPECT_EQ(win->size(), size);
            EXPECT_EQ(win->minimumSize(), size);
            EXPECT_EQ(win->maximumSize(), size);
            const Qt::WindowFlags flags = win->windowFlags();
            EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
            EXPECT_EQ(bool(flags & Qt::WindowMinimizeButtonHint), row.minimize);
            EXPECT_TRUE(flags & Qt::WindowTitleHint);
            pmwin::escape(dlg);
        }});
        WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, recordingProc, module(), row.tmpl, nullptr);
        EXPECT_TRUE(steps.done());
    }
}

// A dialog with controls that follow its size can be made larger, not
// smaller: those controls move with the right or lower edge or grow with the
// width or height; the others stay where the template puts them; the core's
// rectangle of the dialog takes the new size.
TEST_F(QtPresenter, ControlsThatFollowTheSizeMakeADialogSizable) {
    Steps steps({[&] {
        const HWND dlg = openDialog(70);
        QWidget *win = widgetOf(dlg);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win));
        const QSize size(150 * 7 / 4, 80 * 14 / 8);
        EXPECT_EQ(win->size(), size);
        EXPECT_EQ(win->minimumSize(), size);
        EXPECT_GT(win->maximumSize().width(), size.width());
        EXPECT_TRUE(win->windowFlags() & Qt::WindowMaximizeButtonHint);
        QWidget *ok = widgetOf(WinWindowFromID(dlg, 1)), *mle = widgetOf(WinWindowFromID(dlg, 71)),
                *right = widgetOf(WinWindowFromID(dlg, 72)),
                *low = widgetOf(WinWindowFromID(dlg, 73));
        const QRect okAt = ok->geometry(), mleAt = mle->geometry(), rightAt = right->geometry(),
                    lowAt = low->geometry();
        const RECTL before = pmwin::state(dlg).rect;
        win->resize(size + QSize(60, 30));
        QCoreApplication::processEvents();
        // The core's frame follows, its top-left corner kept (no window
        // manager here: no side edges).
        const RECTL after = pmwin::state(dlg).rect;
        EXPECT_EQ(after.xLeft, before.xLeft);
        EXPECT_EQ(after.yTop, before.yTop);
        EXPECT_EQ(after.xRight - after.xLeft, before.xRight - before.xLeft + 60);
        EXPECT_EQ(after.yTop - after.yBottom, before.yTop - before.yBottom + 30);
        EXPECT_EQ(ok->geometry(), okAt);
        EXPECT_EQ(mle->geometry(), mleAt.adjusted(0, 0, 60, 30));
        EXPECT_EQ(right->geometry(), rightAt.translated(60, 0));
        EXPECT_EQ(low->geometry(), lowAt.translated(0, 30));
        win->resize(size - QSize(20, 20)); // refused: the template's size is the least
        QCoreApplication::processEvents();
        EXPECT_EQ(win->size(), size);
        EXPECT_EQ(mle->geometry(), mleAt);
        pmwin::escape(dlg);
    }});
    WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, recordingProc, module(), 70, nullptr);
    EXPECT_TRUE(steps.done());
}

// How many rows of an image hold ink (pixels much darker than the field).
int inkRows(const QImage &image) {
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                ++rows;
                break;
            }
    return rows;
}

// An entry field one line high (8 dialog units, the font's height), with a
// margin or without, shows its glyphs whole, accents and descenders
// included: as many rows of ink as the same text drawn with room to spare.
TEST_F(QtPresenter, EntryFieldsShowTheirGlyphsWhole) {
    Steps steps({[&] {
        const HWND dlg = openDialog(10);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widgetOf(dlg)));
        const QString text = QStringLiteral("ÄgjÖ");
        for (ULONG id : {14u, 16u}) {
            auto *entry = static_cast<QLineEdit *>(control(dlg, id));
            entry->setText(text);
            QImage free(200, 60, QImage::Format_RGB32);
            free.fill(Qt::white);
            QPainter p(&free);
            p.setFont(entry->font());
            p.setPen(Qt::black);
            p.drawText(QPoint(10, 40), text);
            p.end();
            EXPECT_EQ(inkRows(entry->grab().toImage()), inkRows(free)) << id;
        }
        pmwin::escape(dlg);
    }});
    WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, recordingProc, module(), 10, nullptr);
    EXPECT_TRUE(steps.done());
}

// An editor shows the scroll bars its style names and no other; a line
// wider than the editor still scrolls into view with the cursor.
TEST_F(QtPresenter, EditorsShowOnlyTheirOwnScrollBarsAndFollowTheCursor) {
    Steps steps({[&] {
        const HWND dlg = openDialog(60);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widgetOf(dlg)));
        auto *vertical = static_cast<QPlainTextEdit *>(control(dlg, 61));
        auto *horizontal = static_cast<QPlainTextEdit *>(control(dlg, 62));
        const std::string wide(80, 'w');
        for (QPlainTextEdit *e : {vertical, horizontal}) {
            e->setFocus();
            QTest::keyClicks(e, QString::fromStdString(wide));
        }
        EXPECT_TRUE(vertical->verticalScrollBar()->isVisible());
        EXPECT_FALSE(vertical->horizontalScrollBar()->isVisible());
        EXPECT_GT(vertical->horizontalScrollBar()->value(), 0);
        EXPECT_FALSE(horizontal->verticalScrollBar()->isVisible());
        EXPECT_TRUE(horizontal->horizontalScrollBar()->isVisible());
        vertical->setFocus();
        QTest::keyClick(vertical, Qt::Key_Home);
        EXPECT_EQ(vertical->horizontalScrollBar()->value(), 0);
        char text[128];
        WinQueryWindowText(WinWindowFromID(dlg, 61), sizeof text, text);
        EXPECT_EQ(text, wide);
        pmwin::escape(dlg);
    }});
    WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, recordingProc, module(), 60, nullptr);
    EXPECT_TRUE(steps.done());
}

TEST_F(QtPresenter, MessageBoxIsOwnedByItsOwnerAndAnswersOk) {
    Steps steps({[&] {
        QWidget *box = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == "messagebox" && top->isVisible()) box = top;
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowHandle()->transientParent(), widgetOf(frame)->windowHandle());
        auto *msg = static_cast<QMessageBox *>(box);
        EXPECT_EQ(msg->text(), QStringLiteral("No space"));
        clickButton(msg->button(QMessageBox::Ok));
    }});
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, frame, "No space", nullptr, 2001,
                            MB_OK | MB_ICONHAND | MB_MOVEABLE),
              MBID_OK);
    EXPECT_TRUE(steps.done());
}

// Dialog text is bytes of the template's code page (437 here): shown and
// typed as the characters they are, and a character that code page cannot
// hold is refused as it is typed, never stored as something else. Host
// windows' texts are UTF-8.
// Keys that give these characters, one by one (QTest's own take ASCII only).
void typeCharacters(QWidget *w, const QString &text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

TEST_F(QtPresenter, TextIsTheCodePagesCharactersAndHostTextIsUtf8) {
    const HWND host = PmCreateFrameWindow("quelt - résumé.prj", "/IC:\\\x8E\x99\x9A grüße.c");
    EXPECT_EQ(widgetOf(host)->windowTitle(), QStringLiteral("quelt - résumé.prj"));
    EXPECT_EQ(static_cast<QLabel *>(widgetOf(WinWindowFromID(host, FID_CLIENT)))->text(),
              QStringLiteral("/IC:\\ÄÖÜ grüße.c"));
    PmDestroyWindow(host);
    HWND dlg = 0;
    const auto text = [&](ULONG id) {
        char buf[64];
        WinQueryWindowText(WinWindowFromID(dlg, id), sizeof buf, buf);
        return std::string(buf);
    };
    Steps steps({[&] {
        dlg = openDialog(10);
        ASSERT_NE(dlg, 0u);
        WinSetWindowText(dlg, "Gr\x94\xE1"
                              "e");
        EXPECT_EQ(widgetOf(dlg)->windowTitle(), QStringLiteral("Größe"));
        auto *entry = static_cast<QLineEdit *>(control(dlg, 14));
        entry->setFocus();
        typeCharacters(entry, QStringLiteral("Ä–中Ö"));
        EXPECT_EQ(text(14), "\x8E\x99");
        EXPECT_EQ(entry->text(), QStringLiteral("ÄÖ"));
        auto *editor = static_cast<QPlainTextEdit *>(control(dlg, 15));
        editor->setFocus();
        typeCharacters(editor, QStringLiteral("é–ü"));
        EXPECT_EQ(text(15), "\x82\x81");
        EXPECT_EQ(editor->toPlainText(), QStringLiteral("éü"));
        EXPECT_EQ(editor->textCursor().position(), 2);
        pmwin::escape(dlg);
    }});
    WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, recordingProc, module(), 10, nullptr);
    EXPECT_TRUE(steps.done());
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
