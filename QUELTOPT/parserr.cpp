// parserr.cpp - the error-line parser (full build only): recognises compiler
// messages "file(line) ... :" in the workbench's error list, keeps the
// workbench's file-name list complete and tags each recognised line with its
// line number and file position. Nothing is kept between calls.
#include "parserr.h"

#include "pmwin.h"
#include "queltopt.h"

#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>

namespace {

// The file system is not expected to change during one call, so within a
// call each distinct name is tested once and later lines naming it are
// answered from here. Nothing survives the call.
class FileTestCache {
  public:
    bool isRegularFile(const char *name) noexcept {
        std::string_view key(name);
        if (auto hit = known_.find(key); hit != known_.end()) return hit->second;
        bool regular = statRegular(name);
        try {
            known_.emplace(key, regular);
        } catch (const std::bad_alloc &) {
            // Without room for the entry the name is simply tested again.
        }
        return regular;
    }

    static bool statRegular(const char *name) noexcept {
        struct stat st;
        return stat(name, &st) == 0 && S_ISREG(st.st_mode);
    }

  private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::unordered_map<std::string, bool, Hash, std::equal_to<>> known_;
};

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

int recognise(char *inputLine, char *fileName, uint16_t *lineNumber, FileTestCache *cache) {
    const char *open = std::strchr(inputLine, '(');
    if (open == nullptr || open == inputLine) return 1;
    size_t nameLength = static_cast<size_t>(open - inputLine);
    if (nameLength > PARSE_LINE_MAX) return 1;
    std::memcpy(fileName, inputLine, nameLength);
    fileName[nameLength] = '\0';
    bool exists = cache ? cache->isRegularFile(fileName) : FileTestCache::statRegular(fileName);
    if (!exists) return 1;
    const char *close = std::strchr(open + 1, ')');
    if (close == nullptr) return 1;
    if (std::strchr(close, ':') == nullptr) return 1;
    if (!isNumberText(open + 1, close)) return 1;
    *lineNumber = readLineNumber(open + 1);
    return 0;
}

void put(uint16_t *out, int32_t value) {
    if (out != nullptr) *out = static_cast<uint16_t>(value);
}

// Reads line `index` of the error list, cut to PARSE_LINE_MAX characters.
void readLine(HWND hwndErrorBox, int32_t index, char (&line)[PARSE_BUFFER]) {
    line[0] = '\0';
    WinSendMsg(hwndErrorBox, LM_QUERYITEMTEXT, MPFROM2SHORT(index, PARSE_BUFFER), MPFROMP(line));
    line[PARSE_LINE_MAX] = '\0';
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
    readLine(lists.errors, index, line);
    if (recognise(line, name, &lineNumber, &lists.cache) != 0) return Outcome::Skipped;
    *position = findFile(lists.files, name);
    if (*position < 0) return Outcome::Failed;
    tagLine(lists.errors, index, lineNumber, *position);
    return Outcome::Recognised;
}

} // namespace

uint32_t MakeTag(uint16_t errorLine, uint32_t filePosition) {
    return static_cast<uint32_t>(errorLine) | ((filePosition & 0xFFu) << 24);
}

int splitLine(char *inputLine, char *fileName, uint16_t *lineNumber) {
    return recognise(inputLine, fileName, lineNumber, nullptr);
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
