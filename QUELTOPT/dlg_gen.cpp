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
    .dialog = quelt::Dialog::Gen, .init = Init, .click = Click, .store = Store};

// Owned by the Code Generation dialog; OK and the Escape key's cancel close it.
const OptionDialog kCustomModelDialog = {.dialog = quelt::Dialog::GenCust};

QUELT_OPTION_DIALOG_PROC(GENPROC, kCodeGenerationDialog)

QUELT_OPTION_DIALOG_PROC(GENCUSTPROC, kCustomModelDialog)
