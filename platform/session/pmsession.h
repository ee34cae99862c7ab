/*
 * pmsession.h - the session manager of this platform: start a child session,
 * probe it, stop it.
 *
 * A session is a child process that becomes the leader of a POSIX session and
 * process group of its own (setsid), so that everything it starts can be
 * found and stopped with it. The session id is the leader's process id.
 *
 * Contract:
 * - DosStartSession runs STARTDATA.PgmName (a path; no PATH search) with one
 *   argument, the input string PgmInputs (the program's command tail; NULL
 *   counts as ""). Standard handles and the environment are the caller's.
 *   It returns NO_ERROR only once the program has actually been executed; a
 *   program that cannot be run is reported here, never as a session that
 *   ends at once.
 * - DosSetSession with both indicators SET_SESSION_UNCHANGED changes nothing
 *   and returns NO_ERROR while the session's leader runs, otherwise
 *   ERROR_SMG_SESSION_NOT_FOUND. It reaps the leader once it has ended.
 * - DosStopSession kills every process of the session (SIGKILL to its
 *   process group and to each process still in the session) and waits until
 *   none is left running. It is async-signal-safe, so a signal handler may
 *   call it at any moment, also before any session was started.
 * - Sessions are related children of the caller: each one is also killed by
 *   the kernel when the caller dies, whatever the cause (SIGKILL as the
 *   leader's parent-death signal; a leader may choose another one and stop
 *   the rest of its session itself, see StopOwnSession). The caller becomes
 *   the subreaper of its sessions (orphans of a session become its children
 *   and are reaped by DosStopSession), which lets DosStopSession see at once
 *   that an ended session left nothing behind.
 * - Only ids this library handed out are accepted; at most SESSION_MAX
 *   sessions exist at a time. One thread uses the library.
 */
#ifndef PMSESSION_H
#define PMSESSION_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t ULONG;
typedef uint16_t USHORT;
typedef uint32_t PID;

/* Return codes. */
enum {
    NO_ERROR = 0,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_ACCESS_DENIED = 5,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_SMG_SESSION_NOT_FOUND = 369,
    ERROR_SMG_START_FAILED = 370, /* any other reason the program would not run */
    ERROR_SMG_TOO_MANY_SESSIONS = 371,
    ERROR_DISK_FULL = 112, /* no space left for the session's files */
};

/* STARTDATA values. */
enum {
    STARTDATA_LENGTH_BASIC = 32, /* the fields up to and including SessionType */
    SSF_RELATED_INDEPENDENT = 0,
    SSF_RELATED_CHILD = 1,
    SSF_FGBG_FORE = 0,
    SSF_FGBG_BACK = 1,
    SSF_TRACEOPT_NONE = 0,
    SSF_INHERTOPT_SHELL = 0,
    SSF_INHERTOPT_PARENT = 1,
    SSF_TYPE_DEFAULT = 0,
    SSF_TYPE_WINDOWEDVDM = 7,
};

/* DosStopSession scopes and STATUSDATA indicators. */
enum {
    STOP_SESSION_SPECIFIED = 0,
    STOP_SESSION_ALL = 1,
    SET_SESSION_UNCHANGED = 0,
    STATUSDATA_LENGTH = 6,
    SESSION_MAX = 8,
};

typedef struct STARTDATA {
    USHORT Length;           /* STARTDATA_LENGTH_BASIC */
    USHORT Related;          /* SSF_RELATED_CHILD only */
    USHORT FgBg;             /* no window here: either value is accepted */
    USHORT TraceOpt;         /* SSF_TRACEOPT_NONE only */
    const char *PgmTitle;    /* kept for the caller's records; nothing shows it */
    const char *PgmName;     /* path of the program */
    const char *PgmInputs;   /* the command tail handed to the program */
    ULONG TermQ;             /* 0: no termination queue */
    const char *Environment; /* NULL: the caller's environment */
    USHORT InheritOpt;       /* SSF_INHERTOPT_PARENT */
    USHORT SessionType;      /* SSF_TYPE_WINDOWEDVDM or SSF_TYPE_DEFAULT */
} STARTDATA;

typedef struct STATUSDATA {
    USHORT Length; /* STATUSDATA_LENGTH */
    USHORT SelectInd;
    USHORT BondInd;
} STATUSDATA;

ULONG DosStartSession(const STARTDATA *psd, ULONG *pidSession, PID *ppid);
ULONG DosSetSession(ULONG idSession, const STATUSDATA *psd);
ULONG DosStopSession(ULONG scope, ULONG idSession);

/* How the leader of session `idSession` ended, once DosSetSession has found
   it ended (and before DosStopSession forgets the session): its wait status
   (waitpid) in *status. ERROR_SMG_SESSION_NOT_FOUND while it runs or for an
   unknown session. */
ULONG DosQuerySessionEnd(ULONG idSession, int *status);

/* For the program a session runs, as the guard of its own session: kills
   every other process of the caller's session (those that left it with
   setsid excepted) and returns once none is left running. Does nothing
   unless the caller is a session's leader. Async-signal-safe. */
void StopOwnSession(void);

#ifdef __cplusplus
}
#endif

#endif
