// dlg_main.cpp - MAINPROC, the main options dialog: a panel of buttons that
// open the seven option dialogs, "Save with Project", OK and CANCEL.
//
// The option dialogs run owned by the workbench window, not by this dialog,
// so this dialog stays usable while they are open; only the button of an
// open option dialog is disabled, until that dialog's own run returns. OK is
// the one place where a dialog session writes the record and the string.
#include "common.h"
#include "dialog_table.h"
#include "dialogs.h"
#include "queltopt.h"
#include "state.h"

namespace {

enum {
    MAIN_MARGIN = 5, // pixels from the screen's lower-left corner
};

void initDialog(HWND hwndDlg) {
    // The title bar's height is the step by which option dialogs stack.
    WinQueryWindowRect(WinWindowFromID(hwndDlg, FID_TITLEBAR), &tb);
    WinSetWindowPos(hwndDlg, HWND_TOP, parent.xLeft + MAIN_MARGIN, parent.yBottom + MAIN_MARGIN, 0,
                    0, SWP_MOVE | SWP_SHOW);
}

void accept(HWND hwndDlg) {
    // A failed build has shown its message; the dialog still closes as confirmed.
    ReturnOutputString();
    ULONG save = static_cast<ULONG>(
        WinSendMsg(WinWindowFromID(hwndDlg, ID_SAVE_WITH_PROJECT), BM_QUERYCHECK, 0, 0));
    if (SaveAction) *SaveAction |= save ? QUELT_ACTION_SAVE : 0u;
    WinDismissDlg(hwndDlg, 1);
}

void runOptionDialog(HWND hwndDlg, const quelt::DialogRow &d) {
    HWND button = WinWindowFromID(hwndDlg, d.button);
    WinEnableWindow(button, FALSE);
    RunOptionDialog(handleTorvex, d.dialog);
    WinEnableWindow(button, TRUE);
}

} // namespace

MRESULT MAINPROC(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        initDialog(hwndDlg);
        return 0;
    case WM_COMMAND: {
        // Never passed on: the default procedure would close on any command.
        USHORT cmd = SHORT1FROMMP(mp1);
        if (cmd == BTN_OK) {
            accept(hwndDlg);
        } else if (cmd == BTN_CANCEL) {
#ifdef QUELT_BASIC
            WinDismissDlg(hwndDlg, 1); // the basic build reports CANCEL as done
#else
            WinDismissDlg(hwndDlg, 0);
#endif
        } else if (const quelt::DialogRow *d = quelt::DialogOpenedBy(cmd)) {
            runOptionDialog(hwndDlg, *d);
        }
        return 0;
    }
    default:
        return WinDefDlgProc(hwndDlg, msg, mp1, mp2);
    }
}
