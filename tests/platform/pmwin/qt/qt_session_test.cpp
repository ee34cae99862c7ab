// qt_session_test.cpp - a session of the compile-options library through
// the Qt presenter: GETCOMPILEOPTS shows the main dialog as a real window
// at the screen's lower-left corner, option dialogs open as windows of
// their own where their procedures place them while it stays usable, and OK
// with "Save with Project" returns the record and the string.
#include "pmwin.h"
#include "presenter.h"
#include "qt_steps.h"
#include "queltopt.h"

#include <QScreen>

#include <cstring>

using namespace qtsteps;

namespace {

TEST(QtSession, OptionDialogsStackBesideTheUsableMainDialogAndOkReturnsTheRecord) {
    pmwin::Presenter *qt = PmQtPresenter();
    ASSERT_NE(qt, nullptr);
    pmwin::setPresenter(qt);
    const HWND workbench = PmCreateFrameWindow("Workbench", "hello.prj");
    HWND mainDlg = 0;
    Steps steps({
        [&] {
            mainDlg = openDialog(257);
            ASSERT_NE(mainDlg, 0u);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(widgetOf(mainDlg)));
            const pmwin::WindowState s = pmwin::state(mainDlg);
            EXPECT_EQ(s.rect.xLeft, 5);
            EXPECT_EQ(s.rect.yBottom, 5);
            EXPECT_EQ(widgetOf(mainDlg)->geometry(), clientRect(mainDlg));
            clickButton(control(mainDlg, 266)); // "Save with Project"
            clickButton(control(mainDlg, 356)); // Optimization, a nested run
        },
        [&] { clickButton(control(mainDlg, 259)); }, // Listing, nested inside it
        [&] {
            HWND opt = openDialog(356), list = openDialog(900);
            ASSERT_NE(opt, 0u);
            ASSERT_NE(list, 0u);
            EXPECT_EQ(widgetOf(opt)->geometry(), clientRect(opt));
            EXPECT_EQ(widgetOf(list)->geometry(), clientRect(list));
            EXPECT_TRUE(widgetOf(mainDlg)->isEnabled());
            EXPECT_FALSE(control(mainDlg, 356)->isEnabled());
            EXPECT_FALSE(control(mainDlg, 259)->isEnabled());
            clickButton(control(list, 1));
        },
        [&] { clickButton(control(openDialog(356), 2)); },
        [&] { clickButton(control(mainDlg, 1)); },
    });
    uint8_t record[1024] = {};
    uint32_t capacity = sizeof record, action = QUELT_ACTION_DEFAULTS;
    char program[16] = "", out[1024] = "", profile[] = "", file[] = "hello.c";
    const int32_t rc = GETCOMPILEOPTS(workbench, record, &capacity, program, out, sizeof out, 0,
                                      profile, file, &action);
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(rc, QUELT_DONE);
    EXPECT_TRUE(action & QUELT_ACTION_SAVE);
    EXPECT_GT(capacity, QUELT_RECORD_HEADER - 1);
    EXPECT_NE(std::strstr(out, "hello.c"), nullptr) << out;
    PmDestroyWindow(workbench);
    pmwin::setPresenter(nullptr);
}

} // namespace
