// dlg_opt.cpp - the Optimization dialog (template 356, OPTPROC) and the lock
// of its nine single optimizations, which the General Control dialog uses too.
//
// Every click changes the working state at once, so CANCEL keeps the clicks.
// Some clicks reach into the General Control and Code Generation dialogs:
// their kept handles are used only while their *Active flag is 1.
#include "common.h"
#include "dialogs.h"
#include "state.h"

namespace {

constexpr ULONG ID_OPTNONE = 357;
constexpr ULONG ID_OPTALL = 358;
constexpr ULONG ID_OPTFIRST = 359; // 359..367: OptOptions[0..8]

void ShowOptions() {
    for (int i = 0; i < OPT_OPTIONS_COUNT; ++i)
        SetCheck(hwndOptions[i], OptOptions[i]);
}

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

void InitDialog(HWND hwndDlg) {
    PlaceSubDialog(hwndDlg);
    hwndOptNone = WinWindowFromID(hwndDlg, ID_OPTNONE);
    hwndOptAll = WinWindowFromID(hwndDlg, ID_OPTALL);
    for (int i = 0; i < OPT_OPTIONS_COUNT; ++i)
        hwndOptions[i] = WinWindowFromID(hwndDlg, ID_OPTFIRST + i);
    // A record may carry both top settings; the invocation string gives
    // maximum optimization the precedence, and so does the dialog.
    if (Optall == 1 && OptNone == 1) OptNone = 0;
    SetCheck(hwndOptNone, OptNone);
    SetCheck(hwndOptAll, Optall);
    if (Optall == 1 || OptNone == 1)
        Disable_ALL_Checks();
    else
        ShowOptions();
    OptActive = 1;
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

void Defaults(HWND) {
    if (Optall == 1 || OptNone == 1) Enable_ALL_Checks();
    DefaultOptimization();
    SetCheck(hwndOptNone, 0);
    SetCheck(hwndOptAll, 0);
    ShowOptions();
}

const SubDialog kButtons = {&OptActive, nullptr, Defaults};

} // namespace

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

MRESULT OPTPROC(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        InitDialog(hwndDlg);
        return 0;
    case WM_CONTROL: {
        if (!IsClick(mp1)) break;
        ULONG id = ControlId(mp1);
        if (id == ID_OPTNONE)
            ClickNone();
        else if (id == ID_OPTALL)
            ClickAll();
        else if (id >= ID_OPTFIRST && id < ID_OPTFIRST + OPT_OPTIONS_COUNT)
            ClickOption(static_cast<int>(id - ID_OPTFIRST));
        return 0;
    }
    case WM_COMMAND:
        return SubDialogCommand(hwndDlg, mp1, kButtons);
    }
    return WinDefDlgProc(hwndDlg, msg, mp1, mp2);
}
