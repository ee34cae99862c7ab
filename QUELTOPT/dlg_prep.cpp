// dlg_prep.cpp - the Preprocessor Options dialog (template 700, PREPPROC).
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

constexpr ULONG ID_LSTFILE = 702;
constexpr ULONG ID_LISTSONL = 704;

const CheckBinding kChecks[] = {
    {702, &boolLstFile},     {703, &boolListSOWL},    {704, &boolListSONL},
    {705, &boolPrepComment}, {706, &boolPrepExclude}, {707, &boolPrepUndAll},
};

struct ListBinding {
    ULONG id;
    char (*entries)[PREP_ENTRY_SIZE];
    SHORT *count;
    SHORT capacity;
};

const ListBinding kLists[] = {
    {708, PrepIncludeDir, &PrepInclCount, PREP_INCL_MAX},
    {709, PrepDefines, &PrepDefCount, PREP_DEF_MAX},
    {710, PrepUndefines, &PrepUnDefCount, PREP_UNDEF_MAX},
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

// Copies the characters from..to into buf; the caller keeps to - from below
// size. The size also goes along, for an editor that can bound the copy.
void CopyRange(HWND mle, LONG from, LONG to, char *buf, std::size_t size) {
    buf[0] = '\0';
    Select(mle, from, to);
    WinSendMsg(mle, MLM_QUERYSELTEXT, MPFROMP(buf), MPFROMLONG(size));
    buf[size - 1] = '\0';
}

// The line break at the end of the characters from..to, if any.
const char *LineBreak(HWND mle, LONG from, LONG to) {
    char tail[3];
    CopyRange(mle, to - 2 < from ? from : to - 2, to, tail, sizeof tail);
    std::size_t n = std::strlen(tail);
    if (n == 2 && tail[0] == '\r' && tail[1] == '\n') return "\r\n";
    if (n >= 1 && (tail[n - 1] == '\n' || tail[n - 1] == '\r'))
        return tail[n - 1] == '\n' ? "\n" : "\r";
    return "";
}

void ReadLine(HWND mle, LONG from, LONG to, char *entry) {
    if (to < from) to = from;
    if (to - from < PREP_ENTRY_SIZE) {
        CopyRange(mle, from, to, entry, PREP_ENTRY_SIZE);
        return;
    }
    const char *brk = LineBreak(mle, from, to);
    std::size_t room = PREP_ENTRY_SIZE - std::strlen(brk);
    CopyRange(mle, from, from + static_cast<LONG>(room) - 1, entry, room);
    std::strcat(entry, brk);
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

void InitDialog(HWND hwndDlg) {
    PlaceSubDialog(hwndDlg);
    ShowChecks(hwndDlg, kChecks);
    for (const ListBinding &list : kLists)
        FillEditor(hwndDlg, list);
    PrepActive = 1;
}

// The three listing destinations exclude each other; all may be off.
void ClickListing(HWND hwndDlg, ULONG id) {
    if (QueryDlgCheck(hwndDlg, id) != 1) return;
    for (ULONG other = ID_LSTFILE; other <= ID_LISTSONL; ++other)
        if (other != id) SetDlgCheck(hwndDlg, other, 0);
}

void Store(HWND hwndDlg) {
    StoreChecks(hwndDlg, kChecks);
    for (const ListBinding &list : kLists)
        ReadEditor(hwndDlg, list);
}

void Defaults(HWND hwndDlg) {
    for (const CheckBinding &row : kChecks)
        *row.value = 0;
    ShowChecks(hwndDlg, kChecks);
    for (const ListBinding &list : kLists)
        EmptyEditor(hwndDlg, list);
    // The entries' texts stay; they are no longer counted.
    for (const ListBinding &list : kLists)
        *list.count = 0;
}

const SubDialog kButtons = {&PrepActive, Store, Defaults};

} // namespace

MRESULT PREPPROC(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        InitDialog(hwndDlg);
        return 0;
    case WM_CONTROL:
        if (IsClick(mp1) && ControlId(mp1) >= ID_LSTFILE && ControlId(mp1) <= ID_LISTSONL)
            ClickListing(hwndDlg, ControlId(mp1));
        return 0;
    case WM_COMMAND:
        return SubDialogCommand(hwndDlg, mp1, kButtons);
    }
    return WinDefDlgProc(hwndDlg, msg, mp1, mp2);
}
