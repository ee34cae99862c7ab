// cmd_errors.cpp - quelt errors: compiler output into an error list window,
// PARSEERROR of the loaded library over it, and the tagged lines printed as
// "FILE:LINE: TEXT" (the form editors' quickfix and compile modes read) or as
// one JSON object with exactly what the workbench receives.
//
// A list window holds at most LIST_LINES lines, as a list box does; a longer
// log is spread over several lists that share the one file-name list, and the
// parser runs over each in turn so that names are still appended in the
// order a single list would give (see docs/errors.md). The selected line
// always ends its list, so that the lines below it are handled only after
// every line above it, as in one list.
#include "commands.h"
#include "library.h"
#include "pmwin.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t LIST_LINES = 32767;
// Item handle of a line the parser has not tagged. Its offset byte is not 0,
// which no tag ever has, so it cannot be mistaken for one.
constexpr ULONG NO_TAG = 0x00FF0000u;
// An output the parser left unwritten still holds this; no line index or
// line count of a list of LIST_LINES lines can be 0xFFFF.
constexpr uint16_t UNWRITTEN = 0xFFFFu;

enum Exit { EXIT_DONE = 0, EXIT_NOT_RECOGNISED = 1, EXIT_CANNOT_RUN = 2 };

struct ErrorsArgs {
    std::string log = "-";
    long long select = -1;
    std::string files;
    bool json = false;
};

// Hands each line of the input to take(line), its line break (LF or CR LF)
// replaced by the terminator. The input is read in pieces, so a log of any
// size costs one buffer. False when the input cannot be read or take refuses
// a line.
template <class Take> bool forEachLine(const std::string &path, Take take) {
    int fd = path == "-" ? 0 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::vector<char> buf(1 << 20);
    size_t kept = 0; // bytes of an unfinished line at the start of buf
    bool ok = true;
    for (;;) {
        if (kept == buf.size()) buf.resize(buf.size() * 2); // a line longer than buf
        ssize_t n = read(fd, buf.data() + kept, buf.size() - kept);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        char *p = buf.data();
        char *end = p + kept + size_t(n);
        for (char *nl; (nl = static_cast<char *>(std::memchr(p, '\n', size_t(end - p))));) {
            *nl = '\0';
            if (nl > p && nl[-1] == '\r') nl[-1] = '\0';
            if (!take(static_cast<const char *>(p))) {
                ok = false;
                break;
            }
            p = nl + 1;
        }
        if (!ok) break;
        kept = size_t(end - p);
        std::memmove(buf.data(), p, kept);
    }
    if (ok && kept > 0) { // the last line has no line break
        buf.resize(kept + 1);
        buf[kept] = '\0';
        ok = take(static_cast<const char *>(buf.data()));
    }
    if (fd != 0) close(fd);
    return ok;
}

void cannotRead(const std::string &path) {
    std::fprintf(stderr, "quelt errors: cannot read %s: %s\n",
                 path == "-" ? "standard input" : path.c_str(), std::strerror(errno));
}

