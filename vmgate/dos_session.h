/*
 * dos_session.h - vmgate's DOS sessions: VMEXEC.COM in DOSBox.
 *
 * The relay file lives in a session directory of its own (mkdtemp in the
 * relay file's directory, mode 0700) that the DOS session mounts as drive
 * R:, so VMEXEC.COM opens it as R:\NAME.CTN. The command runs on drive C:,
 * the current directory unless VMGATE_DOS_DRIVES names another; the drives
 * it names and those of VMGATE_DOS_PATH follow drive_map.h.
 */
#ifndef VMGATE_DOS_SESSION_H
#define VMGATE_DOS_SESSION_H

#include "pmsession.h"

#include <string>
#include <vector>

/* Which session runs the command: VMGATE_SESSION "dos", or unset, empty or
   "posix". False (with a message) for any other value. */
bool dos_session_wanted(bool *dos);

/* True when the command line fits the command tail VMEXEC.COM gets behind
   the relay file's DOS path; else says why on standard error. */
bool dos_line_fits(const std::string &cmdline);

/* Makes the session directory in `tmpdir` and keeps its descriptor; its
   path, or empty (errno set; EEXIST when the new name was taken over before
   it could be opened). */
std::string make_session_dir(const std::string &tmpdir);

/* The session directory's descriptor; -1 before it is made. */
int session_dir_fd();

/* What vmgate's session of either kind starts: `program` (vmexec or
   VMEXEC.COM) with the command tail `inputs`, both kept by the caller. */
STARTDATA vmexec_start_data(const char *program, const char *inputs);

/* start_dos_session's result for settings that cannot be used; it has said
   why on standard error. */
constexpr ULONG DOS_SETTINGS_REFUSED = 0x10000;

/* Starts VMEXEC.COM (`program`) in DOSBox with the relay file `relay_name`
   (a file name in the session directory) and `cmdline`. The results of
   DosStartDosSession, or DOS_SETTINGS_REFUSED. */
ULONG start_dos_session(const std::string &program, const std::string &relay_name,
                        const std::string &cmdline, ULONG *sess_id, PID *pid);

/* As start_dos_session, for several command lines run one after the other
   in the one session: `cmdlines[k]` with the relay file `relay_names[k]`. */
ULONG start_dos_session_list(const std::string &program,
                             const std::vector<std::string> &relay_names,
                             const std::vector<std::string> &cmdlines, ULONG *sess_id, PID *pid);

/* What is known of the last DOS session's start once it has ended: whether
   DOSBox read VMEXEC.COM (to run it) and VMEXEC.COM its tail file (so it
   ran), and DOSBox's last messages other than its usual greeting. */
struct DosStartReport {
    bool program_read;
    bool tail_read;
    std::string said;
};
DosStartReport dos_start_report();

/* True once run `k` of the session has ended (its tail file is gone). */
bool dos_run_ended(unsigned k);

/* Removes what the session directory holds, through its descriptor, and
   the directory itself while its name is still its own. Async-signal-safe. */
void remove_session_dir();

#endif
