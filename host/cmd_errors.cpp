// cmd_errors.cpp - quelt errors: compiler output into an error list window,
// PARSEERROR of the loaded library over it, and the tagged lines printed as
// "FILE:LINE: TEXT" (the form editors' quickfix and compile modes read) or as
// one JSON object with exactly what the workbench receives.
//
// A list window holds at most LIST_LINES lines, as a list box does; a longer
// log is spread over several lists that share the one file-name list, and the
// parser runs over each in turn so that names are still appended in the
// order a single list would give (see docs/errors.md).
#include "commands.h"
#include "library.h"
#include "pmwin.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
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

// The whole input, its line breaks (LF or CR LF) replaced by terminators, and
// the start of each line.
struct Lines {
    std::string text;
    std::vector<char *> at;
};

bool readAll(const std::string &path, std::string &text) {
    int fd = path == "-" ? 0 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) text.reserve(size_t(st.st_size) + 1);
    char chunk[1 << 16];
    bool ok = true;
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        text.append(chunk, size_t(n));
    }
    if (fd != 0) close(fd);
    return ok;
}

bool readLines(const std::string &path, Lines &lines) {
    if (!readAll(path, lines.text)) return false;
    char *p = lines.text.data();
    char *end = p + lines.text.size();
    while (p < end) {
        lines.at.push_back(p);
        char *nl = static_cast<char *>(std::memchr(p, '\n', size_t(end - p)));
        if (nl == nullptr) break; // the last line has no line break: text ends with '\0'
        *nl = '\0';
        if (nl > p && nl[-1] == '\r') nl[-1] = '\0';
        p = nl + 1;
    }
    return true;
}

bool cannotRead(const std::string &path) {
    std::fprintf(stderr, "quelt errors: cannot read %s: %s\n",
                 path == "-" ? "standard input" : path.c_str(), std::strerror(errno));
    return false;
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

size_t defaultSelection(const Lines &lines) {
    for (size_t i = 0; i < lines.at.size(); ++i)
        if (namesExistingFile(lines.at[i])) return i;
    return 0;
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

bool fillBlocks(const Lines &lines, std::vector<Block> &blocks) {
    for (size_t base = 0; base < lines.at.size(); base += LIST_LINES) {
        Block b{PmCreateListWindow(0, ULONG(blocks.size() + 1)), base,
                std::min(LIST_LINES, lines.at.size() - base)};
        if (b.list == 0) return false;
        for (size_t i = 0; i < b.count; ++i) {
            if (!append(b.list, lines.at[base + i])) return false;
            send(b.list, LM_SETITEMHANDLE, MPFROMSHORT(i), MPFROMLONG(NO_TAG));
        }
        blocks.push_back(b);
    }
    return true;
}

bool seedFiles(const std::string &path, HWND files) {
    Lines names;
    if (!readLines(path, names)) return cannotRead(path);
    for (char *name : names.at)
        if (!append(files, name)) {
            std::fprintf(stderr, "quelt errors: the file-name list refused \"%s\"\n", name);
            return false;
        }
    return true;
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
// in the order one long list would have them. False when the parser failed
// after it had started writing.
bool parseOther(const Library &lib, const Block &b, bool above, HWND files) {
    for (size_t k = 0; k < b.count; ++k) {
        Call c = parse(lib, b, above ? b.count - 1 - k : k, files);
        if (c.result == 0) return true;
        if (c.wroteAnything()) return false;
    }
    return true; // no line of this list is recognised
}

// The outputs for the whole log, in log line indexes.
struct Outcome {
    int16_t result = 1;
    long long start = -1, end = -1, current = -1; // -1: left unwritten
};

Outcome runParser(const Library &lib, const std::vector<Block> &blocks, size_t selected,
                  HWND files) {
    Outcome out;
    size_t home = selected / LIST_LINES;
    const Block &b = blocks[home];
    Call c = parse(lib, b, selected - b.base, files);
    out.result = c.result;
    if (c.wroteAnything()) {
        out.current = c.current;
        out.start = (long long)(b.base + c.start);
    }
    if (c.end != UNWRITTEN) out.end = (long long)(b.base + c.end);
    if (c.result != 0) return out;
    for (size_t i = home; i-- > 0;) {
        if (!parseOther(lib, blocks[i], true, files)) {
            out.result = 1;
            return out;
        }
        out.start = (long long)blocks[i].base;
    }
    for (size_t i = home + 1; i < blocks.size(); ++i) {
        if (!parseOther(lib, blocks[i], false, files)) {
            out.result = 1;
            return out;
        }
        out.end = (long long)(blocks[i].base + blocks[i].count);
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
        int len = std::snprintf(digits, sizeof digits, "%lld", n);
        return put(digits, size_t(len));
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

void printLocations(Out &out, const Lines &lines, const std::vector<Block> &blocks,
                    const std::vector<std::string> &names) {
    for (const Block &b : blocks)
        for (size_t i = 0; i < b.count; ++i) {
            ULONG tag = tagOf(b, i);
            if (tag == NO_TAG || (tag >> 24) >= names.size()) continue;
            const char *line = lines.at[b.base + i];
            out << names[tag >> 24] << ":" << (long long)(tag & 0xFFFFu) << ": "
                << messageText(line) << "\n";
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

const char *failure(const Lines &lines, const Outcome &o) {
    if (lines.at.empty()) return "the log is empty: no line to select";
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
    Lines lines;
    if (!readLines(args.log, lines)) {
        cannotRead(args.log);
        return EXIT_CANNOT_RUN;
    }
    if (args.select >= 0 && size_t(args.select) >= lines.at.size()) {
        std::fprintf(stderr, "quelt errors: --select %lld: the log has %zu lines\n", args.select,
                     lines.at.size());
        return EXIT_CANNOT_RUN;
    }
    WinInitialize(0);
    HWND files = PmCreateListWindow(0, 0);
    std::vector<Block> blocks;
    if (files == 0 || !fillBlocks(lines, blocks)) {
        std::fprintf(stderr, "quelt errors: cannot create the list windows\n");
        return EXIT_CANNOT_RUN;
    }
    if (!args.files.empty() && !seedFiles(args.files, files)) return EXIT_CANNOT_RUN;

    Outcome o;
    if (lines.at.empty()) {
        o.result = 1; // an empty list has no selected line
    } else {
        size_t selected = args.select >= 0 ? size_t(args.select) : defaultSelection(lines);
        o = runParser(lib, blocks, selected, files);
    }
    std::vector<std::string> names = fileNames(files);
    {
        Out out;
        if (args.json)
            printJson(out, o, blocks, names);
        else
            printLocations(out, lines, blocks, names);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "quelt errors: cannot write the output: %s\n", std::strerror(errno));
        return EXIT_CANNOT_RUN;
    }
    if (o.result != 0) std::fprintf(stderr, "quelt errors: %s\n", failure(lines, o));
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
        ->check(CLI::NonNegativeNumber);
    sub->add_option("--files", args->files, "Seed the file-name list with the names in FILE");
    sub->add_flag("--json", args->json,
                  "Print result, start, end, current, files and tags as one JSON object");
    sub->callback([&opts, args] { opts.exitCode = runErrors(opts, *args); });
}
