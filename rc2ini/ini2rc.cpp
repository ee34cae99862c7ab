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
#include "profile_list.h"
#include "quelt_version.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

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

// Whether s holds none of the bytes a line cannot carry, nor a NUL: sixteen bytes a step
// where the processor compares them at once.
bool plain(std::string_view s) {
    const char *p = s.data();
    const size_t n = s.size();
    size_t i = 0;
#if defined(__SSE2__)
    auto stops = [p](size_t at) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + at));
        __m128i m = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                 _mm_cmpeq_epi8(v, _mm_setzero_si128()));
        m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
        m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
        return _mm_movemask_epi8(m) != 0;
    };
    for (; i + 16 <= n; i += 16)
        if (stops(i)) return false;
    if (i < n && n >= 16) return !stops(n - 16); // the last 16 bytes, some seen already
#endif
    for (; i < n; ++i)
        if (p[i] == '"' || p[i] == '\0' || p[i] == '\r' || p[i] == '\n') return false;
    return true;
}

// Standard output in large pieces: an entry costs a few copies, not a printf.
class Listing : public prf::ListingSink {
  public:
    Listing() : buf_(new char[kSize]) {}
    Listing(const Listing &) = delete;
    Listing &operator=(const Listing &) = delete;
    ~Listing() override { flush(); }

    void app(std::string_view name) override {
        app_ = name;
        appWhy_ = uncarried(name);
        prefix_.assign("\"").append(name).append("\" \"");
    }
    void key(std::string_view name, std::string_view value) override {
        const bool clean = !appWhy_ && plain(name) && !value.empty() && value.back() == '\0' &&
                           plain(value.substr(0, value.size() - 1));
        if (clean) {
            entry(name, value.substr(0, value.size() - 1));
        } else {
            leftOut(name, value);
        }
    }
    void flush() {
        if (used_) std::fwrite(buf_.get(), 1, used_, stdout);
        used_ = 0;
    }
    bool allListed() const { return allListed_; }

  private:
    static constexpr size_t kSize = size_t(1) << 20;
    // "APP" "KEY" "VALUE" and the line end.
    void entry(std::string_view key, std::string_view value) {
        const size_t n = prefix_.size() + key.size() + value.size() + 5;
        if (n > kSize - used_) {
            flush();
            if (n > kSize) {
                const std::string_view parts[] = {prefix_, key, "\" \"", value, "\"\n"};
                for (std::string_view p : parts)
                    std::fwrite(p.data(), 1, p.size(), stdout);
                return;
            }
        }
        char *p = buf_.get() + used_;
        std::memcpy(p, prefix_.data(), prefix_.size());
        p += prefix_.size();
        std::memcpy(p, key.data(), key.size());
        p += key.size();
        std::memcpy(p, "\" \"", 3);
        p += 3;
        std::memcpy(p, value.data(), value.size());
        p += value.size();
        std::memcpy(p, "\"\n", 2);
        used_ += n;
    }
    // Names the entry and what a line cannot carry of it on standard error.
    void leftOut(std::string_view key, std::string_view value) {
        const char *why = appWhy_;
        const char *what = "application name";
        if (!why) {
            what = "key name";
            if ((why = uncarried(key)) == nullptr) {
                what = "value";
                why = valueUncarried(value);
            }
        }
        flush();
        std::fflush(stdout);
        std::fprintf(stderr, "ini2rc: application \"%s\", key \"%s\": the %s %s; entry left out\n",
                     shown(app_).c_str(), shown(key).c_str(), what, why);
        allListed_ = false;
    }

    std::unique_ptr<char[]> buf_;
    size_t used_ = 0;
    std::string app_, prefix_;
    const char *appWhy_ = nullptr;
    bool allListed_ = true;
};

// The profile being listed, for the message of a file cut short by someone else.
const char *profileName = "";

// The mapped profile shrank while it was listed: say so and end (nothing else is safe here).
void cutShort(int) {
    const char *parts[] = {"ini2rc: ", profileName,
                           ": the profile was cut short while it was listed\n"};
    for (const char *p : parts)
        if (::write(STDERR_FILENO, p, std::strlen(p)) < 0) break;
    ::_exit(1);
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
    Listing out;
    prf::ListingSink &sink = out;
    profileName = cl.names[0];
    std::signal(SIGBUS, cutShort);
    std::string why = prf::listProfileFile(cl.names[0], sink);
    if (!why.empty()) {
        std::fprintf(stderr, "ini2rc: %.511s\n", why.c_str());
        return 1;
    }
    out.flush();
    const int status = out.allListed() ? 0 : 1;
    return finish(status);
}
