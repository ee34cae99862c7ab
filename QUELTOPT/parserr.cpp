// parserr.cpp - the error-line parser (full build only): recognises compiler
// messages "file(line) ... :" in the workbench's error list, keeps the
// workbench's file-name list complete and tags each recognised line with its
// line number and file position. On request (PARSEERROREX) it also takes
// file names as a DOS session shows them and the message forms of today's
// 16-bit tools. Nothing is kept between calls.
#include "parserr.h"

#include "dos_file_test.h"
#include "drive_map.h"
#include "file_test_cache.h"
#include "pmwin.h"
#include "queltopt.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <sys/stat.h>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// White space as the C library's "C" locale has it.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Digits and white space only; anything else (signs, letters, parentheses,
// bytes outside 7-bit ASCII) rejects the line.
bool isNumberText(const char *first, const char *last) {
    for (const char *p = first; p != last; ++p)
        if (!isDigit(*p) && !isSpace(*p)) return false;
    return true;
}

// Skips blanks and tabs only, then reads decimal digits; the line number is
// the number's low 16 bits (kept by the 16-bit arithmetic), 0 without digits.
uint16_t readLineNumber(const char *p) {
    while (*p == ' ' || *p == '\t')
        ++p;
    uint16_t n = 0;
    for (; isDigit(*p); ++p)
        n = static_cast<uint16_t>(n * 10u + static_cast<unsigned>(*p - '0'));
    return n;
}

// One pass over the line's `length` characters: the first "(", the first
// ")" after it, a ":" at or after that. The file test (`test`, answering for
// the NUL-terminated name of the given length) is made as soon as the name
// is known, before the rest of the line is looked at. *colon receives where
// the colon is.
template <class Test>
int recognise(const char *line, size_t length, char *fileName, uint16_t *lineNumber, Test &test,
              const char **colon = nullptr) {
    const char *end = line + length;
    const char *open = static_cast<const char *>(std::memchr(line, '(', length));
    if (open == nullptr || open == line) return 1;
    size_t nameLength = static_cast<size_t>(open - line);
    if (nameLength > PARSE_LINE_MAX) return 1;
    std::memcpy(fileName, line, nameLength);
    fileName[nameLength] = '\0';
    if (!test(fileName, nameLength)) return 1;
    const char *close =
        static_cast<const char *>(std::memchr(open + 1, ')', static_cast<size_t>(end - open - 1)));
    if (close == nullptr) return 1;
    const char *c =
        static_cast<const char *>(std::memchr(close, ':', static_cast<size_t>(end - close)));
    if (c == nullptr) return 1;
    if (!isNumberText(open + 1, close)) return 1;
    *lineNumber = readLineNumber(open + 1);
    if (colon) *colon = c;
    return 0;
}

// The plain file test: answered by the call's cache when
// there is one, else made.
struct PlainTest {
    FileTestCache *cache;
    bool operator()(const char *name, size_t length) const {
        return cache ? cache->isRegularFile(name, length) : IsRegularFile(name);
    }
};

void put(uint16_t *out, int32_t value) {
    if (out != nullptr) *out = static_cast<uint16_t>(value);
}

// Reads line `index` of the error list, cut to PARSE_LINE_MAX characters;
// returns its length.
size_t readLine(HWND hwndErrorBox, int32_t index, char (&line)[PARSE_BUFFER]) {
    line[0] = '\0';
    WinSendMsg(hwndErrorBox, LM_QUERYITEMTEXT, MPFROM2SHORT(index, PARSE_BUFFER), MPFROMP(line));
    line[PARSE_LINE_MAX] = '\0';
    return strnlen(line, PARSE_LINE_MAX);
}

// Position of `name` in the file-name list, appended when absent; -1 when
// the list reports an error on the search or the append.
int32_t findFile(HWND hwndFilenames, const char *name) {
    LONG found = LONGFROMMR(WinSendMsg(hwndFilenames, LM_SEARCHSTRING,
                                       MPFROM2SHORT(LSS_CASESENSITIVE, LIT_FIRST), MPFROMP(name)));
    if (found >= 0) return found;
    if (found != LIT_NONE) return -1;
    LONG added =
        LONGFROMMR(WinSendMsg(hwndFilenames, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(name)));
    return added >= 0 ? added : -1;
}

