// liststore.cpp - the tuned parts of list windows: the text store and the
// index of exact texts, behind the few calls core.h lists (storeText ...
// findExact) that listwin.cpp's plain code makes.
//
// Why they are not a vector of strings and a scan: the error-line parser
// fills the workbench's message list with every line of a compiler log, and
// asks the file-name list, for every message it tags, where a name stands
// (LM_SEARCHSTRING, exact, case-sensitive, from the first item). Measured
// with bench/pmwin (pmwin_list_bench, RelWithDebInfo, medians of 7):
//
//   exact search among 1,000 names     29 ns indexed    2,270 ns scanned
//   exact search among 30,000 names    69 ns indexed   56,000 ns scanned
//   1,000,000 compiler lines filled    83 ms (88 heap bytes an item), a
//   and freed                          vector of strings 91 ms (80 bytes)
//
// The index is what keeps a long log linear. The store is a little faster
// than a vector of strings and a little larger; it keeps items a pointer and
// a length (cheap to move on an insertion) and frees a list in a few chunks.
#include "core.h"
#include "large_pages.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>

namespace pmwin {

namespace {

using largepages::kLargePage;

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

void TextStore::ChunkFree::operator()(char *chunk) const noexcept {
    largepages::releaseLarge(chunk, size);
}

// Whole large pages of a mapping of its own from a large page on (a long
// log's texts then take a few large pages instead of thousands of small
// ones, each a fault on its first touch), else the usual allocator.
TextStore::Chunk TextStore::chunkFor(size_t size) noexcept {
    try {
        return Chunk(static_cast<char *>(largepages::allocateLarge(size)), ChunkFree{size});
    } catch (const std::bad_alloc &) {
        return Chunk(nullptr, ChunkFree{size});
    }
}

bool TextStore::newChunk(size_t need) noexcept {
    // Chunks double up to 4 MiB, so a few items cost little and a long list
    // few allocations; a longer text gets a chunk of its own size. From
    // half a large page on a chunk is whole large pages.
    constexpr size_t kMaxChunk = size_t(4) << 20;
    size_t size = std::max(nextChunk_, need);
    if (size >= kLargePage / 2) size = (size + kLargePage - 1) & ~(kLargePage - 1);
    Chunk owned = chunkFor(size);
    char *chunk = owned.get();
    if (!chunk) return false;
    try {
        chunks_.push_back(std::move(owned));
    } catch (const std::bad_alloc &) {
        return false;
    }
    prefault(chunk, size);
    free_ = chunk;
    room_ = size;
    nextChunk_ = std::min(nextChunk_ * 2, kMaxChunk);
    return true;
}

void TextStore::reserve(size_t bytes) noexcept {
    // Worth a chunk of its own, of whole large pages, only for a large
    // batch; what is left of the current chunk is given up.
    constexpr size_t kWorthIt = size_t(256) << 10, kAtMost = size_t(64) << 20;
    if (bytes > room_ && bytes >= kWorthIt && bytes <= kAtMost)
        newChunk(std::max(bytes, kLargePage));
}

const char *TextStore::add(const char *text, size_t n) noexcept {
    if (n + 1 > room_ && !newChunk(n + 1)) return nullptr;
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

} // namespace

const char *storeText(ListData &l, const char *text, uint32_t length) {
    return l.texts.add(text, length);
}

void reserveTexts(ListData &l, size_t bytes) {
    l.texts.reserve(bytes);
}

void releaseText(ListData &l, const ListItem &item) {
    l.deadBytes += item.length + 1;
}

void positionsChanged(ListData &l) {
    l.indexStale = true;
}

void textsChanged(ListData &l) {
    l.indexStale = true;
    compactIfWasteful(l);
}

void clearTexts(ListData &l) {
    dropIndex(l);
    l.texts.clear();
    l.deadBytes = 0;
}

std::optional<LONG> findExact(ListData &l, std::string_view text) {
    if (!rebuildIndex(l)) return std::nullopt;
    if (l.index.empty()) return LIT_NONE;
    uint64_t slot = l.index[probe(l, text, hashText(text))];
    return slot == 0 ? LIT_NONE : static_cast<LONG>(static_cast<uint32_t>(slot) - 1);
}

} // namespace pmwin
