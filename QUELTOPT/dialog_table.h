/*
 * dialog_table.h - the table of dialogs: a row per option dialog, in the
 * order of quelt::Dialog, with its template, its procedure, its open-dialog
 * flag and the main dialog's button that opens it. What every dialog has in
 * common is made from it: the flags cleared at every call and counted when
 * a dialog is placed, the main dialog's buttons, the defaults' dialogs, the
 * template the tests and the help panels read for a row of the table of
 * options. What one dialog does is its description (common.h) in its
 * dlg_*.cpp.
 */
#ifndef QUELTOPT_DIALOG_TABLE_H
#define QUELTOPT_DIALOG_TABLE_H

#include "dialogs.h"
#include "options.h"
#include "state.h"

#include <cstddef>

namespace quelt {

struct DialogRow {
    Dialog dialog;
    ULONG templateId;
    PFNWP proc;
    USHORT *active = nullptr; // 1 while it is open (its place counts it); none: no common buttons
    USHORT button = 0;        // the main dialog's button that opens it; 0: another dialog opens it
};

// clang-format off
inline constexpr DialogRow kDialogs[] = {
    {.dialog = Dialog::Opt, .templateId = DLG_OPT, .proc = OPTPROC, .active = &OptActive,
     .button = ID_OPEN_OPT},
    {.dialog = Dialog::Gen, .templateId = DLG_GEN, .proc = GENPROC, .active = &CGenActive,
     .button = ID_OPEN_GEN},
    {.dialog = Dialog::GenCust, .templateId = DLG_GENCUST, .proc = GENCUSTPROC},
    {.dialog = Dialog::Ctl, .templateId = DLG_CTL, .proc = CTLPROC, .active = &CtlActive,
     .button = ID_OPEN_CTL},
    {.dialog = Dialog::Prep, .templateId = DLG_PREP, .proc = PREPPROC, .active = &PrepActive,
     .button = ID_OPEN_PREP},
    {.dialog = Dialog::Outf, .templateId = DLG_OUTF, .proc = OUTFPROC, .active = &OutfActive,
     .button = ID_OPEN_OUTF},
    {.dialog = Dialog::List, .templateId = DLG_LIST, .proc = LISTPROC, .active = &ListActive,
     .button = ID_OPEN_LIST},
    {.dialog = Dialog::Sctl, .templateId = DLG_SCTL, .proc = SCTLPROC, .active = &SctlActive,
     .button = ID_OPEN_SCTL},
};
// clang-format on

constexpr bool DialogsInOrder() {
    for (std::size_t i = 0; i < sizeof kDialogs / sizeof kDialogs[0]; ++i)
        if (static_cast<std::size_t>(kDialogs[i].dialog) != i) return false;
    return static_cast<std::size_t>(Dialog::Sctl) + 1 == sizeof kDialogs / sizeof kDialogs[0];
}
static_assert(DialogsInOrder(), "the table of dialogs has a row per Dialog, in its order");

constexpr const DialogRow &DialogOf(Dialog d) {
    return kDialogs[static_cast<std::size_t>(d)];
}

/* The row whose main-dialog button is button, or null. */
constexpr const DialogRow *DialogOpenedBy(USHORT button) {
    for (const DialogRow &d : kDialogs)
        if (d.button != 0 && d.button == button) return &d;
    return nullptr;
}

} // namespace quelt

#endif
