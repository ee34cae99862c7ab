/*
 * state.h - the working state of the compile-options library.
 *
 * A fixed set of module-level variables, one instance per process, zero when
 * the library is loaded, refilled at every GETCOMPILEOPTS call from the
 * options record or from the defaults. Every dialog reads and edits these
 * names; the invocation-string builder writes the record and the string from
 * them. Flags are 16-bit values holding 0 or 1, indexes signed 16-bit, texts
 * NUL-terminated arrays of the size given (the longest text is one less).
 *
 * The basic build (QUELT_BASIC) has no CtlUseB1 and no returncode. It keeps
 * outlen, though only as the bound its builder never writes past.
 */
#ifndef QUELTOPT_STATE_H
#define QUELTOPT_STATE_H

#include "pmwin.h"

#include <stdint.h>

#include "options.h" /* the sizes of the text fields and lists */

/* The option variables, one per row of the table of options (options.h):
 * their types and names are generated from it. */
#ifndef QUELT_STATE
#define QUELT_STATE extern
#endif
#include "option_state.h"

static_assert(sizeof OptOptions / sizeof OptOptions[0] == OPT_OPTIONS_COUNT,
              "the table of options has one row per single optimization");

/* Call context, set by each call. */
extern uint8_t *ivs;
extern ULONG *complen;
extern PSZ outstring;
extern ULONG outlen;
extern PSZ saveFilename;
extern HWND handleTorvex;
extern USHORT handleDLL;
extern HAB hab;
extern ULONG *SaveAction;
#ifndef QUELT_BASIC
extern LONG returncode;
#endif

/* Dialog coordination. */
extern USHORT OptActive;
extern USHORT CGenActive;
extern USHORT CtlActive;
extern USHORT PrepActive;
extern USHORT OutfActive;
extern USHORT ListActive;
extern USHORT SctlActive;
extern RECTL parent;
extern RECTL tb;
extern RECTL child;
extern HWND hwndOptNone;
extern HWND hwndOptAll;
extern HWND hwndOptions[OPT_OPTIONS_COUNT];
extern HWND hwndGenNstack;
extern HWND hwndDebNone;
extern HWND hwndDebLine;
extern HWND hwndDebSym;

/* Loads the defaults of every option variable (the list texts are kept,
 * only their counts are reset). */
void LoadDefaults(void);

#ifdef __cplusplus
/* The defaults of one dialog's variables (the Code Generation dialog's
 * DEFAULT leaves the custom model alone: it is a dialog of its own). */
void LoadDialogDefaults(quelt::Dialog dialog);
#endif

#endif
