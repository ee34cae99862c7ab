// builder.cpp - the invocation-string builder.
#include "dialogs.h"
#include "state.h"

void ReturnOutputString(void) {}
