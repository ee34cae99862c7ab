/*
 * common.h - what the option dialogs share: one dialog procedure body,
 * driven by a description of each dialog, with the placement of a
 * sub-dialog, the common buttons at its foot and the bindings between its
 * controls and the working state, which come from the table of options.
 *
 * A dialog's rows (the table's rows of its dialog column with a binding the
 * common code handles: Check, Radio, Text, Limit, Live) are shown at
 * WM_INITDLG and DEFAULT, and read back at OK (all but Live). What a dialog
 * does beyond that is its hooks.
 */
#ifndef QUELTOPT_COMMON_H
#define QUELTOPT_COMMON_H

#include "options.h"
#include "pmwin.h"

/* Moves a sub-dialog to the right edge of the screen, one title-bar height
 * further down for every option dialog already open. */
void PlaceSubDialog(HWND hwndDlg);

/* Check boxes. */
void SetCheck(HWND hwndCtl, USHORT value);
void SetDlgCheck(HWND hwndDlg, ULONG id, USHORT value);
USHORT QueryDlgCheck(HWND hwndDlg, ULONG id);

/* One option dialog: its row of the table of dialogs (dialog_table.h) and
 * the hooks that hold what it does beyond its rows. The skeleton runs:
 *   WM_INITDLG  place the dialog, init, show the rows, *active = 1
 *   WM_CONTROL  click(id) for every click (BN_CLICKED)
 *   WM_COMMAND  OK: read the rows, store, *active = 0, close with 1;
 *               CANCEL: *active = 0, close with 0; DEFAULT: defaults, load
 *               the rows' defaults, show the rows; RESET, HELP and anything
 *               else: nothing
 * A dialog without active (the Custom Storage Model) has no common buttons:
 * its OK reads the rows and every command goes on to the default procedure,
 * which closes the dialog. Any hook may be null. */
struct OptionDialog {
    quelt::Dialog dialog;
    void (*init)(HWND hwndDlg) = nullptr;
    void (*click)(HWND hwndDlg, ULONG id) = nullptr;
    void (*store)(HWND hwndDlg) = nullptr;
    void (*defaults)(HWND hwndDlg) = nullptr;
};

MRESULT OptionDialogProc(const OptionDialog &dialog, HWND hwndDlg, ULONG msg, MPARAM mp1,
                         MPARAM mp2);

/* Defines PROC, the window procedure of the option dialog that DESCRIPTION
 * (an OptionDialog) describes: OptionDialogProc with it. */
#define QUELT_OPTION_DIALOG_PROC(PROC, DESCRIPTION)                                                \
    MRESULT PROC(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {                                \
        return OptionDialogProc(DESCRIPTION, hwndDlg, msg, mp1, mp2);                              \
    }

/* Runs an option dialog modally, owned by owner. */
ULONG RunOptionDialog(HWND owner, quelt::Dialog dialog);

#endif
