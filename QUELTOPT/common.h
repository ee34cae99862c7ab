/*
 * common.h - what the option dialogs share: the placement of a sub-dialog,
 * the common buttons at their foot, and the small bindings between controls
 * and working-state variables (check boxes, radio groups, entry fields).
 *
 * A binding row names a control and the variable it shows; the same row
 * serves the way in (WM_INITDLG, DEFAULT) and the way out (OK).
 */
#ifndef QUELTOPT_COMMON_H
#define QUELTOPT_COMMON_H

#include "pmwin.h"

#include <cstddef>
#include <span>

/* Moves a sub-dialog to the right edge of the screen, one title-bar height
 * further down for every option dialog already open. */
void PlaceSubDialog(HWND hwndDlg);

/* WM_CONTROL's first parameter: control id and notification code. */
inline ULONG ControlId(MPARAM mp1) {
    return SHORT1FROMMP(mp1);
}
inline bool IsClick(MPARAM mp1) {
    return SHORT2FROMMP(mp1) == BN_CLICKED;
}

/* Check boxes. */
void SetCheck(HWND hwndCtl, USHORT value);
void SetDlgCheck(HWND hwndDlg, ULONG id, USHORT value);
USHORT QueryDlgCheck(HWND hwndDlg, ULONG id);

struct CheckBinding {
    ULONG id;
    USHORT *value;
};
void ShowChecks(HWND hwndDlg, std::span<const CheckBinding> rows);
void StoreChecks(HWND hwndDlg, std::span<const CheckBinding> rows);

/* Radio groups: value is the 0-based position of the checked button among
 * count buttons with consecutive ids from first. A value that names no
 * button (possible from a stored record) checks none, and is kept at OK as
 * long as the user picks no button of the group. */
struct RadioBinding {
    ULONG first;
    SHORT count;
    SHORT *value;
};
void ShowRadio(HWND hwndDlg, const RadioBinding &group);
void StoreRadio(HWND hwndDlg, const RadioBinding &group);

/* Entry fields: limited to size - 1 characters; read back cut to size. */
struct TextBinding {
    ULONG id;
    char *text;
    std::size_t size;
};
void ShowTexts(HWND hwndDlg, std::span<const TextBinding> rows);
void StoreTexts(HWND hwndDlg, std::span<const TextBinding> rows);
void ShowText(HWND hwndDlg, const TextBinding &row);
void StoreText(HWND hwndDlg, const TextBinding &row);

/* The buttons OK, CANCEL, RESET and DEFAULT of an option dialog. store runs
 * at OK before the dialog closes, defaults at DEFAULT (the dialog stays
 * open); either may be null. RESET and any other command do nothing. */
struct SubDialog {
    USHORT *active;
    void (*store)(HWND hwndDlg);
    void (*defaults)(HWND hwndDlg);
};
MRESULT SubDialogCommand(HWND hwndDlg, MPARAM mp1, const SubDialog &dialog);

#endif