// The error list's lines as the passes go through them. Where the list
// takes LM_QUERYITEMS they are looked at where they lie, a batch of items a
// message, and the tags of a batch are set in one LM_SETITEMHANDLES before
// the next batch is fetched or the call returns; elsewhere (or when the list
// is also the file-name list, which the call changes) item by item.
class ErrorLines {
  public:
    ErrorLines(HWND list, bool bulk) : list_(list), bulk_(bulk) {}
    ErrorLines(const ErrorLines &) = delete;
    ErrorLines &operator=(const ErrorLines &) = delete;

    // Line `index`, cut to PARSE_LINE_MAX characters; valid until the next call.
    const char *text(int32_t index, size_t *length) {
        if (bulk_ && !inBatch(index)) fetch(index);
        if (bulk_) {
            const PMLISTITEM &it = items_[index - first_];
            *length = it.cchText < PARSE_LINE_MAX ? it.cchText : PARSE_LINE_MAX;
            return it.pchText;
        }
        *length = readLine(list_, index, line_);
        return line_;
    }
    void tag(int32_t index, ULONG tag) {
        if (bulk_ && inBatch(index)) {
            items_[index - first_].ulHandle = tag;
            dirty_ = true;
            return;
        }
        WinSendMsg(list_, LM_SETITEMHANDLE, MPFROMSHORT(index), MPFROMLONG(tag));
    }
    // Sets the tags of the batch.
    void flush() {
        if (!dirty_) return;
        PMLISTITEMS batch{static_cast<ULONG>(count_), items_};
        WinSendMsg(list_, LM_SETITEMHANDLES, MPFROMLONG(static_cast<ULONG>(first_)),
                   MPFROMP(&batch));
        dirty_ = false;
    }
    ~ErrorLines() { flush(); }

  private:
    static constexpr int32_t kBatch = 512;
    bool inBatch(int32_t index) const { return index >= first_ && index < first_ + count_; }
    // The batch holding index: the lines after it going forward, before it going back.
    void fetch(int32_t index) {
        flush();
        int32_t first = index < first_ ? (index >= kBatch - 1 ? index - (kBatch - 1) : 0) : index;
        PMLISTITEMS batch{static_cast<ULONG>(kBatch), items_};
        LONG got = LONGFROMMR(WinSendMsg(list_, LM_QUERYITEMS,
                                         MPFROMLONG(static_cast<ULONG>(first)), MPFROMP(&batch)));
        if (got <= 0 || first + got <= index) { // not a list of this window system
            bulk_ = false;
            first_ = count_ = 0;
            return;
        }
        first_ = first;
        count_ = got;
    }

    HWND list_;
    bool bulk_;
    PMLISTITEM items_[kBatch];
    int32_t first_ = 0, count_ = 0;
    bool dirty_ = false;
    char line_[PARSE_BUFFER];
};

// Reads decimal digits at *p (at least one), moving *p past them; the low
// 16 bits of the number.
bool readNumber(const char *&p, const char *end, uint16_t *number) {
    if (p == end || !isDigit(*p)) return false;
    uint16_t n = 0;
    for (; p != end && isDigit(*p); ++p)
        n = static_cast<uint16_t>(n * 10u + static_cast<unsigned>(*p - '0'));
    *number = n;
    return true;
}

const char *skipBlanks(const char *p, const char *end) {
    while (p != end && (*p == ' ' || *p == '\t'))
        ++p;
    return p;
}

// What a recognised line says besides its file.
struct Found {
    uint16_t line = 0;
    uint16_t column = 0;
    const char *text = nullptr; // where the message text starts
};

