// cmd_errors.cpp - quelt errors: compiler output into an error list window,
// PARSEERROR of the loaded library over it, and the tagged lines printed as
// "FILE:LINE: TEXT" (the form editors' quickfix and compile modes read) or as
// one JSON object with exactly what the workbench receives.
//
// The parser takes lists of at most LIST_LINES lines; a longer log is spread
// over several lists that share the one file-name list, and the parser runs
// over each in turn so that names are still appended in the order a single
// list would give (see docs/errors.md). The selected line always ends its
// list, so that the lines below it are handled only after every line above
// it, as in one list.
#include "commands.h"
#include "drive_map.h"
#include "exit_status.h"
#include "json_text.h"
#include "large_pages.h"
#include "library.h"
#include "pmwin.h"
#include "window_messages.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t LIST_LINES = QUELT_PARSE_LIST_MAX;
// Item handle of a line the parser has not tagged. Its offset byte is not 0,
// which no tag ever has, so it cannot be mistaken for one.
constexpr ULONG NO_TAG = 0x00FF0000u;
// An output the parser left unwritten still holds this; no line index or
// line count of a list of LIST_LINES lines can be 0xFFFF.
constexpr uint16_t UNWRITTEN = 0xFFFFu;

struct ErrorsArgs {
    std::string log = "-";
    long long select = -1;
    std::string files;
    bool json = false;
    bool dosNames = false;
    std::string drives; // --drives; else VMGATE_DOS_DRIVES
    bool drivesGiven = false;
    std::string forms = "part";
};

// What every PARSEERROR call of one run asks for: PARSEERROREX's request
// when the library has it (so that each tagged line's details come back),
// else PARSEERROR.
struct Parser {
    const Library &lib;
    std::string drives; // the drive map's text, alive as long as the calls
    uint32_t flags = 0;

    int16_t run(HWND list, uint16_t *start, uint16_t *end, HWND files, uint16_t *current,
                QUELT_LINE_DETAIL *details = nullptr, size_t count = 0) const {
        uint32_t action = 0;
        if (lib.parseErrorEx == nullptr)
            return lib.parseError(list, start, end, files, current, nullptr, &action);
        QUELT_PARSE_OPTIONS o = {sizeof o, flags, drives.c_str(), nullptr, 0};
        if (details) {
            o.pDetails = details;
            o.cDetails = uint32_t(count);
        }
        return lib.parseErrorEx(list, start, end, files, current, nullptr, &action, &o);
    }
};

// Hands each line of the input to take(line, length), its line break (LF or
// CR LF) replaced by the terminator, and calls done() before the lines handed
// over go out of scope (at the end of each piece read). The input is read in
// pieces, so a log of any size costs one buffer. False when the input cannot
// be read or take or done refuses.
// The longest line kept whole: a list window hands back at most this much
// of an item's text, and the parser reads far less. A longer line is kept
// up to here and the rest of it dropped as it is read, so that a log without
// line breaks (a binary file, a device) cannot take all memory.
constexpr size_t kLineKeep = 0xFFFF - 1;

template <class Take, class Done> bool forEachLine(const std::string &path, Take take, Done done) {
    int fd = path == "-" ? 0 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::vector<char> buf(1 << 20);
    size_t kept = 0;       // bytes of an unfinished line at the start of buf
    bool dropping = false; // that line is cut at kept: drop up to its line break
    bool ok = true;
    for (;;) {
        ssize_t n = read(fd, buf.data() + kept, buf.size() - kept);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        char *p = buf.data();
        char *end = p + kept + size_t(n);
        if (dropping) {
            char *nl = static_cast<char *>(std::memchr(p + kept, '\n', size_t(n)));
            if (!nl) continue; // still inside the cut line
            std::memmove(p + kept, nl, size_t(end - nl));
            end = p + kept + size_t(end - nl);
            dropping = false;
        }
        for (char *nl; (nl = static_cast<char *>(std::memchr(p, '\n', size_t(end - p))));) {
            *nl = '\0';
            char *lineEnd = nl;
            if (nl > p && nl[-1] == '\r') *--lineEnd = '\0';
            if (!take(static_cast<const char *>(p), size_t(lineEnd - p))) {
                ok = false;
                break;
            }
            p = nl + 1;
        }
        if (!ok || !done()) {
            ok = false;
            break;
        }
        kept = size_t(end - p);
        std::memmove(buf.data(), p, kept);
        if (kept == buf.size()) { // a line longer than buf
            kept = kLineKeep;
            dropping = true;
        }
    }
    if (ok && kept > 0) { // the last line has no line break
        buf.resize(kept + 1);
        buf[kept] = '\0';
        ok = take(static_cast<const char *>(buf.data()), kept) && done();
    }
    if (fd != 0) close(fd);
    return ok;
}

