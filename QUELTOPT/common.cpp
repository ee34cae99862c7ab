// common.cpp - placement of the option dialogs, their common buttons and the
// bindings between controls and working-state variables (see common.h).
#include "common.h"

#include "dialogs.h"
#include "state.h"

#include <cstring>

void PlaceSubDialog(HWND hwndDlg) {
    WinQueryWindowRect(hwndDlg, &child);
    SHORT open = static_cast<SHORT>(OptActive + CGenActive + CtlActive + PrepActive + OutfActive +
                                    ListActive + SctlActive);
    SHORT Adjust = static_cast<SHORT>(open * static_cast<SHORT>(tb.yTop));
    LONG x = parent.xRight - child.xRight - 1;
    LONG y = parent.yTop - tb.yTop - child.yTop - Adjust;
    WinSetWindowPos(hwndDlg, HWND_TOP, x, y, 0, 0, SWP_MOVE | SWP_SHOW);
}

void SetCheck(HWND hwndCtl, USHORT value) {
    WinSendMsg(hwndCtl, BM_SETCHECK, MPFROMSHORT(value), MPVOID);
}

void SetDlgCheck(HWND hwndDlg, ULONG id, USHORT value) {
    SetCheck(WinWindowFromID(hwndDlg, id), value);
}

USHORT QueryDlgCheck(HWND hwndDlg, ULONG id) {
    MRESULT r = WinSendMsg(WinWindowFromID(hwndDlg, id), BM_QUERYCHECK, MPVOID, MPVOID);
    return SHORT1FROMMR(r) == 1 ? 1 : 0;
}

void ShowChecks(HWND hwndDlg, std::span<const CheckBinding> rows) {
    for (const CheckBinding &row : rows)
        SetDlgCheck(hwndDlg, row.id, *row.value);
}

void StoreChecks(HWND hwndDlg, std::span<const CheckBinding> rows) {
    for (const CheckBinding &row : rows)
        *row.value = QueryDlgCheck(hwndDlg, row.id);
}

void ShowRadio(HWND hwndDlg, const RadioBinding &group) {
    // Setting one button does not clear the others of its group, so each
    // button is set. An index beyond the group checks none: counting on from
    // the first id would land on a group box, another group's button or an
    // unrelated check box.
    for (SHORT i = 0; i < group.count; ++i)
        SetDlgCheck(hwndDlg, group.first + static_cast<ULONG>(i), i == *group.value ? 1 : 0);
}

void StoreRadio(HWND hwndDlg, const RadioBinding &group) {
    // The window system counts the group from the group box that heads it,
    // so its first radio button answers 1.
    MRESULT r =
        WinSendMsg(WinWindowFromID(hwndDlg, group.first), BM_QUERYCHECKINDEX, MPVOID, MPVOID);
    SHORT ix = static_cast<SHORT>(SHORT1FROMMR(r) - 1);
    if (ix >= 0 && ix < group.count) *group.value = ix;
}

void ShowText(HWND hwndDlg, const TextBinding &row) {
    HWND field = WinWindowFromID(hwndDlg, row.id);
    WinSendMsg(field, EM_SETTEXTLIMIT, MPFROMSHORT(row.size - 1), MPVOID);
    // A stored text need not be terminated within its field: show at most
    // what the field can hold.
    char shown[OUT_NAME_SIZE];
    std::size_t n = strnlen(row.text, row.size - 1);
    if (n >= sizeof shown) n = sizeof shown - 1;
    std::memcpy(shown, row.text, n);
    shown[n] = '\0';
    WinSetWindowText(field, shown);
}

void StoreText(HWND hwndDlg, const TextBinding &row) {
    WinQueryWindowText(WinWindowFromID(hwndDlg, row.id), static_cast<LONG>(row.size), row.text);
    row.text[row.size - 1] = '\0';
}

void ShowTexts(HWND hwndDlg, std::span<const TextBinding> rows) {
    for (const TextBinding &row : rows)
        ShowText(hwndDlg, row);
}

void StoreTexts(HWND hwndDlg, std::span<const TextBinding> rows) {
    for (const TextBinding &row : rows)
        StoreText(hwndDlg, row);
}

MRESULT SubDialogCommand(HWND hwndDlg, MPARAM mp1, const SubDialog &dialog) {
    switch (SHORT1FROMMP(mp1)) {
    case BTN_OK:
        if (dialog.store) dialog.store(hwndDlg);
        *dialog.active = 0;
        WinDismissDlg(hwndDlg, 1);
        break;
    case BTN_CANCEL:
        *dialog.active = 0;
        WinDismissDlg(hwndDlg, 0);
        break;
    case BTN_DEFAULT:
        if (dialog.defaults) dialog.defaults(hwndDlg);
        break;
    default: // RESET and anything else: the dialog stays as it is
        break;
    }
    return 0;
}