// "file(line,column) ... :": the first "(", digits, ",", digits (blanks and
// tabs around each), ")", and a ":" after it.
template <class Test>
bool parenWithColumn(const char *line, size_t length, char *fileName, Test &test, Found &f) {
    const char *end = line + length;
    const char *open = static_cast<const char *>(std::memchr(line, '(', length));
    if (open == nullptr || open == line) return false;
    const char *p = skipBlanks(open + 1, end);
    if (!readNumber(p, end, &f.line)) return false;
    p = skipBlanks(p, end);
    if (p == end || *p != ',') return false;
    p = skipBlanks(p + 1, end);
    if (!readNumber(p, end, &f.column)) return false;
    p = skipBlanks(p, end);
    if (p == end || *p != ')') return false;
    const char *colon =
        static_cast<const char *>(std::memchr(p, ':', static_cast<size_t>(end - p)));
    if (colon == nullptr) return false;
    size_t nameLength = static_cast<size_t>(open - line);
    std::memcpy(fileName, line, nameLength);
    fileName[nameLength] = '\0';
    if (!test(fileName, nameLength)) return false;
    f.text = colon + 1;
    return true;
}

// "file:line:", "file:line:column:" (GNU) and "file:line.column:" (bcc):
// the name ends at the first ":" followed by a form that fits and naming an
// existing file, so a drive letter's colon ("C:\INC\DEFS.H:2:") is part of
// the name.
template <class Test>
bool colonForms(const char *line, size_t length, char *fileName, Test &test, Found &f) {
    const char *end = line + length;
    for (const char *c = line;
         (c = static_cast<const char *>(std::memchr(c, ':', static_cast<size_t>(end - c)))) !=
         nullptr;
         ++c) {
        if (c == line) continue;
        const char *p = c + 1;
        Found here;
        if (!readNumber(p, end, &here.line) || p == end) continue;
        if (*p == '.') { // bcc: line.column:
            ++p;
            if (!readNumber(p, end, &here.column) || p == end || *p != ':') continue;
            here.text = p + 1;
        } else if (*p == ':') {
            const char *q = p + 1;
            uint16_t column = 0;
            if (readNumber(q, end, &column) && q != end && *q == ':') {
                here.column = column;
                here.text = q + 1;
            } else {
                here.text = p + 1;
            }
        } else {
            continue;
        }
        size_t nameLength = static_cast<size_t>(c - line);
        std::memcpy(fileName, line, nameLength);
        fileName[nameLength] = '\0';
        if (!test(fileName, nameLength)) continue;
        f = here;
        return true;
    }
    return false;
}

// Severity words at the start of a message, longest first.
struct SeverityWord {
    const char *word;
    uint8_t severity;
};
constexpr SeverityWord kSeverities[] = {
    {"fatal error", QUELT_SEVERITY_FATAL}, {"error", QUELT_SEVERITY_ERROR},
    {"warning", QUELT_SEVERITY_WARNING},   {"note", QUELT_SEVERITY_NOTE},
    {"fatal", QUELT_SEVERITY_FATAL},
};

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsIgnoringCase(const char *p, const char *end, const char *word) {
    for (; *word; ++word, ++p) {
        if (p == end || lowerAscii(*p) != *word) return false;
    }
    return true;
}

