/*
 * queltopt.h - the public interface of the compile-options library.
 *
 * A workbench loads libqueltopt.so (full build) or libqueltopt-basic.so
 * (basic build), or links to it, and calls these entries on one thread, never
 * entering the library again while a call runs. Every buffer belongs to the
 * caller; the library allocates nothing. Types have the same width on every
 * host. docs/api.md is the reference; docs/record-format.md the record.
 */
#ifndef QUELTOPT_H
#define QUELTOPT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Bits of *Action. Other bits are neither read nor changed. */
#define QUELT_ACTION_SAVE 0x1u     /* out: "Save with Project" was checked at OK */
#define QUELT_ACTION_BUILD 0x2u    /* in: build record and string without a dialog */
#define QUELT_ACTION_DEFAULTS 0x4u /* in: start from the defaults, not from the record */

/* Results of GETCOMPILEOPTS. */
#define QUELT_DONE 0          /* record and string built (after OK with a dialog) */
#define QUELT_NOT_CONFIRMED 1 /* the dialog ended other than by OK, or could not be shown */
#define QUELT_NO_SPACE 2      /* full build: a buffer was too small (message 2001/2002 shown) */

/* The library's help table: a host that creates a help instance with it
 * (module 0: the module of the dialog that asks) makes HELP and F1 show the
 * help panel of each dialog (docs/api.md, "Help"). */
#define QUELT_HELP_TABLE 400u

/* The record header's size and the smallest capacity the full build accepts. */
#define QUELT_RECORD_HEADER 48u
#define QUELT_RECORD_MIN 49u

/* A record capacity (*MaxParml) that always suffices: the longest record the
 * library writes, with every list full and every text at its longest, is
 * reported at this length. A list's last entry can be two characters longer
 * than the others (259: the Preprocessor dialog's last editor line, which
 * has no line break to make room for). */
#define QUELT_RECORD_MAX 10924u

/* The longest invocation string the library writes before the file name,
 * in characters (every list's last entry at 259 characters, as above).
 * Outlen = QUELT_STRING_MAX + strlen(Filename) + 2 always suffices (the NUL,
 * and the basic build's blank before the name). */
#define QUELT_STRING_MAX 11122u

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

/* Shows the options dialogs (or, with QUELT_ACTION_BUILD, none) and turns
 * the options into the record and the invocation string.
 *   hTorvex     in      the workbench window owning the dialogs and message boxes (0: none)
 *   Parms       in/out  the options record, *MaxParml bytes, rewritten after OK or a build
 *   MaxParml    in/out  in: capacity of Parms (full build: at least 49);
 *                       out: the record's length after a build
 *   PgmName     out     basic build only: receives "CL.EXE" (7 bytes); may be null
 *   Outstring   out     the invocation string, NUL-terminated
 *   Outlen      in      size of Outstring in bytes, NUL included
 *   hModHandle  in      module of the library's templates and strings; 0: the library's own
 *   Profile     -       not used; may be null
 *   Filename    in      source file ending the string; may be null
 *   Action      in/out  QUELT_ACTION_* bits
 * Returns QUELT_DONE, QUELT_NOT_CONFIRMED or QUELT_NO_SPACE. */
int32_t GETCOMPILEOPTS(uint32_t hTorvex, uint8_t *Parms, uint32_t *MaxParml, char *PgmName,
                       char *Outstring, uint32_t Outlen, uint16_t hModHandle, char *Profile,
                       char *Filename, uint32_t *Action);

/* Error-line parser (full build only). Recognises the lines "FILE(LINE) ...:"
 * of the error list window, the selected one first, appends new file names
 * to the file-name list window and tags each recognised line.
 *   hwndErrorBox       in   list window of compiler output lines, one selected
 *   usStartline        out  0 after a complete run
 *   usEndline          out  the line count after a complete run
 *   hwndFilenames      in   list window of file names, extended by the parser
 *   usCurrentFile      out  position of the selected line's file in the file-name list
 *   pvCompilerOptions  -    not read; may be null
 *   pulAction          -    neither read nor written; may be null
 * Returns 0 when the selected line was recognised and every line handled, else 1. */
int16_t PARSEERROR(uint32_t hwndErrorBox, uint16_t *usStartline, uint16_t *usEndline,
                   uint32_t hwndFilenames, uint16_t *usCurrentFile, void *pvCompilerOptions,
                   uint32_t *pulAction);

