// dlg_outf.cpp - the Output Files dialog (DLG_OUTF, OUTFPROC).
//
// Five listing and output flags and five file names, read back only at OK.
// The three object listing kinds share one file name and exclude each other
// (the record keeps the choice as one value); all three may be off.
#include "common.h"
#include "dialogs.h"
#include "state.h"

namespace {

void Click(HWND hwndDlg, ULONG id) {
    if (id < ID_OutObjList || id > ID_OutComList) return;
    if (QueryDlgCheck(hwndDlg, id) != 1) return;
    for (ULONG other = ID_OutObjList; other <= ID_OutComList; ++other)
        if (other != id) SetDlgCheck(hwndDlg, other, 0);
}

} // namespace

const OptionDialog kOutputFilesDialog = {
    quelt::Dialog::Outf, nullptr, Click, nullptr, nullptr,
};

MRESULT OUTFPROC(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return OptionDialogProc(kOutputFilesDialog, hwndDlg, msg, mp1, mp2);
}
