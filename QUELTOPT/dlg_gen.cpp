// dlg_gen.cpp - the Code Generation Options dialog (DLG_GEN, GENPROC) and
// the Custom Storage Model dialog it opens (DLG_GENCUST, GENCUSTPROC).
//
// GENPROC reads its controls back only at OK; the threshold's text is kept
// only while "Set data size threshold" is checked. The Custom Storage Model
// dialog stores its three choices at its own OK, whatever the Code
// Generation dialog does afterwards. The Optimization dialog may turn "No
// stack checking" on through hwndGenNstack while CGenActive is 1.
#include "common.h"
#include "dialogs.h"
#include "state.h"

namespace {

void Init(HWND hwndDlg) {
    hwndGenNstack = WinWindowFromID(hwndDlg, ID_GenNstack);
}

// Every click opens it, also on the button already selected.
void Click(HWND hwndDlg, ULONG id) {
    if (id == ID_GenModelix_5) RunOptionDialog(hwndDlg, quelt::Dialog::GenCust);
}

void Store(HWND) {
    if (Genthresh != 1) Genthreshamount[0] = '\0';
}

} // namespace

const OptionDialog kCodeGenerationDialog = {
    quelt::Dialog::Gen, Init, Click, Store, nullptr,
};

// Owned by the Code Generation dialog; OK and the Escape key's cancel close it.
const OptionDialog kCustomModelDialog = {
    quelt::Dialog::GenCust, nullptr, nullptr, nullptr, nullptr,
};

MRESULT GENPROC(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return OptionDialogProc(kCodeGenerationDialog, hwndDlg, msg, mp1, mp2);
}

MRESULT GENCUSTPROC(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return OptionDialogProc(kCustomModelDialog, hwndDlg, msg, mp1, mp2);
}
