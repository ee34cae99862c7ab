// state.cpp - definitions and defaults of the working state (see state.h);
// the option variables and their defaults come from the table of options.
#define QUELT_STATE // defines them here, declares them elsewhere
#include "state.h"

#include "dialog_table.h"
#include "record.h"

#include <cstdio>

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

namespace quelt {
void *const kOptionVars[kOptionCount] = {
#include "option_vars.inc"
};
} // namespace quelt

void LoadDialogDefaults(quelt::Dialog dialog) {
    using namespace quelt;
    for (std::size_t i = 0; i < kOptionCount; ++i) {
        const Option &o = kOptions[i];
        if (o.dialog != dialog || !InBuild(o, kBasicBuild)) continue;
        RowId id = static_cast<RowId>(i);
        switch (o.type) {
        case Type::Flag:
        case Type::Index:
        case Type::Count:
            Var16(id) = static_cast<uint16_t>(o.initial);
            break;
        case Type::Text:
        case Type::Number:
            std::snprintf(TextOf(id), o.size, "%s", o.text);
            break;
        case Type::TextList: // the texts stay; their count is reset
            break;
        }
    }
}

void LoadDefaults(void) {
    for (const quelt::DialogRow &d : quelt::kDialogs)
        LoadDialogDefaults(d.dialog);
}
