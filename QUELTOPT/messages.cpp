// messages.cpp - the library's message boxes.
#include "dialogs.h"
#include "state.h"

void ShowLibraryMessage(ULONG) {}