void cannotRead(const std::string &path) {
    std::fprintf(stderr, "quelt errors: cannot read %s: %s\n",
                 path == "-" ? "standard input" : path.c_str(), std::strerror(errno));
}

bool append(HWND list, const char *text) {
    return send(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(text)) >= 0;
}

ULONG tagAt(HWND list, size_t i) {
    return ULONG(send(list, LM_QUERYITEMHANDLE, MPFROMSHORT(i), MPVOID));
}

// Hands take(i, item) each of the first count items of a list, its text
// (not terminated) and handle where they lie, a batch of items a message.
template <class Take> void forEachItem(HWND list, size_t count, Take take) {
    PMLISTITEM items[1024];
    for (size_t first = 0; first < count;) {
        PMLISTITEMS batch{ULONG(std::size(items)), items};
        LONG got = send(list, LM_QUERYITEMS, MPFROMLONG(ULONG(first)), MPFROMP(&batch));
        if (got <= 0) return;
        for (LONG k = 0; k < got; ++k)
            take(first + size_t(k), items[k]);
        first += size_t(got);
    }
}

// What the parser makes of lines of the log is asked of the library, never
// worked out here: it looks at them in a scratch list of their own, with a
// scratch file-name list, so the real lists are not touched. Once its
// selected line is recognised the parser handles the whole list in one
// call, testing each file name once, so a batch of lines goes behind a
// probe line, a message naming the loaded library's own file, and the probe
// is selected. Should the parser not take the probe (a library path holding
// "(", say), each line is asked about alone, selected in a list of one line.
// A batch holds at most LIST_LINES - 1 lines.
class ScratchParser {
  public:
    explicit ScratchParser(const Parser &parser)
        : parser_(parser), probe_(parser.lib.path + "(1): probe") {}

    // Index in lines of the first line the parser recognises (the one it
    // tags first behind the probe); lines.size() when it recognises none.
    size_t firstRecognised(const std::vector<std::string> &lines) {
        if (probeTaken_ && parse(&probe_, lines.data(), lines.size())) {
            for (size_t i = 0; i < lines.size(); ++i)
                if (tagAt(lines_, i + 1) != NO_TAG) return i;
            return lines.size();
        }
        for (size_t i = 0; i < lines.size(); ++i)
            if (parse(nullptr, &lines[i], 1)) return i;
        return lines.size();
    }

    // Hands take(name) every file name the parser takes from the lines
    // (and the probe's).
    template <class Take> void namesTaken(const std::vector<std::string> &lines, Take take) {
        if (probeTaken_ && parse(&probe_, lines.data(), lines.size())) return names(take);
        for (const std::string &line : lines)
            if (parse(nullptr, &line, 1)) names(take);
    }

  private:
    // Puts the lines, behind the probe when there is one, in the scratch
    // list, selects the first and runs the parser: whether it ran to the
    // end. Clears probeTaken_ when the parser does not take the probe.
    bool parse(const std::string *probe, const std::string *lines, size_t count) {
        if (lines_ == 0 && !(lines_ = PmCreateListWindow(0, 0))) return false;
        if (files_ == 0 && !(files_ = PmCreateListWindow(0, 0))) return false;
        send(lines_, LM_DELETEALL, MPVOID, MPVOID);
        send(files_, LM_DELETEALL, MPVOID, MPVOID);
        size_t n = 0;
        auto add = [this, &n](const std::string &line) {
            if (!append(lines_, line.c_str())) return false;
            send(lines_, LM_SETITEMHANDLE, MPFROMSHORT(n++), MPFROMLONG(NO_TAG));
            return true;
        };
        if (probe && !add(*probe)) return false;
        for (size_t i = 0; i < count; ++i)
            if (!add(lines[i])) return false;
        send(lines_, LM_SELECTITEM, MPFROMSHORT(0), MPFROMLONG(TRUE));
        uint16_t start = UNWRITTEN, end = 0, current = 0;
        bool ran = parser_.run(lines_, &start, &end, files_, &current) == 0;
        if (probe && start == UNWRITTEN) probeTaken_ = false;
        return ran;
    }

