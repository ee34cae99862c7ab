// state.cpp - definitions and defaults of the working state (see state.h);
// the option variables and their defaults come from the table of options.
#define QUELT_STATE // defines them here, declares them elsewhere
#include "state.h"

#include <cstdio>
#include <initializer_list>

uint8_t *ivs;
ULONG *complen;
PSZ outstring;
ULONG outlen;
PSZ saveFilename;
HWND handleTorvex;
USHORT handleDLL;
HAB hab;
ULONG *SaveAction;
#ifndef QUELT_BASIC
LONG returncode;
#endif

USHORT OptActive;
USHORT CGenActive;
USHORT CtlActive;
USHORT PrepActive;
USHORT OutfActive;
USHORT ListActive;
USHORT SctlActive;
RECTL parent;
RECTL tb;
RECTL child;
HWND hwndOptNone;
HWND hwndOptAll;
HWND hwndOptions[OPT_OPTIONS_COUNT];
HWND hwndGenNstack;
HWND hwndDebNone;
HWND hwndDebLine;
HWND hwndDebSym;

namespace {

// The default of one variable, by its type.
void SetDefault(USHORT &flag, int value) {
    flag = static_cast<USHORT>(value);
}
void SetDefault(SHORT &index, int value) {
    index = static_cast<SHORT>(value);
}
template <size_t N> void SetDefault(char (&text)[N], const char *value) {
    std::snprintf(text, N, "%s", value);
}
template <size_t S, size_t N> void SetDefault(char (&)[S][N], quelt::KeptText) {}

} // namespace

#define QUELT_DEFAULT_OF(var, type, def, rowDialog, ...)                                           \
    if (dialog == quelt::Dialog::rowDialog) SetDefault(var, def);
#ifdef QUELT_BASIC
#define QUELT_DEFAULT_FULL(...)
#else
#define QUELT_DEFAULT_FULL QUELT_DEFAULT_OF
#endif

void LoadDialogDefaults(quelt::Dialog dialog) {
    using quelt::Kept;
    QUELT_OPTIONS(QUELT_DEFAULT_OF, QUELT_DEFAULT_FULL)
}

void LoadDefaults(void) {
    using quelt::Dialog;
    for (Dialog d : {Dialog::Opt, Dialog::Gen, Dialog::GenCust, Dialog::Ctl, Dialog::Prep,
                     Dialog::Outf, Dialog::List, Dialog::Sctl})
        LoadDialogDefaults(d);
}