// The default selection: the first line whose text before its first "("
// names an existing ordinary file, as the user of a workbench would pick.
bool namesExistingFile(const char *line) {
    const char *open = std::strchr(line, '(');
    if (open == nullptr || open == line) return false;
    std::string name(line, size_t(open - line));
    struct stat st;
    return stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

LONG send(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return LONGFROMMR(WinSendMsg(hwnd, msg, mp1, mp2));
}

bool append(HWND list, const char *text) {
    return send(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(text)) >= 0;
}

// One error list window over lines [base, base + count) of the log.
struct Block {
    HWND list = 0;
    size_t base = 0;
    size_t count = 0;
};

// The log in error list windows, with the line a workbench user would pick.
struct Log {
    std::vector<Block> blocks;
    size_t lines = 0;
    size_t select = SIZE_MAX; // --select, SIZE_MAX: the default selection
    size_t firstNamingFile = SIZE_MAX;
    bool endList = false; // the next line starts a new list
    bool listFailed = false;
};

bool addLine(Log &log, const char *line) {
    if (log.blocks.empty() || log.blocks.back().count == LIST_LINES || log.endList) {
        log.endList = false;
        HWND list = PmCreateListWindow(0, ULONG(log.blocks.size() + 1));
        if (list == 0) return !(log.listFailed = true);
        log.blocks.push_back(Block{list, log.lines, 0});
    }
    Block &b = log.blocks.back();
    if (!append(b.list, line)) return !(log.listFailed = true);
    send(b.list, LM_SETITEMHANDLE, MPFROMSHORT(b.count), MPFROMLONG(NO_TAG));
    if (log.lines == log.select) log.endList = true;
    if (log.select == SIZE_MAX && log.firstNamingFile == SIZE_MAX && namesExistingFile(line)) {
        log.firstNamingFile = log.lines;
        log.endList = true;
    }
    ++b.count;
    ++log.lines;
    return true;
}

bool seedFiles(const std::string &path, HWND files) {
    bool refused = false;
    bool ok = forEachLine(path, [&](const char *name) {
        if (append(files, name)) return true;
        std::fprintf(stderr, "quelt errors: the file-name list refused \"%s\"\n", name);
        return !(refused = true);
    });
    if (!ok && !refused) cannotRead(path);
    return ok;
}

// What one PARSEERROR call gave back.
struct Call {
    int16_t result = 1;
    uint16_t start = UNWRITTEN;
    uint16_t end = UNWRITTEN;
    uint16_t current = UNWRITTEN;
    // The parser writes *usCurrentFile only right before *usStartline.
    bool wroteAnything() const { return start != UNWRITTEN; }
};

Call parse(const Library &lib, const Block &b, size_t index, HWND files) {
    Call c;
    send(b.list, LM_SELECTITEM, MPFROMSHORT(index), MPFROMLONG(TRUE));
    uint32_t action = 0;
    c.result = lib.parseError(b.list, &c.start, &c.end, files, &c.current, nullptr, &action);
    return c;
}

// Runs the parser over a list other than the selected line's, selecting the
// recognised line nearest to the selected one so that its lines are handled
// in the order one long list would have them. Gives the call that ran to the
// end or failed after it had started writing; result 0 when no line of the
// list is recognised.
Call parseOther(const Library &lib, const Block &b, bool above, HWND files) {
    for (size_t k = 0; k < b.count; ++k) {
        Call c = parse(lib, b, above ? b.count - 1 - k : k, files);
        if (c.result == 0 || c.wroteAnything()) return c;
    }
    Call none;
    none.result = 0;
    return none;
}

// The outputs for the whole log, in log line indexes.
struct Outcome {
    int16_t result = 1;
    long long start = -1, end = -1, current = -1; // -1: left unwritten
};

// What one list's *usEndline says in log line indexes, as one list would
// have it: the last line done, the log's line count only after the last list.
long long endOf(const std::vector<Block> &blocks, size_t i, uint16_t end) {
    const Block &b = blocks[i];
    if (end < b.count) return (long long)(b.base + end);
    return (long long)(b.base + b.count) - (i + 1 < blocks.size() ? 1 : 0);
}

// Selected line, then every line above it, then every line below it, as the
// parser does in one list: *usStartline is written from the first, and
// *usEndline only once every line above is done.
Outcome runParser(const Library &lib, const std::vector<Block> &blocks, size_t selected,
                  HWND files) {
    Outcome out;
    size_t home = 0;
    while (selected >= blocks[home].base + blocks[home].count)
        ++home;
    const Block &b = blocks[home];
    Call c = parse(lib, b, selected - b.base, files);
    out.result = c.result;
    if (c.wroteAnything()) {
        out.current = c.current;
        out.start = (long long)(b.base + c.start);
    }
    if (c.result != 0) {
        if (home == 0 && c.end != UNWRITTEN) out.end = endOf(blocks, home, c.end);
        return out;
    }
    for (size_t i = home; i-- > 0;) {
        Call o = parseOther(lib, blocks[i], true, files);
        if (o.result != 0) {
            if (o.start != UNWRITTEN) out.start = (long long)(blocks[i].base + o.start);
            out.result = 1;
            return out;
        }
        out.start = (long long)blocks[i].base;
    }
    out.end = endOf(blocks, home, c.end);
    for (size_t i = home + 1; i < blocks.size(); ++i) {
        Call o = parseOther(lib, blocks[i], false, files);
        if (o.result != 0) {
            if (o.end != UNWRITTEN) out.end = endOf(blocks, i, o.end);
            out.result = 1;
            return out;
        }
        out.end = endOf(blocks, i, uint16_t(blocks[i].count));
    }
    return out;
}

std::vector<std::string> fileNames(HWND files) {
    std::vector<std::string> names;
    LONG count = send(files, LM_QUERYITEMCOUNT, MPVOID, MPVOID);
    std::vector<char> buf(0xFFFF);
    for (LONG i = 0; i < count; ++i) {
        buf[0] = '\0';
        send(files, LM_QUERYITEMTEXT, MPFROM2SHORT(i, buf.size()), MPFROMP(buf.data()));
        buf.back() = '\0';
        names.emplace_back(buf.data());
    }
    return names;
}

ULONG tagOf(const Block &b, size_t i) {
    return ULONG(send(b.list, LM_QUERYITEMHANDLE, MPFROMSHORT(i), MPVOID));
}

// The message after "file(line)": the text past the first colon that follows
// the closing parenthesis, without leading blanks.
const char *messageText(const char *line) {
    const char *p = std::strchr(line, '(');
    if (p) p = std::strchr(p, ')');
    if (p) p = std::strchr(p, ':');
    if (p == nullptr) return line;
    ++p;
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

class Out {
  public:
    Out() { buf_.reserve(1 << 20); }
    ~Out() { flush(); }
    Out &operator<<(const char *s) { return put(s, std::strlen(s)); }
    Out &operator<<(const std::string &s) { return put(s.data(), s.size()); }
    Out &operator<<(long long n) {
        char digits[24];
        char *p = digits + sizeof digits;
        unsigned long long u = n < 0 ? 0ull - (unsigned long long)n : (unsigned long long)n;
        do
            *--p = char('0' + u % 10);
        while (u /= 10);
        if (n < 0) *--p = '-';
        return put(p, size_t(digits + sizeof digits - p));
    }
    Out &put(const char *s, size_t n) {
        buf_.append(s, n);
        if (buf_.size() >= (1 << 20)) flush();
        return *this;
    }
    Out &put(char c) { return put(&c, 1); }
    void flush() {
        if (!buf_.empty()) std::fwrite(buf_.data(), 1, buf_.size(), stdout);
        buf_.clear();
    }

  private:
    std::string buf_;
};

// Prints "FILE:LINE: TEXT" for each tagged line, TEXT read back from the
// list (cut to the 16-bit buffer size of LM_QUERYITEMTEXT).
void printLocations(Out &out, const std::vector<Block> &blocks,
                    const std::vector<std::string> &names) {
    std::vector<char> line(0xFFFF);
    for (const Block &b : blocks)
        for (size_t i = 0; i < b.count; ++i) {
            ULONG tag = tagOf(b, i);
            if (tag == NO_TAG || (tag >> 24) >= names.size()) continue;
            line[0] = '\0';
            send(b.list, LM_QUERYITEMTEXT, MPFROM2SHORT(i, line.size()), MPFROMP(line.data()));
            line.back() = '\0';
            out << names[tag >> 24];
            out.put(':') << (long long)(tag & 0xFFFFu);
            out.put(": ", 2) << messageText(line.data());
            out.put('\n');
        }
}

// Length of the UTF-8 sequence at p, 0 when the bytes there are not one.
size_t utf8Length(const unsigned char *p) {
    auto cont = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    if (p[0] >= 0xC2 && p[0] <= 0xDF && cont(p[1])) return 2;
    if (p[0] >= 0xE0 && p[0] <= 0xEF && cont(p[1]) && cont(p[2])) return 3;
    if (p[0] >= 0xF0 && p[0] <= 0xF4 && cont(p[1]) && cont(p[2]) && cont(p[3])) return 4;
    return 0;
}

// A JSON string; bytes that are not UTF-8 are written as the characters of
// the same number (Latin-1), so every name stays visible.
void jsonString(Out &out, const std::string &s) {
    out.put('"');
    const auto *p = reinterpret_cast<const unsigned char *>(s.c_str());
    while (*p) {
        unsigned char c = *p;
        if (c == '"' || c == '\\') {
            out.put('\\').put(char(c));
        } else if (c < 0x20 || c >= 0x80) {
            size_t n = c >= 0x80 ? utf8Length(p) : 0;
            if (n) {
                out.put(reinterpret_cast<const char *>(p), n);
                p += n;
                continue;
            }
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out << esc;
        } else {
            out.put(char(c));
        }
        ++p;
    }
    out.put('"');
}

void jsonNumber(Out &out, long long n) {
    if (n < 0)
        out << "null";
    else
        out << n;
}

void printJson(Out &out, const Outcome &o, const std::vector<Block> &blocks,
               const std::vector<std::string> &names) {
    out << "{\"result\":" << (long long)o.result << ",\"start\":";
    jsonNumber(out, o.start);
    out << ",\"end\":";
    jsonNumber(out, o.end);
    out << ",\"current\":";
    jsonNumber(out, o.current);
    out << ",\"files\":[";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) out.put(',');
        jsonString(out, names[i]);
    }
    out << "],\"tags\":[";
    bool first = true;
    for (const Block &b : blocks)
        for (size_t i = 0; i < b.count; ++i) {
            if (!first) out.put(',');
            first = false;
            ULONG tag = tagOf(b, i);
            jsonNumber(out, tag == NO_TAG ? -1 : (long long)tag);
        }
    out << "]}\n";
}

