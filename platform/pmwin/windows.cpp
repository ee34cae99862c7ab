// windows.cpp - the behaviour core: the window table, dialogs and their
// modal runs, controls and their messages, and what a person's input does.
//
// A click's effect comes from one table indexed by the control's kind
// (kKinds below); presenters and scripts reach it only through click(),
// type(), escape() and selectText().
#include "codepage.h"
#include "core.h"
#include "resources.h"

#include <algorithm>
#include <cstring>

namespace pmwin {
namespace {

// Handles start well above 0, so 0 can stand for "no window" in parent, titleBar and the results
// of lookups such as WinWindowFromID.
constexpr HWND kFirstHandle = 0x100;
constexpr LONG kEntryFieldDefaultLimit = 32; // until EM_SETTEXTLIMIT

// The windows that exist, in the order of their handles. Handles count up
// and are never reused, so a window made is appended and the table stays
// sorted: a handle is found by binary search among the windows that exist,
// and a destroyed window leaves no slot behind. Each window lives in its own
// allocation, so references to a Window stay valid while others are
// created. Constant-initialised, so it is there before any static
// constructor runs.
constinit std::vector<std::unique_ptr<Window>> windowTable;
constinit HWND nextHandle = kFirstHandle;
// The dialogs that exist, dismissed or not, in the order they were made: a
// few at a time, however many a process has run.
constinit std::vector<HWND> dialogList;

// Compares a table entry with a bare handle, the argument order std::lower_bound uses in
// findWindow.
bool handleBefore(const std::unique_ptr<Window> &w, HWND hwnd) {
    return w->hwnd < hwnd;
}

/* What a person's click on each kind of control does. */
enum class Notice : uint8_t { None, Command, Control };
// One row says how a kind of control reacts to input. A kind can change its own state (toggles,
// selects) and also tell the dialog (notice); click() does both from the row, so a new kind needs
// a row here rather than a new branch there.
struct KindRule {
    bool clickable; // a button: clicks, and the arrow keys move between these
    bool toggles;   // automatic check box
    bool selects;   // automatic radio button
    Notice notice;
    bool typed;     // takes text from the keyboard
    bool focusable; // can have the keyboard
};
constexpr KindRule kKinds[] = {
    /* PushButton      */ {true, false, false, Notice::Command, false, true},
    /* CheckBox        */ {true, false, false, Notice::Control, false, true},
    /* AutoCheckBox    */ {true, true, false, Notice::Control, false, true},
    /* RadioButton     */ {true, false, false, Notice::Control, false, true},
    /* AutoRadioButton */ {true, false, true, Notice::Control, false, true},
    /* GroupBox        */ {false, false, false, Notice::None, false, false},
    /* Label           */ {false, false, false, Notice::None, false, false},
    /* EntryField      */ {false, false, false, Notice::None, true, true},
    /* Editor          */ {false, false, false, Notice::None, true, true},
    /* ListBox         */ {false, false, false, Notice::None, false, true},
};
// Checks the number of rows only, and relies on ListBox being the last enumerator. Rows swapped
// against the enum would still compile and give controls each other's behaviour, so the order has
// to be kept by hand.
static_assert(std::size(kKinds) == static_cast<size_t>(ControlKind::ListBox) + 1);

// Meaningful for windows of kind Control only: the callers get w through controlOrNull or from a
// dialog's children first.
const KindRule &rule(const Window &w) {
    return kKinds[static_cast<size_t>(w.control)];
}

bool isRadio(const Window &w) {
    return w.kind == WindowKind::Control &&
           (w.control == ControlKind::RadioButton || w.control == ControlKind::AutoRadioButton);
}
bool isCheckable(const Window &w) {
    return w.kind == WindowKind::Control && (w.control == ControlKind::CheckBox ||
                                             w.control == ControlKind::AutoCheckBox || isRadio(w));
}

/* A group starts at a control with WS_GROUP or at a group box. */
bool startsGroup(const Window &w) {
    // With children GroupBox, R1, R2 and then OK with WS_GROUP, there are two groups: the box with
    // R1 and R2, and OK alone.
    return (w.style & WS_GROUP) || w.control == ControlKind::GroupBox;
}

/* The controls of w's group, in tab order, the head first. */
std::vector<Window *> groupOf(Window &w) {
    std::vector<Window *> out;
    Window *dlg = findWindow(w.parent);
    if (!dlg) return out;
    auto &kids = dlg->children;
    auto at = std::find(kids.begin(), kids.end(), w.hwnd);
    if (at == kids.end()) return out;
    auto head = at;
    // Walks back to the nearest group start. If no control before w starts a group, the first
    // child serves as the head. Children are made and erased together with their parent, so the
    // lookups here find a window.
    while (head != kids.begin() && !startsGroup(*findWindow(*head)))
        --head;
    for (auto it = head; it != kids.end(); ++it) {
        Window *c = findWindow(*it);
        // The head is exempt from this test, since it usually starts a group itself and would end
        // the loop at once.
        if (it != head && startsGroup(*c)) break;
        out.push_back(c);
    }
    return out;
}

// Stays silent when nothing changes, so setting a button to the state it already has causes no
// presenter call.
void setCheck(Window &w, bool on) {
    if (w.checked == on) return;
    w.checked = on;
    notify(w, CHG_CHECK);
}

/* An automatic radio button selected: the rest of its group goes off. */
void selectRadio(Window &w) {
    // The others go off before w goes on, so a presenter that reads the states during these
    // notifications does not find two buttons checked. A w that is already checked still clears
    // the rest.
    for (Window *c : groupOf(w))
        if (c != &w && isRadio(*c)) setCheck(*c, false);
    setCheck(w, true);
}

// A final newline opens another line: "a" has 1 line, "a\n" has 2, and empty text has 0. Counting
// '\n' is enough because editor text is stored without '\r'.
LONG lineCount(const std::string &t) {
    if (t.empty()) return 0;
    return static_cast<LONG>(std::count(t.begin(), t.end(), '\n')) + 1;
}

LONG lineStart(const std::string &t, LONG line) {
    if (line <= 0) return 0;
    LONG n = 0;
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] == '\n' && ++n == line) return static_cast<LONG>(i + 1);
    return static_cast<LONG>(t.size());
}

