/*
 * dialogs.h - the routines of the compile-options library shared between
 * its files: the dialog procedures, the optimization lock helpers, the
 * builder, record unpacking and the library's own resources.
 */
#ifndef QUELTOPT_DIALOGS_H
#define QUELTOPT_DIALOGS_H

#include "pmwin.h"

#include <stdint.h>

#include "ids.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Dialog procedures (exported by the basic build). */
MRESULT MAINPROC(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT OPTPROC(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT GENPROC(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT GENCUSTPROC(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT CTLPROC(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT PREPPROC(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT OUTFPROC(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT LISTPROC(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT SCTLPROC(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);

#ifdef __cplusplus
}
#endif

/* Locks and unlocks the nine single optimizations (only while OptActive). */
void Disable_ALL_Checks(void);
void Enable_ALL_Checks(void);

/* Writes the record at ivs and the string at outstring from the working state. */
void ReturnOutputString(void);

/* Reads the record at ivs (capacity bytes) into the working state. */
void UnpackRecord(const uint8_t *record, uint32_t capacity);

/* The module whose templates and strings the library uses: handleDLL when
 * the caller passed one, else the library's own embedded resources. */
HMODULE ResourceModule(void);

/* Shows message id of the library's string table in an error box owned by
 * handleTorvex (full build only). */
void ShowLibraryMessage(ULONG id);

#endif
