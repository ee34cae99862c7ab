/*
 * rc2ini.cpp - rc2ini: fills an OS/2 profile from a text file of quoted triples.
 *
 *   rc2ini outfile.ini infile.rc
 *   rc2ini ? | -h | --help | --version
 *
 * Every input line is echoed; a line with at least six double quotes gives
 * application, key and value (the text between quotes 1-2, 3-4, 5-6) and is
 * written to the profile at once. The run stops at the first failure. The
 * last line of output is always the completion line, and the exit status is
 * the code it shows (0 success or help, 1 failure, a missing argument or an
 * unknown option included). Arguments that begin with a dash are options
 * until "--"; after it they are file names.
 *
 * Lines are read whole whatever their length, and fields are kept whole up to
 * what the profile format holds (names 1022 characters, values 65534); a
 * longer field stops the run with a message naming its line; nothing is cut.
 * Two adjacent quotes are an empty string, in a name as in a value.
 *
 * The input is a text file: a CR before the line's LF (a file from DOS) is
 * part of the line end, as a text-mode read on the system takes it. A line
 * holding a NUL byte is not text: it stops the run, named by its number.
 *
 * A file size limit makes a write fail with EFBIG instead of ending the
 * process, so it is reported like a full disk.
 */
#include "cmdline.h"
#include "pmprofile.h"
#include "pmwin.h"
#include "quelt_version.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/types.h>

