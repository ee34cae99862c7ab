// listwin.cpp - list windows: ordered items with a 32-bit handle each, one
// selection, driven by the LM_ messages.
//
// Exact case-sensitive search from the first item (what the error-line
// parser asks for every line it tags) is answered from a hash index of the
// texts, so its cost does not grow with the list. Other searches scan.
#include "core.h"
#include "pmwin_hooks.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace pmwin {

namespace {

// A large chunk is about to be filled from its start: asking for its pages
// at once saves a fault per page.
// Only a hint: where the system does not know the advice nothing changes.
void prefault(char *chunk, size_t size) {
    constexpr size_t kWorthIt = size_t(1) << 20;
    if (size < kWorthIt) return;
    uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    uintptr_t first = (reinterpret_cast<uintptr_t>(chunk) + page - 1) & ~(page - 1);
    uintptr_t last = (reinterpret_cast<uintptr_t>(chunk) + size) & ~(page - 1);
    if (last <= first) return;
    void *start = reinterpret_cast<void *>(first);
#ifdef MADV_POPULATE_WRITE
    madvise(start, last - first, MADV_POPULATE_WRITE);
#endif
}

} // namespace

const char *TextStore::add(const char *text, size_t n) noexcept {
    if (n + 1 > room_) {
        // Chunks double up to 4 MiB, so a few items cost little and a long
        // list few allocations; a longer text gets a chunk of its own size.
        constexpr size_t kMaxChunk = size_t(4) << 20;
        size_t size = std::max(nextChunk_, n + 1);
        char *chunk = new (std::nothrow) char[size];
        if (!chunk) return nullptr;
        try {
            chunks_.emplace_back(chunk);
        } catch (const std::bad_alloc &) {
            delete[] chunk;
            return nullptr;
        }
        prefault(chunk, size);
        free_ = chunk;
        room_ = size;
        nextChunk_ = std::min(nextChunk_ * 2, kMaxChunk);
    }
    char *copy = free_;
    std::memcpy(copy, text, n);
    copy[n] = '\0';
    free_ += n + 1;
    room_ -= n + 1;
    bytes_ += n + 1;
    return copy;
}

void TextStore::clear() noexcept {
    chunks_.clear();
    free_ = nullptr;
    room_ = bytes_ = 0;
    nextChunk_ = 256;
}

namespace {

MRESULT result(LONG v) {
    return static_cast<MRESULT>(static_cast<ULONG>(v));
}

LONG asIndex(MPARAM mp) {
    return static_cast<SHORT>(SHORT1FROMMP(mp));
}

std::string_view textOf(const ListItem &item) {
    return {item.text, item.length};
}

void dropIndex(ListData &l) {
    l.index.clear();
    l.indexed = 0;
    l.indexStale = false;
}

uint32_t hashText(std::string_view text) {
    return static_cast<uint32_t>(std::hash<std::string_view>{}(text));
}

uint64_t slotFor(uint32_t hash, size_t position) {
    return (static_cast<uint64_t>(hash) << 32) | (position + 1);
}

// The slot holding `text`, or the empty slot where it would go.
size_t probe(const ListData &l, std::string_view text, uint32_t hash) {
    size_t mask = l.index.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        uint64_t slot = l.index[i];
        if (slot == 0) return i;
        if (static_cast<uint32_t>(slot >> 32) != hash) continue;
        if (textOf(l.items[static_cast<uint32_t>(slot) - 1]) == text) return i;
    }
}

void growIndex(ListData &l) {
    std::vector<uint64_t> old(std::max<size_t>(16, l.index.size() * 2));
    old.swap(l.index);
    size_t mask = l.index.size() - 1;
    for (uint64_t slot : old) {
        if (slot == 0) continue;
        size_t i = static_cast<uint32_t>(slot >> 32) & mask;
        while (l.index[i] != 0)
            i = (i + 1) & mask;
        l.index[i] = slot;
    }
}