LONG clampPos(const std::string &t, LONG p) {
    return std::clamp<LONG>(p, 0, static_cast<LONG>(t.size()));
}

/* Text as typed: cut at the control's limit. */
std::string cutToLimit(const Window &w, std::string text) {
    // A negative limit means no limit. The limit counts bytes: with 32, a text of 40 bytes keeps
    // its first 32.
    if (w.textLimit >= 0 && text.size() > static_cast<size_t>(w.textLimit))
        text.resize(static_cast<size_t>(w.textLimit));
    return text;
}

// Cuts to fit and always terminates when there is a buffer with room. The result leaves out the
// terminator: "hello" into 4 bytes stores "hel" and returns 3.
LONG copyOut(const std::string &s, LONG size, char *buf) {
    if (!buf || size <= 0) return 0;
    size_t n = std::min(s.size(), static_cast<size_t>(size - 1));
    std::memcpy(buf, s.data(), n);
    buf[n] = '\0';
    return static_cast<LONG>(n);
}

MRESULT editorMessage(Window &w, ULONG msg, MPARAM mp1, MPARAM mp2) {
    std::string &t = w.text;
    // The anchor may lie after the cursor when text was selected backwards, so edits work on the
    // ordered pair lo..hi. Both must stay within the text, because they are used as offsets below
    // without another check; code here that replaces the text therefore also resets them.
    LONG lo = std::min(w.selAnchor, w.selCursor), hi = std::max(w.selAnchor, w.selCursor);
    switch (msg) {
    case MLM_SETTEXTLIMIT:
        // Text already longer than the new limit is left as it is; the limit is applied when text
        // is typed or inserted.
        w.textLimit = static_cast<LONG>(LONGFROMMP(mp1));
        notify(w, CHG_LIMIT);
        return TRUE;
    case MLM_QUERYLINECOUNT:
        return static_cast<MRESULT>(lineCount(t));
    case MLM_QUERYTEXTLENGTH:
        return t.size();
    case MLM_CHARFROMLINE: {
        LONG line = static_cast<LONG>(LONGFROMMP(mp1));
        // A negative line number asks for the line the cursor is on, found by counting the
        // newlines before it.
        if (line < 0)
            line = static_cast<LONG>(std::count(t.begin(), t.begin() + w.selCursor, '\n'));
        return static_cast<MRESULT>(lineStart(t, line));
    }
    case MLM_SETSEL:
        w.selAnchor = clampPos(t, static_cast<LONG>(LONGFROMMP(mp1)));
        w.selCursor = clampPos(t, static_cast<LONG>(LONGFROMMP(mp2)));
        notify(w, CHG_SELECTION);
        return TRUE;
    case MLM_INSERT: {
        const char *p = static_cast<const char *>(PVOIDFROMMP(mp1));
        std::string add = editorImport(p ? p : "");
        if (w.textLimit >= 0) {
            // Room is what the limit leaves once the selection is gone: limit 10, text 8,
            // selection 3 leaves 5 bytes kept and room for 5. The inner min stops the unsigned
            // subtraction from wrapping when the text is already over its limit, and room is then
            // 0.
            size_t room = static_cast<size_t>(w.textLimit) -
                          std::min(static_cast<size_t>(w.textLimit), t.size() - (hi - lo));
            if (add.size() > room) add.resize(room);
        }
        // Replaces the selection, or inserts at the cursor when lo equals hi. The selection then
        // collapses behind the new text, and the result is the number of bytes stored after line
        // ends were converted and the limit applied.
        t.replace(static_cast<size_t>(lo), static_cast<size_t>(hi - lo), add);
        w.selAnchor = w.selCursor = lo + static_cast<LONG>(add.size());
        notify(w, CHG_TEXT | CHG_SELECTION);
        return add.size();
    }
    case MLM_QUERYSELTEXT: {
        char *buf = static_cast<char *>(PVOIDFROMMP(mp1));
        if (!buf) return 0;
        std::string sel = editorExport(
            std::string_view(t).substr(static_cast<size_t>(lo), static_cast<size_t>(hi - lo)));
        ULONG size = LONGFROMMP(mp2);
        if (size == 0) {
            std::memcpy(buf, sel.c_str(), sel.size() + 1);
            return sel.size();
        }
        return static_cast<MRESULT>(copyOut(sel, static_cast<LONG>(size), buf));
    }
    case MLM_CLEAR:
        t.erase(static_cast<size_t>(lo), static_cast<size_t>(hi - lo));
        w.selAnchor = w.selCursor = lo;
        notify(w, CHG_TEXT | CHG_SELECTION);
        return static_cast<MRESULT>(hi - lo);
    default:
        return 0;
    }
}

