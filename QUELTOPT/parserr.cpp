// parserr.cpp - the error-line parser (full build only).
#include "pmwin.h"
#include "queltopt.h"

extern "C" int16_t PARSEERROR(uint32_t, uint16_t *, uint16_t *, uint32_t, uint16_t *, void *,
                              uint32_t *) {
    return 1;
}
