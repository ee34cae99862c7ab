/*
 * profile_data.h - the contents of one profile in memory, and its file layout.
 *
 * Profile keeps applications and keys in their list order (the order of the
 * file, new ones at the end). Names and values live in an arena of large
 * blocks (the bytes of the file read stay where they were read), each
 * application and key is a small record in one array, and one flat index of
 * (application, key name) finds a key, so that a lookup costs the same
 * however large the profile is and nothing is allocated per entry. A write
 * only adds a record: the index takes the new records when a key is next
 * looked for or deleted, and a profile that is only written (rc2ini) never
 * builds it; a key written twice is merged into its first record then, or
 * when the profile is written out. A key written again at once, or once the
 * index is there, takes the new value in its own record instead, so that one
 * key rewritten again and again in one open costs no more memory than one;
 * a profile only written, whose records double (past a million), has its
 * repeats merged and its dead records dropped.
 * Deleted entries stay in the arrays as dead records that the next encode
 * skips.
 *
 * decodeProfile reads the OS/2 binary layout by following its links only and
 * checks every offset and length before it touches a byte; it returns an empty
 * string on success or the reason the file is refused. encodeProfile writes
 * the layout that OS/2's own writer produces, in chunks to a sink.
 */
#ifndef PROFILE_DATA_H
#define PROFILE_DATA_H

#include "large_pages.h"
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace prf {

using largepages::Block;
using largepages::kLargePage;
using largepages::LargePageAllocator;

constexpr uint32_t kNone = UINT32_MAX;

template <class T> using LargeVector = std::vector<T, LargePageAllocator<T>>;

// An array that grows by whole chunks, never moving or copying what it holds, so
// that a million records cost their own memory once (for trivially copyable T).
template <class T, size_t Shift = 18> class ChunkedVector {
  public:
    size_t size() const { return size_; }
    T &operator[](size_t i) { return at(i); }
    const T &operator[](size_t i) const { return const_cast<ChunkedVector *>(this)->at(i); }
    // Room for n more elements: push_back cannot fail until they are there.
    void reserve(size_t more) {
        while (chunks_.size() * kChunk < size_ + more) {
            if (chunks_.size() == chunks_.capacity()) chunks_.reserve(chunks_.size() * 2 + 8);
            chunks_.emplace_back(kChunk * sizeof(T));
        }
    }
    void push_back(const T &v) {
        reserve(1);
        ++size_;
        at(size_ - 1) = v;
    }

  private:
    // Chunks of whole large pages: 2^18 records of 16 bytes are 4 MiB.
    static constexpr size_t kShift = Shift;
    static constexpr size_t kChunk = size_t(1) << kShift;
    T &at(size_t i) { return reinterpret_cast<T *>(chunks_[i >> kShift].data())[i & (kChunk - 1)]; }
    std::vector<Block> chunks_;
    size_t size_ = 0;
};

// Bytes that never move once stored: blocks that are only ever appended to.
class Arena {
  public:
    // A copy of [p, p + n); throws std::bad_alloc without memory.
    const char *add(const char *p, size_t n) {
        if (n == 0) return "";
        char *copy = take(n);
        std::memcpy(copy, p, n);
        return copy;
    }
    // A copy of a key: its name, a NUL, its value (KeyRecord's layout).
    const char *addKey(std::string_view name, std::string_view value) {
        char *copy = take(name.size() + 1 + value.size());
        std::memcpy(copy, name.data(), name.size());
        copy[name.size()] = '\0';
        if (!value.empty()) std::memcpy(copy + name.size() + 1, value.data(), value.size());
        return copy;
    }
    // Room for n bytes in one block: adds that fit it cannot fail.
    void reserve(size_t n);
    // Takes a block filled elsewhere (the bytes of a file).
    void adopt(Block block);
    void clear();

  private:
    char *take(size_t n) {
        if (n > room_) newBlock(n);
        char *p = free_;
        free_ += n;
        room_ -= n;
        return p;
    }
    void newBlock(size_t n);
    std::vector<Block> blocks_;
    char *free_ = nullptr;
    size_t room_ = 0;
};

// An open-addressing table of record numbers: each slot holds a 32-bit hash
// above the number + 1 (0 is an empty slot), at most half the slots full.
// The records themselves say whether a slot's number is the one looked for.
class FlatIndex {
  public:
    // Room for n more entries without growing.
    void reserve(size_t more) {
        if ((used_ + more) * 2 > size_) grow(more);
    }
    // The slot holding a number for which eq(number) holds, or the empty
    // slot where it would go (reserve first when it is to be filled).
    template <class Eq> size_t slot(uint32_t hash, Eq &&eq) const {
        const size_t mask = size_ - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            uint64_t s = slots_[i];
            if (s == 0) return i;
            if (uint32_t(s >> 32) == hash && eq(uint32_t(s) - 1)) return i;
        }
    }
    bool empty() const { return used_ == 0; }
    bool filled(size_t i) const { return slots_[i] != 0; }
    uint32_t at(size_t i) const { return uint32_t(slots_[i]) - 1; }
    void fill(size_t i, uint32_t hash, uint32_t number) {
        slots_[i] = uint64_t(hash) << 32 | (uint64_t(number) + 1);
        ++used_;
    }
    void erase(size_t i);
    // Empties the table, with room for entries (keeping its memory when near that size).
    void emptyFor(size_t entries);
    // Starts fetching the memory of hash's first slot.
    void prefetch(uint32_t hash) const {
        if (size_) __builtin_prefetch(&slots_[hash & (size_ - 1)]);
    }
    void clear();

  private:
    void grow(size_t more);
    Block storage_;
    uint64_t *slots_ = nullptr;
    size_t size_ = 0;     // slots in use
    size_t capacity_ = 0; // slots the memory holds
    size_t used_ = 0;
};

