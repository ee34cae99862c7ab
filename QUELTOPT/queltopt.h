/*
 * queltopt.h - the public interface of the compile-options library.
 *
 * A workbench loads libqueltopt.so (full build) or libqueltopt-basic.so
 * (basic build) and calls these entries. Every buffer belongs to the caller;
 * the library allocates nothing. Types have the same width on every host.
 */
#ifndef QUELTOPT_H
#define QUELTOPT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Bits of *Action. */
#define QUELT_ACTION_SAVE 0x1u     /* out: "Save with Project" was checked at OK */
#define QUELT_ACTION_BUILD 0x2u    /* in: build record and string without a dialog */
#define QUELT_ACTION_DEFAULTS 0x4u /* in: start from the defaults, not from the record */

/* Results of GETCOMPILEOPTS. */
#define QUELT_DONE 0
#define QUELT_NOT_CONFIRMED 1
#define QUELT_NO_SPACE 2

/* The record header's size and the smallest capacity the library accepts. */
#define QUELT_RECORD_HEADER 48u
#define QUELT_RECORD_MIN 49u

/* Bytes PgmName must have room for: the basic build writes the compiler's
 * program name there, its NUL included. */
#define QUELT_PROGRAM_NAME_SIZE 7u

/* The error-line parser reads at most QUELT_PARSE_LINE_MAX characters of a
 * line and takes error lists of at most QUELT_PARSE_LIST_MAX lines. A tag
 * holds the line number and the file's position in the file-name list;
 * files from position QUELT_TAG_FILES on cannot be tagged. */
#define QUELT_PARSE_LINE_MAX 289u
#define QUELT_PARSE_LIST_MAX 32767
#define QUELT_TAG_FILES 256u
#define QUELT_TAG_LINE(tag) ((uint32_t)(tag)&0xFFFFu)
#define QUELT_TAG_FILE(tag) ((uint32_t)(tag) >> 24)

int32_t GETCOMPILEOPTS(uint32_t hTorvex, uint8_t *Parms, uint32_t *MaxParml, char *PgmName,
                       char *Outstring, uint32_t Outlen, uint16_t hModHandle, char *Profile,
                       char *Filename, uint32_t *Action);

/* Error-line parser (full build only). Tags lines of the error list window
 * with line number (low 16 bits) and file position (top 8 bits). */
int16_t PARSEERROR(uint32_t hwndErrorBox, uint16_t *usStartline, uint16_t *usEndline,
                   uint32_t hwndFilenames, uint16_t *usCurrentFile, void *pvCompilerOptions,
                   uint32_t *pulAction);

typedef int32_t (*PFN_GETCOMPILEOPTS)(uint32_t, uint8_t *, uint32_t *, char *, char *, uint32_t,
                                      uint16_t, char *, char *, uint32_t *);
typedef int16_t (*PFN_PARSEERROR)(uint32_t, uint16_t *, uint16_t *, uint32_t, uint16_t *, void *,
                                  uint32_t *);

#ifdef __cplusplus
}
#endif

#endif
