/*
 * messages.cpp - the library's message boxes (full build only; the basic
 * build has no string table and shows no message).
 *
 * A message is loaded from the library's own string table into a 100-byte
 * buffer and shown in an error box without caption, owned by the workbench
 * window, whose window id is the message id.
 */
#include "dialogs.h"
#include "state.h"

void ShowLibraryMessage(ULONG id) {
#ifdef QUELT_BASIC
    (void)id;
#else
    char text[100];
    WinLoadString(1, ResourceModule(), id, sizeof text, text);
    WinMessageBox(HWND_DESKTOP, handleTorvex, text, nullptr, id, MB_OK | MB_ICONHAND | MB_MOVEABLE);
#endif
}