// Finds a dialog whether or not it has been dismissed, in spite of the name. Callers that need it
// still open must test dismissed themselves, as escape() and help() do.
Window *openDialog(HWND hwnd) {
    Window *w = findWindow(hwnd);
    return w && w->kind == WindowKind::Dialog ? w : nullptr;
}

// Builds the names used in refusals, such as "control 101 of dialog 5". The call to itself goes
// one level up and ends there, as openDialog yields only dialogs. A dialog without a template is
// named with id 0.
std::string describe(const Window &w) {
    if (w.kind == WindowKind::Dialog) return "dialog " + std::to_string(w.tmpl ? w.tmpl->id : 0);
    std::string s = "control " + std::to_string(w.id);
    if (Window *d = openDialog(w.parent)) s += " of " + describe(*d);
    return s;
}

/* Why a person cannot reach this control now, or empty. */
std::string unreachable(const Window &ctl) {
    // The dialog's state is tested before the control's own, so the reason names the outermost
    // obstacle. Visibility is not part of this test; focusable() adds it for the keyboard.
    Window *dlg = findWindow(ctl.parent);
    if (!dlg) return describe(ctl) + " belongs to no window";
    if (dlg->kind == WindowKind::Dialog && dlg->dismissed) return describe(*dlg) + " is not open";
    if (!dlg->enabled) return describe(*dlg) + " is disabled";
    if (!ctl.enabled) return describe(ctl) + " is disabled";
    return {};
}

Window *controlOrNull(HWND hwnd) {
    Window *w = findWindow(hwnd);
    return w && w->kind == WindowKind::Control ? w : nullptr;
}

// Links the child to its parent but not the parent to the child: the caller must add the handle to
// children or titleBar, or collectTree will miss it and the child will outlive its parent.
HWND createChild(Window &parent, WindowKind kind, ULONG id) {
    Window &c = createWindow(kind);
    c.id = id;
    c.parent = parent.hwnd;
    c.visible = true;
    return c.hwnd;
}

/* A dialog stays within the free area of the screen: it is moved inside
 * every edge it would cross; one larger than the area keeps its upper-left
 * corner (title bar and system menu) inside. */
void keepInside(RECTL &r, const RECTL &area) {
    const LONG cx = r.xRight - r.xLeft, cy = r.yTop - r.yBottom;
    // In an area from 0 to 800, a dialog 200 wide at 700 moves to 600. The left edge is applied
    // last and so wins when the dialog is too wide.
    const LONG x = std::max(std::min(r.xLeft, area.xRight - cx), area.xLeft);
    // Y grows upwards, so here the top edge is applied last: a dialog 700 high in an area from 0
    // to 600 gets its bottom at -100 and its top at 600.
    const LONG y = std::min(std::max(r.yBottom, area.yBottom), area.yTop - cy);
    r = RECTL{x, y, x + cx, y + cy};
}

} // namespace

// ---- Window table ----

Window *findWindow(HWND hwnd) {
    // lower_bound gives the first handle not below hwnd, which may be another window: with 0x101
    // destroyed, a search for it stops at 0x102. Hence the comparison for equality. Handle 0 is
    // never found.
    auto at = std::lower_bound(windowTable.begin(), windowTable.end(), hwnd, handleBefore);
    return at != windowTable.end() && (*at)->hwnd == hwnd ? at->get() : nullptr;
}

size_t windowTableSlots() {
    // A dialog is counted in both lists: one with three controls adds 6, made up of itself, its
    // title bar, the controls and its entry in dialogList. The sum falls back once the dialog is
    // destroyed.
    return windowTable.size() + dialogList.size();
}

Window &createWindow(WindowKind kind) {
    auto w = std::make_unique<Window>();
    // The handle is taken and the window appended in the same call, which is what keeps the table
    // sorted for findWindow.
    w->hwnd = nextHandle++;
    w->kind = kind;
    if (kind == WindowKind::Dialog) dialogList.push_back(w->hwnd);
    windowTable.push_back(std::move(w));
    return *windowTable.back();
}

namespace {
/* hwnd and everything below it. */
void collectTree(const Window &w, std::vector<HWND> &out) {
    out.push_back(w.hwnd);
    for (HWND k : w.children)
        if (Window *c = findWindow(k)) collectTree(*c, out);
    // The title bar is not among the children, so it needs its own step. Windows that merely name
    // this one as owner are not followed and survive it.
    if (w.titleBar)
        if (Window *t = findWindow(w.titleBar)) collectTree(*t, out);
}
} // namespace

void eraseWindow(HWND hwnd) {
    Window *w = findWindow(hwnd);
    if (!w) return;
    std::vector<HWND> gone;
    // The handles are collected before anything is erased, because the walk needs the windows
    // still in the table. Sorting them lets each table be cleaned in one pass with a binary search
    // per entry. The presenter is not told here; callers do that first.
    collectTree(*w, gone);
    std::sort(gone.begin(), gone.end());
    auto isGone = [&gone](HWND h) { return std::binary_search(gone.begin(), gone.end(), h); };
    std::erase_if(dialogList, isGone);
    std::erase_if(windowTable, [&](const std::unique_ptr<Window> &x) { return isGone(x->hwnd); });
}

