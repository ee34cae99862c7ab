/*
 * entry.cpp - GETCOMPILEOPTS, the library's entry for options.
 *
 * Fills the working state (from the record or from the defaults), then
 * either builds the record and the invocation string at once (bit 1 of
 * *Action) or runs the main options dialog, whose OK builds them. Only the
 * dialog reads the screen's rectangle: a build without dialog does not
 * touch the display. Results:
 * 0 done, 1 the main dialog was not confirmed, 2 no space (full build only).
 *
 * Missing buffers are taken as buffers of no size: a null Parms or MaxParml
 * is a record without space (result 2 in the full build), a null Outstring
 * a string without space, a null Action a call without action bits. The
 * basic build writes "CL.EXE" into PgmName at every call unless it is null.
 */
#include "dialog_table.h"
#include "dialogs.h"
#include "queltopt.h"
#include "state.h"

#include <cstring>

namespace {

void ClearDialogFlags() {
    for (const quelt::DialogRow &d : quelt::kDialogs)
        if (d.active) *d.active = 0;
}

} // namespace

extern "C" int32_t GETCOMPILEOPTS(uint32_t hTorvex, uint8_t *Parms, uint32_t *MaxParml,
                                  char *PgmName, char *Outstring, uint32_t Outlen,
                                  uint16_t hModHandle, char * /*Profile*/, char *Filename,
                                  uint32_t *Action) {
    // Stand-ins for missing buffers; they live as long as the call, dialog included.
    uint32_t noCapacity = 0;
    uint32_t noAction = 0;
    if (!Parms || !MaxParml) MaxParml = &noCapacity;
    if (!Outstring) Outlen = 0;
    if (!Action) Action = &noAction;

    handleTorvex = hTorvex;
    handleDLL = hModHandle;
    saveFilename = Filename;
    outstring = Outstring;
    complen = MaxParml;
    outlen = Outlen;
#ifdef QUELT_BASIC
    static const char program[] = "CL.EXE";
    static_assert(sizeof program <= QUELT_PROGRAM_NAME_SIZE);
    if (PgmName) std::memcpy(PgmName, program, sizeof program);
#else
    (void)PgmName;
    returncode = QUELT_DONE;
    if (*MaxParml < QUELT_RECORD_MIN) {
        ShowLibraryMessage(MSG_NO_RECORD_SPACE);
        return QUELT_NO_SPACE;
    }
#endif

    // The screen's rectangle places dialogs, so only a call that shows them reads it: a
    // build without dialog never asks the window system about the display.
    if (!(*Action & QUELT_ACTION_BUILD)) WinQueryWindowRect(HWND_DESKTOP, &parent);
    ClearDialogFlags();
    ivs = Parms;
    if (*Action & QUELT_ACTION_DEFAULTS)
        LoadDefaults();
    else
        UnpackRecord(Parms, *MaxParml);

    if (*Action & QUELT_ACTION_BUILD) {
        ReturnOutputString();
#ifdef QUELT_BASIC
        return QUELT_DONE;
#else
        return returncode;
#endif
    }

    hab = WinInitialize(0);
    SaveAction = Action;
    ULONG result =
        WinDlgBox(HWND_DESKTOP, handleTorvex, MAINPROC, ResourceModule(), DLG_MAIN, nullptr);
    WinTerminate(hab);
#ifdef QUELT_BASIC
    return result == DID_OK ? QUELT_DONE : QUELT_NOT_CONFIRMED;
#else
    return result == DID_OK ? returncode : QUELT_NOT_CONFIRMED;
#endif
}
