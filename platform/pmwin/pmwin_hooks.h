/*
 * pmwin_hooks.h - hooks of the window system for the kit's own tests. Not
 * installed: a workbench has no use for them.
 */
#ifndef PMWIN_HOOKS_H
#define PMWIN_HOOKS_H

#include "pmwin.h"

#ifdef __cplusplus
extern "C" {
#endif

/* After okCalls more messages msg to the list hwndList, every further msg
 * returns result and changes nothing (a list that reports an error). msg 0
 * clears the fault. */
PMAPI BOOL PmSetListFault(HWND hwndList, ULONG msg, ULONG okCalls, LONG result);

#ifdef __cplusplus
}
#endif

#endif
