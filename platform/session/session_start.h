/*
 * session_start.h - how the kinds of session start their program; shared
 * by the session manager's own sessions and DOS sessions.
 */
#ifndef SESSION_START_H
#define SESSION_START_H

#include "pmsession.h"

#include <csignal>
#include <sys/types.h>

/* What a session's guard gets when its creator has ended. */
constexpr int SESSION_GUARD_SIGNAL = SIGTERM;

/* A guard leads the session in place of the program and runs it as its child:
   it must end as soon as the program has ended, and when `starter` (the
   session's creator) ends first it gets SESSION_GUARD_SIGNAL and does what
   the creator can no longer do. It runs in a forked copy of the creator with
   SIGCHLD and SESSION_GUARD_SIGNAL blocked, so it may only make
   async-signal-safe calls. */
using SessionGuard = void (*)(pid_t program, pid_t starter, const void *arg);

struct SessionProgram {
    const char *path; /* executed as it is: no PATH search */
    char *const *argv;
    char *const *envp;   /* nullptr: the caller's environment */
    const int *keep_fds; /* descriptors the program inherits */
    int keep_count;
    bool quiet;         /* standard input, output and error on /dev/null */
    SessionGuard guard; /* nullptr: the program leads the session; never returns */
    const void *guard_arg;
    int log_fd = -1; /* quiet: standard output and error go here instead (above 2) */
};

/* Starts `program` as a new session (see pmsession.h for what a session is);
   the same results as DosStartSession. */
ULONG start_session_program(const SessionProgram &program, ULONG *pidSession, PID *ppid);

/* The return code for an errno of starting a program. */
ULONG session_start_error(int err);

#endif