// False without memory for the index (a search then scans).
bool rebuildIndex(ListData &l) {
    if (l.indexStale) dropIndex(l);
    try {
        for (; l.indexed < l.items.size(); ++l.indexed) {
            if ((l.indexed + 1) * 2 > l.index.size()) growIndex(l);
            std::string_view text = textOf(l.items[l.indexed]);
            uint32_t hash = hashText(text);
            size_t i = probe(l, text, hash);
            if (l.index[i] == 0) l.index[i] = slotFor(hash, l.indexed); // keeps the first
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

LONG findExact(ListData &l, std::string_view text) {
    if (l.index.empty()) return LIT_NONE;
    uint64_t slot = l.index[probe(l, text, hashText(text))];
    return slot == 0 ? LIT_NONE : static_cast<LONG>(static_cast<uint32_t>(slot) - 1);
}

// Copies the live texts into a fresh store once most of the old one is
// dead, so replacing and deleting items cannot grow the store without end.
void compactIfWasteful(ListData &l) {
    constexpr size_t kSlack = 64 * 1024;
    if (l.deadBytes <= kSlack || l.deadBytes <= l.texts.bytes() / 2) return;
    TextStore fresh;
    std::vector<const char *> copies(l.items.size());
    for (size_t i = 0; i < l.items.size(); ++i) {
        copies[i] = fresh.add(l.items[i].text, l.items[i].length);
        if (!copies[i]) return; // no memory: keep the old store as it is
    }
    for (size_t i = 0; i < l.items.size(); ++i)
        l.items[i].text = copies[i];
    dropIndex(l); // its keys view the old store
    l.texts = std::move(fresh);
    l.deadBytes = 0;
}

// A copy of text in the list's store; nullptr without memory.
const char *storeText(ListData &l, const char *text, uint32_t *length) {
    size_t n = std::strlen(text);
    if (n >= UINT32_MAX) return nullptr;
    *length = static_cast<uint32_t>(n);
    return l.texts.add(text, n);
}

LONG insertItem(ListData &l, LONG at, const char *text) {
    if (!text) return LIT_ERROR;
    LONG count = static_cast<LONG>(l.items.size());
    if (at == LIT_END) at = count;
    if (at < 0 || at > count) return LIT_ERROR;
    ListItem item{nullptr, 0, 0};
    item.text = storeText(l, text, &item.length);
    if (!item.text) return LIT_MEMERROR;
    try {
        l.items.insert(l.items.begin() + at, item);
    } catch (const std::bad_alloc &) {
        l.deadBytes += item.length + 1;
        return LIT_MEMERROR;
    }
    if (at != count) l.indexStale = true;
    if (l.selected >= at) ++l.selected;
    return at;
}

bool setItemText(ListData &l, LONG i, const char *text) {
    ListItem &item = l.items[static_cast<size_t>(i)];
    uint32_t length = 0;
    const char *copy = storeText(l, text, &length);
    if (!copy) return false;
    l.deadBytes += item.length + 1;
    item.text = copy;
    item.length = length;
    l.indexStale = true;
    compactIfWasteful(l);
    return true;
}

unsigned char lower(char c) {
    return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
}

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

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
    if (exact && (flags & LSS_CASESENSITIVE) && start == LIT_FIRST && rebuildIndex(l))
        return findExact(l, wanted);
    if (start != LIT_FIRST && (start < 0 || start >= count)) return LIT_ERROR;
    // From the item after start, wrapping around, as the list window does.
    LONG first = start == LIT_FIRST ? 0 : start + 1;
    for (LONG k = 0; k < count; ++k) {
        LONG i = (first + k) % count;
        if (matches(textOf(l.items[static_cast<size_t>(i)]), wanted, flags)) return i;
    }
    return LIT_NONE;
}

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
        l.deadBytes += l.items[static_cast<size_t>(i)].length + 1;
        l.items.erase(l.items.begin() + i);
        l.indexStale = true;
        compactIfWasteful(l);
        if (l.selected == i)
            l.selected = LIT_NONE;
        else if (l.selected > i)
            --l.selected;
        return result(count - 1);
    }
    case LM_DELETEALL:
        dropIndex(l);
        l.items.clear();
        l.texts.clear();
        l.deadBytes = 0;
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
