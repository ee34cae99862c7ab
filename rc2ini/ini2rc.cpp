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
#include <memory>
#include <string>
#include <string_view>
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

// Whole value (or name list) of an entry into out, whose room is kept for the next;
// false when it is missing.
bool query(HINI hini, PCSZ app, PCSZ key, std::string &out) {
    ULONG size = 0;
    if (!PrfQueryProfileSize(hini, app, key, &size)) return false;
    out.resize(size);
    ULONG got = size;
    if (size && !PrfQueryProfileData(hini, app, key, out.data(), &got)) return false;
    out.resize(got);
    return true;
}

// Splits a whole name list: every name followed by its NUL, then one more NUL. The list is
// split by its size, not at the first empty name, since a name can be empty. Each name
// is followed by its NUL in list, so it can be handed on as a string.
void names(const std::string &list, std::vector<std::string_view> &out) {
    out.clear();
    size_t end = list.empty() ? 0 : list.size() - 1; // the list's own last NUL
    for (size_t pos = 0; pos < end;) {
        size_t stop = list.find('\0', pos);
        if (stop == std::string::npos || stop > end) stop = end;
        out.emplace_back(list.data() + pos, stop - pos);
        pos = stop + 1;
    }
}

// A name or value as a message can show it: quotes and control characters escaped.
std::string shown(std::string_view s) {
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
const char *uncarried(std::string_view s) {
    bool lineBreak = false;
    for (char c : s) {
        if (c == '"') return "holds a double quote";
        lineBreak |= c == '\r' || c == '\n';
    }
    return lineBreak ? "holds a line break" : nullptr;
}

// Why a stored value cannot be written back as a string, or null when it can.
const char *valueUncarried(std::string_view v) {
    if (v.empty() || v.back() != '\0') return "is not a NUL-terminated string";
    if (v.find('\0') != v.size() - 1) return "holds a NUL before its end";
    return uncarried(v.substr(0, v.size() - 1));
}

// Standard output in large pieces: a line costs a copy, not a printf.
class Listing {
  public:
    Listing() : buf_(new char[kSize]) {}
    Listing(const Listing &) = delete;
    Listing &operator=(const Listing &) = delete;
    ~Listing() { flush(); }
    // "APP" "KEY" "VALUE" and the line end.
    void entry(std::string_view app, std::string_view key, std::string_view value) {
        const std::string_view parts[] = {"\"", app, "\" \"", key, "\" \"", value, "\"\n"};
        for (std::string_view p : parts)
            put(p);
    }
    void flush() {
        if (used_) std::fwrite(buf_.get(), 1, used_, stdout);
        used_ = 0;
    }

  private:
    static constexpr size_t kSize = size_t(1) << 16;
    void put(std::string_view s) {
        if (s.size() > kSize - used_) {
            flush();
            if (s.size() > kSize) {
                std::fwrite(s.data(), 1, s.size(), stdout);
                return;
            }
        }
        std::memcpy(buf_.get() + used_, s.data(), s.size());
        used_ += s.size();
    }
    std::unique_ptr<char[]> buf_;
    size_t used_ = 0;
};

void leftOut(Listing &out, std::string_view app, std::string_view key, const char *what,
             const char *why) {
    out.flush();
    std::fflush(stdout);
    std::fprintf(stderr, "ini2rc: application \"%s\", key \"%s\": the %s %s; entry left out\n",
                 shown(app).c_str(), shown(key).c_str(), what, why);
}

// Prints one entry; false when it was left out. app and key are followed by their NUL.
bool printEntry(Listing &out, HINI hini, std::string_view app, std::string_view key,
                std::string &value) {
    if (!query(hini, app.data(), key.data(), value)) {
        leftOut(out, app, key, "value", "cannot be read");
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
        leftOut(out, app, key, what, why);
        return false;
    }
    out.entry(app, key, std::string_view(value).substr(0, value.size() - 1));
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
    std::string list, keys, value;
    std::vector<std::string_view> apps, keyNames;
    query(hini, nullptr, nullptr, list);
    names(list, apps);
    Listing out;
    for (std::string_view app : apps) {
        query(hini, app.data(), nullptr, keys);
        names(keys, keyNames);
        for (std::string_view key : keyNames)
            if (!printEntry(out, hini, app, key, value)) status = 1;
    }
    out.flush();
    PrfCloseProfile(hini);
    return finish(status);
}
