// harness.cpp - running option dialogs under scripts (see harness.h).
#include "harness.h"

// Puts the globals the option dialogs share back to their defaults, then plays a script against
// one modal dialog and checks the script's error text, the dialog's result and the case's own
// conditions.
void ResetWorkingState() {
    // Static, so one frame serves the whole run; RunDialog passes it to WinDlgBox as the owner
    // through handleTorvex.
    static HWND workbench = PmCreateFrameWindow("Workbench", "");
    LoadDefaults();
    for (auto &entry : PrepIncludeDir)
        entry[0] = '\0';
    for (auto &entry : PrepDefines)
        entry[0] = '\0';
    for (auto &entry : PrepUndefines)
        entry[0] = '\0';
    OptActive = CGenActive = CtlActive = PrepActive = OutfActive = ListActive = SctlActive = 0;
    WinQueryWindowRect(HWND_DESKTOP, &parent);
    tb = RECTL{0, 0, 0, 0};
    handleTorvex = workbench;
    handleDLL = 0;
}

DialogRun RunDialog(PFNWP proc, ULONG id, const std::string &script) {
    DialogRun run;
    if (!PmLoadScriptText("case", script.c_str())) {
        run.error = PmScriptError() ? PmScriptError() : "script refused";
        PmEndScript();
        return run;
    }
    run.result = WinDlgBox(HWND_DESKTOP, handleTorvex, proc, ResourceModule(), id, nullptr);
    // A script that fails while the dialog runs is reported here, apart from the dialog's own
    // result.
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
