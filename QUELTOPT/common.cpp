// common.cpp - the option dialogs' one procedure body, their placement and
// the bindings of their controls from the table of options (see common.h).
#include "common.h"

#include "dialog_table.h"
#include "dialogs.h"
#include "record.h"
#include "state.h"

#include <cstring>

namespace {

using quelt::Dialog;

using quelt::Option;
using quelt::RowId;
using quelt::Show;

/* The row's control in its dialog: the variable it shows, and for an entry
 * field the characters it takes (the text's size less its NUL, or the
 * row's limit). */
USHORT *Flag(RowId id) {
    return &quelt::Var16(id);
}
SHORT *Index(RowId id) {
    return reinterpret_cast<SHORT *>(&quelt::Var16(id));
}
std::size_t Shown(const Option &o) {
    return o.limit ? o.limit + 1u : o.size;
}

/* Calls f(row id) for every row of the dialog that the common code shows. */
template <class F> void ForRows(Dialog dialog, F f) {
    for (std::size_t i = 0; i < quelt::kOptionCount; ++i) {
        const Option &o = quelt::kOptions[i];
        if (o.dialog != dialog || !quelt::InBuild(o, quelt::kBasicBuild)) continue;
        if (o.show == Show::None || o.show == Show::Hooks) continue;
        f(static_cast<RowId>(i));
    }
}

void ShowRadio(HWND hwndDlg, RowId id) {
    // Setting one button does not clear the others of its group, so each
    // button is set. An index beyond the group checks none: counting on from
    // the first id would land on a group box, another group's button or an
    // unrelated check box.
    const Option &o = quelt::RowOf(id);
    SHORT count = static_cast<SHORT>(quelt::MeaningCount(o));
    for (SHORT i = 0; i < count; ++i)
        SetDlgCheck(hwndDlg, o.control + static_cast<ULONG>(i), i == *Index(id) ? 1 : 0);
}

void StoreRadio(HWND hwndDlg, RowId id) {
    // The window system counts the group from the group box that heads it,
    // so its first radio button answers 1. A value that names no button
    // (possible from a stored record) is kept as long as the user picks none.
    const Option &o = quelt::RowOf(id);
    MRESULT r = WinSendMsg(WinWindowFromID(hwndDlg, o.control), BM_QUERYCHECKINDEX, MPVOID, MPVOID);
    SHORT ix = static_cast<SHORT>(SHORT1FROMMR(r) - 1);
    if (ix >= 0 && ix < static_cast<SHORT>(quelt::MeaningCount(o))) *Index(id) = ix;
}

void ShowText(HWND hwndDlg, RowId id) {
    const Option &o = quelt::RowOf(id);
    const char *text = quelt::TextOf(id);
    HWND field = WinWindowFromID(hwndDlg, o.control);
    WinSendMsg(field, EM_SETTEXTLIMIT, MPFROMSHORT(Shown(o) - 1), MPVOID);
    // A stored text need not be terminated within its field: show at most
    // what the field can hold.
    char shown[OUT_NAME_SIZE];
    std::size_t n = strnlen(text, Shown(o) - 1);
    if (n >= sizeof shown) n = sizeof shown - 1;
    std::memcpy(shown, text, n);
    shown[n] = '\0';
    WinSetWindowText(field, shown);
}

void StoreText(HWND hwndDlg, RowId id) {
    const Option &o = quelt::RowOf(id);
    char *text = quelt::TextOf(id);
    WinQueryWindowText(WinWindowFromID(hwndDlg, o.control), static_cast<LONG>(o.size), text);
    text[o.size - 1] = '\0';
}

void ShowRows(HWND hwndDlg, Dialog dialog) {
    ForRows(dialog, [&](RowId id) {
        switch (quelt::RowOf(id).show) {
        case Show::Check:
        case Show::Live:
            SetDlgCheck(hwndDlg, quelt::RowOf(id).control, *Flag(id));
            break;
        case Show::Radio:
            ShowRadio(hwndDlg, id);
            break;
        case Show::Entry:
            ShowText(hwndDlg, id);
            break;
        case Show::None:
        case Show::Hooks:
            break;
        }
    });
}

void StoreRows(HWND hwndDlg, Dialog dialog) {
    ForRows(dialog, [&](RowId id) {
        switch (quelt::RowOf(id).show) {
        case Show::Check:
            *Flag(id) = QueryDlgCheck(hwndDlg, quelt::RowOf(id).control);
            break;
        case Show::Radio:
            StoreRadio(hwndDlg, id);
            break;
        case Show::Entry:
            StoreText(hwndDlg, id);
            break;
        case Show::Live: // changed at every click
        case Show::None:
        case Show::Hooks:
            break;
        }
    });
}

void InitDialog(const OptionDialog &d, HWND hwndDlg) {
    PlaceSubDialog(hwndDlg);
    if (d.init) d.init(hwndDlg);
    ShowRows(hwndDlg, d.dialog);
    if (USHORT *active = quelt::DialogOf(d.dialog).active) *active = 1;
}

MRESULT Command(const OptionDialog &d, HWND hwndDlg, MPARAM mp1, MPARAM mp2) {
    USHORT cmd = SHORT1FROMMP(mp1);
    USHORT *active = quelt::DialogOf(d.dialog).active;
    if (!active) { // no common buttons: OK reads the rows, the default procedure closes
        if (cmd == BTN_OK) StoreRows(hwndDlg, d.dialog);
        return WinDefDlgProc(hwndDlg, WM_COMMAND, mp1, mp2);
    }
    switch (cmd) {
    case BTN_OK:
        StoreRows(hwndDlg, d.dialog);
        if (d.store) d.store(hwndDlg);
        *active = 0;
        WinDismissDlg(hwndDlg, 1);
        break;
    case BTN_CANCEL:
        *active = 0;
        WinDismissDlg(hwndDlg, 0);
        break;
    case BTN_DEFAULT:
        if (d.defaults) d.defaults(hwndDlg);
        LoadDialogDefaults(d.dialog);
        ShowRows(hwndDlg, d.dialog);
        break;
    default: // RESET and anything else: the dialog stays as it is
        break;
    }
    return 0;
}

} // namespace

void PlaceSubDialog(HWND hwndDlg) {
    WinQueryWindowRect(hwndDlg, &child);
    SHORT open = 0; // the option dialogs already open
    for (const quelt::DialogRow &d : quelt::kDialogs)
        if (d.active) open = static_cast<SHORT>(open + *d.active);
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

MRESULT OptionDialogProc(const OptionDialog &d, HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        InitDialog(d, hwndDlg);
        return 0;
    case WM_CONTROL:
        if (d.click && SHORT2FROMMP(mp1) == BN_CLICKED) d.click(hwndDlg, SHORT1FROMMP(mp1));
        return 0;
    case WM_COMMAND:
        return Command(d, hwndDlg, mp1, mp2);
    }
    return WinDefDlgProc(hwndDlg, msg, mp1, mp2);
}

ULONG RunOptionDialog(HWND owner, quelt::Dialog dialog) {
    const quelt::DialogRow &d = quelt::DialogOf(dialog);
    return WinDlgBox(HWND_DESKTOP, owner, d.proc, ResourceModule(), d.templateId, nullptr);
}
