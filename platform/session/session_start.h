/*
 * session_start.h - how the kinds of session start their program; shared
 * by the session manager's own sessions and DOS sessions.
 */
#ifndef SESSION_START_H
#define SESSION_START_H

#include "pmsession.h"

struct SessionProgram {
    const char *path; /* executed as it is: no PATH search */
    char *const *argv;
    char *const *envp;   /* nullptr: the caller's environment */
    const int *keep_fds; /* descriptors the program inherits */
    int keep_count;
    bool quiet; /* standard input, output and error on /dev/null */
};

/* Starts `program` as a new session (see pmsession.h for what a session is);
   the same results as DosStartSession. */
ULONG start_session_program(const SessionProgram &program, ULONG *pidSession, PID *ppid);

/* The return code for an errno of starting a program. */
ULONG session_start_error(int err);

#endif
