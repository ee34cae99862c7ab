// listwin.cpp - list windows: ordered items with a 32-bit handle each, one
// selection, driven by the LM_ messages.
//
// Exact case-sensitive search from the first item (what the error-line
// parser asks for every line it tags) is answered from a hash index of the
// texts, so its cost does not grow with the list. Other searches scan.
#include "core.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace pmwin {
namespace {

MRESULT result(LONG v) {
    return static_cast<MRESULT>(static_cast<ULONG>(v));
}

LONG asIndex(MPARAM mp) {
    return static_cast<SHORT>(SHORT1FROMMP(mp));
}

void rebuildIndex(ListData &l) {
    if (l.indexStale) {
        l.index.clear();
        l.indexed = 0;
        l.indexStale = false;
    }
    for (; l.indexed < l.items.size(); ++l.indexed)
        l.index[l.items[l.indexed].text].push_back(static_cast<ULONG>(l.indexed));
}

LONG insertItem(ListData &l, LONG at, const char *text) {
    if (!text) return LIT_ERROR;
    LONG count = static_cast<LONG>(l.items.size());
    if (at == LIT_END) at = count;
    if (at < 0 || at > count) return LIT_ERROR;
    l.items.insert(l.items.begin() + at, ListItem{text, 0});
    if (at != count) l.indexStale = true;
    if (l.selected >= at) ++l.selected;
    return at;
}

bool equalNoCase(const std::string &a, const char *b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool matches(const std::string &item, const char *text, ULONG flags) {
    bool cs = flags & LSS_CASESENSITIVE;
    if (flags & LSS_SUBSTRING) {
        if (cs) return item.find(text) != std::string::npos;
        std::string a = item, b = text;
        for (auto &c : a)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (auto &c : b)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return a.find(b) != std::string::npos;
    }
    if (flags & LSS_PREFIX) {
        size_t n = std::strlen(text);
        if (item.size() < n) return false;
        return cs ? item.compare(0, n, text) == 0 : equalNoCase(item.substr(0, n), text);
    }
    return cs ? item == text : equalNoCase(item, text);
}

LONG search(ListData &l, ULONG flags, LONG start, const char *text) {
    if (!text) return LIT_ERROR;
    LONG count = static_cast<LONG>(l.items.size());
    bool exact = !(flags & (LSS_SUBSTRING | LSS_PREFIX));
    if (exact && (flags & LSS_CASESENSITIVE) && start == LIT_FIRST) {
        rebuildIndex(l);
        auto it = l.index.find(text);
        return it == l.index.end() || it->second.empty() ? LIT_NONE
                                                         : static_cast<LONG>(it->second.front());
    }
    if (start != LIT_FIRST && (start < 0 || start >= count)) return LIT_ERROR;
    // From the item after start, wrapping around, as the list window does.
    LONG first = start == LIT_FIRST ? 0 : start + 1;
    for (LONG k = 0; k < count; ++k) {
        LONG i = (first + k) % count;
        if (matches(l.items[static_cast<size_t>(i)].text, text, flags)) return i;
    }
    return LIT_NONE;
}

LONG queryText(const ListData &l, LONG i, LONG size, char *buf) {
    if (i < 0 || i >= static_cast<LONG>(l.items.size()) || !buf || size <= 0) {
        if (buf && size > 0) buf[0] = '\0';
        return 0;
    }
    const std::string &t = l.items[static_cast<size_t>(i)].text;
    size_t n = std::min(t.size(), static_cast<size_t>(size - 1));
    std::memcpy(buf, t.data(), n);
    buf[n] = '\0';
    return static_cast<LONG>(n);
}

} // namespace

MRESULT listMessage(Window &w, ULONG msg, MPARAM mp1, MPARAM mp2) {
    ListData &l = *w.list;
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
        l.items.erase(l.items.begin() + i);
        l.indexStale = true;
        if (l.selected == i)
            l.selected = LIT_NONE;
        else if (l.selected > i)
            --l.selected;
        return result(count - 1);
    }
    case LM_DELETEALL:
        l.items.clear();
        l.index.clear();
        l.indexed = 0;
        l.indexStale = false;
        l.selected = LIT_NONE;
        return TRUE;
    case LM_SELECTITEM: {
        LONG i = asIndex(mp1);
        bool on = LONGFROMMP(mp2) != 0;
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
        return result(static_cast<LONG>(l.items[static_cast<size_t>(i)].text.size()));
    }
    case LM_SETITEMTEXT: {
        LONG i = asIndex(mp1);
        const char *t = static_cast<const char *>(PVOIDFROMMP(mp2));
        if (i < 0 || i >= count || !t) return FALSE;
        l.items[static_cast<size_t>(i)].text = t;
        l.indexStale = true;
        return TRUE;
    }
    case LM_SETITEMHANDLE: {
        LONG i = asIndex(mp1);
        if (i < 0 || i >= count) return FALSE;
        l.items[static_cast<size_t>(i)].handle = LONGFROMMP(mp2);
        return TRUE;
    }
    case LM_QUERYITEMHANDLE: {
        LONG i = asIndex(mp1);
        if (i < 0 || i >= count) return 0;
        return l.items[static_cast<size_t>(i)].handle;
    }
    case LM_SEARCHSTRING:
        return result(search(l, SHORT1FROMMP(mp1), static_cast<SHORT>(SHORT2FROMMP(mp1)),
                             static_cast<const char *>(PVOIDFROMMP(mp2))));
    default:
        return 0;
    }
}

} // namespace pmwin

extern "C" {

HWND PmCreateListWindow(HWND hwndOwner, ULONG id) {
    using namespace pmwin;
    Window &w = createWindow(WindowKind::Control);
    w.control = ControlKind::ListBox;
    w.id = id;
    w.owner = hwndOwner;
    w.list = std::make_unique<ListData>();
    return w.hwnd;
}

BOOL PmSetListFault(HWND hwndList, ULONG msg, ULONG okCalls, LONG result) {
    pmwin::Window *w = pmwin::findWindow(hwndList);
    if (!w || !w->list) return FALSE;
    w->list->faultMsg = msg;
    w->list->faultOkCalls = okCalls;
    w->list->faultResult = result;
    return TRUE;
}
}
