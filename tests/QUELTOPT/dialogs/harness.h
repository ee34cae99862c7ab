/*
 * harness.h - runs option dialogs on the headless window system under a
 * script, and the rows the dialog tables are made of: a working state to
 * start from, the script (actions and expected control states), the dialog
 * result and the working state expected afterwards.
 */
#ifndef TESTS_DIALOGS_HARNESS_H
#define TESTS_DIALOGS_HARNESS_H

#include "dialogs.h"
#include "pmwin.h"
#include "state.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

struct DialogRun {
    ULONG result = 0;
    std::string error; // empty when the script ran to its end without a failed expectation
};

/* A fresh working state (wbox::FreshState) and a workbench window to own
 * the dialogs, placed on the screen as a call of the library places them. */
void StartFresh();

/* Runs template id with proc under the script (its dialogs and controls by
 * name or number, named_script.h); the script must end with the dialog
 * closed. */
DialogRun RunDialog(PFNWP proc, ULONG id, const std::string &script);

struct DialogCase {
    const char *name;
    void (*setup)();
    std::string script;
    ULONG result;
    void (*check)();
};

inline void PrintTo(const DialogCase &c, std::ostream *os) {
    *os << c.name;
}

inline std::string CaseName(const ::testing::TestParamInfo<DialogCase> &info) {
    return info.param.name;
}

class DialogTest : public ::testing::Test {
  protected:
    void SetUp() override { StartFresh(); }
};

/* Runs one row against proc/id. */
void RunCase(PFNWP proc, ULONG id, const DialogCase &c);

#endif
