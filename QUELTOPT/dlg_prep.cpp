// dlg_prep.cpp - the Preprocessor Options dialog (DLG_PREP, PREPPROC).
//
// Three multi-line editors show the include directories, the macros to
// define and the macros to undefine, one list entry a line. OK reads each
// editor back line by line, a line with its line break into one entry; lines
// beyond a list's capacity are dropped. The editors have no text limit, so a
// line longer than an entry is cut: its text is shortened and its line break
// kept, so that it stays one line when the dialog shows the list again.
#include "common.h"
#include "dialogs.h"
#include "state.h"

#include <cstring>

namespace {

struct ListBinding {
    ULONG id;
    char (*entries)[PREP_ENTRY_SIZE];
    SHORT *count;
    SHORT capacity;
};

const ListBinding kLists[] = {
    {ID_PrepIncludeDir, PrepIncludeDir, &PrepInclCount, PREP_INCL_MAX},
    {ID_PrepDefines, PrepDefines, &PrepDefCount, PREP_DEF_MAX},
    {ID_PrepUndefines, PrepUndefines, &PrepUnDefCount, PREP_UNDEF_MAX},
};

LONG LineCount(HWND mle) {
    return LONGFROMMR(WinSendMsg(mle, MLM_QUERYLINECOUNT, MPVOID, MPVOID));
}

// Start of a line; the line number equal to the line count gives the end of
// the text.
LONG CharFromLine(HWND mle, LONG line) {
    return LONGFROMMR(WinSendMsg(mle, MLM_CHARFROMLINE, MPFROMLONG(line), MPVOID));
}

void Select(HWND mle, LONG from, LONG to) {
    WinSendMsg(mle, MLM_SETSEL, MPFROMLONG(from), MPFROMLONG(to));
}

// Copies the selection from..to into buf, cut to size. The editor may count
// a line break as one position and hand it out as CR LF, so a selection of n
// positions can yield a character more; callers leave room for it.
void CopyRange(HWND mle, LONG from, LONG to, char *buf, std::size_t size) {
    buf[0] = '\0';
    Select(mle, from, to);
    WinSendMsg(mle, MLM_QUERYSELTEXT, MPFROMP(buf), MPFROMLONG(size));
    buf[size - 1] = '\0';
}

// The line break that ends the line from..to: CR LF, a lone LF or CR, or
// none for a last line without one.
const char *LineBreak(HWND mle, LONG from, LONG to) {
    char tail[8];
    CopyRange(mle, to - 2 < from ? from : to - 2, to, tail, sizeof tail);
    std::size_t n = std::strlen(tail);
    if (n >= 2 && tail[n - 2] == '\r' && tail[n - 1] == '\n') return "\r\n";
    if (n >= 1 && tail[n - 1] == '\n') return "\n";
    if (n >= 1 && tail[n - 1] == '\r') return "\r";
    return "";
}

bool EndsWith(const char *text, const char *end) {
    std::size_t n = std::strlen(text), e = std::strlen(end);
    return n >= e && std::memcmp(text + n - e, end, e) == 0;
}

// One editor line into a list entry, with its line break. A line longer
// than the entry keeps its first characters and its line break, so that the
// entry is still one line when the list is shown again.
void ReadLine(HWND mle, LONG from, LONG to, char *entry) {
    char line[PREP_ENTRY_SIZE + 2];
    LONG last = to < from ? from : to;
    if (last - from > PREP_ENTRY_SIZE - 1) last = from + PREP_ENTRY_SIZE - 1;
    CopyRange(mle, from, last, line, sizeof line);
    const char *brk = LineBreak(mle, from, to);
    std::size_t n = std::strlen(line);
    if (n > PREP_ENTRY_SIZE - 1 || !EndsWith(line, brk)) {
        std::size_t room = PREP_ENTRY_SIZE - 1 - std::strlen(brk);
        if (n > room) n = room;
        line[n] = '\0';
        std::strcat(line, brk);
    }
    std::memcpy(entry, line, std::strlen(line) + 1);
}

SHORT Bounded(SHORT count, SHORT capacity) {
    if (count < 0) return 0;
    return count > capacity ? capacity : count;
}

void FillEditor(HWND hwndDlg, const ListBinding &list) {
    HWND mle = WinWindowFromID(hwndDlg, list.id);
    SHORT count = Bounded(*list.count, list.capacity);
    for (SHORT i = 0; i < count; ++i) {
        char entry[PREP_ENTRY_SIZE];
        std::size_t n = strnlen(list.entries[i], PREP_ENTRY_SIZE - 1);
        std::memcpy(entry, list.entries[i], n);
        entry[n] = '\0';
        LONG at = CharFromLine(mle, i);
        Select(mle, at, at);
        WinSendMsg(mle, MLM_INSERT, MPFROMP(entry), MPVOID);
    }
}

void ReadEditor(HWND hwndDlg, const ListBinding &list) {
    HWND mle = WinWindowFromID(hwndDlg, list.id);
    LONG lines = LineCount(mle);
    SHORT count = static_cast<SHORT>(lines > list.capacity ? list.capacity : lines < 0 ? 0 : lines);
    for (SHORT i = 0; i < count; ++i)
        ReadLine(mle, CharFromLine(mle, i), CharFromLine(mle, i + 1), list.entries[i]);
    *list.count = count;
}

void EmptyEditor(HWND hwndDlg, const ListBinding &list) {
    HWND mle = WinWindowFromID(hwndDlg, list.id);
    Select(mle, CharFromLine(mle, 0), CharFromLine(mle, LineCount(mle)));
    WinSendMsg(mle, MLM_CLEAR, MPVOID, MPVOID);
}

void Init(HWND hwndDlg) {
    for (const ListBinding &list : kLists)
        FillEditor(hwndDlg, list);
}

// The three listing destinations exclude each other; all may be off.
void Click(HWND hwndDlg, ULONG id) {
    if (id < ID_boolLstFile || id > ID_boolListSONL) return;
    if (QueryDlgCheck(hwndDlg, id) != 1) return;
    for (ULONG other = ID_boolLstFile; other <= ID_boolListSONL; ++other)
        if (other != id) SetDlgCheck(hwndDlg, other, 0);
}

void Store(HWND hwndDlg) {
    for (const ListBinding &list : kLists)
        ReadEditor(hwndDlg, list);
}

// The entries' texts stay; they are no longer counted.
void Defaults(HWND hwndDlg) {
    for (const ListBinding &list : kLists)
        EmptyEditor(hwndDlg, list);
}

} // namespace

const OptionDialog kPreprocessorDialog = {.dialog = quelt::Dialog::Prep,
                                          .init = Init,
                                          .click = Click,
                                          .store = Store,
                                          .defaults = Defaults};

QUELT_OPTION_DIALOG_PROC(PREPPROC, kPreprocessorDialog)