/* Flags of QUELT_PARSE_OPTIONS.flFlags. */
#define QUELT_PARSE_DOS_NAMES 0x1u /* file names as a DOS session shows them */
#define QUELT_PARSE_FORMS 0x2u     /* the message forms of today's 16-bit tools too */
/* Lines naming files at positions QUELT_TAG_FILES to 65535 are tagged too,
 * where the line has a detail entry: the tag's file number holds the
 * position's low 8 bits and the entry's bFileHigh its high 8 bits. */
#define QUELT_PARSE_WIDE_FILES 0x4u

/* QUELT_LINE_DETAIL.bSeverity. */
#define QUELT_SEVERITY_NONE 0 /* the line names none */
#define QUELT_SEVERITY_ERROR 1
#define QUELT_SEVERITY_WARNING 2
#define QUELT_SEVERITY_NOTE 3
#define QUELT_SEVERITY_FATAL 4 /* "fatal error" */

/* Room for a message code ("C2065"), its NUL included. */
#define QUELT_CODE_SIZE 16u

/* What PARSEERROREX tells about one recognised line beyond its tag. */
typedef struct QUELT_LINE_DETAIL {
    uint16_t usColumn;            /* the column the message gives, 0: none */
    uint16_t usText;              /* where the message text starts in the line (past the
                                     location and its colon, blanks skipped) */
    uint8_t bSeverity;            /* QUELT_SEVERITY_* */
    uint8_t bFileHigh;            /* see QUELT_PARSE_WIDE_FILES; else 0 */
    char szCode[QUELT_CODE_SIZE]; /* the message code, "" for none */
} QUELT_LINE_DETAIL;

/* The request of one PARSEERROREX call; nothing of it is kept after the
 * call. cbSize comes first: the library reads only the fields that lie
 * wholly within it (the others count as 0), so a caller built against an
 * older header keeps working. */
typedef struct QUELT_PARSE_OPTIONS {
    uint32_t cbSize;             /* sizeof(QUELT_PARSE_OPTIONS), at least 8 */
    uint32_t flFlags;            /* QUELT_PARSE_* */
    const char *pszDrives;       /* the drive map for QUELT_PARSE_DOS_NAMES, "C=.;E=/opt/c600"
                                    (docs/api.md); NULL or "": C: is the current directory */
    QUELT_LINE_DETAIL *pDetails; /* NULL, or cDetails entries: entry i is written for
                                    line i of the error list when that line is tagged */
    uint32_t cDetails;
} QUELT_PARSE_OPTIONS;

/* PARSEERROR with a request (full build only). With pOptions NULL or
 * flFlags 0 it recognises and tags exactly what PARSEERROR does.
 *   QUELT_PARSE_DOS_NAMES  a file name is also taken as a DOS session names
 *       files: either separator, a drive letter through pszDrives, any letter
 *       case, DOSBox's NAME~N.EXT aliases; a file already in the file-name
 *       list under another spelling is tagged with that entry; a new one is
 *       appended under the host name that opens it.
 *   QUELT_PARSE_FORMS  also "file:line:", "file:line:column:",
 *       "file:line.column:" and "file(line,column)...:".
 * Returns as PARSEERROR; also 1, with nothing written, when cbSize is below
 * 8 or pszDrives is not a drive map. */
int16_t PARSEERROREX(uint32_t hwndErrorBox, uint16_t *usStartline, uint16_t *usEndline,
                     uint32_t hwndFilenames, uint16_t *usCurrentFile, void *pvCompilerOptions,
                     uint32_t *pulAction, const QUELT_PARSE_OPTIONS *pOptions);

/* The entries' types, for a workbench that looks them up with dlsym. */
typedef int32_t (*PFN_GETCOMPILEOPTS)(uint32_t, uint8_t *, uint32_t *, char *, char *, uint32_t,
                                      uint16_t, char *, char *, uint32_t *);
typedef int16_t (*PFN_PARSEERROR)(uint32_t, uint16_t *, uint16_t *, uint32_t, uint16_t *, void *,
                                  uint32_t *);
typedef int16_t (*PFN_PARSEERROREX)(uint32_t, uint16_t *, uint16_t *, uint32_t, uint16_t *, void *,
                                    uint32_t *, const QUELT_PARSE_OPTIONS *);

#ifdef __cplusplus
}
#endif

#endif
