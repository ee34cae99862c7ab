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
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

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

// Positions of the first six double quotes of the length bytes of buffer; 1 when it has
// fewer. *nul receives the column of the line's first NUL byte, or length when it has none.
// Sixteen bytes a step where the processor compares them at once: a line costs a few
// steps, not a call per quote.
int get_quote(const char *buffer, size_t length, size_t quote[6], size_t *nul) {
    int found = 0;
#if defined(__SSE2__)
    *nul = length;
    // Takes the quote and NUL bits of the 16 bytes from column base; true at a NUL.
    auto take = [&](unsigned quotes, unsigned nuls, size_t base) {
        if (nuls) {
            *nul = base + size_t(__builtin_ctz(nuls));
            quotes &= (1u << __builtin_ctz(nuls)) - 1;
        }
        for (; quotes && found < 6; quotes &= quotes - 1)
            quote[found++] = base + size_t(__builtin_ctz(quotes));
        return nuls != 0;
    };
    auto bits = [&](size_t at, unsigned &quotes, unsigned &nuls) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buffer + at));
        quotes = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('"'))));
        nuls = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
    };
    size_t i = 0;
    unsigned quotes = 0, nuls = 0;
    for (; i + 16 <= length; i += 16) {
        bits(i, quotes, nuls);
        if (take(quotes, nuls, i)) return found == 6 ? 0 : 1;
    }
    if (i < length && length >= 16) { // the last 16 bytes, without those seen
        bits(length - 16, quotes, nuls);
        const unsigned seen = unsigned(i - (length - 16));
        take(quotes >> seen, nuls >> seen, i);
    } else {
        for (; i < length && *nul == length; ++i) {
            if (buffer[i] == '\0')
                *nul = i;
            else if (buffer[i] == '"' && found < 6)
                quote[found++] = i;
        }
    }
#else
    const void *z = std::memchr(buffer, '\0', length);
    *nul = z ? size_t(static_cast<const char *>(z) - buffer) : length;
    const char *p = buffer, *end = buffer + *nul;
    for (; found < 6; ++found, ++p) {
        p = static_cast<const char *>(std::memchr(p, '"', size_t(end - p)));
        if (!p) break;
        quote[found] = size_t(p - buffer);
    }
#endif
    return found == 6 ? 0 : 1;
}

// Standard output of a conversion, collected in a large buffer and handed to stdout in
// pieces: a line echoed costs a copy, not a call of the C library per line. On a
// terminal every line is handed over as it ends, as stdout's own line buffering would.
class Transcript {
  public:
    Transcript() : buf_(new char[kSize]), lineByLine_(isatty(STDOUT_FILENO) == 1) {}
    Transcript(const Transcript &) = delete;
    Transcript &operator=(const Transcript &) = delete;
    ~Transcript() { flush(); }

    void put(const char *p, size_t n) {
        if (n > kSize - used_) {
            flush();
            if (n > kSize) {
                std::fwrite(p, 1, n, stdout);
                return;
            }
        }
        std::memcpy(buf_.get() + used_, p, n);
        used_ += n;
    }
    // What puts writes: the text and a line end.
    void line(const char *p, size_t n) {
        if (n < kSize - used_) { // room for the line end too
            std::memcpy(buf_.get() + used_, p, n);
            buf_[used_ + n] = '\n';
            used_ += n + 1;
        } else {
            put(p, n);
            put("\n", 1);
        }
        if (lineByLine_) flush();
    }
    void line(const char *s) { line(s, std::strlen(s)); }
    // A message of kMessages, as printf writes it.
    template <class... Args> void say(const char *format, Args... args) {
        flush();
        std::printf(format, args...);
    }
    void flush() {
        if (used_) std::fwrite(buf_.get(), 1, used_, stdout);
        used_ = 0;
        if (lineByLine_) std::fflush(stdout);
    }

  private:
    static constexpr size_t kSize = size_t(1) << 20;
    std::unique_ptr<char[]> buf_;
    size_t used_ = 0;
    bool lineByLine_;
};

// The input's lines, read in large blocks; each line is handed out with its line end
// (when it has one) whatever its length.
class LineReader {
  public:
    explicit LineReader(int fd) : fd_(fd), buf_(kBlock) {}

    // The next line in [*line, *line + *length); false at the end of the input or on a
    // read error (error() then gives it).
    bool next(char **line, size_t *length) {
        for (;;) {
            char *base = buf_.data();
            if (char *nl =
                    static_cast<char *>(std::memchr(base + scanned_, '\n', end_ - scanned_))) {
                *line = base + start_;
                *length = size_t(nl - *line) + 1;
                start_ = scanned_ = size_t(nl - base) + 1;
                return true;
            }
            scanned_ = end_;
            if (eof_) {
                if (start_ == end_) return false;
                *line = base + start_;
                *length = end_ - start_;
                start_ = scanned_ = end_;
                return true;
            }
            if (!fill()) return false;
        }
    }
    int error() const { return err_; }

  private:
    static constexpr size_t kBlock = size_t(1) << 20;