    // The scratch file-name list: at most LIST_LINES names, all readable.
    template <class Take> void names(Take take) {
        LONG count = send(files_, LM_QUERYITEMCOUNT, MPVOID, MPVOID);
        char name[QUELT_PARSE_LINE_MAX + 1];
        for (LONG i = 0; i < count; ++i) {
            name[0] = '\0';
            send(files_, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof name), MPFROMP(name));
            name[sizeof name - 1] = '\0';
            take(std::string(name));
        }
    }

    const Parser &parser_;
    const std::string probe_;
    bool probeTaken_ = true;
    HWND lines_ = 0;
    HWND files_ = 0;
};

// Zeroed room for the details of n lines, in whole large pages from a large
// page on (largepages): a long log's details then cost a few page faults
// instead of one each 4 KiB, and no clearing (a fresh mapping is zeroed).
class DetailArray {
  public:
    explicit DetailArray(size_t n)
        : bytes_(n * sizeof(QUELT_LINE_DETAIL)),
          data_(static_cast<QUELT_LINE_DETAIL *>(largepages::allocateLarge(bytes_))) {
        if (bytes_ < largepages::kLargePage) std::memset(static_cast<void *>(data_), 0, bytes_);
    }
    ~DetailArray() { largepages::releaseLarge(data_, bytes_); }
    DetailArray(const DetailArray &) = delete;
    DetailArray &operator=(const DetailArray &) = delete;
    QUELT_LINE_DETAIL *data() const { return data_; }

  private:
    size_t bytes_;
    QUELT_LINE_DETAIL *data_;
};

// One error list window over lines [base, base + count) of the log.
struct Block {
    HWND list = 0;
    size_t base = 0;
    size_t count = 0;
    QUELT_LINE_DETAIL *details = nullptr; // count entries, zeroed before the calls over this list
};

// The log in error list windows, with the line a workbench user would pick.
struct Log {
    std::vector<Block> blocks;
    size_t lines = 0;
    size_t select = SIZE_MAX; // --select, SIZE_MAX: the default selection
    size_t firstRecognised = SIZE_MAX;
    ScratchParser *scratch = nullptr; // for the default selection
    // Lines the parser has not looked at yet, while the default selection
    // is being looked for; they are stored once it has.
    std::vector<std::string> waiting;
    size_t batch = 512;   // waiting lines that make the parser look
    bool endList = false; // the next line starts a new list
    bool listFailed = false;
    // Lines of the last list not yet in it, their texts where the input
    // holds them: they go in many at a time, before those texts go.
    std::vector<PMLISTITEM> pending;
};

// Puts the pending lines into the last list, untagged.
bool flushPending(Log &log) {
    if (log.pending.empty()) return true;
    PMLISTITEMS batch{ULONG(log.pending.size()), log.pending.data()};
    bool ok = send(log.blocks.back().list, LM_INSERTITEMS, MPFROMP(&batch), MPVOID) >= 0;
    log.pending.clear();
    return ok || !(log.listFailed = true);
}

bool storeLine(Log &log, const char *line, size_t length) {
    if (log.blocks.empty() || log.blocks.back().count == LIST_LINES || log.endList) {
        if (!flushPending(log)) return false;
        log.endList = false;
        HWND list = PmCreateListWindow(0, ULONG(log.blocks.size() + 1));
        if (list == 0) return !(log.listFailed = true);
        log.blocks.push_back(Block{list, log.lines, 0, {}});
    }
    Block &b = log.blocks.back();
    log.pending.push_back(PMLISTITEM{line, ULONG(length), NO_TAG});
    if (log.lines == log.select || log.lines == log.firstRecognised) log.endList = true;
    ++b.count;
    ++log.lines;
    return true;
}

bool lookingForSelection(const Log &log) {
    return log.select == SIZE_MAX && log.firstRecognised == SIZE_MAX;
}

// Lets the parser look at the waiting lines, then stores them.
bool storeWaiting(Log &log) {
    size_t first = log.scratch->firstRecognised(log.waiting);
    if (first < log.waiting.size()) log.firstRecognised = log.lines + first;
    for (const std::string &line : log.waiting)
        if (!storeLine(log, line.data(), line.size())) return false;
    if (!flushPending(log)) return false; // before the texts go
    log.waiting.clear();
    // Few lines at first, as most logs have a message near the top; then
    // up to a full list (behind the probe line) a look.
    log.batch = std::min(log.batch * 8, LIST_LINES - 1);
    return true;
}

