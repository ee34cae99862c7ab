// parserr.cpp - the error-line parser (full build only): recognises compiler
// messages "file(line) ... :" in the workbench's error list, keeps the
// workbench's file-name list complete and tags each recognised line with its
// line number and file position. Nothing is kept between calls.
#include "parserr.h"

#include "file_test_cache.h"
#include "pmwin.h"
#include "queltopt.h"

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
// ")" after it, a ":" at or after that. The file test is answered by cache
// when there is one (within one PARSEERROR call), else made.
int recognise(const char *line, size_t length, char *fileName, uint16_t *lineNumber,
              FileTestCache *cache) {
    const char *end = line + length;
    const char *open = static_cast<const char *>(std::memchr(line, '(', length));
    if (open == nullptr || open == line) return 1;
    size_t nameLength = static_cast<size_t>(open - line);
    if (nameLength > PARSE_LINE_MAX) return 1;
    std::memcpy(fileName, line, nameLength);
    fileName[nameLength] = '\0';
    bool exists = cache ? cache->isRegularFile(fileName, nameLength) : IsRegularFile(fileName);
    if (!exists) return 1;
    const char *close =
        static_cast<const char *>(std::memchr(open + 1, ')', static_cast<size_t>(end - open - 1)));
    if (close == nullptr) return 1;
    if (std::memchr(close, ':', static_cast<size_t>(end - close)) == nullptr) return 1;
    if (!isNumberText(open + 1, close)) return 1;
    *lineNumber = readLineNumber(open + 1);
    return 0;
}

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

// A position the 8-bit file number cannot hold would name another file, so
// such a line is left as it is.
void tagLine(HWND hwndErrorBox, int32_t index, uint16_t lineNumber, int32_t position) {
    if (static_cast<uint32_t>(position) >= TAG_FILE_LIMIT) return;
    WinSendMsg(hwndErrorBox, LM_SETITEMHANDLE, MPFROMSHORT(index),
               MPFROMLONG(MakeTag(lineNumber, static_cast<uint32_t>(position))));
}

enum class Outcome { Skipped, Recognised, Failed };

struct Lists {
    HWND errors;
    HWND files;
    FileTestCache cache;
};

// Recognises line `index` and tags it; *position receives the file's place.
Outcome handleLine(Lists &lists, int32_t index, int32_t *position) {
    char line[PARSE_BUFFER];
    char name[PARSE_BUFFER];
    uint16_t lineNumber = 0;
    size_t length = readLine(lists.errors, index, line);
    if (recognise(line, length, name, &lineNumber, &lists.cache) != 0) return Outcome::Skipped;
    *position = findFile(lists.files, name);
    if (*position < 0) return Outcome::Failed;
    tagLine(lists.errors, index, lineNumber, *position);
    return Outcome::Recognised;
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
    return recognise(inputLine, std::strlen(inputLine), fileName, lineNumber, nullptr);
}

int16_t ParseError(uint32_t hwndErrorBox, uint16_t *usStartline, uint16_t *usEndline,
                   uint32_t hwndFilenames, uint16_t *usCurrentFile, void *pvCompilerOptions,
                   uint32_t *pulAction) {
    (void)pvCompilerOptions;
    (void)pulAction;
    LONG sIndex = LONGFROMMR(WinSendMsg(hwndErrorBox, LM_QUERYSELECTION, MPVOID, MPVOID));
    if (sIndex < 0) return 1;
    LONG sCount = LONGFROMMR(WinSendMsg(hwndErrorBox, LM_QUERYITEMCOUNT, MPVOID, MPVOID));
    // A list longer than the list messages can address is refused, not handled in part.
    if (sIndex >= sCount || sCount > PARSE_LIST_MAX) return 1;

    Lists lists{hwndErrorBox, hwndFilenames, {}};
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

extern "C" int16_t PARSEERROR(uint32_t hwndErrorBox, uint16_t *usStartline, uint16_t *usEndline,
                              uint32_t hwndFilenames, uint16_t *usCurrentFile,
                              void *pvCompilerOptions, uint32_t *pulAction) {
    return ParseError(hwndErrorBox, usStartline, usEndline, hwndFilenames, usCurrentFile,
                      pvCompilerOptions, pulAction);
}
