/* A library as a workbench may meet one: the options and parser calls only,
   without PARSEERROREX. It hands each call to the kit's full build (loaded by
   its path on first use), so quelt's way through a log without PARSEERROREX
   can be compared with its way through the full build itself. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

typedef int32_t (*Options)(uint32_t, uint8_t *, uint32_t *, char *, char *, uint32_t, uint16_t,
                           char *, char *, uint32_t *);
typedef int16_t (*Parse)(uint32_t, uint16_t *, uint16_t *, uint32_t, uint16_t *, void *,
                         uint32_t *);

static void *entry(const char *name) {
    static void *full;
    if (!full) full = dlopen(QUELT_FULL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    void *f = full ? dlsym(full, name) : NULL;
    if (!f) {
        fprintf(stderr, "parser-only library: %s: %s\n", name, dlerror());
        abort();
    }
    return f;
}

__attribute__((visibility("default"))) int32_t GETCOMPILEOPTS(uint32_t hTorvex, uint8_t *Parms,
                                                              uint32_t *MaxParml, char *PgmName,
                                                              char *Outstring, uint32_t Outlen,
                                                              uint16_t hModHandle, char *Profile,
                                                              char *Filename, uint32_t *Action) {
    Options f = (Options)entry("GETCOMPILEOPTS");
    return f(hTorvex, Parms, MaxParml, PgmName, Outstring, Outlen, hModHandle, Profile, Filename,
             Action);
}

__attribute__((visibility("default"))) int16_t
PARSEERROR(uint32_t hwndErrorBox, uint16_t *usStartline, uint16_t *usEndline,
           uint32_t hwndFilenames, uint16_t *usCurrentFile, void *pvCompilerOptions,
           uint32_t *pulAction) {
    Parse f = (Parse)entry("PARSEERROR");
    return f(hwndErrorBox, usStartline, usEndline, hwndFilenames, usCurrentFile, pvCompilerOptions,
             pulAction);
}