bool isAlnum(char c) {
    return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The severity and code a message text begins with: a severity word (any
// letter case, "!" may follow), then perhaps a code of letters and digits
// holding a digit ("C2065"), then ":". Neither when the text does not
// begin so ("error in expression" names none).
void readSeverity(const char *text, const char *end, QUELT_LINE_DETAIL &d) {
    const char *p = skipBlanks(text, end);
    if (p == end) return;
    const char first = lowerAscii(*p); // most texts start with no severity word at all
    for (const SeverityWord &w : kSeverities) {
        if (first != w.word[0] || !startsIgnoringCase(p, end, w.word)) continue;
        const char *q = p + std::strlen(w.word);
        if (q != end && *q == '!') ++q;
        const char *code = skipBlanks(q, end);
        const char *codeEnd = code;
        bool digit = false;
        while (codeEnd != end && isAlnum(*codeEnd)) {
            digit = digit || isDigit(*codeEnd);
            ++codeEnd;
        }
        size_t codeLength = static_cast<size_t>(codeEnd - code);
        const char *after = skipBlanks(codeEnd, end);
        if (codeLength > 0 && digit && codeLength < QUELT_CODE_SIZE && after != end &&
            *after == ':') {
            d.bSeverity = w.severity;
            std::memcpy(d.szCode, code, codeLength);
            d.szCode[codeLength] = '\0';
            return;
        }
        q = skipBlanks(q, end);
        if (q != end && *q == ':') d.bSeverity = w.severity;
        return;
    }
}

// What the caller asked for in one call.
struct Request {
    uint32_t flags = 0;
    dosnames::DriveMap drives;
    QUELT_LINE_DETAIL *details = nullptr;
    uint32_t detailCount = 0;
};

enum class Outcome { Skipped, Recognised, Failed };

// Identities of the first entries of the file-name list, learnt as they
// are needed (a DOS-names call tells files apart by identity).
struct Identity {
    dev_t dev;
    ino_t ino;
    bool file;
};
constexpr size_t kKnownEntries = 1024;

// What a DOS-names call keeps besides the plain file tests; made only for
// such a call.
struct DosState {
    DosState(const dosnames::DriveMap &drives, FileTestCache &cache) : test(drives, cache) {}
    DosFileTest test;
    Identity known[kKnownEntries];
    size_t knownCount = 0;
};

struct Lists {
    Lists(HWND errorList, HWND fileList, const Request &r)
        : errors(errorList), files(fileList), request(r), lines(errorList, errorList != fileList) {}
    HWND errors;
    HWND files;
    const Request &request;
    FileTestCache cache;
    DosState *dos = nullptr; // set for a DOS-names call
    ErrorLines lines;
};

bool identityOf(Lists &lists, const char *name, Identity &id) {
    const char *host = name;
    if (!IsRegularFile(name)) {
        if (!lists.dos->test.test(name, std::strlen(name))) return false;
        host = lists.dos->test.host();
    }
    struct stat st;
    if (stat(host, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    id = Identity{st.st_dev, st.st_ino, true};
    return true;
}

// The identity of entry `i` of the file-name list.
bool entryIdentity(Lists &lists, LONG i, Identity &id) {
    DosState &dos = *lists.dos;
    if (static_cast<size_t>(i) < dos.knownCount) {
        id = dos.known[i];
        return id.file;
    }
    char name[PATH_MAX];
    name[0] = '\0';
    WinSendMsg(lists.files, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof name), MPFROMP(name));
    name[sizeof name - 1] = '\0';
    bool file = identityOf(lists, name, id);
    if (!file) id = Identity{0, 0, false};
    if (static_cast<size_t>(i) == dos.knownCount && dos.knownCount < kKnownEntries)
        dos.known[dos.knownCount++] = id;
    return file;
}

// Position of the host file `host` in the file-name list: an entry of
// that very name, else one naming the same file, else a new entry; -1 when
// the list reports an error.
int32_t findSameFile(Lists &lists, const char *host) {
    LONG found = LONGFROMMR(WinSendMsg(lists.files, LM_SEARCHSTRING,
                                       MPFROM2SHORT(LSS_CASESENSITIVE, LIT_FIRST), MPFROMP(host)));
    if (found >= 0) return found;
    if (found != LIT_NONE) return -1;
    Identity want;
    if (identityOf(lists, host, want)) {
        LONG count = LONGFROMMR(WinSendMsg(lists.files, LM_QUERYITEMCOUNT, MPVOID, MPVOID));
        for (LONG i = 0; i < count && i < PARSE_LIST_MAX; ++i) {
            Identity id;
            if (entryIdentity(lists, i, id) && id.dev == want.dev && id.ino == want.ino) return i;
        }
    }
    return findFile(lists.files, host);
}

bool hasDetail(const Request &r, int32_t index) {
    return r.details != nullptr && static_cast<uint32_t>(index) < r.detailCount;
}

// Whether line `index` can be tagged with the file at `position`: below 256
// by the tag alone; with QUELT_PARSE_WIDE_FILES up to 65535, the high byte
// in the line's detail. A position neither can hold would name another
// file, so such a line is left as it is.
bool canTag(const Request &r, int32_t index, int32_t position) {
    if (static_cast<uint32_t>(position) < TAG_FILE_LIMIT) return true;
    return (r.flags & QUELT_PARSE_WIDE_FILES) && position <= 0xFFFF && hasDetail(r, index);
}

void writeDetail(const Lists &lists, int32_t index, int32_t position, const char *line,
                 size_t length, const Found &f) {
    const Request &r = lists.request;
    if (!hasDetail(r, index)) return;
    QUELT_LINE_DETAIL d = {};
    d.usColumn = f.column;
    d.bFileHigh = static_cast<uint8_t>(position >> 8);
    const char *end = line + length;
    const char *text = skipBlanks(f.text, end);
    d.usText = static_cast<uint16_t>(text - line);
    readSeverity(text, end, d);
    r.details[index] = d;
}

// Recognises line `index` and tags it; *position receives the file's place.
Outcome handleLine(Lists &lists, int32_t index, int32_t *position) {
    char name[PARSE_BUFFER];
    size_t length = 0;
    const char *line = lists.lines.text(index, &length);
    const Request &r = lists.request;
    bool dosNames = lists.dos != nullptr;
    auto test = [&](const char *n, size_t len) {
        return dosNames ? lists.dos->test.test(n, len) : lists.cache.isRegularFile(n, len);
    };
    Found f;
    const char *colon = nullptr;
    bool recognised = recognise(line, length, name, &f.line, test, &colon) == 0;
    if (recognised) {
        f.text = colon + 1;
    } else if (r.flags & QUELT_PARSE_FORMS) {
        recognised =
            parenWithColumn(line, length, name, test, f) || colonForms(line, length, name, test, f);
    }
    if (!recognised) return Outcome::Skipped;
    *position =
        dosNames ? findSameFile(lists, lists.dos->test.host()) : findFile(lists.files, name);
    if (*position < 0) return Outcome::Failed;
    if (canTag(lists.request, index, *position)) {
        lists.lines.tag(index, MakeTag(f.line, static_cast<uint32_t>(*position)));
        writeDetail(lists, index, *position, line, length, f);
    }
    return Outcome::Recognised;
}

// The selected line, then the lines above it nearest first, then those
// below it.
int16_t runPasses(Lists &lists, LONG sIndex, LONG sCount, uint16_t *usStartline,
                  uint16_t *usEndline, uint16_t *usCurrentFile) {
    int32_t position = 0;
    if (handleLine(lists, sIndex, &position) != Outcome::Recognised) return 1;
    if (position > 0xFFFF) return 1; // *usCurrentFile could not hold it
    put(usCurrentFile, position);

    put(usStartline, sIndex);
    for (int32_t i = sIndex - 1; i >= 0; --i) {
        if (handleLine(lists, i, &position) == Outcome::Failed) return 1;
        put(usStartline, i);
    }
    put(usEndline, sIndex);
    for (int32_t i = sIndex + 1; i < sCount; ++i) {
        if (handleLine(lists, i, &position) == Outcome::Failed) return 1;
        put(usEndline, i);
    }
    put(usEndline, sCount);
    return 0;
}

int16_t parseLists(uint32_t hwndErrorBox, uint16_t *usStartline, uint16_t *usEndline,
                   uint32_t hwndFilenames, uint16_t *usCurrentFile, const Request &request) {
    LONG sIndex = LONGFROMMR(WinSendMsg(hwndErrorBox, LM_QUERYSELECTION, MPVOID, MPVOID));
    if (sIndex < 0) return 1;
    LONG sCount = LONGFROMMR(WinSendMsg(hwndErrorBox, LM_QUERYITEMCOUNT, MPVOID, MPVOID));
    // A list longer than the list messages can address is refused, not handled in part.
    if (sIndex >= sCount || sCount > PARSE_LIST_MAX) return 1;

    Lists lists(hwndErrorBox, hwndFilenames, request);
    if (request.flags & QUELT_PARSE_DOS_NAMES) {
        DosState dos(request.drives, lists.cache);
        lists.dos = &dos;
        return runPasses(lists, sIndex, sCount, usStartline, usEndline, usCurrentFile);
    }
    return runPasses(lists, sIndex, sCount, usStartline, usEndline, usCurrentFile);
}

// The request a caller's options make; false when they cannot be used.
bool readRequest(const QUELT_PARSE_OPTIONS *options, Request &r) {
    if (options == nullptr) return true;
    uint32_t size = options->cbSize;
    if (size < offsetof(QUELT_PARSE_OPTIONS, pszDrives)) return false;
    auto has = [size](size_t offset, size_t bytes) { return offset + bytes <= size; };
    r.flags = options->flFlags;
    const char *drives = nullptr;
    if (has(offsetof(QUELT_PARSE_OPTIONS, pszDrives), sizeof options->pszDrives))
        drives = options->pszDrives;
    if (has(offsetof(QUELT_PARSE_OPTIONS, cDetails), sizeof options->cDetails)) {
        r.details = options->pDetails;
        r.detailCount = options->cDetails;
    }
    return dosnames::parse_drive_map(drives ? drives : "", r.drives, nullptr);
}

} // namespace

bool IsRegularFile(const char *name) {
    struct stat st;
    return stat(name, &st) == 0 && S_ISREG(st.st_mode);
}

uint32_t MakeTag(uint16_t errorLine, uint32_t filePosition) {
    return static_cast<uint32_t>(errorLine) | ((filePosition & 0xFFu) << 24);
}

int splitLine(char *inputLine, char *fileName, uint16_t *lineNumber) {
    PlainTest test{nullptr};
    return recognise(inputLine, std::strlen(inputLine), fileName, lineNumber, test);
}

int16_t ParseError(uint32_t hwndErrorBox, uint16_t *usStartline, uint16_t *usEndline,
                   uint32_t hwndFilenames, uint16_t *usCurrentFile, void *pvCompilerOptions,
                   uint32_t *pulAction) {
    (void)pvCompilerOptions;
    (void)pulAction;
    return parseLists(hwndErrorBox, usStartline, usEndline, hwndFilenames, usCurrentFile,
                      Request{});
}

int16_t ParseErrorEx(uint32_t hwndErrorBox, uint16_t *usStartline, uint16_t *usEndline,
                     uint32_t hwndFilenames, uint16_t *usCurrentFile, void *pvCompilerOptions,
                     uint32_t *pulAction, const QUELT_PARSE_OPTIONS *pOptions) {
    (void)pvCompilerOptions;
    (void)pulAction;
    Request request;
    if (!readRequest(pOptions, request)) return 1;
    return parseLists(hwndErrorBox, usStartline, usEndline, hwndFilenames, usCurrentFile, request);
}

extern "C" int16_t PARSEERROR(uint32_t hwndErrorBox, uint16_t *usStartline, uint16_t *usEndline,
                              uint32_t hwndFilenames, uint16_t *usCurrentFile,
                              void *pvCompilerOptions, uint32_t *pulAction) {
    return ParseError(hwndErrorBox, usStartline, usEndline, hwndFilenames, usCurrentFile,
                      pvCompilerOptions, pulAction);
}

extern "C" int16_t PARSEERROREX(uint32_t hwndErrorBox, uint16_t *usStartline, uint16_t *usEndline,
                                uint32_t hwndFilenames, uint16_t *usCurrentFile,
                                void *pvCompilerOptions, uint32_t *pulAction,
                                const QUELT_PARSE_OPTIONS *pOptions) {
    return ParseErrorEx(hwndErrorBox, usStartline, usEndline, hwndFilenames, usCurrentFile,
                        pvCompilerOptions, pulAction, pOptions);
}
