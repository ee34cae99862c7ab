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

const OptionDialog kOutputFilesDialog = {.dialog = quelt::Dialog::Outf, .click = Click};

QUELT_OPTION_DIALOG_PROC(OUTFPROC, kOutputFilesDialog)
