// main_dialog_test.cpp - the main options dialog of both builds, loaded
// with dlopen as the workbench loads them and driven by scripts: what OK
// and CANCEL do to the caller's buffers and *Action, the option buttons
// locked while their dialog is open, OK while an option dialog is still
// open, placement 5 pixels from the screen's corner, the basic build's
// template without control 613 and its CANCEL, and a build without dialog
// that asks nothing about the screen.
#include "headless_watch.h"
#include "named_script.h"
#include "pmwin.h"
#include "presenter.h"
#include "queltopt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

PFN_GETCOMPILEOPTS load(const char *path) {
    void *h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(h, nullptr) << dlerror();
    return h ? reinterpret_cast<PFN_GETCOMPILEOPTS>(dlsym(h, "GETCOMPILEOPTS")) : nullptr;
}

// Records where the main dialog was put, and counts the questions about the
// screen (with a display, each one means a look at it).
struct Spy : HeadlessWatch {
    RECTL mainRect{};
    int screenQuestions = 0;
    const char *name() const override { return "spy"; }
    pmwin::Size screenSize() override {
        ++screenQuestions;
        return h.screenSize();
    }
    LONG titleBarHeight() override {
        ++screenQuestions;
        return h.titleBarHeight();
    }
    pmwin::Size dialogSize(const pmwin::DialogTemplate &t) override {
        ++screenQuestions;
        return h.dialogSize(t);
    }
    void changed(HWND w, ULONG what) override {
        pmwin::WindowState s = pmwin::state(w);
        if ((what & pmwin::CHG_POSITION) && s.templateId == 257) mainRect = s.rect;
    }
    bool canRunDialogs() override { return false; }
};

struct Call {
    std::vector<uint8_t> record = std::vector<uint8_t>(4096, 0xAB);
    uint32_t len = 4096;
    char out[4096] = "untouched";
    char pgm[16] = "";
    uint32_t action = QUELT_ACTION_DEFAULTS;
    int32_t rc = -1;
};

struct MainDialog : ::testing::TestWithParam<bool> { // true: basic build
    Spy spy;
    HWND frame = 0;
    PFN_GETCOMPILEOPTS get = nullptr;
    void SetUp() override {
        pmwin::setPresenter(&spy);
        frame = PmCreateFrameWindow("workbench", "");
        get = load(GetParam() ? QUELT_BASIC_LIB : QUELT_FULL_LIB);
        ASSERT_NE(get, nullptr);
    }
    void TearDown() override {
        PmEndScript();
        PmDestroyWindow(frame);
        pmwin::setPresenter(nullptr);
    }
    Call Run(const char *script, uint32_t action = QUELT_ACTION_DEFAULTS) {
        Call c;
        c.action = action;
        EXPECT_TRUE(PmLoadScriptText("s", Numbered(script).c_str())) << PmScriptError();
        c.rc = get(frame, c.record.data(), &c.len, c.pgm, c.out, sizeof c.out, 0, nullptr,
                   const_cast<char *>("main.c"), &c.action);
        EXPECT_TRUE(PmEndScript()) << PmScriptError();
        return c;
    }
    bool basic() const { return GetParam(); }
};

// A build without dialog shows nothing, so it has no reason to look at the
// display: with one there, that look would be most of the call's time.
TEST_P(MainDialog, ABuildWithoutDialogAsksNothingAboutTheScreen) {
    Call c;
    c.action = QUELT_ACTION_DEFAULTS | QUELT_ACTION_BUILD;
    spy.screenQuestions = 0;
    c.rc = get(frame, c.record.data(), &c.len, c.pgm, c.out, sizeof c.out, 0, nullptr,
               const_cast<char *>("main.c"), &c.action);
    EXPECT_EQ(c.rc, QUELT_DONE);
    EXPECT_STREQ(c.out, basic() ? "/Ot /G2  main.c" : "/Ot /G2 main.c");
    EXPECT_EQ(spy.screenQuestions, 0);
}

TEST_P(MainDialog, CancelLeavesTheCallersBuffersAlone) {
    Call c = Run("click DLG_MAIN ID_OPEN_OPT\n"
                 "click DLG_OPT BTN_OK\n"
                 "click DLG_MAIN BTN_CANCEL",
                 QUELT_ACTION_DEFAULTS | QUELT_ACTION_SAVE);
    EXPECT_EQ(c.rc, basic() ? QUELT_DONE : QUELT_NOT_CONFIRMED);
    EXPECT_EQ(c.len, 4096u);
    EXPECT_STREQ(c.out, "untouched");
    EXPECT_EQ(c.action, QUELT_ACTION_DEFAULTS | QUELT_ACTION_SAVE);
    EXPECT_EQ(c.record, std::vector<uint8_t>(4096, 0xAB));
}