struct AppRecord {
    const char *name;
    uint64_t hash;       // of the name
    uint16_t nameLength; // without the NUL
    bool live;
    uint32_t liveKeys;
};

// A key's name, its NUL and its value's bytes lie one after the other, as in the file.
struct KeyRecord {
    const char *name;
    uint32_t app; // kNone once deleted
    uint16_t nameLength;
    uint16_t valueLength;
    bool live() const { return app != kNone; }
    // The stored bytes; a string value ends with its NUL.
    const char *value() const { return name + nameLength + 1; }
    std::string_view nameView() const { return {name, nameLength}; }
    std::string_view valueView() const { return {value(), valueLength}; }
};

class Profile {
  public:
    // Returns false when application or key names are not storable, or there is no
    // memory for the entry (the profile is then as it was). Names hold no NUL.
    bool put(std::string_view app, std::string_view key, std::string_view value);
    void eraseKey(std::string_view app, std::string_view key);
    void eraseApp(std::string_view app);

    // Application number, or kNone.
    uint32_t findApp(std::string_view app);
    const KeyRecord *findKey(std::string_view app, std::string_view key);
    const LargeVector<AppRecord> &apps() { return apps_; }
    const ChunkedVector<KeyRecord> &keys() {
        mergeRepeats();
        return keys_;
    }
    // The numbers of application app's keys in list order; some may be dead.
    std::pair<const uint32_t *, const uint32_t *> keysOf(uint32_t app);

    // For the reader: records whose bytes are already kept by the arena.
    Arena &arena() { return arena_; }
    // The new application's number; kNone when it is there already.
    uint32_t appendApp(const char *name, uint16_t length);
    // name: the key's name, its NUL, then valueLength bytes of its value.
    void appendKey(uint32_t app, const char *name, uint16_t length, uint16_t valueLength);
    // The reader is done and found no key twice in an application: room for the index.
    void readerDone();
    // Forgets every application and key, keeping the arena (for a reader that starts again).
    void clearEntries();

  private:
    uint32_t lookupApp(std::string_view app, uint64_t hash);
    uint32_t findKeyNumber(uint32_t app, std::string_view key);
    void merge(uint32_t k, uint32_t into);
    uint32_t keyToRewrite(uint32_t app, std::string_view key);
    void rewrite(uint32_t k, const char *name, uint16_t valueLength);
    void squeezeRecords();
    void syncIndex();
    void mergeRepeats();
    void killKey(uint32_t k);
    void killApp(uint32_t a);
    void compactIfWasteful();
    void buildKeysOf();

    Arena arena_;
    LargeVector<AppRecord> apps_;
    ChunkedVector<KeyRecord> keys_;
    // Each record's name hash, 0 once it is dead: repeats are found and the index is
    // filled from these, without fetching the names from all over memory.
    ChunkedVector<uint32_t, 19> keyHashes_;
    FlatIndex appIndex_; // live applications
    // Live keys by application and key name: the records before indexed_. A write only
    // adds a record; the index takes the new ones when a key is looked for or deleted.
    FlatIndex keyIndex_;
    size_t indexed_ = 0;
    // No two live records before unique_ are one key; a record written again for a key
    // is merged into the first when the profile is read or written out.
    size_t unique_ = 0;
    size_t liveBytes_ = 0, deadBytes_ = 0;
    // The last key found and the last application found or written: a
    // reader that goes through the keys in order finds each next to the last.
    uint32_t lastKey_ = kNone;
    uint32_t lastApp_ = kNone;
    uint32_t lastPut_ = kNone; // the record the last write made or rewrote
    // A profile only written: the records at which its repeats are merged and its dead
    // records dropped (squeezeRecords), so that writes of a few keys in turn cannot grow
    // it without end before the close.
    static constexpr size_t kSqueezeFirst = size_t(1) << 20; // 16 MiB of records
    size_t squeezeAt_ = kSqueezeFirst;
    // keysOf: every key number grouped by application (a counting sort),
    // made when asked for after keys were added.
    LargeVector<uint32_t> keysOf_, keysOfStart_;
    bool keysOfValid_ = false;
};

// A name is storable when it is shorter than 1024 bytes with its NUL. The empty name is a
// name too (its NUL alone). Names come from C strings, so they hold no NUL.
bool nameStorable(std::string_view name);
bool valueStorable(size_t bytes);

// Reads the profile in data (which out's arena must own, or outlive out).
std::string decodeProfile(const uint8_t *data, size_t size, Profile &out);

// The names of one application's keys (or of the applications), to find one that repeats.
// The names are not copied: their bytes must stay until clear().
class NameSet {
  public:
    void clear();
    // Adds the name; false when it is there already.
    bool insert(std::string_view name);

  private:
    void grow();
    std::vector<uint64_t> slots_; // 32-bit hash above the name's number + 1; 0 is empty
    std::vector<std::string_view> names_;
};

// Takes the entries of a profile being listed, in file order; the views last for the call,
// and each name is followed by its NUL.
class ListingSink {
  public:
    virtual ~ListingSink() = default;
    virtual void app(std::string_view name) = 0;
    virtual void key(std::string_view name, std::string_view value) = 0;
};

// Checks the profile in data as decodeProfile does and, when it is whole, hands every
// application and key to sink, in file order; returns "" or the reason the file is
// refused (nothing was handed out then).
std::string listProfile(const uint8_t *data, size_t size, ListingSink &sink);

using Sink = std::function<bool(const uint8_t *data, size_t size)>;
// Returns an empty string, or why the profile cannot be written (too large, sink failed).
std::string encodeProfile(Profile &profile, const Sink &sink);

} // namespace prf

#endif
