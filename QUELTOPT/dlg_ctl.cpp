// dlg_ctl.cpp - the General Control Information dialog (DLG_CTL, CTLPROC).
//
// Two styles of writing back: object type, library boxes and the four entry
// fields are read at OK only; the three debugger boxes change the working
// state at every click. Turning a kind of debugger information on switches
// optimization off, in the Optimization dialog too while it is open.
#include "common.h"
#include "dialogs.h"
#include "state.h"

namespace {

void Init(HWND hwndDlg) {
    hwndDebNone = WinWindowFromID(hwndDlg, ID_CtlDebNone);
    hwndDebSym = WinWindowFromID(hwndDlg, ID_CtlDebSym);
    hwndDebLine = WinWindowFromID(hwndDlg, ID_CtlDebLine);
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

void Click(HWND, ULONG id) {
    switch (id) {
    case ID_CtlDebNone:
        ClickNone();
        break;
    case ID_CtlDebLine:
        ClickKind(CtlDebLine, hwndDebLine);
        break;
    case ID_CtlDebSym:
        ClickKind(CtlDebSym, hwndDebSym);
        break;
    }
}

} // namespace

// DEFAULT leaves optimization as it is.
const OptionDialog kGeneralControlDialog = {
    .dialog = quelt::Dialog::Ctl, .init = Init, .click = Click};

QUELT_OPTION_DIALOG_PROC(CTLPROC, kGeneralControlDialog)