TEST_P(MainDialog, OkBuildsAndSaveWithProjectOnlySetsBitZero) {
    struct Row {
        const char *script;
        uint32_t actionIn, actionOut;
    };
    const Row rows[] = {
        {"click DLG_MAIN BTN_OK", QUELT_ACTION_DEFAULTS, QUELT_ACTION_DEFAULTS},
        {"click DLG_MAIN BTN_OK", QUELT_ACTION_DEFAULTS | QUELT_ACTION_SAVE,
         QUELT_ACTION_DEFAULTS | QUELT_ACTION_SAVE},
        {"click DLG_MAIN ID_SAVE_WITH_PROJECT\n"
         "expect DLG_MAIN ID_SAVE_WITH_PROJECT checked\n"
         "click DLG_MAIN BTN_OK",
         QUELT_ACTION_DEFAULTS, QUELT_ACTION_DEFAULTS | QUELT_ACTION_SAVE},
        {"click DLG_MAIN BTN_RESET\n"
         "click DLG_MAIN BTN_DEFAULT\n"
         "click DLG_MAIN BTN_HELP\n"
         "expect DLG_MAIN ID_SAVE_WITH_PROJECT unchecked\n"
         "click DLG_MAIN BTN_OK",
         QUELT_ACTION_DEFAULTS, QUELT_ACTION_DEFAULTS},
    };
    for (const auto &row : rows) {
        Call c = Run(row.script, row.actionIn);
        EXPECT_EQ(c.rc, QUELT_DONE) << row.script;
        EXPECT_EQ(c.action, row.actionOut) << row.script;
        EXPECT_LT(c.len, 4096u) << row.script;
        EXPECT_EQ(std::string(c.out), basic() ? "/Ot /G2  main.c" : "/Ot /G2 main.c") << row.script;
    }
}

// 356's run holds 800's run (opened later), so 356's button comes back
// only when 800 has closed too.
TEST_P(MainDialog, OptionButtonsLockUntilTheirOwnRunReturns) {
    Call c = Run(R"(click 257 356
expect DLG_MAIN ID_OPEN_OPT disabled
expect DLG_MAIN ID_OPEN_OUTF enabled
click DLG_MAIN ID_OPEN_OUTF
expect DLG_MAIN ID_OPEN_OUTF disabled
click DLG_OPT BTN_CANCEL
expect DLG_MAIN ID_OPEN_OPT disabled
click DLG_OUTF BTN_OK
expect DLG_MAIN ID_OPEN_OUTF enabled
expect DLG_MAIN ID_OPEN_OPT enabled
click DLG_MAIN BTN_OK)");
    EXPECT_EQ(c.rc, QUELT_DONE);
    EXPECT_EQ(spy.mainRect.xLeft, 5);
    EXPECT_EQ(spy.mainRect.yBottom, 5);
}

TEST_P(MainDialog, OkWhileAnOptionDialogIsOpenReturnsWhenThatDialogCloses) {
    Call c = Run(R"(click 257 600
click DLG_MAIN BTN_OK
expect DLG_CTL BTN_OK enabled
click DLG_CTL BTN_CANCEL)");
    EXPECT_EQ(c.rc, QUELT_DONE);
    EXPECT_LT(c.len, 4096u);
}

TEST_P(MainDialog, AReopenedButtonFailsTheScriptAndTheRunEndsUnconfirmed) {
    Call c;
    ASSERT_TRUE(PmLoadScriptText(
        "s", Numbered("click DLG_MAIN ID_OPEN_OPT\nclick DLG_MAIN ID_OPEN_OPT\n").c_str()));
    c.rc = get(frame, c.record.data(), &c.len, c.pgm, c.out, sizeof c.out, 0, nullptr, nullptr,
               &c.action);
    EXPECT_EQ(c.rc, QUELT_NOT_CONFIRMED);
    EXPECT_STREQ(PmScriptError(), "s:2: control 356 of dialog 257 is disabled");
    EXPECT_STREQ(c.out, "untouched");
}

TEST_P(MainDialog, UseC1LExistsOnlyInTheFullBuild) {
    Call c;
    ASSERT_TRUE(PmLoadScriptText("s", Numbered("click DLG_MAIN ID_OPEN_CTL\n"
                                               "expect DLG_CTL ID_CtlUseB1 unchecked\n"
                                               "click DLG_CTL BTN_CANCEL\n"
                                               "click DLG_MAIN BTN_CANCEL\n")
                                          .c_str()));
    c.rc = get(frame, c.record.data(), &c.len, c.pgm, c.out, sizeof c.out, 0, nullptr, nullptr,
               &c.action);
    if (basic()) {
        EXPECT_STREQ(PmScriptError(), "s:2: dialog 600 has no control 613");
    } else {
        EXPECT_EQ(PmScriptError(), nullptr);
        EXPECT_EQ(c.rc, QUELT_NOT_CONFIRMED);
    }
}

TEST_P(MainDialog, WithoutAScriptNoDialogIsShown) {
    Call c;
    c.rc = get(frame, c.record.data(), &c.len, c.pgm, c.out, sizeof c.out, 0, nullptr, nullptr,
               &c.action);
    EXPECT_EQ(c.rc, QUELT_NOT_CONFIRMED);
    EXPECT_STREQ(c.out, "untouched");
}

INSTANTIATE_TEST_SUITE_P(Builds, MainDialog, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "basic" : "full"; });

} // namespace