    // Reads more after the unfinished line, moved to the front; a line longer than the
    // buffer grows it.
    bool fill() {
        if (start_ > 0) {
            std::memmove(buf_.data(), buf_.data() + start_, end_ - start_);
            end_ -= start_;
            scanned_ -= start_;
            start_ = 0;
        }
        if (end_ == buf_.size()) {
            try {
                buf_.resize(buf_.size() * 2);
            } catch (const std::bad_alloc &) {
                err_ = ENOMEM; // a line too long for memory
                return false;
            }
        }
        for (;;) {
            ssize_t got = ::read(fd_, buf_.data() + end_, buf_.size() - end_);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                err_ = errno ? errno : EIO;
                return false;
            }
            if (got == 0) eof_ = true;
            end_ += size_t(got);
            return true;
        }
    }

    int fd_;
    std::vector<char> buf_;
    size_t start_ = 0, end_ = 0, scanned_ = 0;
    bool eof_ = false;
    int err_ = 0;
};

// The reason of a failure, "rc2ini: " and format's text, on standard error once standard
// output has taken the transcript so far.
template <class... Args> void reason(Transcript &out, const char *format, Args... args) {
    out.flush();
    std::fflush(stdout);
    std::fputs("rc2ini: ", stderr);
    std::fprintf(stderr, format, args...);
}

// Closes the profile; the reason for a failed write goes to standard error.
bool close_profile(HINI hINI, Transcript &out) {
    char why[512];
    if (PmCloseProfile(hINI, why, sizeof why)) return true;
    reason(out, "%s\n", why);
    return false;
}

// Copies field k of line into dest; false (with the message) when it cannot be stored.
bool copy_field(const char *line, const size_t quote[6], int k, char *dest, size_t *length,
                unsigned long lineNo, Transcript &out) {
    size_t start = quote[2 * k] + 1;
    size_t len = quote[2 * k + 1] - start;
    if (len + 1 > kFields[k].capacity) {
        out.say(kMessages[MsgFieldTooLong], lineNo, kFields[k].what,
                static_cast<unsigned long>(len),
                static_cast<unsigned long>(kFields[k].capacity - 1));
        return false;
    }
    std::memcpy(dest, line + start, len + 1);
    dest[len] = '\0'; // over the copied closing quote
    *length = len;
    return true;
}

// Ends the run from within a conversion: the transcript first, then the completion line.
[[noreturn]] void stop(Transcript &out, int status) {
    out.flush();
    exit_pgm(status);
}

void write_out_file(const char *inFile, const char *outFile) {
    static FILE_STRUCT_S entry;
    size_t quote[6];
    Transcript out;

    out.say(kMessages[MsgOpeningInput], inFile);
    int ptFile = ::open(inFile, O_RDONLY | O_CLOEXEC);
    if (ptFile < 0) {
        int why = errno;
        out.say(kMessages[MsgCannotOpenInput], inFile);
        reason(out, "%s: %s\n", inFile, std::strerror(why));
        stop(out, 1);
    }

    out.say(kMessages[MsgOpeningOutput], outFile);
    char why[512];
    HINI hINI = PmOpenProfile(hab, outFile, PRF_OPEN_WRITE, why, sizeof why);
    if (hINI == NULLHANDLE) {
        out.say(kMessages[MsgCannotOpenOutput], outFile);
        reason(out, "%s\n", why);
        ::close(ptFile);
        stop(out, 1);
    }

    LineReader input(ptFile);
    const size_t processingLength = std::strlen(kMessages[MsgProcessing]);
    char *line = nullptr;
    size_t got = 0;
    unsigned long lineNo = 0;
    bool failed = false;
    bool writeFailed = false;
    while (input.next(&line, &got)) {
        ++lineNo;
        size_t nul = 0;
        const int fewer = get_quote(line, got, quote, &nul); // no quote is a line end's CR or LF
        if (nul < got) {
            out.line(line, nul); // the echo ends at the NUL
            out.say(kMessages[MsgNulByte], lineNo, static_cast<unsigned long>(nul + 1));
            failed = true;
            break;
        }
        // A CR before the LF is part of the line end.
        if (got >= 2 && line[got - 2] == '\r' && line[got - 1] == '\n') line[--got - 1] = '\n';
        out.line(line, got);
        if (fewer == 1) continue;
        out.line(kMessages[MsgProcessing], processingLength);
        char *fields[3] = {entry.pszApp, entry.pszKey, entry.pszData};
        size_t lengths[3] = {};
        for (int k = 0; k < 3 && !failed; ++k)
            failed = !copy_field(line, quote, k, fields[k], &lengths[k], lineNo, out);
        if (failed) break;
        for (int k = 0; k < 3; ++k)
            out.line(fields[k], lengths[k]);
        if (!PrfWriteProfileString(hINI, entry.pszApp, entry.pszKey, entry.pszData)) {
            // The fields fit (copy_field checked them): what is left to fail is memory.
            out.say("%s", kMessages[MsgWriteError]);
            reason(out, "%s: not enough memory for the entry of line %lu\n", outFile, lineNo);
            failed = writeFailed = true;
            break;
        }
    }
    const int readErr = failed ? 0 : input.error();
    if (failed) {
        // What was written before the failure is kept, unless the close cannot write it.
        ::close(ptFile);
        if (!close_profile(hINI, out) && !writeFailed) out.say("%s", kMessages[MsgWriteError]);
        stop(out, 1);
    }

    if (!close_profile(hINI, out)) {
        out.say("%s", kMessages[MsgWriteError]);
        ::close(ptFile);
        stop(out, 1);
    }
    if (readErr) {
        out.say(kMessages[MsgReadError], inFile);
        reason(out, "%s: %s\n", inFile, std::strerror(readErr));
        ::close(ptFile);
        stop(out, 1);
    }
    ::close(ptFile);
    out.say("%s", kMessages[MsgCreated]);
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
