// resources.cpp - the library's own resources (templates, strings, help
// tables), embedded at build time from resources/queltopt.rc.
#include "dialogs.h"
#include "state.h"

#include <cstddef>

extern const char QueltResourceScript[];
extern const std::size_t QueltResourceScriptLength;

HMODULE ResourceModule(void) {
    if (handleDLL != 0) return handleDLL;
    return PmRegisterResources(QueltResourceScript, QueltResourceScriptLength);
}
