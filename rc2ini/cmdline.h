/*
 * cmdline.h - the options rc2ini and ini2rc share: -h and --help, --version,
 * and -- before a file name that begins with a dash. Options may stand
 * anywhere before --; a lone "-" is a file name. Also the rule both end
 * by: output that standard output did not take fails the run.
 */
#ifndef RC2INI_CMDLINE_H
#define RC2INI_CMDLINE_H

#include <cstdio>
#include <cstring>
#include <vector>

struct CommandLine {
    bool help = false;               // -h, --help
    bool version = false;            // --version
    const char *unknown = nullptr;   // the first other option
    std::vector<const char *> names; // every other argument, in order
};

inline CommandLine scanCommandLine(int argc, char *argv[]) {
    CommandLine cl;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (!options || a[0] != '-' || a[1] == '\0') {
            cl.names.push_back(a);
        } else if (std::strcmp(a, "--") == 0) {
            options = false;
        } else if (std::strcmp(a, "-h") == 0 || std::strcmp(a, "--help") == 0) {
            cl.help = true;
        } else if (std::strcmp(a, "--version") == 0) {
            cl.version = true;
        } else if (!cl.unknown) {
            cl.unknown = a;
        }
    }
    return cl;
}

// Whether standard output took everything written to it; false after it
// says so on standard error as PROGRAM (a full disk, a closed pipe).
inline bool outputWritten(const char *program, const char *note = "") {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    std::fprintf(stderr, "%s: cannot write standard output%s\n", program, note);
    return false;
}

#endif
