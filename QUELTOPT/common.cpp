// common.cpp - the option dialogs' one procedure body, their placement and
// the bindings of their controls from the table of options (see common.h).
#include "common.h"

#include "dialogs.h"
#include "state.h"

#include <cstring>
#include <initializer_list>

namespace {

using quelt::Dialog;

enum class Bind : uint8_t { Check, Radio, Text, Live };

/* A control bound to a working-state variable. Check, Live: flag. Radio:
 * index, count buttons from id. Text: text of size bytes, shown limited to
 * shown - 1 characters. */
struct Control {
    Dialog dialog;
    Bind bind;
    ULONG id;
    USHORT *flag;
    SHORT *index;
    SHORT count;
    char *text;
    std::size_t size;
    std::size_t shown;
};

/* The controls of a binding column, each applied to (dialog, id, variable,
 * number of meanings). */
struct CheckControl {
    Bind bind;
    Control operator()(Dialog d, ULONG id, USHORT &flag, std::size_t) const {
        return {d, bind, id, &flag, nullptr, 0, nullptr, 0, 0};
    }
};
struct RadioControl {
    Control operator()(Dialog d, ULONG id, SHORT &index, std::size_t buttons) const {
        return {d, Bind::Radio, id, nullptr, &index, static_cast<SHORT>(buttons), nullptr, 0, 0};
    }
};
struct TextControl {
    std::size_t limit; // 0: the text's size less its NUL
    template <std::size_t N>
    Control operator()(Dialog d, ULONG id, char (&text)[N], std::size_t) const {
        return {d, Bind::Text, id, nullptr, nullptr, 0, text, N, limit ? limit + 1 : N};
    }
};

#define QUELT_CONTROL_Check                                                                        \
    CheckControl {                                                                                 \
        Bind::Check                                                                                \
    }
#define QUELT_CONTROL_Live                                                                         \
    CheckControl {                                                                                 \
        Bind::Live                                                                                 \
    }
#define QUELT_CONTROL_Radio                                                                        \
    RadioControl {}
#define QUELT_CONTROL_Text                                                                         \
    TextControl {                                                                                  \
        0                                                                                          \
    }
#define QUELT_CONTROL_Limit(n)                                                                     \
    TextControl {                                                                                  \
        n                                                                                          \
    }
#define QUELT_CONTROL_ROW(var, dialog, control, binding, meanings)                                 \
    QUELT_CAT(QUELT_CONTROL_, binding)                                                             \
    (Dialog::dialog, control, var,                                                                 \
     std::initializer_list<const char *>{QUELT_EXPAND meanings}.size()),
#define QUELT_CONTROL_OF(var, type, def, dialog, control, binding, field, byte, bit, width, kind,  \
                         step, sw, meanings)                                                       \
    QUELT_IF_BOUND(binding)(QUELT_CONTROL_ROW, var, dialog, control, binding, meanings)
#ifdef QUELT_BASIC
#define QUELT_CONTROL_FULL(...)
#else
#define QUELT_CONTROL_FULL QUELT_CONTROL_OF
#endif

const Control kControls[] = {QUELT_OPTIONS(QUELT_CONTROL_OF, QUELT_CONTROL_FULL)};

void ShowRadio(HWND hwndDlg, const Control &c) {
    // Setting one button does not clear the others of its group, so each
    // button is set. An index beyond the group checks none: counting on from
    // the first id would land on a group box, another group's button or an
    // unrelated check box.
    for (SHORT i = 0; i < c.count; ++i)
        SetDlgCheck(hwndDlg, c.id + static_cast<ULONG>(i), i == *c.index ? 1 : 0);
}

void StoreRadio(HWND hwndDlg, const Control &c) {
    // The window system counts the group from the group box that heads it,
    // so its first radio button answers 1. A value that names no button
    // (possible from a stored record) is kept as long as the user picks none.
    MRESULT r = WinSendMsg(WinWindowFromID(hwndDlg, c.id), BM_QUERYCHECKINDEX, MPVOID, MPVOID);
    SHORT ix = static_cast<SHORT>(SHORT1FROMMR(r) - 1);
    if (ix >= 0 && ix < c.count) *c.index = ix;
}

void ShowText(HWND hwndDlg, const Control &c) {
    HWND field = WinWindowFromID(hwndDlg, c.id);
    WinSendMsg(field, EM_SETTEXTLIMIT, MPFROMSHORT(c.shown - 1), MPVOID);
    // A stored text need not be terminated within its field: show at most
    // what the field can hold.
    char shown[OUT_NAME_SIZE];
    std::size_t n = strnlen(c.text, c.shown - 1);
    if (n >= sizeof shown) n = sizeof shown - 1;
    std::memcpy(shown, c.text, n);
    shown[n] = '\0';
    WinSetWindowText(field, shown);
}

void StoreText(HWND hwndDlg, const Control &c) {
    WinQueryWindowText(WinWindowFromID(hwndDlg, c.id), static_cast<LONG>(c.size), c.text);
    c.text[c.size - 1] = '\0';
}

void ShowRows(HWND hwndDlg, Dialog dialog) {
    for (const Control &c : kControls) {
        if (c.dialog != dialog) continue;
        switch (c.bind) {
        case Bind::Check:
        case Bind::Live:
            SetDlgCheck(hwndDlg, c.id, *c.flag);
            break;
        case Bind::Radio:
            ShowRadio(hwndDlg, c);
            break;
        case Bind::Text:
            ShowText(hwndDlg, c);
            break;
        }
    }
}

void StoreRows(HWND hwndDlg, Dialog dialog) {
    for (const Control &c : kControls) {
        if (c.dialog != dialog) continue;
        switch (c.bind) {
        case Bind::Check:
            *c.flag = QueryDlgCheck(hwndDlg, c.id);
            break;
        case Bind::Radio:
            StoreRadio(hwndDlg, c);
            break;
        case Bind::Text:
            StoreText(hwndDlg, c);
            break;
        case Bind::Live: // changed at every click
            break;
        }
    }
}

void InitDialog(const OptionDialog &d, HWND hwndDlg) {
    PlaceSubDialog(hwndDlg);
    if (d.init) d.init(hwndDlg);
    ShowRows(hwndDlg, d.rows);
    if (d.active) *d.active = 1;
}

MRESULT Command(const OptionDialog &d, HWND hwndDlg, MPARAM mp1, MPARAM mp2) {
    USHORT cmd = SHORT1FROMMP(mp1);
    if (!d.active) { // no common buttons: OK reads the rows, the default procedure closes
        if (cmd == BTN_OK) StoreRows(hwndDlg, d.rows);
        return WinDefDlgProc(hwndDlg, WM_COMMAND, mp1, mp2);
    }
    switch (cmd) {
    case BTN_OK:
        StoreRows(hwndDlg, d.rows);
        if (d.store) d.store(hwndDlg);
        *d.active = 0;
        WinDismissDlg(hwndDlg, 1);
        break;
    case BTN_CANCEL:
        *d.active = 0;
        WinDismissDlg(hwndDlg, 0);
        break;
    case BTN_DEFAULT:
        if (d.defaults) d.defaults(hwndDlg);
        LoadDialogDefaults(d.rows);
        ShowRows(hwndDlg, d.rows);
        break;
    default: // RESET and anything else: the dialog stays as it is
        break;
    }
    return 0;
}

} // namespace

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

ULONG RunOptionDialog(HWND owner, const OptionDialog &d) {
    return WinDlgBox(HWND_DESKTOP, owner, d.proc, ResourceModule(), d.templateId, nullptr);
}
