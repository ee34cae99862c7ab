// qt_snapshot_test.cpp - pictures and places of real windows under Qt's
// offscreen platform: a script's snapshot writes a PNG of the dialog's
// whole frame, and of the screen with the dialog where it stands; the main
// options dialog sits 5 pixels from the lower-left corner while option
// dialogs stack at the right edge one title-bar height apart and leave it
// usable.
#include "pmwin.h"
#include "presenter.h"
#include "qt_steps.h"
#include "queltopt.h"

#include <QImage>
#include <QImageReader>
#include <QScreen>
#include <QTemporaryDir>

#include <string>

using namespace qtsteps;

namespace {

const char kShotResources[] = R"(
DLGTEMPLATE 20
DIALOG "Shot", 0, 0, 120, 60, FCF_TITLEBAR
BEGIN
    CONTROL 1, PUSHBUTTON, "OK", 8, 7, 35, 13, BS_DEFAULT
    CONTROL 21, AUTOCHECKBOX, "A box", 8, 30, 60, 10
END
)";

RECTL frameSize{};

MRESULT placedProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITDLG) {
        WinSetWindowPos(dlg, HWND_TOP, 5, 5, 0, 0, SWP_MOVE | SWP_SHOW);
        WinQueryWindowRect(dlg, &frameSize);
        return 0;
    }
    return WinDefDlgProc(dlg, msg, mp1, mp2);
}

struct QtPresenterInstalled : ::testing::Test {
    void SetUp() override {
        pmwin::Presenter *qt = PmQtPresenter();
        ASSERT_NE(qt, nullptr);
        pmwin::setPresenter(qt);
    }
    void TearDown() override { pmwin::setPresenter(nullptr); }
};

using QtSnapshot = QtPresenterInstalled;
using QtStacking = QtPresenterInstalled;

TEST_F(QtSnapshot, WritesThePngOfTheFrameAndOfTheScreenWithTheDialogInPlace) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string one = dir.filePath("one.png").toStdString();
    const std::string all = dir.filePath("screen.png").toStdString();
    const std::string script =
        "click 20 21\nsnapshot 20 " + one + "\nsnapshot screen " + all + "\nclick 20 1\n";
    HMODULE mod = PmRegisterResources(kShotResources, sizeof kShotResources - 1);
    ASSERT_TRUE(PmLoadScriptText("shot", script.c_str())) << PmScriptError();
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, placedProc, mod, 20, nullptr), 1u);
    EXPECT_TRUE(PmEndScript()) << PmScriptError();

    for (const std::string &path : {one, all})
        EXPECT_EQ(QImageReader(QString::fromStdString(path)).format(), "png") << path;
    const QImage dialog(QString::fromStdString(one)), screen(QString::fromStdString(all));
    EXPECT_EQ(dialog.size(), QSize(frameSize.xRight, frameSize.yTop));
    const QSize screenSize = QGuiApplication::primaryScreen()->geometry().size();
    ASSERT_EQ(screen.size(), screenSize);
    // The frame's lower-left corner is 5 pixels from the screen's.
    const QPoint at(5, screenSize.height() - 5 - frameSize.yTop);
    for (const QPoint p : {QPoint(2, 2), QPoint(dialog.width() / 2, dialog.height() - 3)})
        EXPECT_EQ(screen.pixel(at + p), dialog.pixel(p)) << p.x() << "," << p.y();
    EXPECT_NE(screen.pixel(at + QPoint(2, 2)), screen.pixel(at + QPoint(2, -2)));
}

// The screen's geometry less a window's client rectangle, in pixels.
struct Placement {
    int left, top, right, bottom; // distances from the screen's edges
};

Placement placementOf(HWND dlg) {
    const QRect s = QGuiApplication::primaryScreen()->geometry();
    const QRect g = widgetOf(dlg)->geometry();
    return {g.left() - s.left(), g.top() - s.top(), s.right() - g.right(), s.bottom() - g.bottom()};
}

TEST_F(QtStacking, MainDialogAtTheLowerLeftOptionDialogsStackedAtTheRightEdge) {
    const HWND workbench = PmCreateFrameWindow("Workbench", "hello.prj");
    const int bar = static_cast<int>(pmwin::presenter().titleBarHeight());
    ASSERT_GT(bar, 0);
    HWND mainDlg = 0;
    const ULONG opened[] = {356, 400, 600};
    Steps steps({
        [&] {
            mainDlg = openDialog(257);
            ASSERT_NE(mainDlg, 0u);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(widgetOf(mainDlg)));
            clickButton(control(mainDlg, 356));
        },
        [&] { clickButton(control(mainDlg, 400)); },
        [&] { clickButton(control(mainDlg, 600)); },
        [&] {
            // The frame's lower-left corner 5 pixels right of and above the
            // screen's; the title bar above the client area.
            const Placement m = placementOf(mainDlg);
            EXPECT_EQ(m.left, 5);
            EXPECT_EQ(m.bottom, 5);
            // Right-aligned one pixel from the edge; the first frame's top
            // one title bar below the screen's top, each further one a title
            // bar lower. The client areas are a title bar below the frames'.
            for (int k = 0; k < 3; ++k) {
                const HWND sub = openDialog(opened[k]);
                ASSERT_NE(sub, 0u) << opened[k];
                const Placement p = placementOf(sub);
                EXPECT_EQ(p.right, 1) << opened[k];
                EXPECT_EQ(p.top, bar * (k + 2)) << opened[k];
                EXPECT_TRUE(widgetOf(sub)->isVisible()) << opened[k];
            }
            // The main dialog still takes a person's input.
            EXPECT_TRUE(widgetOf(mainDlg)->isEnabled());
            clickButton(control(mainDlg, 266));
            EXPECT_TRUE(WinSendMsg(WinWindowFromID(mainDlg, 266), BM_QUERYCHECK, 0, 0));
            clickButton(control(openDialog(600), 2));
        },
        [&] { clickButton(control(openDialog(400), 2)); },
        [&] { clickButton(control(openDialog(356), 2)); },
        [&] { clickButton(control(mainDlg, 2)); },
    });
    uint8_t record[1024] = {};
    uint32_t capacity = sizeof record, action = QUELT_ACTION_DEFAULTS;
    char program[16] = "", out[1024] = "", profile[] = "", file[] = "hello.c";
    EXPECT_EQ(GETCOMPILEOPTS(workbench, record, &capacity, program, out, sizeof out, 0, profile,
                             file, &action),
              QUELT_NOT_CONFIRMED);
    EXPECT_TRUE(steps.done());
    PmDestroyWindow(workbench);
}

} // namespace
