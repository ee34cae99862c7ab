// qt_help_test.cpp - help in the Qt presenter: F1 on a control and the HELP
// button open the help window beside the dialog, a real window of its own
// whose text a person can read but not change; Close and Escape close it;
// the dialog stays usable meanwhile. And the host's own Qt windows: the
// presenter runs in the host's application object and the host's windows
// keep repainting while a modal dialog runs.
#include "pmwin.h"
#include "presenter.h"
#include "qt_steps.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace qtsteps;

namespace {

const char kResources[] = R"(
DLGTEMPLATE 70
DIALOG "Asking", 0, 0, 100, 80, FCF_TITLEBAR
BEGIN
    CONTROL 1, PUSHBUTTON, "OK", 8, 7, 35, 13, BS_DEFAULT | WS_TABSTOP
    CONTROL 280, PUSHBUTTON, "HELP", 50, 7, 35, 13, BS_HELP | WS_TABSTOP
    CONTROL 71, AUTOCHECKBOX, "Box", 5, 50, 60, 10, WS_TABSTOP
END
HELPTABLE 8
BEGIN
    HELPITEM 70, 9, 80
END
HELPSUBTABLE 9
BEGIN
END
HELPPANEL 80, "Asking"
BEGIN
    "Box checked gives /B."
END
)";

HMODULE module() {
    return PmRegisterResources(kResources, sizeof kResources - 1);
}

QWidget *helpWindow() {
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == QStringLiteral("dlg-60000") && top->isVisible()) return top;
    return nullptr;
}

class QtHelp : public ::testing::Test {
  protected:
    void SetUp() override {
        pmwin::Presenter *qt = PmQtPresenter();
        ASSERT_NE(qt, nullptr);
        pmwin::setPresenter(qt);
        HELPINIT init{};
        init.cb = sizeof init;
        init.idHelpTable = 8;
        init.pszHelpWindowTitle = "Test Help";
        help = WinCreateHelpInstance(1, &init);
        ASSERT_TRUE(WinAssociateHelpInstance(help, HWND_DESKTOP));
    }
    void TearDown() override {
        WinDestroyHelpInstance(help);
        pmwin::setPresenter(nullptr);
    }
    HWND help = 0;
};

TEST_F(QtHelp, F1AndTheHelpButtonOpenTheHelpWindowBesideTheDialog) {
    HWND dlg = 0;
    Steps steps({
        [&] {
            dlg = pmwin::openDialogs().back();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(widgetOf(dlg)));
            control(dlg, 71)->setFocus();
            QTest::keyClick(control(dlg, 71), Qt::Key_F1);
        },
        [&] {
            QWidget *w = helpWindow();
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Test Help"));
            auto *text = w->findChild<QPlainTextEdit *>(QStringLiteral("ctl-100"));
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->toPlainText(), QStringLiteral("Box checked gives /B."));
            EXPECT_TRUE(text->isReadOnly());
            // Beside the dialog, not over it.
            EXPECT_FALSE(w->geometry().intersects(widgetOf(dlg)->geometry()));
            clickButton(w->findChild<QPushButton *>(QStringLiteral("ctl-2")));
        },
        [&] {
            EXPECT_EQ(helpWindow(), nullptr);
            // The dialog took no harm: its box still clicks.
            clickButton(control(dlg, 71));
            EXPECT_TRUE(WinSendMsg(WinWindowFromID(dlg, 71), BM_QUERYCHECK, 0, 0));
            clickButton(control(dlg, 280));
        },
        [&] {
            ASSERT_NE(helpWindow(), nullptr);
            QTest::keyClick(helpWindow(), Qt::Key_Escape);
        },
        [&] {
            EXPECT_EQ(helpWindow(), nullptr);
            pmwin::escape(dlg);
        },
    });
    WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, module(), 70, nullptr);
    EXPECT_TRUE(steps.done());
}

// A host's own window, repainted by a timer of the host, keeps painting
// while the library's modal dialog runs, in the host's application object.
class Painted : public QWidget {
  public:
    int paints = 0;

  protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

TEST_F(QtHelp, TheHostsWindowsRepaintWhileADialogRuns) {
    QCoreApplication *before = QCoreApplication::instance();
    Painted host;
    host.resize(200, 100);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &host, [&host] { host.update(); });
    tick.start(10);
    int atStart = 0;
    // The steps come 10 ms apart; the check waits 250 ms of the run.
    Steps steps({
        [&] {
            atStart = host.paints;
            QTimer::singleShot(250, [&] {
                EXPECT_GT(host.paints, atStart + 5);
                pmwin::escape(pmwin::openDialogs().back());
            });
        },
    });
    WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, module(), 70, nullptr);
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(QCoreApplication::instance(), before);
    EXPECT_EQ(QApplication::instance(), before); // never a second one
}

} // namespace
