// listwin.cpp - list windows: ordered items with a 32-bit handle each, one
// selection, driven by the LM_ messages.
//
// Item texts live in the list's text store and an exact case-sensitive
// search from the first item is answered from an index (liststore.cpp, with
// why); this file is the plain rest: positions, selection, handles, and the
// searches that scan.
#include "core.h"
#include "pmwin_hooks.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <optional>

namespace pmwin {

namespace {

// The step through ULONG keeps the upper half of a 64-bit MRESULT zero for negative answers:
// LIT_ERROR (-3) becomes 0xFFFFFFFD, and LONGFROMMR turns that back into -3.
MRESULT result(LONG v) {
    return static_cast<MRESULT>(static_cast<ULONG>(v));
}

// Sign-extends the low half, so 0xFFFF arrives as -1 (LIT_NONE). Indexes passed this way run from
// 0 to 32767; larger values come out negative and fail the callers' range checks.
LONG asIndex(MPARAM mp) {
    return static_cast<SHORT>(SHORT1FROMMP(mp));
}

std::string_view textOf(const ListItem &item) {
    return {item.text, item.length};
}

// Takes a position from 0 to the item count, or LIT_END. The text is stored before the item is
// inserted, so running out of memory at either step leaves the items and the selection as they
// were.
LONG insertItem(ListData &l, LONG at, const char *text) {
    if (!text) return LIT_ERROR;
    LONG count = static_cast<LONG>(l.items.size());
    if (at == LIT_END) at = count;
    if (at < 0 || at > count) return LIT_ERROR;
    ListItem item{nullptr, 0, 0};
    size_t n = std::strlen(text);
    // The length is kept in 32 bits, and releaseText adds 1 for the NUL; refusing UINT32_MAX keeps
    // that sum from wrapping to 0.
    if (n >= UINT32_MAX) return LIT_MEMERROR;
    item.length = static_cast<uint32_t>(n);
    item.text = storeText(l, text, item.length);
    if (!item.text) return LIT_MEMERROR;
    try {
        l.items.insert(l.items.begin() + at, item);
    } catch (const std::bad_alloc &) {
        // The store cannot take back a single text, so the copy is counted as dead bytes for a
        // later compaction to reclaim.
        releaseText(l, item);
        return LIT_MEMERROR;
    }
    // Index slots hold positions. An append shifts none of them and the next exact search just
    // indexes the new tail, but an insertion further up makes the slots after it wrong.
    if (at != count) positionsChanged(l);
    // Keeps the same item selected: with item 2 selected, inserting at 2 moves the selection to 3.
    // LIT_NONE is below every valid position and so stays.
    if (l.selected >= at) ++l.selected;
    return at;
}

// Appends the whole batch or nothing. The selection and the existing index entries stay valid
// because no earlier item moves.
LONG insertItems(ListData &l, const PMLISTITEMS *in) {
    if (!in || in->cItems == 0 || !in->pItems) return LIT_ERROR;
    const size_t first = l.items.size();
    try {
        // Grown by half at least, so a list filled a batch at a time is not
        // copied at every batch.
        if (first + in->cItems > l.items.capacity())
            l.items.reserve(std::max<size_t>(first + in->cItems, l.items.capacity() * 3 / 2));
    } catch (const std::bad_alloc &) {
        return LIT_MEMERROR;
    }
    size_t bytes = 0; // at most: a text may end before its cchText
    for (ULONG k = 0; k < in->cItems; ++k)
        bytes += size_t(in->pItems[k].cchText) + 1;
    // Only a hint: the store ignores batches under 256 KiB or over 64 MiB, and a failure to
    // reserve shows up, if at all, in storeText below.
    reserveTexts(l, bytes);
    for (ULONG k = 0; k < in->cItems; ++k) {
        const PMLISTITEM &it = in->pItems[k];
        ListItem item{nullptr, 0, it.ulHandle};
        const char *text = it.pchText ? it.pchText : "";
        // The caller's text needs no NUL within cchText, but one ends it early: cchText 10 over
        // "abc" and a NUL stores 3 characters.
        item.length = static_cast<uint32_t>(strnlen(text, it.cchText));
        item.text = storeText(l, text, item.length);
        if (!item.text) { // undone whole
            // No search can have run since these items were added, so no index slot names them and
            // the index needs no reset.
            for (size_t i = first; i < l.items.size(); ++i)
                releaseText(l, l.items[i]);
            l.items.resize(first);
            return LIT_MEMERROR;
        }
        // Cannot run out of memory, as the capacity for the whole batch was reserved above.
        l.items.push_back(item);
    }
    return static_cast<LONG>(first);
}

// Items [first, first + out->cItems) as far as they go: what LM_QUERYITEMS
// describes (write false) or LM_SETITEMHANDLES sets (write true).
LONG itemRange(ListData &l, ULONG first, PMLISTITEMS *io, bool write) {
    // Rejecting first at or past the end also keeps the subtraction below from wrapping. With 10
    // items, first 8 and cItems 5, two entries are handled.
    if (!io || !io->pItems || first >= l.items.size()) return 0;
    size_t n = std::min<size_t>(io->cItems, l.items.size() - first);
    for (size_t k = 0; k < n; ++k) {
        ListItem &item = l.items[first + k];
        PMLISTITEM &it = io->pItems[k];
        if (write) {
            // Neither the index nor the generation depends on handles, so nothing has to be marked
            // as changed.
            item.handle = it.ulHandle;
        } else {
            it.pchText = item.text;
            it.cchText = item.length;
            it.ulHandle = item.handle;
        }
    }
    return static_cast<LONG>(n);
}

// The caller has checked i and text. The new copy is made before the old text is released, so a
// failure leaves the item unchanged.
bool setItemText(ListData &l, LONG i, const char *text) {
    ListItem &item = l.items[static_cast<size_t>(i)];
    size_t n = std::strlen(text);
    if (n >= UINT32_MAX) return false;
    uint32_t length = static_cast<uint32_t>(n);
    const char *copy = storeText(l, text, length);
    if (!copy) return false;
    releaseText(l, item);
    item.text = copy;
    item.length = length;
    // Must follow the assignment to item: compaction copies the texts the items point to and then
    // frees the old store, after which copy may no longer be valid.
    textsChanged(l);
    return true;
}

// tolower is defined only for unsigned char values and EOF, so a negative char has to be converted
// first.
unsigned char lower(char c) {
    return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
}

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// LSS_SUBSTRING wins when LSS_PREFIX is set too; with neither, the whole text must match. An empty
// text matches every item as a substring or prefix, but only empty items as a whole.
bool matches(std::string_view item, std::string_view text, ULONG flags) {
    bool cs = flags & LSS_CASESENSITIVE;
    if (flags & LSS_SUBSTRING) {
        if (cs) return item.find(text) != std::string_view::npos;
        if (text.size() > item.size()) return false;
        for (size_t at = 0; at + text.size() <= item.size(); ++at)
            if (equalNoCase(item.substr(at, text.size()), text)) return true;
        return false;
    }
    if (flags & LSS_PREFIX) {
        if (item.size() < text.size()) return false;
        item = item.substr(0, text.size());
    }
    return cs ? item == text : equalNoCase(item, text);
}

LONG search(ListData &l, ULONG flags, LONG start, const char *text) {
    if (!text) return LIT_ERROR;
    std::string_view wanted(text);
    LONG count = static_cast<LONG>(l.items.size());
    bool exact = !(flags & (LSS_SUBSTRING | LSS_PREFIX));
    // An empty optional means there was no memory for the index, and the scan below takes over. A
    // LIT_NONE inside the optional is a real answer and ends the search.
    if (exact && (flags & LSS_CASESENSITIVE) && start == LIT_FIRST)
        if (std::optional<LONG> found = findExact(l, wanted)) return *found;
    if (start != LIT_FIRST && (start < 0 || start >= count)) return LIT_ERROR;
    // From the item after start, wrapping around, as the list window does.
    LONG first = start == LIT_FIRST ? 0 : start + 1;
    // The start item itself is tried last: with 5 items and start 3 the order is 4, 0, 1, 2, 3. An
    // empty list never reaches the modulo.
    for (LONG k = 0; k < count; ++k) {
        LONG i = (first + k) % count;
        if (matches(textOf(l.items[static_cast<size_t>(i)]), wanted, flags)) return i;
    }
    return LIT_NONE;
}

// Returns the characters copied without the NUL: "hello" into size 4 gives "hel" and 3. A bad
// index gives an empty string and 0, just as an empty item does.
LONG queryText(const ListData &l, LONG i, LONG size, char *buf) {
    if (i < 0 || i >= static_cast<LONG>(l.items.size()) || !buf || size <= 0) {
        if (buf && size > 0) buf[0] = '\0';
        return 0;
    }
    const ListItem &item = l.items[static_cast<size_t>(i)];
    size_t n = std::min(static_cast<size_t>(item.length), static_cast<size_t>(size - 1));
    std::memcpy(buf, item.text, n);
    buf[n] = '\0';
    return static_cast<LONG>(n);
}

} // namespace

namespace {

MRESULT listRequest(Window &w, ULONG msg, MPARAM mp1, MPARAM mp2) {
    ListData &l = *w.list;
    // With faultOkCalls 2 the first two such messages work normally; the third and all later ones
    // return faultResult without touching the list. A faultMsg of 0 turns this off.
    if (l.faultMsg != 0 && msg == l.faultMsg) {
        if (l.faultOkCalls == 0) return result(l.faultResult);
        --l.faultOkCalls;
    }
    LONG count = static_cast<LONG>(l.items.size());
    switch (msg) {
    case LM_QUERYITEMCOUNT:
        return result(count);
    case LM_INSERTITEM:
        return result(insertItem(l, static_cast<SHORT>(SHORT1FROMMP(mp1)),
                                 static_cast<const char *>(PVOIDFROMMP(mp2))));
    case LM_DELETEITEM: {
        LONG i = asIndex(mp1);
        if (i < 0 || i >= count) return result(LIT_ERROR);
        releaseText(l, l.items[static_cast<size_t>(i)]);
        l.items.erase(l.items.begin() + i);
        // Called after the erase, so a compaction copies only the remaining texts.
        textsChanged(l);
        if (l.selected == i)
            l.selected = LIT_NONE;
        else if (l.selected > i)
            --l.selected;
        return result(count - 1);
    }
    case LM_DELETEALL:
        l.items.clear();
        clearTexts(l);
        l.selected = LIT_NONE;
        return TRUE;
    case LM_SELECTITEM: {
        LONG i = asIndex(mp1);
        bool on = LONGFROMMP(mp2) != 0;
        // LIT_NONE with FALSE clears whatever is selected. Deselecting an item that is not the
        // selected one changes nothing, yet still answers TRUE.
        if (i == LIT_NONE && !on) {
            l.selected = LIT_NONE;
            return TRUE;
        }
        if (i < 0 || i >= count) return FALSE;
        if (on)
            l.selected = i;
        else if (l.selected == i)
            l.selected = LIT_NONE;
        return TRUE;
    }
    case LM_QUERYSELECTION:
        return result(l.selected);
    case LM_QUERYITEMTEXT:
        return result(
            queryText(l, asIndex(mp1), SHORT2FROMMP(mp1), static_cast<char *>(PVOIDFROMMP(mp2))));
    case LM_QUERYITEMTEXTLENGTH: {
        LONG i = asIndex(mp1);
        if (i < 0 || i >= count) return result(LIT_ERROR);
        return result(static_cast<LONG>(l.items[static_cast<size_t>(i)].length));
    }
    case LM_SETITEMTEXT: {
        LONG i = asIndex(mp1);
        const char *t = static_cast<const char *>(PVOIDFROMMP(mp2));
        if (i < 0 || i >= count || !t) return FALSE;
        return setItemText(l, i, t) ? TRUE : FALSE;
    }
    case LM_SETITEMHANDLE: {
        LONG i = asIndex(mp1);
        if (i < 0 || i >= count) return FALSE;
        l.items[static_cast<size_t>(i)].handle = LONGFROMMP(mp2);
        return TRUE;
    }
    case LM_QUERYITEMHANDLE: {
        LONG i = asIndex(mp1);
        // Items added by LM_INSERTITEM also have handle 0, so this answer alone does not tell a
        // bad index from an unset handle.
        if (i < 0 || i >= count) return 0;
        return l.items[static_cast<size_t>(i)].handle;
    }
    case LM_SEARCHSTRING:
        // The start is sign-extended so that 0xFFFF becomes LIT_FIRST.
        return result(search(l, SHORT1FROMMP(mp1), static_cast<SHORT>(SHORT2FROMMP(mp1)),
                             static_cast<const char *>(PVOIDFROMMP(mp2))));
    case LM_INSERTITEMS:
        return result(insertItems(l, static_cast<const PMLISTITEMS *>(PVOIDFROMMP(mp1))));
    case LM_QUERYITEMS:
    case LM_SETITEMHANDLES:
        return result(itemRange(l, LONGFROMMP(mp1), static_cast<PMLISTITEMS *>(PVOIDFROMMP(mp2)),
                                msg == LM_SETITEMHANDLES));
    default:
        return 0;
    }
}

bool changesItems(ULONG msg) {
    return msg == LM_INSERTITEM || msg == LM_INSERTITEMS || msg == LM_DELETEITEM ||
           msg == LM_DELETEALL || msg == LM_SETITEMTEXT;
}

} // namespace

// Compares the list before and after the request to find what to announce. The selection is
// compared by index, so deleting an item above the selected one reports a selection change too.
MRESULT listMessage(Window &w, ULONG msg, MPARAM mp1, MPARAM mp2) {
    ListData &l = *w.list;
    const size_t count = l.items.size();
    const LONG selected = l.selected;
    const MRESULT r = listRequest(w, msg, mp1, mp2);
    ULONG what = l.selected != selected ? ULONG{CHG_SELECTION} : 0u;
    // A refused insertion or deletion leaves the count alone and reports nothing. LM_SETITEMTEXT
    // never alters the count, so its answer decides instead.
    if (changesItems(msg) && (l.items.size() != count || (msg == LM_SETITEMTEXT && r))) {
        what |= CHG_ITEMS;
        // An append returns the old count as its position: with 3 items, LIT_END gives 3 and the
        // generation stays, while inserting at 0 raises it. An unchanged generation thus means
        // that earlier items kept their positions and texts.
        const bool appended = (msg == LM_INSERTITEM && l.items.size() == count + 1 &&
                               static_cast<size_t>(LONGFROMMR(r)) == count) ||
                              (msg == LM_INSERTITEMS && l.items.size() > count &&
                               static_cast<size_t>(LONGFROMMR(r)) == count);
        if (!appended) ++l.generation;
    }
    // Comes last, so that whoever is notified finds the items, selection and generation already up
    // to date.
    if (what) notify(w, what);
    return r;
}

namespace {

// Null for an unknown handle and for a window without list data, which lets the queries below
// answer 0, an empty string or LIT_NONE.
Window *listOrNull(HWND hwnd) {
    Window *w = findWindow(hwnd);
    return w && w->list ? w : nullptr;
}

} // namespace

size_t listCount(HWND hwnd) {
    Window *w = listOrNull(hwnd);
    return w ? w->list->items.size() : 0;
}

// Returns a copy, which stays valid when the list later changes or compacts its store.
std::string listItemText(HWND hwnd, size_t index) {
    Window *w = listOrNull(hwnd);
    if (!w || index >= w->list->items.size()) return {};
    return std::string(textOf(w->list->items[index]));
}

LONG listSelection(HWND hwnd) {
    Window *w = listOrNull(hwnd);
    return w ? w->list->selected : LIT_NONE;
}

ULONG listGeneration(HWND hwnd) {
    Window *w = listOrNull(hwnd);
    return w ? w->list->generation : 0;
}

} // namespace pmwin

extern "C" {

HWND PmCreateListWindow(HWND hwndOwner, ULONG id) {
    using namespace pmwin;
    Window &w = createWindow(WindowKind::Control);
    w.control = ControlKind::ListBox;
    w.id = id;
    w.owner = hwndOwner;
    // This data is what makes the window a list to listOrNull and PmSetListFault; listMessage
    // dereferences it unchecked.
    w.list = std::make_unique<ListData>();
    return w.hwnd;
}

// A new call replaces the previous setting, including what was left of its okCalls.
BOOL PmSetListFault(HWND hwndList, ULONG msg, ULONG okCalls, LONG result) {
    pmwin::Window *w = pmwin::findWindow(hwndList);
    if (!w || !w->list) return FALSE;
    w->list->faultMsg = msg;
    w->list->faultOkCalls = okCalls;
    w->list->faultResult = result;
    return TRUE;
}
}