// The presenter gets only the handle and the CHG_ bits and can read the new values through
// state(), so fields must be changed before this is called.
void notify(Window &w, ULONG what) {
    presenter().changed(w.hwnd, what);
}

std::string editorImport(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Turns "\r\n" and a lone '\r' into one '\n' each: "a\r\nb\rc" becomes "a\nb\nc". Text stored
    // in an editor passes through here, which lets line counting and selection offsets treat a
    // line end as one character.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string editorExport(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    // The reverse of editorImport for text handed to a program: each '\n' becomes "\r\n", so
    // "a\nb" grows from 3 bytes to 4.
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

MRESULT controlMessage(Window &w, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (w.control == ControlKind::Editor) return editorMessage(w, msg, mp1, mp2);
    switch (msg) {
    case BM_SETCHECK: {
        if (!isCheckable(w)) return 0;
        // The old state is read before the change because it is the message's result.
        bool was = w.checked, on = SHORT1FROMMP(mp1) != 0;
        // Keeps an automatic radio group to one checked button whoever sets it.
        if (on && w.control == ControlKind::AutoRadioButton)
            selectRadio(w);
        else
            setCheck(w, on);
        return was;
    }
    case BM_QUERYCHECK:
        return isCheckable(w) && w.checked;
    case BM_QUERYCHECKINDEX: {
        if (!isRadio(w)) return static_cast<MRESULT>(static_cast<ULONG>(-1));
        auto group = groupOf(w);
        for (size_t i = 0; i < group.size(); ++i)
            if (isRadio(*group[i]) && group[i]->checked) return i;
        return static_cast<MRESULT>(static_cast<ULONG>(-1));
    }
    case EM_SETTEXTLIMIT:
        if (w.control != ControlKind::EntryField) return FALSE;
        // The limit comes from the low 16 bits of mp1, so it cannot be negative and EntryField
        // cannot be made unlimited this way.
        w.textLimit = SHORT1FROMMP(mp1);
        notify(w, CHG_LIMIT);
        return TRUE;
    default:
        return 0;
    }
}

// ---- What presenters read ----

WindowState state(HWND hwnd) {
    // A copy, which stays valid after the window is gone. An unknown handle gives a default
    // WindowState.
    WindowState s;
    Window *w = findWindow(hwnd);
    if (!w) return s;
    s.hwnd = w->hwnd;
    s.kind = w->kind;
    s.control = w->control;
    s.id = w->id;
    s.parent = w->parent;
    s.owner = w->owner;
    s.text = w->text;
    s.enabled = w->enabled;
    s.visible = w->visible;
    s.checked = w->checked;
    s.dismissed = w->dismissed;
    s.textLimit = w->textLimit;
    s.selAnchor = w->selAnchor;
    s.selCursor = w->selCursor;
    s.rect = w->rect;
    s.templateId = w->tmpl ? w->tmpl->id : 0;
    // A control has no template of its own, so its code page comes from the dialog it belongs to.
    const Window *dlg = w->kind == WindowKind::Dialog ? w : findWindow(w->parent);
    if (dlg && dlg->tmpl) s.codepage = dialogCodePage(dlg->tmpl->codepage);
    return s;
}

bool isWindow(HWND hwnd) {
    return findWindow(hwnd) != nullptr;
}

bool isDismissed(HWND dlg) {
    Window *w = openDialog(dlg);
    // A handle that is unknown or not a dialog's counts as dismissed, so a loop waiting for this
    // to become true also ends when the window is gone.
    return !w || w->dismissed;
}

std::vector<HWND> openDialogs() {
    std::vector<HWND> out;
    for (HWND d : dialogList)
        if (Window *w = findWindow(d); w && !w->dismissed) out.push_back(d);
    return out;
}

void dismissAllDialogs() {
    // Walks a copy of the handles, so changes to dialogList during the notifications do not
    // disturb the loop. A handle that has vanished meanwhile is refused by WinDismissDlg.
    for (HWND d : openDialogs())
        WinDismissDlg(d, DID_ERROR);
}

bool canInteract(HWND ctl) {
    Window *w = controlOrNull(ctl);
    return w && unreachable(*w).empty();
}

// ---- Actions of input ----

std::string click(HWND hwnd) {
    Window *w = controlOrNull(hwnd);
    if (!w) return "no such control";
    if (std::string why = unreachable(*w); !why.empty()) return why;
    const KindRule &r = rule(*w);
    if (!r.clickable) return describe(*w) + " cannot be clicked";
    // The check state changes before the dialog hears of the click, so a procedure that queries
    // the button while handling WM_CONTROL sees the new state.
    if (r.toggles) setCheck(*w, !w->checked);
    if (r.selects) selectRadio(*w);
    // The parent is saved and w is not touched after a message is sent, since the procedure may do
    // anything with its windows. An empty result means the click was delivered, not that the
    // procedure acted on it.
    HWND dlg = w->parent;
    if (r.notice == Notice::Command) {
        ULONG msg = (w->style & BS_HELP) ? WM_HELP : WM_COMMAND;
        WinSendMsg(dlg, msg, MPFROMSHORT(w->id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    } else if (r.notice == Notice::Control) {
        WinSendMsg(dlg, WM_CONTROL, MPFROM2SHORT(w->id, BN_CLICKED), MPFROMLONG(hwnd));
    }
    return {};
}

std::string type(HWND hwnd, std::string_view text) {
    Window *w = controlOrNull(hwnd);
    if (!w) return "no such control";
    if (std::string why = unreachable(*w); !why.empty()) return why;
    if (!rule(*w).typed) return describe(*w) + " takes no text";
    if (w->control == ControlKind::Editor && (w->style & MLS_READONLY))
        return describe(*w) + " is read-only";
    std::string t = w->control == ControlKind::Editor ? editorImport(text) : std::string(text);
    // Typing replaces the whole text rather than adding to it, and leaves the cursor at the end.
    // Line ends are converted before the cut, so the limit applies to the stored form.
    w->text = cutToLimit(*w, std::move(t));
    w->selAnchor = w->selCursor = static_cast<LONG>(w->text.size());
    notify(*w, CHG_TEXT | CHG_SELECTION);
    return {};
}

std::string escape(HWND hwnd) {
    Window *d = openDialog(hwnd);
    if (!d) return "no such dialog";
    if (d->dismissed) return describe(*d) + " is not open";
    if (!d->enabled) return describe(*d) + " is disabled";
    // Only asks: the dialog stays open if its procedure handles the command itself. Passed on to
    // WinDefDlgProc, it dismisses the dialog with DID_CANCEL.
    WinSendMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
    return {};
}

std::string help(HWND hwnd, HWND focus) {
    Window *d = openDialog(hwnd);
    if (!d) return "no such dialog";
    if (d->dismissed) return describe(*d) + " is not open";
    if (!d->enabled) return describe(*d) + " is disabled";
    Window *f = controlOrNull(focus);
    // A focus control in another window, or none, is sent as id 0.
    ULONG id = f && f->parent == hwnd ? f->id : 0;
    WinSendMsg(hwnd, WM_HELP, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
    return {};
}

std::string resized(HWND hwnd, LONG cx, LONG cy) {
    Window *d = openDialog(hwnd);
    if (!d) return "no such dialog";
    // The upper-left corner stays put and the lower edge moves, as y grows upwards: with yTop 400
    // and cy 300, yBottom becomes 100. No notification goes out.
    d->rect.xRight = d->rect.xLeft + cx;
    d->rect.yBottom = d->rect.yTop - cy;
    return {};
}

std::string selectText(HWND hwnd, LONG anchor, LONG cursor) {
    Window *w = controlOrNull(hwnd);
    if (!w || w->control != ControlKind::Editor) return "no such editor";
    if (std::string why = unreachable(*w); !why.empty()) return why;
    WinSendMsg(hwnd, MLM_SETSEL, MPFROMLONG(anchor), MPFROMLONG(cursor));
    return {};
}

namespace {

/* The list box of an open dialog that a person can reach, or why not. */
std::string reachableList(HWND hwnd, Window *&w) {
    // w is set even when a reason is returned and may then be null, so callers use it only after
    // an empty result.
    w = controlOrNull(hwnd);
    if (!w || !w->list || w->control != ControlKind::ListBox) return "no such list";
    return unreachable(*w);
}

void notifyList(const Window &w, USHORT code) {
    WinSendMsg(w.parent, WM_CONTROL, MPFROM2SHORT(w.id, code), MPFROMLONG(w.hwnd));
}

} // namespace

std::string selectItem(HWND hwnd, LONG index) {
    Window *w = nullptr;
    if (std::string why = reachableList(hwnd, w); !why.empty()) return why;
    const LONG count = static_cast<LONG>(w->list->items.size());
    // Index counts from 0 but the message counts from 1: index 3 in a list of 3 is reported as
    // "has 3 items, no item 4".
    if (index < 0 || index >= count)
        return describe(*w) + " has " + std::to_string(count) + " items, no item " +
               std::to_string(index + 1);
    WinSendMsg(hwnd, LM_SELECTITEM, MPFROMSHORT(index), MPFROMLONG(TRUE));
    notifyList(*w, LN_SELECT);
    return {};
}

std::string enterItem(HWND hwnd) {
    Window *w = nullptr;
    if (std::string why = reachableList(hwnd, w); !why.empty()) return why;
    if (w->list->selected == LIT_NONE) return describe(*w) + " has no selected item";
    notifyList(*w, LN_ENTER);
    return {};
}

// ---- Keyboard: tab stops and groups as the template gives them ----

namespace {

/* Whether a person's keyboard can reach this control now. */
bool focusable(const Window &w) {
    // Labels and group boxes are refused by their kind; the other kinds must also be visible,
    // enabled and in an open, enabled dialog.
    return rule(w).focusable && w.visible && unreachable(w).empty();
}

/* Where Tab lands on control c: the checked button of a radio group stands
 * for its group. */
const Window &tabTarget(Window &c) {
    if (!isRadio(c)) return c;
    for (const Window *m : groupOf(c))
        if (isRadio(*m) && m->checked && focusable(*m)) return *m;
    return c;
}

bool sameGroup(Window &a, const Window &b) {
    // Comparing addresses is enough, as each window has a single allocation for its whole life.
    std::vector<Window *> group = groupOf(a);
    return std::find(group.begin(), group.end(), &b) != group.end();
}

} // namespace

HWND tabStop(HWND dlg, HWND from, bool forward) {
    Window *d = openDialog(dlg);
    if (!d) return 0;
    const std::vector<HWND> &kids = d->children;
    const size_t n = kids.size();
    // A from that is not a child gives at == n and no origin; the search then starts at the first
    // control, or at the last when going backwards.
    const size_t at = static_cast<size_t>(std::find(kids.begin(), kids.end(), from) - kids.begin());
    Window *origin = at < n ? findWindow(kids[at]) : nullptr;
    for (size_t step = 1; step <= n; ++step) {
        const size_t i =
            !origin ? (forward ? step - 1 : n - step) : (forward ? at + step : at + n - step) % n;
        Window &c = *findWindow(kids[i]);
        if (!(c.style & WS_TABSTOP) || !focusable(c)) continue;
        // A radio group is left past its own tab stop.
        if (origin && isRadio(*origin) && isRadio(c) && sameGroup(*origin, c)) continue;
        // WS_TABSTOP was tested on c, while the focus may go to the checked button of its group,
        // which need not have that style.
        return tabTarget(c).hwnd;
    }
    return 0;
}

HWND arrow(HWND from, bool forward) {
    Window *w = controlOrNull(from);
    if (!w || !rule(*w).clickable || !openDialog(w->parent)) return 0;
    std::vector<Window *> group = groupOf(*w);
    const size_t n = group.size();
    const size_t at = static_cast<size_t>(std::find(group.begin(), group.end(), w) - group.begin());
    // Goes round the group and stops before reaching the start again. Group boxes, disabled
    // buttons and hidden ones are passed over.
    for (size_t step = 1; step < n; ++step) {
        Window &c = *group[(at + (forward ? step : n - step)) % n];
        if (!rule(c).clickable || !focusable(c)) continue;
        // The handle is copied first because c may no longer exist after the click.
        const HWND to = c.hwnd;
        if (isRadio(c)) click(to); // the procedure may act on the click
        return to;
    }
    return from; // nowhere to go: the key stays with the button
}

HWND createDialog(HWND hwndOwner, PFNWP proc, HMODULE hmod, ULONG idDlg, void *params) {
    const Resources *res = moduleResources(hmod);
    if (!res) return 0;
    auto found = res->dialogs.find(idDlg);
    if (found == res->dialogs.end()) return 0;
    const DialogTemplate &tmpl = found->second;

    Presenter &p = presenter();
    Window &dlg = createWindow(WindowKind::Dialog);
    HWND hdlg = dlg.hwnd;
    dlg.proc = proc;
    dlg.module = hmod;
    // The window points into the module's resources rather than holding a copy, so those must
    // outlive the dialog.
    dlg.tmpl = &tmpl;
    dlg.owner = hwndOwner;
    dlg.text = tmpl.title;
    dlg.style = tmpl.style;
    Size px = p.dialogSize(tmpl);
    Size unit{kHeadlessUnitCx, kHeadlessUnitCy};
    // Template coordinates are in quarters of a unit across and eighths up. A template 200 wide
    // shown 400 pixels wide gives a unit of 8, so x = 10 lands at 10 * 8 / 4 = 20 pixels. A
    // template without a size uses the headless unit and avoids dividing by zero.
    if (tmpl.cx > 0 && tmpl.cy > 0) unit = Size{px.cx * 4 / tmpl.cx, px.cy * 8 / tmpl.cy};
    dlg.rect = RECTL{tmpl.x * unit.cx / 4, tmpl.y * unit.cy / 8, 0, 0};
    dlg.rect.xRight = dlg.rect.xLeft + px.cx;
    dlg.rect.yTop = dlg.rect.yBottom + px.cy;
    keepInside(dlg.rect, p.workArea());
    dlg.titleBar = createChild(dlg, WindowKind::TitleBar, FID_TITLEBAR);
    std::vector<HWND> controls;
    for (const ControlTemplate &c : tmpl.controls) {
        HWND h = createChild(dlg, WindowKind::Control, c.id);
        Window &w = *findWindow(h);
        w.control = c.kind;
        w.style = c.style;
        w.text = c.kind == ControlKind::Editor ? editorImport(c.text) : c.text;
        w.enabled = !(c.style & WS_DISABLED);
        w.textLimit = c.kind == ControlKind::EntryField ? kEntryFieldDefaultLimit : -1;
        if (c.kind == ControlKind::ListBox) w.list = std::make_unique<ListData>();
        controls.push_back(h);
    }
    // The handles are in template order; WinQueryWindowRect uses the same index for a child and
    // its ControlTemplate.
    dlg.children = controls;
    // The presenter learns of the dialog before WM_INITDLG, because the procedure may already set
    // texts and checks there and each change is reported by handle.
    p.dialogCreated(hdlg, hwndOwner, tmpl, controls);

    WinSendMsg(hdlg, WM_INITDLG, 0, MPFROMP(params));
    // The procedure may have destroyed what it was given (a modeless one).
    Window *made = findWindow(hdlg);
    // Shown only after WM_INITDLG, so the dialog appears with its contents set. One dismissed
    // during that message is never shown, and one the procedure has shown itself is not reported
    // twice.
    if (made && !made->dismissed && !made->visible) {
        made->visible = true;
        notify(*made, CHG_VISIBLE);
    }
    return hdlg;
}

void destroyDialog(HWND dlg) {
    // The presenter goes first, while the handle can still be looked up.
    presenter().windowDestroyed(dlg);
    eraseWindow(dlg);
}

} // namespace pmwin

using namespace pmwin;

extern "C" {

HAB WinInitialize(ULONG) {
    return 1;
}
BOOL WinTerminate(HAB) {
    return TRUE;
}

ULONG WinDlgBox(HWND, HWND hwndOwner, PFNWP proc, HMODULE hmod, ULONG idDlg, void *params) {
    const Resources *res = moduleResources(hmod);
    // Checked before anything is created, which is why createDialog's result can be used below
    // without a test for 0.
    if (!res || !res->dialogs.count(idDlg)) return DID_ERROR;
    if (scriptLoaded() ? PmScriptError() != nullptr : !presenter().canRunDialogs())
        return DID_ERROR;

    HWND hdlg = createDialog(hwndOwner, proc, hmod, idDlg, params);
    Window &dlg = *findWindow(hdlg);
    // Only the owner loses input for the run; other windows stay usable.
    Window *owner = hwndOwner != HWND_DESKTOP ? findWindow(hwndOwner) : nullptr;
    // Remembers whether this run is the one that disabled the owner. An owner that was already
    // disabled stays so afterwards.
    bool ownerWasEnabled = owner && owner->enabled;
    if (ownerWasEnabled) WinEnableWindow(hwndOwner, FALSE);

    // The procedure may have dismissed the dialog during WM_INITDLG; there is then no run, only
    // its result.
    if (!isDismissed(hdlg)) {
        if (scriptLoaded())
            scriptRun(hdlg);
        else
            presenter().runModal(hdlg);
        if (!isDismissed(hdlg)) WinDismissDlg(hdlg, DID_ERROR); // a presenter gave up
    }

    // The owner is looked up again by handle, as it may have been destroyed during the run and the
    // earlier pointer would dangle.
    if (ownerWasEnabled && findWindow(hwndOwner)) WinEnableWindow(hwndOwner, TRUE);
    // Must be read before destroyDialog, which frees the window that dlg refers to.
    ULONG result = dlg.result;
    destroyDialog(hdlg);
    return result;
}

BOOL WinDismissDlg(HWND hwndDlg, ULONG result) {
    Window *d = openDialog(hwndDlg);
    if (!d) return FALSE;
    // Only marks and hides the dialog. The window stays until its run ends, so a procedure can
    // still read its controls after dismissing it and WinDlgBox can fetch the result. A second
    // call replaces the result without another notification.
    d->dismissed = true;
    d->result = result;
    if (d->visible) {
        d->visible = false;
        notify(*d, CHG_VISIBLE);
    }
    return TRUE;
}

MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM) {
    // The id of the command becomes the dialog's result, so a procedure that passes a button's
    // WM_COMMAND on here closes the dialog with that button's id.
    if (msg == WM_COMMAND) WinDismissDlg(hwndDlg, SHORT1FROMMP(mp1));
    if (msg == WM_HELP) helpRequest(hwndDlg, mp1);
    return 0;
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window *w = findWindow(hwnd);
    if (!w) return 0;
    // Must come before the switch: a list box is also of kind Control and would otherwise end up
    // in controlMessage, which knows no list messages.
    if (w->list) return listMessage(*w, msg, mp1, mp2); // list windows and list boxes
    switch (w->kind) {
    case WindowKind::Dialog:
        return w->proc ? w->proc(hwnd, msg, mp1, mp2) : WinDefDlgProc(hwnd, msg, mp1, mp2);
    case WindowKind::Control:
        return controlMessage(*w, msg, mp1, mp2);
    case WindowKind::HelpInstance:
        return helpInstanceMessage(*w, msg, mp1, mp2);
    default:
        return 0;
    }
}

HWND WinWindowFromID(HWND hwndParent, ULONG id) {
    Window *p = findWindow(hwndParent);
    if (!p) return 0;
    if (id == FID_TITLEBAR) return p->titleBar;
    // Looks at direct children only; if two share an id, the first in template order is returned.
    for (HWND c : p->children)
        if (Window *w = findWindow(c); w && w->id == id) return c;
    return 0;
}

BOOL WinSetWindowText(HWND hwnd, PCSZ text) {
    Window *w = findWindow(hwnd);
    if (!w) return FALSE;
    // A title bar holds no text of its own: setting it changes the frame or dialog, and the
    // notification names that window.
    if (w->kind == WindowKind::TitleBar) w = findWindow(w->parent);
    std::string t = text ? text : "";
    w->text =
        w->control == ControlKind::Editor && w->kind == WindowKind::Control ? editorImport(t) : t;
    w->selAnchor = w->selCursor = 0;
    notify(*w, CHG_TEXT);
    return TRUE;
}

LONG WinQueryWindowText(HWND hwnd, LONG cch, PSZ buf) {
    // Emptied first, so a caller that ignores the result finds an empty string for an unknown
    // handle.
    if (buf && cch > 0) buf[0] = '\0';
    Window *w = findWindow(hwnd);
    if (!w) return 0;
    if (w->kind == WindowKind::TitleBar) w = findWindow(w->parent);
    bool editor = w->kind == WindowKind::Control && w->control == ControlKind::Editor;
    return copyOut(editor ? editorExport(w->text) : w->text, cch, buf);
}

BOOL WinEnableWindow(HWND hwnd, BOOL enable) {
    Window *w = findWindow(hwnd);
    if (!w) return FALSE;
    // Any nonzero BOOL counts as TRUE, so enabling an enabled window with another nonzero value is
    // no change and causes no notification.
    if (w->enabled != (enable != FALSE)) {
        w->enabled = enable != FALSE;
        notify(*w, CHG_ENABLED);
    }
    return TRUE;
}

BOOL WinIsWindowEnabled(HWND hwnd) {
    Window *w = findWindow(hwnd);
    return w && w->enabled;
}

BOOL WinIsWindowVisible(HWND hwnd) {
    Window *w = findWindow(hwnd);
    return w && w->visible;
}

BOOL WinQueryWindowRect(HWND hwnd, RECTL *r) {
    if (!r) return FALSE;
    *r = RECTL{0, 0, 0, 0};
    Presenter &p = presenter();
    // The desktop: the part of the screen a window manager leaves free, so
    // that its lower-left corner is the lowest and leftmost a window can
    // be seen at (the whole screen where nothing is reserved).
    if (hwnd == HWND_DESKTOP) {
        *r = p.workArea();
        return TRUE;
    }
    Window *w = findWindow(hwnd);
    if (!w) return FALSE;
    switch (w->kind) {
    case WindowKind::Frame:
    case WindowKind::Dialog:
        *r = RECTL{0, 0, w->rect.xRight - w->rect.xLeft, w->rect.yTop - w->rect.yBottom};
        return TRUE;
    case WindowKind::TitleBar: {
        Window *f = findWindow(w->parent);
        *r = RECTL{0, 0, f ? f->rect.xRight - f->rect.xLeft : 0, p.titleBarHeight()};
        return TRUE;
    }
    case WindowKind::Control: {
        Window *d = findWindow(w->parent);
        if (d && d->tmpl) {
            Size px = p.dialogSize(*d->tmpl);
            for (size_t i = 0; i < d->children.size(); ++i)
                if (d->children[i] == hwnd) {
                    const ControlTemplate &c = d->tmpl->controls[i];
                    *r = RECTL{0, 0, c.cx * px.cx / d->tmpl->cx, c.cy * px.cy / d->tmpl->cy};
                }
        }
        return TRUE;
    }
    case WindowKind::HelpInstance:
        return FALSE;
    }
    return FALSE;
}

BOOL WinSetWindowPos(HWND hwnd, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
    Window *w = findWindow(hwnd);
    if (!w || (w->kind != WindowKind::Dialog && w->kind != WindowKind::Frame)) return FALSE;
    ULONG what = 0;
    // The size is taken before the corner moves, so a plain move keeps it: xLeft from 10 to 50
    // with width 200 gives xRight 250.
    LONG width = w->rect.xRight - w->rect.xLeft, height = w->rect.yTop - w->rect.yBottom;
    if (fl & SWP_SIZE) width = cx, height = cy, what |= CHG_POSITION;
    if (fl & SWP_MOVE) w->rect.xLeft = x, w->rect.yBottom = y, what |= CHG_POSITION;
    w->rect.xRight = w->rect.xLeft + width;
    w->rect.yTop = w->rect.yBottom + height;
    if (w->kind == WindowKind::Dialog) keepInside(w->rect, presenter().workArea());
    // A dismissed dialog stays hidden even if its procedure shows it again.
    bool dismissed = w->kind == WindowKind::Dialog && w->dismissed;
    if ((fl & SWP_SHOW) && !w->visible && !dismissed) w->visible = true, what |= CHG_VISIBLE;
    if ((fl & SWP_HIDE) && w->visible) w->visible = false, what |= CHG_VISIBLE;
    // Tested after showing and hiding, so one call can show a window and raise it, while a hidden
    // one is not raised.
    if ((fl & SWP_ZORDER) && behind == HWND_TOP && w->visible) what |= CHG_RAISED;
    if (what) notify(*w, what);
    return TRUE;
}

ULONG WinMessageBox(HWND, HWND hwndOwner, PCSZ text, PCSZ caption, ULONG id, ULONG style) {
    // A scripted run has nobody to answer a box: it is answered as headless.
    Presenter &p = scriptLoaded() ? headlessPresenter() : presenter();
    return p.messageBox(hwndOwner, text ? text : "", caption ? caption : "", id, style);
}

HWND PmCreateFrameWindow(PCSZ title, PCSZ text) {
    Window &f = createWindow(WindowKind::Frame);
    HWND hf = f.hwnd;
    f.text = title ? title : "";
    f.visible = true;
    f.style = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER;
    const RECTL free = presenter().workArea(); // its upper-left corner
    // A frame of 480 by 120 pixels, hung from the top of the free area: with its top at 600, the
    // frame runs from 480 to 600.
    f.rect = RECTL{free.xLeft, free.yTop - 120, free.xLeft + 480, free.yTop};
    f.titleBar = createChild(f, WindowKind::TitleBar, FID_TITLEBAR);
    HWND client = createChild(f, WindowKind::Control, FID_CLIENT);
    Window &c = *findWindow(client);
    c.control = ControlKind::Label;
    c.text = text ? text : "";
    f.children.push_back(client);
    presenter().frameCreated(hf, f.text, client);
    return hf;
}

BOOL PmDestroyWindow(HWND hwnd) {
    Window *w = findWindow(hwnd);
    // A dialog ends through WinDismissDlg; its run destroys it.
    if (!w || w->kind == WindowKind::Dialog || w->kind == WindowKind::TitleBar ||
        w->kind == WindowKind::HelpInstance || w->parent)
        return FALSE;
    presenter().windowDestroyed(hwnd);
    eraseWindow(hwnd);
    return TRUE;
}
}
