// entry.cpp - GETCOMPILEOPTS, the library's entry for options.
#include "dialogs.h"
#include "queltopt.h"
#include "state.h"

extern "C" int32_t GETCOMPILEOPTS(uint32_t, uint8_t *, uint32_t *, char *, char *, uint32_t,
                                  uint16_t, char *, char *, uint32_t *) {
    return QUELT_NOT_CONFIRMED;
}