bool addLine(Log &log, const char *line, size_t length) {
    if (!lookingForSelection(log)) return storeLine(log, line, length);
    log.waiting.emplace_back(line);
    return log.waiting.size() < log.batch || storeWaiting(log);
}

// Appends the names of FILE to the file-name list, and keeps them in seeded.
// Gives the exit status.
int seedFiles(const std::string &path, HWND files, std::vector<std::string> &seeded) {
    bool refused = false;
    auto take = [&](const char *name, size_t) {
        if (append(files, name)) {
            seeded.emplace_back(name);
            return true;
        }
        std::fprintf(stderr, "quelt errors: the file-name list refused \"%s\"\n", name);
        return !(refused = true);
    };
    bool ok = forEachLine(path, take, [] { return true; });
    if (ok) return EXIT_DONE;
    if (refused) return EXIT_LIBRARY;
    cannotRead(path);
    return EXIT_FILE;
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

Call parse(const Parser &parser, Block &b, size_t index, HWND files) {
    Call c;
    send(b.list, LM_SELECTITEM, MPFROMSHORT(index), MPFROMLONG(TRUE));
    c.result = parser.run(b.list, &c.start, &c.end, files, &c.current, b.details, b.count);
    return c;
}

// Runs the parser over a list other than the selected line's, selecting the
// recognised line nearest to the selected one so that its lines are handled
// in the order one long list would have them. Gives the call that ran to the
// end or failed after it had started writing; result 0 when no line of the
// list is recognised.
Call parseOther(const Parser &parser, Block &b, bool above, HWND files) {
    for (size_t k = 0; k < b.count; ++k) {
        Call c = parse(parser, b, above ? b.count - 1 - k : k, files);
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
Outcome runParser(const Parser &lib, std::vector<Block> &blocks, size_t selected, HWND files) {
    Outcome out;
    size_t home = 0;
    while (selected >= blocks[home].base + blocks[home].count)
        ++home;
    Block &b = blocks[home];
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

// Positions a list message can carry: a signed 16-bit number.
constexpr LONG ADDRESSABLE = 32768;

// Line i of a list, whole (cut to the 16-bit buffer size of LM_QUERYITEMTEXT).
const char *textOf(const Block &b, size_t i, std::vector<char> &buf) {
    buf.resize(0xFFFF);
    buf[0] = '\0';
    send(b.list, LM_QUERYITEMTEXT, MPFROM2SHORT(i, buf.size()), MPFROMP(buf.data()));
    buf.back() = '\0';
    return buf.data();
}

// The file-name list after the calls. Positions below ADDRESSABLE are read
// back from the list. Past them the list cannot be read: a name there is
// either a seeded one or one the parser appended, and the parser appends
// only names it takes from the log's lines, each once, so the parser is
// asked again for the names in the log's lines, and a search of the list
// for each gives its position.
std::vector<std::string> fileNames(HWND files, const std::vector<std::string> &seeded,
                                   const std::vector<Block> &blocks, ScratchParser &scratch) {
    LONG count = send(files, LM_QUERYITEMCOUNT, MPVOID, MPVOID);
    std::vector<std::string> names(size_t(std::max<LONG>(count, 0)));
    std::vector<char> buf(0xFFFF);
    for (LONG i = 0; i < count && i < ADDRESSABLE; ++i) {
        buf[0] = '\0';
        send(files, LM_QUERYITEMTEXT, MPFROM2SHORT(i, buf.size()), MPFROMP(buf.data()));
        buf.back() = '\0';
        names[size_t(i)] = buf.data();
    }
    for (size_t i = ADDRESSABLE; i < names.size() && i < seeded.size(); ++i)
        names[i] = seeded[i];
    size_t missing =
        names.size() - std::min(names.size(), std::max<size_t>(ADDRESSABLE, seeded.size()));
    auto place = [&](std::string name) {
        LONG at = send(files, LM_SEARCHSTRING, MPFROM2SHORT(LSS_CASESENSITIVE, LIT_FIRST),
                       MPFROMP(name.c_str()));
        if (at < ADDRESSABLE || size_t(at) < seeded.size() || !names[size_t(at)].empty()) return;
        names[size_t(at)] = std::move(name);
        --missing;
    };
    std::vector<std::string> batch;
    for (const Block &b : blocks)
        for (size_t i = 0; i < b.count && missing > 0; ++i) {
            batch.emplace_back(textOf(b, i, buf));
            if (batch.size() < LIST_LINES - 1) continue;
            scratch.namesTaken(batch, place);
            batch.clear();
        }
    if (missing > 0 && !batch.empty()) scratch.namesTaken(batch, place);
    return names;
}

// Lines naming files past the 256th, which no tag can name: once the log's
// calls are done (they give the whole file-name list in order of first
// appearance), each further pass puts the lines still untagged into error
// lists of their own, with a file-name list seeded with the next 256 names,
// so that the parser tags them with positions in that list; a line's place
// in the whole list is then the pass's first position plus its tag's file
// number. A line that no pass tags is one the parser does not recognise.
struct Later {
    ULONG tag = NO_TAG;
    uint32_t file = 0; // in the whole file-name list
    QUELT_LINE_DETAIL detail{};
};

struct LaterPasses {
    std::vector<Later> lines; // per log line; empty while every file fits a tag
    bool failed = false;      // a pass's list reported an error
};

// One pass: the untagged lines in lists of at most LIST_LINES lines, the
// file-name list seeded with names [first, first + QUELT_TAG_FILES).
void laterPass(Parser parser, const std::vector<Block> &blocks,
               const std::vector<std::string> &names, size_t first, LaterPasses &later) {
    parser.flags &= ~QUELT_PARSE_WIDE_FILES; // a tag's file number is a place in this pass's list
    HWND files = PmCreateListWindow(0, 0);
    if (files == 0) {
        later.failed = true;
        return;
    }
    for (size_t k = first; k < names.size() && k < first + QUELT_TAG_FILES; ++k)
        if (!append(files, names[k].c_str())) later.failed = true;
    Block list;
    std::vector<QUELT_LINE_DETAIL> details(LIST_LINES);
    list.details = details.data();
    std::vector<size_t> at;         // the log line of each line of the list
    std::vector<PMLISTITEM> adding; // the lines, their texts where the log's lists hold them
    auto run = [&] {
        if (adding.empty()) return;
        PMLISTITEMS batch{ULONG(adding.size()), adding.data()};
        if (send(list.list, LM_INSERTITEMS, MPFROMP(&batch), MPVOID) < 0) {
            later.failed = true;
        } else {
            list.count = adding.size();
            std::fill_n(details.data(), list.count, QUELT_LINE_DETAIL{});
            Call c = parseOther(parser, list, false, files);
            if (c.result != 0) later.failed = true;
            forEachItem(list.list, list.count, [&](size_t i, const PMLISTITEM &item) {
                if (item.ulHandle == NO_TAG) return;
                Later &l = later.lines[at[i]];
                l.tag = item.ulHandle;
                l.file = uint32_t(first + QUELT_TAG_FILE(item.ulHandle));
                l.detail = list.details[i];
            });
        }
        send(list.list, LM_DELETEALL, MPVOID, MPVOID);
        list.count = 0;
        at.clear();
        adding.clear();
    };
    if ((list.list = PmCreateListWindow(0, 0)) == 0) {
        later.failed = true;
        PmDestroyWindow(files);
        return;
    }
    for (const Block &b : blocks)
        forEachItem(b.list, b.count, [&](size_t i, const PMLISTITEM &item) {
            if (item.ulHandle != NO_TAG || later.lines[b.base + i].tag != NO_TAG) return;
            adding.push_back(PMLISTITEM{item.pchText, item.cchText, NO_TAG});
            at.push_back(b.base + i);
            if (adding.size() == LIST_LINES) run();
        });
    run();
    if (list.list) PmDestroyWindow(list.list);
    PmDestroyWindow(files);
}

// The position of the file of line i of a list, tagged by the log's calls.
size_t fileOf(const Block &b, size_t i, ULONG tag) {
    size_t high = b.details ? b.details[i].bFileHigh : 0;
    return high << 8 | QUELT_TAG_FILE(tag);
}

// Where the further passes start: past the 256th file, unless the log's
// calls tagged lines of files from there on themselves (QUELT_PARSE_WIDE_FILES,
// up to the 65536th); a library without it tags none of them.
size_t firstUntagged(const std::vector<Block> &blocks, size_t names) {
    constexpr size_t kWide = 65536;
    if (names <= QUELT_TAG_FILES) return names;
    for (const Block &b : blocks)
        for (size_t i = 0; b.details && i < b.count; ++i)
            if (b.details[i].bFileHigh != 0) return kWide;
    return QUELT_TAG_FILES;
}

LaterPasses laterPasses(const Parser &parser, const std::vector<Block> &blocks, size_t lines,
                        const std::vector<std::string> &names) {
    LaterPasses later;
    size_t start = firstUntagged(blocks, names.size());
    if (start >= names.size()) return later;
    later.lines.assign(lines, Later{});
    for (size_t first = start; first < names.size(); first += QUELT_TAG_FILES)
        laterPass(parser, blocks, names, first, later);
    return later;
}

// What line i of a list carries: its tag, its place in the whole file-name
// list (-1: none) and its details (null: none).
struct LineInfo {
    ULONG tag = NO_TAG;
    long long file = -1;
    const QUELT_LINE_DETAIL *detail = nullptr;
};

const QUELT_LINE_DETAIL *detailOf(const Block &b, size_t i);

LineInfo infoOf(const Block &b, size_t i, ULONG tag, const LaterPasses &later) {
    LineInfo info;
    info.tag = tag;
    if (info.tag != NO_TAG) {
        info.file = (long long)fileOf(b, i, info.tag);
        info.detail = detailOf(b, i);
    } else if (!later.lines.empty() && later.lines[b.base + i].tag != NO_TAG) {
        const Later &l = later.lines[b.base + i];
        info.tag = l.tag;
        info.file = l.file;
        info.detail = l.detail.usText != 0 ? &l.detail : nullptr;
    }
    return info;
}

// The message after "file(line)": the text past the first colon that follows
// the closing parenthesis, without leading blanks; the whole line without one.
std::string_view messageText(std::string_view line) {
    size_t p = line.find('(');
    if (p != std::string_view::npos) p = line.find(')', p);
    if (p != std::string_view::npos) p = line.find(':', p);
    if (p == std::string_view::npos) return line;
    ++p;
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t'))
        ++p;
    return line.substr(p);
}

class Out {
  public:
    Out() : buf_(new char[kSize]) {}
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
        if (n > kSize - used_) {
            flush();
            if (n > kSize) {
                std::fwrite(s, 1, n, stdout);
                return *this;
            }
        }
        std::memcpy(buf_.get() + used_, s, n);
        used_ += n;
        return *this;
    }
    Out &put(char c) {
        if (used_ == kSize) flush();
        buf_[used_++] = c;
        return *this;
    }
    void flush() {
        if (used_ > 0) std::fwrite(buf_.get(), 1, used_, stdout);
        used_ = 0;
    }

  private:
    static constexpr size_t kSize = size_t(1) << 20;
    std::unique_ptr<char[]> buf_;
    size_t used_ = 0;
};

// The details of line i of a list; null when the parser gave none.
const QUELT_LINE_DETAIL *detailOf(const Block &b, size_t i) {
    return b.details && b.details[i].usText != 0 ? &b.details[i] : nullptr;
}

// Prints "FILE:LINE: TEXT" for each tagged line ("FILE:LINE:COLUMN: TEXT"
// when the message gives a column), TEXT read back from the list.
void printLocations(Out &out, const std::vector<Block> &blocks,
                    const std::vector<std::string> &names, const LaterPasses &later) {
    for (const Block &b : blocks)
        forEachItem(b.list, b.count, [&](size_t i, const PMLISTITEM &item) {
            LineInfo info = infoOf(b, i, item.ulHandle, later);
            if (info.file < 0 || size_t(info.file) >= names.size()) return;
            const QUELT_LINE_DETAIL *d = info.detail;
            std::string_view text(item.pchText, item.cchText);
            out << names[size_t(info.file)];
            out.put(':') << (long long)QUELT_TAG_LINE(info.tag);
            if (d && d->usColumn != 0) out.put(':') << (long long)d->usColumn;
            std::string_view message =
                d ? text.substr(std::min<size_t>(d->usText, text.size())) : messageText(text);
            out.put(": ", 2).put(message.data(), message.size());
            out.put('\n');
        });
}

void jsonString(Out &out, const std::string &s) {
    out << json_string(s);
}

void jsonNumber(Out &out, long long n) {
    if (n < 0)
        out << "null";
    else
        out << n;
}

void printJson(Out &out, const Outcome &o, const std::vector<Block> &blocks,
               const std::vector<std::string> &names, const LaterPasses &later) {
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
    // What each line carries, read once.
    std::vector<LineInfo> infos;
    infos.reserve(blocks.empty() ? 0 : blocks.back().base + blocks.back().count);
    for (const Block &b : blocks)
        forEachItem(b.list, b.count, [&](size_t i, const PMLISTITEM &item) {
            infos.push_back(infoOf(b, i, item.ulHandle, later));
        });
    for (size_t k = 0; k < infos.size(); ++k) {
        if (k) out.put(',');
        jsonNumber(out, infos[k].tag == NO_TAG ? -1 : (long long)infos[k].tag);
    }
    // Past 256 files each line's place in files, which its tag cannot hold.
    if (names.size() > QUELT_TAG_FILES) {
        out << "],\"file\":[";
        for (size_t k = 0; k < infos.size(); ++k) {
            if (k) out.put(',');
            jsonNumber(out, infos[k].file);
        }
    }
    // One entry per line beside each tag, null where unknown.
    static const char *const severities[] = {nullptr, "error", "warning", "note", "fatal error"};
    auto perLine = [&](const char *name, auto write) {
        out << "],\"" << name << "\":[";
        for (size_t k = 0; k < infos.size(); ++k) {
            if (k) out.put(',');
            const QUELT_LINE_DETAIL *d = infos[k].detail;
            if (!d || !write(*d)) out << "null";
        }
    };
    perLine("columns", [&](const QUELT_LINE_DETAIL &d) {
        if (d.usColumn == 0) return false;
        out << (long long)d.usColumn;
        return true;
    });
    perLine("severities", [&](const QUELT_LINE_DETAIL &d) {
        if (d.bSeverity == 0 || d.bSeverity >= std::size(severities)) return false;
        out << "\"" << severities[d.bSeverity] << "\"";
        return true;
    });
    perLine("codes", [&](const QUELT_LINE_DETAIL &d) {
        if (d.szCode[0] == '\0') return false;
        jsonString(out, std::string(d.szCode, strnlen(d.szCode, sizeof d.szCode)));
        return true;
    });
    out << "]}\n";
}

const char *failure(const Log &log, const Outcome &o) {
    if (log.lines == 0) return "the log is empty: no line to select";
    if (o.start < 0) return "the selected line is not a message naming an existing file";
    return "the parser stopped early: the file-name list reported an error";
}

// The request of --dos-names, --drives and --forms: the drive map as a DOS
// session of vmgate has it (the drives named, then VMGATE_DOS_PATH's).
int makeRequest(const ErrorsArgs &args, Parser &parser) {
    parser.flags = (args.dosNames ? QUELT_PARSE_DOS_NAMES : 0u) |
                   (args.forms == "all" ? QUELT_PARSE_FORMS : 0u);
    if (parser.flags != 0 && parser.lib.parseErrorEx == nullptr) {
        std::fprintf(stderr,
                     "quelt errors: %s has no PARSEERROREX: --dos-names and --forms all need it\n",
                     parser.lib.path.c_str());
        return EXIT_LIBRARY;
    }
    // Lines of files past the 256th are tagged in the log's calls, each with
    // the high byte of its file's position in its detail.
    if (parser.lib.parseErrorEx) parser.flags |= QUELT_PARSE_WIDE_FILES;
    if (!args.dosNames) return EXIT_DONE;
    const char *text = args.drivesGiven ? args.drives.c_str() : std::getenv("VMGATE_DOS_DRIVES");
    dosnames::SessionDrives drives;
    std::string error;
    if (!dosnames::session_drive_map(text, args.drivesGiven ? "--drives" : "VMGATE_DOS_DRIVES",
                                     std::getenv("VMGATE_DOS_PATH"), drives, error)) {
        std::fprintf(stderr, "quelt errors: %s\n", error.c_str());
        return EXIT_USAGE;
    }
    parser.drives = drives.text();
    return EXIT_DONE;
}

int runErrors(const HostOptions &opts, const ErrorsArgs &args) {
    Library lib;
    if (!load_library(opts, lib)) return EXIT_LIBRARY;
    if (lib.parseError == nullptr) {
        std::fprintf(stderr,
                     "quelt errors: %s has no error-line parser (PARSEERROR); it is the basic "
                     "build. Load the full build instead.\n",
                     lib.path.c_str());
        return EXIT_LIBRARY;
    }
    Parser parser{lib, {}, 0};
    if (int status = makeRequest(args, parser); status != EXIT_DONE) return status;
    WinInitialize(0);
    Log log;
    ScratchParser scratch(parser);
    log.scratch = &scratch;
    if (args.select >= 0) log.select = size_t(args.select);
    auto take = [&log](const char *line, size_t length) { return addLine(log, line, length); };
    if (!forEachLine(args.log, take, [&log] { return flushPending(log); }) ||
        (!log.waiting.empty() && !storeWaiting(log)) || !flushPending(log)) {
        if (log.listFailed) {
            std::fprintf(stderr, "quelt errors: the error list refused line %zu\n", log.lines);
            return EXIT_LIBRARY;
        }
        cannotRead(args.log);
        return EXIT_FILE;
    }
    if (args.select >= 0 && size_t(args.select) >= log.lines) {
        std::fprintf(
            stderr,
            "quelt errors: --select %lld: the log has %zu lines (see quelt errors --help)\n",
            args.select, log.lines);
        return EXIT_USAGE;
    }
    HWND files = PmCreateListWindow(0, 0);
    if (files == 0) {
        std::fprintf(stderr, "quelt errors: cannot create the file-name list\n");
        return EXIT_LIBRARY;
    }
    std::vector<std::string> seeded;
    if (!args.files.empty())
        if (int status = seedFiles(args.files, files, seeded); status != EXIT_DONE) return status;

    DetailArray details(log.lines);
    for (Block &b : log.blocks)
        b.details = details.data() + b.base;
    Outcome o; // an empty log has no selected line: result 1
    if (log.lines > 0) {
        size_t selected = args.select >= 0                  ? size_t(args.select)
                          : log.firstRecognised != SIZE_MAX ? log.firstRecognised
                                                            : 0;
        o = runParser(parser, log.blocks, selected, files);
    }
    std::vector<std::string> names = fileNames(files, seeded, log.blocks, scratch);
    LaterPasses later = laterPasses(parser, log.blocks, log.lines, names);
    {
        Out out;
        if (args.json)
            printJson(out, o, log.blocks, names, later);
        else
            printLocations(out, log.blocks, names, later);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "quelt errors: cannot write the output: %s\n", std::strerror(errno));
        return EXIT_FILE;
    }
    if (o.result != 0) std::fprintf(stderr, "quelt errors: %s\n", failure(log, o));
    // Lines naming files past the 256th are tagged by further passes; should a
    // list fail one of them, some of those lines are missing: say so.
    if (later.failed) {
        std::fprintf(stderr,
                     "quelt errors: %zu file names; a list refused lines naming files past the "
                     "256th, so some of their messages are not listed\n",
                     names.size());
        return EXIT_NOT_DONE;
    }
    return o.result == 0 ? EXIT_DONE : EXIT_NOT_DONE;
}

} // namespace

void add_errors_command(CLI::App &app, HostOptions &opts) {
    auto *sub = app.add_subcommand(
        "errors", "Tag compiler messages with their files and lines (PARSEERROR) and print them "
                  "as FILE:LINE: TEXT");
    auto args = std::make_shared<ErrorsArgs>();
    sub->add_option("LOG", args->log, "Compiler output, one message a line ('-': standard input)");
    sub->add_option("--select", args->select,
                    "0-based index of the selected line (default: the first line the parser "
                    "recognises, else the first)")
        ->option_text("N")
        ->check(CLI::Validator(
            [](const std::string &text) {
                return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos
                           ? std::string()
                           : "N must be a line index: 0, 1, 2, ...";
            },
            "N"));
    sub->add_option("--files", args->files, "Seed the file-name list with the names in FILE")
        ->check(names_a_file())
        ->option_text("FILE");
    sub->add_flag("--json", args->json,
                  "Print result, start, end, current, files, tags, columns, severities and codes "
                  "as one JSON object");
    auto *dos = sub->add_flag("--dos-names", args->dosNames,
                              "Take file names as a DOS session shows them (SRC\\MAIN.C, "
                              "C:\\INC\\DEFS.H, LONGFI~1.C)");
    sub->add_option_function<std::string>(
           "--drives",
           [args](const std::string &map) {
               args->drives = map;
               args->drivesGiven = true;
           },
           "The DOS session's drive map for --dos-names (default: VMGATE_DOS_DRIVES), as "
           "C=.;E=/opt/c600")
        ->option_text("MAP")
        ->needs(dos);
    sub->add_option("--forms", args->forms,
                    "Message forms: part (FILE(LINE) ... :, the default) or all (also "
                    "FILE:LINE:, FILE:LINE:COLUMN:, FILE:LINE.COLUMN:, FILE(LINE,COLUMN))")
        ->option_text("part|all")
        ->check(CLI::IsMember({"part", "all"}));
    sub->footer(exit_status_help(CMD_ERRORS));
    sub->callback([args, &opts] {
        int status = runErrors(opts, *args);
        // The windows die with the process: freeing a large log's lines one
        // by one would take as long as parsing them. Everything is written.
        std::fflush(nullptr);
        std::_Exit(status);
    });
}
