// exit_status.h - quelt's exit statuses: one cause, one status, in every
// command. The table below is also what each command's --help lists.
#pragma once

#include <string>

enum ExitStatus : int {
    EXIT_DONE = 0,
    EXIT_NOT_DONE = 1, // the library answered no: not confirmed, not recognised
    EXIT_USAGE = 2,    // wrong arguments
    EXIT_FILE = 3,     // a file named cannot be read, used or written
    EXIT_DISPLAY = 4,  // the display cannot be opened
    EXIT_LIBRARY = 5,  // the library cannot be loaded, lacks an export, or failed
    EXIT_NOT_RUN = 6,  // build: a compile could not be run
    EXIT_SIGNAL = 128, // build: + N, ended by signal N
};

// The commands a row of the table applies to.
enum CommandMask : unsigned {
    CMD_CMDLINE = 1,
    CMD_SHOW = 2,
    CMD_EDIT = 4,
    CMD_ERRORS = 8,
    CMD_BUILD = 16,
    CMD_ALL = 31,
};

struct ExitRow {
    int status;
    unsigned commands;
    const char *when;
};

inline constexpr ExitRow kExitRows[] = {
    {EXIT_DONE, CMD_ALL, "done"},
    {EXIT_NOT_DONE, CMD_EDIT, "not confirmed: CANCEL, or no dialog could be shown"},
    {EXIT_NOT_DONE, CMD_ERRORS,
     "the parser's result is 1: the selected line is not a recognised message, the log is "
     "empty, or the file-name list failed"},
    {EXIT_NOT_DONE, CMD_BUILD,
     "a compile ended with a status other than 0 (the build stops after it unless "
     "--keep-going)"},
    {EXIT_USAGE, CMD_ALL,
     "wrong arguments (an unknown command or option, a missing argument, an empty file name)"},
    {EXIT_USAGE, CMD_ERRORS, "--select past the last line"},
    {EXIT_USAGE, CMD_BUILD,
     "no compiler named (Compiler in the settings, or --compiler), no sources, or a setting "
     "that cannot be used (Session, ResponseFiles, Drives)"},
    {EXIT_FILE, CMD_CMDLINE | CMD_SHOW,
     "RECORD is missing, unreadable, not an ordinary file (a directory, a FIFO, a device), or not "
     "an options record (fewer than 49 bytes or more than 1 MiB)"},
    {EXIT_FILE, CMD_EDIT,
     "PROJECT cannot be read, is not an ordinary file or not an options record, or cannot be "
     "stored (read-only, its directory missing or not writable) or its write fails (a full disk, "
     "a file size limit); the script cannot be read or a "
     "line of it fails"},
    {EXIT_FILE, CMD_ERRORS, "LOG or the --files FILE cannot be read"},
    {EXIT_FILE, CMD_BUILD,
     "PROJECT is not an options record, or the settings profile cannot be read"},
    {EXIT_FILE, CMD_ALL, "standard output cannot be written"},
    {EXIT_DISPLAY, CMD_EDIT, "the display cannot be opened"},
    {EXIT_LIBRARY, CMD_ALL,
     "the library cannot be loaded or lacks the export the command needs (the basic build has "
     "no PARSEERROR), or it failed (result 2: no space)"},
    {EXIT_NOT_RUN, CMD_BUILD,
     "a compile could not be run: its command line does not fit a DOS session and neither "
     "SwitchesVariable nor ResponseFiles hands the switches over, its source lies on no drive "
     "of the DOS session, or vmgate could not run it"},
    {EXIT_SIGNAL, CMD_BUILD,
     "ended by signal N (SIGTERM, SIGINT, SIGHUP); every session was stopped"},
};

// "cmdline, show: " before a row that holds for some commands only, in the
// list of all of them.
inline std::string commands_of(unsigned commands) {
    const char *const names[] = {"cmdline", "show", "edit", "errors", "build"};
    std::string text;
    for (unsigned i = 0; i < 5; ++i)
        if (commands & (1u << i)) text += (text.empty() ? "" : ", ") + std::string(names[i]);
    return text + ": ";
}

// The "Exit status" section of a command's --help (CMD_ALL: quelt's own):
// the rows that apply.
inline std::string exit_status_help(unsigned command) {
    std::string text = "Exit status:";
    for (const ExitRow &row : kExitRows) {
        if ((row.commands & command) == 0) continue;
        text += "\n  ";
        text += std::to_string(row.status);
        text += row.status == EXIT_SIGNAL ? " + N  " : "  ";
        if (command == CMD_ALL && row.commands != CMD_ALL) text += commands_of(row.commands);
        text += row.when;
    }
    return text;
}
