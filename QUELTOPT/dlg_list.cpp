// dlg_list.cpp - the Listing Options dialog (DLG_LIST, LISTPROC) and the
// Source Code Control dialog (DLG_SCTL, SCTLPROC).
//
// Both read their controls back only at OK; DEFAULT changes the working
// state at once. A structure packing of 3 (only a record can carry it) has
// no button: no packing button is checked and OK keeps the 3 unless the user
// picks a button. Everything they do is the table's and the common code's.
#include "common.h"
#include "dialogs.h"
#include "state.h"

const OptionDialog kListingDialog = {.dialog = quelt::Dialog::List};

const OptionDialog kSourceControlDialog = {.dialog = quelt::Dialog::Sctl};

QUELT_OPTION_DIALOG_PROC(LISTPROC, kListingDialog)

QUELT_OPTION_DIALOG_PROC(SCTLPROC, kSourceControlDialog)
