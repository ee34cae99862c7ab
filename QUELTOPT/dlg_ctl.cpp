// dlg_ctl.cpp - the General Control Information dialog (template 600,
// CTLPROC).
//
// Two styles of writing back: object type, library boxes and the four entry
// fields are read at OK only; the three debugger boxes change the working
// state at every click. Turning a kind of debugger information on switches
// optimization off, in the Optimization dialog too while it is open.
#include "common.h"
#include "dialogs.h"
#include "state.h"

namespace {

constexpr ULONG ID_DEBNONE = 605;
constexpr ULONG ID_DEBLINE = 606;
constexpr ULONG ID_DEBSYM = 607;

const RadioBinding kObjType = {602, 2, &CtlObjTypeix};

const CheckBinding kLibChecks[] = {
    {612, &CtlDefLib},
#ifndef QUELT_BASIC
    {613, &CtlUseB1},
#endif
};

const TextBinding kTexts[] = {
    {608, CtlNameLen, CTL_NAMELEN_SIZE},
    {609, CtlVersion, CTL_VERSION_SIZE},
    {610, CtlDataSeg, CTL_SEGNAME_SIZE},
    {611, CtlCodeSeg, CTL_SEGNAME_SIZE},
};

void ShowDebugger() {
    SetCheck(hwndDebNone, CtlDebNone);
    SetCheck(hwndDebLine, CtlDebLine);
    SetCheck(hwndDebSym, CtlDebSym);
}

void ShowAll(HWND hwndDlg) {
    ShowRadio(hwndDlg, kObjType);
    ShowDebugger();
    ShowChecks(hwndDlg, kLibChecks);
    ShowTexts(hwndDlg, kTexts);
}

void InitDialog(HWND hwndDlg) {
    PlaceSubDialog(hwndDlg);
    hwndDebNone = WinWindowFromID(hwndDlg, ID_DEBNONE);
    hwndDebSym = WinWindowFromID(hwndDlg, ID_DEBSYM);
    hwndDebLine = WinWindowFromID(hwndDlg, ID_DEBLINE);
    ShowAll(hwndDlg);
    CtlActive = 1;
}

void ClickNone() {
    CtlDebNone = 1 - CtlDebNone;
    SetCheck(hwndDebNone, CtlDebNone);
    if (CtlDebNone == 0) return;
    if (CtlDebSym == 1) {
        CtlDebSym = 0;
        SetCheck(hwndDebSym, 0);
    }
    if (CtlDebLine == 1) {
        CtlDebLine = 0;
        SetCheck(hwndDebLine, 0);
    }
}

// Debugger information and optimization exclude each other: the first kind
// turned on while "None" is set disables optimization.
void ClickKind(USHORT &kind, HWND box) {
    kind = 1 - kind;
    SetCheck(box, kind);
    if (CtlDebNone != 1) return;
    CtlDebNone = 0;
    SetCheck(hwndDebNone, 0);
    if (OptNone != 0) return;
    OptNone = 1;
    Optall = 0;
    if (OptActive != 0) {
        SetCheck(hwndOptNone, 1);
        SetCheck(hwndOptAll, 0);
        Disable_ALL_Checks();
    } else {
        for (USHORT &option : OptOptions)
            option = 0;
    }
}

void Store(HWND hwndDlg) {
    StoreRadio(hwndDlg, kObjType);
    StoreChecks(hwndDlg, kLibChecks);
    StoreTexts(hwndDlg, kTexts);
}

void Defaults(HWND hwndDlg) {
    DefaultGeneralControl(); // optimization stays as it is
    ShowAll(hwndDlg);
}

const SubDialog kButtons = {&CtlActive, Store, Defaults};

} // namespace

MRESULT CTLPROC(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        InitDialog(hwndDlg);
        return 0;
    case WM_CONTROL:
        if (!IsClick(mp1)) return 0;
        switch (ControlId(mp1)) {
        case ID_DEBNONE:
            ClickNone();
            break;
        case ID_DEBLINE:
            ClickKind(CtlDebLine, hwndDebLine);
            break;
        case ID_DEBSYM:
            ClickKind(CtlDebSym, hwndDebSym);
            break;
        }
        return 0;
    case WM_COMMAND:
        return SubDialogCommand(hwndDlg, mp1, kButtons);
    }
    return WinDefDlgProc(hwndDlg, msg, mp1, mp2);
}
