// harness.cpp - running option dialogs under scripts (see harness.h).
#include "harness.h"

#include "named_script.h"
#include "state_util.h"

// Runs a dialog template under a script and compares the outcome with a table row. StartFresh has
// to come first, because it resets the working state and sets the owner window that RunDialog
// passes to WinDlgBox. RunCase adds a row's setup before the run and its check after it, both
// optional.
void StartFresh() {
    // Static, so one window is created and serves all later calls.
    static HWND workbench = PmCreateFrameWindow("Workbench", "");
    wbox::FreshState();
    WinQueryWindowRect(HWND_DESKTOP, &parent);
    tb = RECTL{0, 0, 0, 0};
    handleTorvex = workbench;
    handleDLL = 0;
}

DialogRun RunDialog(PFNWP proc, ULONG id, const std::string &script) {
    DialogRun run;
    if (!PmLoadScriptText("case", Numbered(script).c_str())) {
        run.error = PmScriptError() ? PmScriptError() : "script refused";
        PmEndScript();
        return run;
    }
    run.result = WinDlgBox(HWND_DESKTOP, handleTorvex, proc, ResourceModule(), id, nullptr);
    if (!PmEndScript()) run.error = PmScriptError() ? PmScriptError() : "script failed";
    return run;
}

void RunCase(PFNWP proc, ULONG id, const DialogCase &c) {
    if (c.setup) c.setup();
    DialogRun run = RunDialog(proc, id, c.script);
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.result, c.result);
    if (c.check) c.check();
}