const char *failure(const Log &log, const Outcome &o) {
    if (log.lines == 0) return "the log is empty: no line to select";
    if (o.start < 0) return "the selected line is not a message naming an existing file";
    return "the parser stopped early: the file-name list reported an error";
}

int runErrors(const HostOptions &opts, const ErrorsArgs &args) {
    Library lib;
    if (!load_library(opts, lib)) return EXIT_CANNOT_RUN;
    if (lib.parseError == nullptr) {
        std::fprintf(stderr,
                     "quelt errors: %s has no error-line parser (PARSEERROR); it is the basic "
                     "build. Load the full build instead.\n",
                     lib.path.c_str());
        return EXIT_CANNOT_RUN;
    }
    WinInitialize(0);
    Log log;
    if (args.select >= 0) log.select = size_t(args.select);
    if (!forEachLine(args.log, [&log](const char *line) { return addLine(log, line); })) {
        if (log.listFailed)
            std::fprintf(stderr, "quelt errors: the error list refused line %zu\n", log.lines);
        else
            cannotRead(args.log);
        return EXIT_CANNOT_RUN;
    }
    if (args.select >= 0 && size_t(args.select) >= log.lines) {
        std::fprintf(stderr, "quelt errors: --select %lld: the log has %zu lines\n", args.select,
                     log.lines);
        return EXIT_CANNOT_RUN;
    }
    HWND files = PmCreateListWindow(0, 0);
    if (files == 0) {
        std::fprintf(stderr, "quelt errors: cannot create the file-name list\n");
        return EXIT_CANNOT_RUN;
    }
    if (!args.files.empty() && !seedFiles(args.files, files)) return EXIT_CANNOT_RUN;

    Outcome o; // an empty log has no selected line: result 1
    if (log.lines > 0) {
        size_t selected = args.select >= 0                  ? size_t(args.select)
                          : log.firstNamingFile != SIZE_MAX ? log.firstNamingFile
                                                            : 0;
        o = runParser(lib, log.blocks, selected, files);
    }
    std::vector<std::string> names = fileNames(files);
    {
        Out out;
        if (args.json)
            printJson(out, o, log.blocks, names);
        else
            printLocations(out, log.blocks, names);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "quelt errors: cannot write the output: %s\n", std::strerror(errno));
        return EXIT_CANNOT_RUN;
    }
    if (o.result != 0) std::fprintf(stderr, "quelt errors: %s\n", failure(log, o));
    // A tag holds the file's position in 8 bits: lines naming a file past the
    // 256th carry no tag and are not listed. Say so rather than leave them out
    // without a word.
    if (names.size() > 256)
        std::fprintf(stderr,
                     "quelt errors: %zu file names; messages naming the %zu past the 256th "
                     "carry no tag and are not listed\n",
                     names.size(), names.size() - 256);
    return o.result == 0 ? EXIT_DONE : EXIT_NOT_RECOGNISED;
}

} // namespace

void add_errors_command(CLI::App &app, HostOptions &opts) {
    auto *sub = app.add_subcommand(
        "errors", "Tag compiler messages with their files and lines (PARSEERROR) and print them "
                  "as FILE:LINE: TEXT");
    auto args = std::make_shared<ErrorsArgs>();
    sub->add_option("LOG", args->log, "Compiler output, one message a line ('-': standard input)");
    sub->add_option("--select", args->select,
                    "0-based index of the selected line (default: the first line naming an "
                    "existing file, else the first)")
        ->option_text("N")
        ->check(CLI::Validator(
            [](const std::string &text) {
                return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos
                           ? std::string()
                           : "N must be a line index: 0, 1, 2, ...";
            },
            "N"));
    sub->add_option("--files", args->files, "Seed the file-name list with the names in FILE")
        ->option_text("FILE");
    sub->add_flag("--json", args->json,
                  "Print result, start, end, current, files and tags as one JSON object");
    sub->callback([args, &opts] {
        int status = runErrors(opts, *args);
        // The windows die with the process: freeing a large log's lines one
        // by one would take as long as parsing them. Everything is written.
        std::fflush(nullptr);
        std::_Exit(status);
    });
}
