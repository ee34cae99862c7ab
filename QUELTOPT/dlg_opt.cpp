// dlg_opt.cpp - the Optimization dialog (DLG_OPT, OPTPROC) and the lock of
// its nine single optimizations, which the General Control dialog uses too.
//
// Every click changes the working state at once, so CANCEL keeps the clicks.
// Some clicks reach into the General Control and Code Generation dialogs:
// their kept handles are used only while their *Active flag is 1.
#include "common.h"
#include "dialogs.h"
#include "state.h"

namespace {

static_assert(ID_OptOptions_8 - ID_OptOptions_0 == OPT_OPTIONS_COUNT - 1,
              "the nine single optimizations have consecutive ids");

// Debugger information off, in the working state and, when it is open, in
// the General Control dialog.
void DebuggerToNone(bool onlyIfShownOff) {
    if (CtlActive && (!onlyIfShownOff || CtlDebNone == 0)) {
        SetCheck(hwndDebNone, 1);
        SetCheck(hwndDebSym, 0);
        SetCheck(hwndDebLine, 0);
    }
    CtlDebNone = 1;
    CtlDebSym = 0;
    CtlDebLine = 0;
}

// Before the boxes are shown: the handles the other dialogs use, and the
// nine single optimizations locked under either top setting.
void Init(HWND hwndDlg) {
    hwndOptNone = WinWindowFromID(hwndDlg, ID_OptNone);
    hwndOptAll = WinWindowFromID(hwndDlg, ID_Optall);
    for (int i = 0; i < OPT_OPTIONS_COUNT; ++i)
        hwndOptions[i] = WinWindowFromID(hwndDlg, ID_OptOptions_0 + i);
    // A record may carry both top settings; the invocation string gives
    // maximum optimization the precedence, and so does the dialog.
    if (Optall == 1 && OptNone == 1) OptNone = 0;
    if (Optall == 1 || OptNone == 1) Disable_ALL_Checks();
}

void ClickNone() {
    OptNone = 1 - OptNone;
    SetCheck(hwndOptNone, OptNone);
    if (OptNone == 1) {
        Optall = 0;
        SetCheck(hwndOptAll, 0);
        Disable_ALL_Checks();
    } else {
        Enable_ALL_Checks();
    }
}

void ClickAll() {
    Optall = 1 - Optall;
    SetCheck(hwndOptAll, Optall);
    if (Optall == 1) {
        OptNone = 0;
        SetCheck(hwndOptNone, 0);
        Disable_ALL_Checks();
        DebuggerToNone(false);
        GenNstack = 1;
        if (CGenActive) SetCheck(hwndGenNstack, 1);
    } else {
        Enable_ALL_Checks();
    }
}

void ClickOption(int i) {
    OptOptions[i] = 1 - OptOptions[i];
    SetCheck(hwndOptions[i], OptOptions[i]);
    // On or off, any single optimization makes debugger information useless.
    DebuggerToNone(true);
}

// DEFAULT, before the defaults are loaded and shown: unlock the nine.
void Defaults(HWND) {
    if (Optall == 1 || OptNone == 1) Enable_ALL_Checks();
}

void Click(HWND, ULONG id) {
    if (id == ID_OptNone)
        ClickNone();
    else if (id == ID_Optall)
        ClickAll();
    else if (id >= ID_OptOptions_0 && id <= ID_OptOptions_8)
        ClickOption(static_cast<int>(id - ID_OptOptions_0));
}

} // namespace

const OptionDialog kOptimizationDialog = {
    .dialog = quelt::Dialog::Opt, .init = Init, .click = Click, .defaults = Defaults};

void Disable_ALL_Checks(void) {
    for (int i = 0; i < OPT_OPTIONS_COUNT; ++i) {
        if (OptOptions[i] == 1) {
            OptOptions[i] = 0;
            SetCheck(hwndOptions[i], 0);
        }
        WinEnableWindow(hwndOptions[i], FALSE);
    }
}

void Enable_ALL_Checks(void) {
    for (int i = 0; i < OPT_OPTIONS_COUNT; ++i)
        WinEnableWindow(hwndOptions[i], TRUE);
}

QUELT_OPTION_DIALOG_PROC(OPTPROC, kOptimizationDialog)
