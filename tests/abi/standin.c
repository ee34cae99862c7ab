/*
 * standin.c - a stand-in for libqueltopt.so.0, built by abi_check_test.sh
 * outside the kit's build, to show what the ABI check takes and refuses.
 * The calls do nothing; only their signatures and exports count.
 *   (default)  the exports as queltopt.h declares them
 *   ADDED      and one export more
 *   LACKING    without PARSEERROR
 *   CHANGED    PARSEERROR with one parameter less
 *   WIDER      PARSEERROR with usStartline pointing to a 32-bit number
 */
#if defined(CHANGED) || defined(WIDER)
#define PARSEERROR PARSEERROR_as_declared
#endif
#include "queltopt.h"
#if defined(CHANGED) || defined(WIDER)
#undef PARSEERROR
#endif

int32_t GETCOMPILEOPTS(uint32_t hTorvex, uint8_t *Parms, uint32_t *MaxParml, char *PgmName,
                       char *Outstring, uint32_t Outlen, uint16_t hModHandle, char *Profile,
                       char *Filename, uint32_t *Action) {
    (void)hTorvex, (void)Parms, (void)MaxParml, (void)PgmName, (void)Outstring, (void)Outlen;
    (void)hModHandle, (void)Profile, (void)Filename, (void)Action;
    return QUELT_NOT_CONFIRMED;
}

#if defined(CHANGED)
int16_t PARSEERROR(uint32_t hwndErrorBox, uint16_t *usStartline, uint16_t *usEndline,
                   uint32_t hwndFilenames, uint16_t *usCurrentFile, void *pvCompilerOptions) {
    (void)hwndErrorBox, (void)usStartline, (void)usEndline, (void)hwndFilenames;
    (void)usCurrentFile, (void)pvCompilerOptions;
    return 1;
}
#elif defined(WIDER)
int16_t PARSEERROR(uint32_t hwndErrorBox, uint32_t *usStartline, uint16_t *usEndline,
                   uint32_t hwndFilenames, uint16_t *usCurrentFile, void *pvCompilerOptions,
                   uint32_t *pulAction) {
    (void)hwndErrorBox, (void)usStartline, (void)usEndline, (void)hwndFilenames;
    (void)usCurrentFile, (void)pvCompilerOptions, (void)pulAction;
    return 1;
}
#elif !defined(LACKING)
int16_t PARSEERROR(uint32_t hwndErrorBox, uint16_t *usStartline, uint16_t *usEndline,
                   uint32_t hwndFilenames, uint16_t *usCurrentFile, void *pvCompilerOptions,
                   uint32_t *pulAction) {
    (void)hwndErrorBox, (void)usStartline, (void)usEndline, (void)hwndFilenames;
    (void)usCurrentFile, (void)pvCompilerOptions, (void)pulAction;
    return 1;
}
#endif

int16_t PARSEERROREX(uint32_t hwndErrorBox, uint16_t *usStartline, uint16_t *usEndline,
                     uint32_t hwndFilenames, uint16_t *usCurrentFile, void *pvCompilerOptions,
                     uint32_t *pulAction, const QUELT_PARSE_OPTIONS *pOptions) {
    (void)hwndErrorBox, (void)usStartline, (void)usEndline, (void)hwndFilenames;
    (void)usCurrentFile, (void)pvCompilerOptions, (void)pulAction, (void)pOptions;
    return 1;
}

#ifdef ADDED
int32_t QUELTNEWCALL(void) {
    return 0;
}
#endif
