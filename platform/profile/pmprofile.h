/*
 * pmprofile.h - the profile manager: OS/2 profile (.INI) files.
 *
 * C interface named after the profile calls of OS/2. A profile holds
 * applications, each with keys, each key with a value of up to 65535 bytes;
 * names are NUL-terminated strings shorter than 1024 bytes with their NUL
 * (the empty name included) and are compared case-sensitively. Files use the
 * OS/2 binary profile layout, so profiles written here work on OS/2 and the
 * other way round.
 *
 * Contract:
 * - PrfOpenProfile reads an existing profile (following its links only, every
 *   offset and length checked) or starts an empty one when the file does not
 *   exist; it returns NULLHANDLE for a damaged profile, for a file that
 *   can neither be opened nor created for writing, and, for writing, for a
 *   file name that leaves no room for the names of the files beside it, and
 *   for a profile larger than the memory the process may take.
 * - Writers take turns: a handle open for writing holds the profile's lock
 *   (the file .NAME.lock beside it) from the open to the close, so the next
 *   writer reads what this one wrote. An open waits for the lock at most
 *   QUELT_PROFILE_WAIT seconds (default 30; 0 to 3600, anything else fails
 *   every open for writing), then fails with the reason.
 *   Handles of one process on one profile share the lock. Read-only handles
 *   take no lock: they see the old file or the new one, never a part.
 * - Writes change the open profile in memory only. PrfCloseProfile writes the
 *   whole profile to a new file in the same directory (owner, group and mode
 *   of the old one where the process may) and renames it over the old one,
 *   so a failed close or a killed process leaves the old file intact, and a
 *   new profile appears only when it is complete; the handle is gone after
 *   the close whatever its result.
 * - Handles are 32-bit numbers; an unknown handle is refused with FALSE / 0.
 * - Queries follow the OS/2 conventions: a null application lists every
 *   application name, a null key every key of the application, each name
 *   NUL-terminated and the list ended by one more NUL. An empty name in such
 *   a list looks like its end: read the list by its size
 *   (PrfQueryProfileSize), which counts every name's NUL and the last one.
 * - PmOpenProfile and PmCloseProfile are extensions of this kit: they open
 *   read-only when asked and report why an open or a close failed.
 * One thread: the handle table and the profiles are not locked within a process.
 */
#ifndef PMPROFILE_H
#define PMPROFILE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define PRFAPI __attribute__((visibility("default")))
#else
#define PRFAPI
#endif

/* Same widths as the window system's own definitions. */
typedef uint32_t ULONG;
typedef uint32_t BOOL;
typedef uint32_t HAB;
typedef const char *PCSZ;
typedef ULONG *PULONG;
typedef void *PVOID;
typedef uint32_t HINI;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef NULLHANDLE
#define NULLHANDLE 0
#endif

/* Longest application or key name, terminating NUL included, plus one. */
#define PRF_MAXNAME 1024
/* Longest value in bytes (a string value counts its NUL). */
#define PRF_MAXVALUE 65535

/* PmOpenProfile flags. */
#define PRF_OPEN_WRITE 0x0000u
#define PRF_OPEN_READONLY 0x0001u

PRFAPI HINI PrfOpenProfile(HAB hab, PCSZ pszFileName);
PRFAPI BOOL PrfCloseProfile(HINI hini);

PRFAPI BOOL PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData);
PRFAPI BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, const void *pData,
                                ULONG cbData);

/* Copies the value (or a name list) into pBuffer, at most cchBufferMax bytes, ending it with
 * a NUL; returns the bytes copied, NUL included. A missing entry yields pszDefault. */
PRFAPI ULONG PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault,
                                   PVOID pBuffer, ULONG cchBufferMax);
/* Size in bytes of the value, or of the name list for a null application or key. */
PRFAPI BOOL PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pulReqLen);
/* Copies up to *pulBufLen bytes and stores the count copied there; FALSE when the entry is
 * missing or did not fit whole. */
PRFAPI BOOL PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer,
                                PULONG pulBufLen);

/* Kit extensions: as PrfOpenProfile / PrfCloseProfile, with the reason for a failure
 * written to pszError (NUL-terminated, cut to cchError) when pszError is not null. */
PRFAPI HINI PmOpenProfile(HAB hab, PCSZ pszFileName, ULONG flOptions, char *pszError,
                          size_t cchError);
PRFAPI BOOL PmCloseProfile(HINI hini, char *pszError, size_t cchError);

#ifdef __cplusplus
}
#endif

#endif
