// dlg_list.cpp - placeholder procedures: close on OK or CANCEL.
#include "dialogs.h"
#include "state.h"

MRESULT LISTPROC(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND) {
        USHORT cmd = SHORT1FROMMP(mp1);
        if (cmd == BTN_OK || cmd == BTN_CANCEL) WinDismissDlg(hwndDlg, cmd == BTN_OK ? 1 : 0);
        return 0;
    }
    return WinDefDlgProc(hwndDlg, msg, mp1, mp2);
}

MRESULT SCTLPROC(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND) {
        USHORT cmd = SHORT1FROMMP(mp1);
        if (cmd == BTN_OK || cmd == BTN_CANCEL) WinDismissDlg(hwndDlg, cmd == BTN_OK ? 1 : 0);
        return 0;
    }
    return WinDefDlgProc(hwndDlg, msg, mp1, mp2);
}