namespace {

// The entry being written; each field holds what a profile can store, NUL included.
struct FILE_STRUCT_S {
    char pszApp[PRF_MAXNAME - 1];
    char pszKey[PRF_MAXNAME - 1];
    char pszData[PRF_MAXVALUE];
};

enum Message {
    MsgOpeningInput,
    MsgCannotOpenInput,
    MsgOpeningOutput,
    MsgCannotOpenOutput,
    MsgProcessing,
    MsgFieldTooLong,
    MsgNulByte,
    MsgWriteError,
    MsgReadError,
    MsgCreated,
    MsgComplete,
    MsgUnknownOption,
    MsgMissing,
    MsgVersion,
};

// Standard output texts, in the order they can occur.
const char *const kMessages[] = {
    "Opening input file <%s>\n",
    "Cannot open input file %s\n",
    "Opening output file <%s>\n",
    "Cannot open output file %s\n",
    "Processing this line:",
    "Line %lu: the %s is %lu characters long; a profile holds at most %lu.\n",
    "Line %lu: a NUL byte at column %lu; the input must be text.\n",
    "Profile write error.\n",
    "Error reading %s\n",
    "Created file.\n\n",
    "rc2ini utility complete - return code %d\n",
    // standard error, before the help of a run that cannot start
    "rc2ini: unknown option %s (a file name that begins with - goes after --)\n",
    "rc2ini: missing %s\n",
    // --version
    QUELT_VERSION_TEXT("rc2ini"),
};

const char *const kHelp[] = {
    "rc2ini.exe:",
    "Syntax:  rc2ini [outfile.ini infile.rc | ?]",
    " outfile.ini - output file name (.ini).",
    " infile.rc  - input file name (.rc).",
    " ?       - display this help message.",
};

struct Field {
    const char *what;
    size_t capacity; // bytes, NUL included
};
const Field kFields[3] = {
    {"application name", PRF_MAXNAME - 1},
    {"key name", PRF_MAXNAME - 1},
    {"value", PRF_MAXVALUE},
};

HAB hab;
// Ends the run with STATUS once standard output has taken everything; a transcript that
// could not be written fails the run even when the profile is whole (written: the run got
// to "Created file.").
[[noreturn]] void end_run(int status, bool written = false) {
    std::exit(outputWritten("rc2ini", written ? " (the profile was written)" : "") ? status : 1);
}

[[noreturn]] void exit_pgm(int status, bool written = false) {
    std::printf(kMessages[MsgComplete], status);
    end_run(status, written);
}

void print_help() {
    for (const char *line : kHelp)
        std::puts(line);
}

// Returns when the command line names the two files; otherwise answers it and ends.
void checkArg(const CommandLine &cl) {
    if (cl.help || (!cl.names.empty() && cl.names[0][0] == '?')) {
        print_help();
        exit_pgm(0);
    }
    if (cl.version) {
        std::fputs(kMessages[MsgVersion], stdout);
        end_run(0);
    }
    if (cl.unknown)
        std::fprintf(stderr, kMessages[MsgUnknownOption], cl.unknown);
    else if (cl.names.size() < 2)
        std::fprintf(stderr, kMessages[MsgMissing],
                     cl.names.empty() ? "outfile.ini and infile.rc" : "infile.rc");
    else
        return;
    print_help();
    exit_pgm(1);
}

// Positions of the first six double quotes of buffer; 1 when it has fewer.
int get_quote(const char *buffer, size_t quote[6]) {
    size_t i = 0;
    size_t len = std::strlen(buffer);
    for (size_t j = 0; j < len; ++j) {
        if (buffer[j] != '"') continue;
        quote[i++] = j;
        if (i > 5) return 0;
    }
    return 1;
}

// Closes the profile; the reason for a failed write goes to standard error.
bool close_profile(HINI hINI) {
    char why[512];
    if (PmCloseProfile(hINI, why, sizeof why)) return true;
    std::fflush(stdout);
    std::fprintf(stderr, "rc2ini: %s\n", why);
    return false;
}

// Copies field k of line into dest; false (with the message) when it cannot be stored.
bool copy_field(const char *line, const size_t quote[6], int k, char *dest, unsigned long lineNo) {
    size_t start = quote[2 * k] + 1;
    size_t len = quote[2 * k + 1] - start;
    if (len + 1 > kFields[k].capacity) {
        std::printf(kMessages[MsgFieldTooLong], lineNo, kFields[k].what,
                    static_cast<unsigned long>(len),
                    static_cast<unsigned long>(kFields[k].capacity - 1));
        return false;
    }
    std::memcpy(dest, line + start, len + 1);
    dest[len] = '\0'; // over the copied closing quote
    return true;
}

void write_out_file(const char *inFile, const char *outFile) {
    static FILE_STRUCT_S entry;
    size_t quote[6];

    std::printf(kMessages[MsgOpeningInput], inFile);
    FILE *ptFile = std::fopen(inFile, "r");
    if (!ptFile) {
        int why = errno;
        std::printf(kMessages[MsgCannotOpenInput], inFile);
        std::fflush(stdout);
        std::fprintf(stderr, "rc2ini: %s: %s\n", inFile, std::strerror(why));
        exit_pgm(1);
    }

    std::printf(kMessages[MsgOpeningOutput], outFile);
    char why[512];
    HINI hINI = PmOpenProfile(hab, outFile, PRF_OPEN_WRITE, why, sizeof why);
    if (hINI == NULLHANDLE) {
        std::printf(kMessages[MsgCannotOpenOutput], outFile);
        std::fflush(stdout);
        std::fprintf(stderr, "rc2ini: %s\n", why);
        std::fclose(ptFile);
        exit_pgm(1);
    }

    char *line = nullptr;
    size_t lineCap = 0;
    unsigned long lineNo = 0;
    bool failed = false;
    bool writeFailed = false;
    int readErr = 0;
    while (!failed && !std::feof(ptFile) && !std::ferror(ptFile)) {
        errno = 0;
        ssize_t got = getline(&line, &lineCap, ptFile);
        if (got < 0) {
            // Not the end of the input: a read error, or a line too long for memory.
            if (!std::feof(ptFile)) readErr = errno ? errno : EIO;
            break;
        }
        ++lineNo;
        if (const void *nul = std::memchr(line, '\0', size_t(got))) {
            std::puts(line); // the echo ends at the NUL
            auto column = static_cast<const char *>(nul) - line + 1;
            std::printf(kMessages[MsgNulByte], lineNo, static_cast<unsigned long>(column));
            failed = true;
            break;
        }
        if (got >= 2 && line[got - 2] == '\r' && line[got - 1] == '\n') {
            line[got - 2] = '\n';
            line[got - 1] = '\0';
        }
        std::puts(line);
        if (get_quote(line, quote) == 1) continue;
        std::puts(kMessages[MsgProcessing]);
        char *fields[3] = {entry.pszApp, entry.pszKey, entry.pszData};
        for (int k = 0; k < 3 && !failed; ++k)
            failed = !copy_field(line, quote, k, fields[k], lineNo);
        if (failed) break;
        for (const char *f : fields)
            std::puts(f);
        if (!PrfWriteProfileString(hINI, entry.pszApp, entry.pszKey, entry.pszData)) {
            std::printf("%s", kMessages[MsgWriteError]);
            failed = writeFailed = true;
        }
    }
    std::free(line);
    if (failed) {
        // What was written before the failure is kept, unless the close cannot write it.
        std::fclose(ptFile);
        if (!close_profile(hINI) && !writeFailed) std::printf("%s", kMessages[MsgWriteError]);
        exit_pgm(1);
    }

    if (!close_profile(hINI)) {
        std::printf("%s", kMessages[MsgWriteError]);
        std::fclose(ptFile);
        exit_pgm(1);
    }
    if (readErr || std::ferror(ptFile)) {
        std::printf(kMessages[MsgReadError], inFile);
        std::fflush(stdout);
        std::fprintf(stderr, "rc2ini: %s: %s\n", inFile, std::strerror(readErr ? readErr : EIO));
        std::fclose(ptFile);
        exit_pgm(1);
    }
    std::fclose(ptFile);
    std::printf("%s", kMessages[MsgCreated]);
}

} // namespace

int main(int argc, char *argv[]) {
    std::signal(SIGXFSZ, SIG_IGN);
    CommandLine cl = scanCommandLine(argc, argv);
    checkArg(cl);
    hab = WinInitialize(0);
    write_out_file(cl.names[1], cl.names[0]);
    WinTerminate(hab);
    exit_pgm(0, true);
}
