/*
 * ini2rc.cpp - ini2rc: lists an OS/2 profile as the text rc2ini reads.
 *
 *   ini2rc profile.ini > entries.rc
 *   ini2rc ? | -h | --help | --version
 *
 * Prints every entry, in the profile's own order, as one line of three quoted
 * strings: application, key, value. rc2ini reads the output back into the
 * same entries. An entry a line cannot carry (a double quote or a line break
 * anywhere, a value that is not one NUL-terminated string) is named on
 * standard error and left out; the exit status is then 1. The profile is
 * opened read-only and never changed.
 */
#include "cmdline.h"
#include "pmprofile.h"
#include "quelt_version.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char *const kHelp[] = {
    "ini2rc.exe:",
    "Syntax:  ini2rc [infile.ini | ?]",
    " infile.ini - profile file to list (.ini).",
    " ?       - display this help message.",
};

void printHelp(FILE *to) {
    for (const char *line : kHelp)
        std::fprintf(to, "%s\n", line);
}

// Whole value (or name list) of an entry; false when it is missing.
bool query(HINI hini, PCSZ app, PCSZ key, std::string &out) {
    ULONG size = 0;
    if (!PrfQueryProfileSize(hini, app, key, &size)) return false;
    out.assign(size, '\0');
    ULONG got = size;
    if (size && !PrfQueryProfileData(hini, app, key, out.data(), &got)) return false;
    out.resize(got);
    return true;
}

// Splits a whole name list: every name followed by its NUL, then one more NUL. The list is
// split by its size, not at the first empty name, since a name can be empty.
std::vector<std::string> names(const std::string &list) {
    std::vector<std::string> out;
    size_t end = list.empty() ? 0 : list.size() - 1; // the list's own last NUL
    for (size_t pos = 0; pos < end;) {
        size_t stop = list.find('\0', pos);
        if (stop == std::string::npos || stop > end) stop = end;
        out.emplace_back(list, pos, stop - pos);
        pos = stop + 1;
    }
    return out;
}

// A name or value as a message can show it: quotes and control characters escaped.
std::string shown(const std::string &s) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x20 || c == '"' || c == '\\' || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out;
}

// Why text cannot stand between two quotes of one line, or null when it can.
const char *uncarried(const std::string &s) {
    if (s.find('"') != std::string::npos) return "holds a double quote";
    if (s.find_first_of("\r\n") != std::string::npos) return "holds a line break";
    return nullptr;
}

// Why a stored value cannot be written back as a string, or null when it can.
const char *valueUncarried(const std::string &v) {
    if (v.empty() || v.back() != '\0') return "is not a NUL-terminated string";
    if (v.find('\0') != v.size() - 1) return "holds a NUL before its end";
    return uncarried(v.substr(0, v.size() - 1));
}

void leftOut(const std::string &app, const std::string &key, const char *what, const char *why) {
    std::fflush(stdout);
    std::fprintf(stderr, "ini2rc: application \"%s\", key \"%s\": the %s %s; entry left out\n",
                 shown(app).c_str(), shown(key).c_str(), what, why);
}

// Prints one entry; false when it was left out.
bool printEntry(HINI hini, const std::string &app, const std::string &key) {
    std::string value;
    if (!query(hini, app.c_str(), key.c_str(), value)) {
        leftOut(app, key, "value", "cannot be read");
        return false;
    }
    const char *why = nullptr;
    const char *what = "application name";
    if ((why = uncarried(app)) == nullptr) {
        what = "key name";
        if ((why = uncarried(key)) == nullptr) {
            what = "value";
            why = valueUncarried(value);
        }
    }
    if (why) {
        leftOut(app, key, what, why);
        return false;
    }
    std::printf("\"%s\" \"%s\" \"%s\"\n", app.c_str(), key.c_str(), value.c_str());
    return true;
}

// Ends the run with STATUS once standard output has taken everything.
int finish(int status) {
    return outputWritten("ini2rc") ? status : 1;
}

} // namespace

int main(int argc, char *argv[]) {
    std::signal(SIGXFSZ, SIG_IGN); // a file size limit on the output is a write error
    // "?" as rc2ini takes it, and the usual options: a profile named --help is ./--help.
    CommandLine cl = scanCommandLine(argc, argv);
    if (cl.help || (!cl.names.empty() && cl.names[0][0] == '?')) {
        printHelp(stdout);
        return finish(0);
    }
    if (cl.version) {
        std::fputs(QUELT_VERSION_TEXT("ini2rc"), stdout);
        return finish(0);
    }
    if (cl.unknown) {
        std::fprintf(stderr,
                     "ini2rc: unknown option %s (a file name that begins with - goes after --)\n",
                     cl.unknown);
        printHelp(stderr);
        return 1;
    }
    if (cl.names.size() != 1) {
        printHelp(stderr);
        return 1;
    }
    char why[512];
    HINI hini = PmOpenProfile(0, cl.names[0], PRF_OPEN_READONLY, why, sizeof why);
    if (hini == NULLHANDLE) {
        std::fprintf(stderr, "ini2rc: %s\n", why);
        return 1;
    }
    int status = 0;
    std::string list;
    query(hini, nullptr, nullptr, list);
    for (const std::string &app : names(list)) {
        std::string keys;
        query(hini, app.c_str(), nullptr, keys);
        for (const std::string &key : names(keys))
            if (!printEntry(hini, app, key)) status = 1;
    }
    PrfCloseProfile(hini);
    return finish(status);
}
