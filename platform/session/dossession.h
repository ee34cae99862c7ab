/*
 * dossession.h - DOS sessions: a child session that is a DOSBox machine
 * running one DOS program, with host directories as its drives.
 *
 * DosStartDosSession starts DOSBox as a session of the session manager
 * (pmsession.h), so DosSetSession and DosStopSession serve it as any other:
 * it ends when the DOS program has ended and DOSBox has quit.
 *
 * - STARTDATA as for DosStartSession, with SessionType SSF_TYPE_WINDOWEDVDM.
 *   PgmName is the host path of the DOS program (an 8.3 name such as
 *   VMEXEC.COM); PgmInputs is its command tail, handed over untouched: at
 *   most DOS_TAIL_MAX characters and no CR or LF (ERROR_INVALID_PARAMETER
 *   otherwise).
 * - The session keeps its files in SessionDir, a directory of the caller's
 *   own that becomes drive SessionDrive: a copy of the program, the command
 *   tail (START.TAI; the program is run as "X:\PROGRAM @X:\START.TAI", which
 *   a DOS program made for it reads as its command tail) and DOSBox's
 *   configuration (DOSBOX.CNF). Whatever else is in it is seen from DOS.
 *   SessionPath is its path: should the caller end without stopping the
 *   session (killed outright), the session's guard, its leader, kills DOSBox
 *   and removes that directory with what it holds (as DosRemoveSessionDir).
 * - Drives[i] is a descriptor of the host directory that becomes drive
 *   'A' + i, -1 for none. Drives are mounted through their descriptors, so
 *   a drive is the very directory opened, whatever its name. The program
 *   starts on drive C when there is one, else on SessionDrive.
 * - MoreInputs, when not null, is a null-terminated list of further command
 *   tails (each as PgmInputs): the program is run once more for each, in
 *   order, in the same session, from tail files STARTnnn.TAI (001, 002, ...,
 *   at most DOS_MORE_INPUTS of them). Each tail file is deleted as soon as its
 *   run has ended (START.TAI too), so the caller learns that a run is over,
 *   and that every file it wrote has been closed, when its tail file is gone.
 * - Environment, when not null, is a null-terminated list of "NAME=VALUE"
 *   strings set in the session's environment before the program runs; like
 *   Path they must not hold '%', '<', '>', '|', '"' or a line break.
 * - TMP and TEMP name the root of SessionDrive (after Environment, so they
 *   win over any there): the temporary files of DOS tools stay in the
 *   session's own directory.
 * - Path is the DOS PATH (drives and directories, ';' between them); it must
 *   not hold '%', '<', '>', '|', '"' or a line break.
 * - Emulator names DOSBox: a path, or a name looked up on PATH; NULL means
 *   "dosbox" (ERROR_DOS_NO_EMULATOR when there is no such program). DOSBox
 *   runs with the session's own configuration only (it writes nothing under
 *   $HOME), without sound, its own messages going to LogFd, or /dev/null; in a window
 *   when Windowed is set (a display is needed), else headless (SDL's dummy
 *   drivers).
 */
#ifndef DOSSESSION_H
#define DOSSESSION_H

#include "pmsession.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    DOS_TAIL_MAX = 126, /* characters of a DOS command tail */
    DOS_DRIVES = 26,
    DOS_MORE_INPUTS = 999,        /* further runs of the program in one session */
    ERROR_DOS_NO_EMULATOR = 1000, /* DOSBox cannot be found */
};

typedef struct DOSSETTINGS {
    const char *Emulator;
    int Windowed;
    int SessionDir;
    const char *SessionPath;
    char SessionDrive;
    int Drives[DOS_DRIVES];
    const char *Path;
    const char *const *MoreInputs;
    const char *const *Environment;
    int LogFd; /* above 2: takes DOSBox's standard output and error instead of /dev/null */
} DOSSETTINGS;

/* The name of the tail file of run `k` (0: START.TAI, else STARTnnn.TAI);
   `name` has room for 13 bytes. */
void DosTailFileName(unsigned k, char name[13]);

ULONG DosStartDosSession(const STARTDATA *psd, const DOSSETTINGS *dos, ULONG *pidSession,
                         PID *ppid);

/* Stops (`pause` non-zero) or resumes the DOS machine of session
   `idSession`, so that it writes nothing while it is stopped: DOSBox gets
   SIGSTOP or SIGCONT; the session's guard, its leader, goes on running, so
   a session whose creator is killed meanwhile still ends. NO_ERROR, or
   ERROR_SMG_SESSION_NOT_FOUND when the session runs no DOS machine (any
   more). Async-signal-safe. */
ULONG DosPauseDosSession(ULONG idSession, int pause);

/* Removes everything in the directory open on `dir`, subdirectories with
   what they hold, through descriptors and never following a symbolic link
   (a link is removed as a link), then the directory itself by its name
   `path`, if `path` still names it (a name someone else took over is left
   alone; the directory is empty then all the same). 0 or the errno of the
   failed removal of `path`. Async-signal-safe. */
int DosRemoveSessionDir(int dir, const char *path);

#ifdef __cplusplus
}
#endif

#endif
