/*
 * profile_data.cpp - profile contents in memory and the OS/2 binary layout.
 *
 * Layout (all integers little-endian, offsets from byte 0, no padding):
 *   header      20 bytes: FF FF FF FF, first application, file size, 0, 0
 *   application 20 bytes: next, first key, 0, name length x2 (16-bit), name
 *   key         24 bytes: next, 0, name length x2, name, value length x2, value
 * Lengths count the NUL of names and of string values. Writers put each
 * application record first, then its name, then per key: record, name, value.
 *
 * Why records in arrays and one flat index, not a map per application: with
 * 1,000,000 entries (bench/profile) the time went to finding keys in node
 * maps, waiting on memory. A slot of the flat index holds the key's hash, so
 * a lookup costs one look at one slot; the index is filled in one pass that
 * fetches slots ahead of their use, and only when a key is looked for.
 * Repeats among keys written without a lookup, and in a file read, are found
 * one application at a time with a table small enough to stay in the cache.
 */
#include "profile_data.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>

namespace prf {
namespace {

constexpr size_t kHeaderSize = 20;
constexpr size_t kAppRecordSize = 20;
constexpr size_t kKeyRecordSize = 24;
constexpr uint32_t kSignature = 0xFFFFFFFFu;
const char kNoBytes[1] = {0};

uint32_t le32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t *p) {
    return uint16_t(p[0] | p[1] << 8);
}

void put32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
void put16(uint8_t *p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

std::string hex(uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(v));
    return buf;
}

// Eight bytes a step: a name costs a few multiplications. Never 0, which stands for a
// hash not made yet (so is a key's, below).
uint64_t hashBytes(std::string_view s) {
    const char *p = s.data();
    size_t n = s.size();
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    uint64_t w = 0;
    if (s.size() >= 8) { // the last eight bytes, some of them hashed already
        std::memcpy(&w, s.data() + s.size() - 8, 8);
    } else {
        for (size_t i = 0; i < n; ++i)
            w |= uint64_t(uint8_t(p[i])) << (8 * i);
    }
    // Every bit of the last word reaches every bit of the hash (MurmurHash3's finish).
    h ^= w;
    h = (h ^ (h >> 33)) * 0xFF51AFD7ED558CCDull;
    h = (h ^ (h >> 33)) * 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h ? h : 1;
}

uint32_t appSlotHash(uint64_t nameHash) {
    return uint32_t(nameHash >> 32);
}

// A key name's own hash, never 0.
uint32_t nameHash(std::string_view key) {
    return uint32_t(hashBytes(key)) | 1;
}

// A key is found by its application's name and its own.
uint32_t keyHash(uint64_t appHash, uint32_t nameHash) {
    uint64_t h = nameHash ^ (appHash * 0x9E3779B97F4A7C15ull);
    h = (h ^ (h >> 31)) * 0xBF58476D1CE4E5B9ull;
    return uint32_t(h >> 32) | 1;
}

// Room for n more elements, growing as push_back would.
template <class V> void roomFor(V &v, size_t n) {
    if (v.capacity() - v.size() < n)
        v.reserve(std::max({size_t(16), v.capacity() * 2, v.size() + n}));
}

} // namespace

// ---- Arena ----

constexpr size_t kBlock = 2 * kLargePage; // pages not written cost nothing

void Arena::newBlock(size_t n) {
    blocks_.emplace_back(std::max(kBlock, n));
    free_ = blocks_.back().data();
    room_ = blocks_.back().size();
}

void Arena::reserve(size_t n) {
    if (n <= room_) return;
    blocks_.emplace_back(std::max(kBlock, n));
    free_ = blocks_.back().data();
    room_ = blocks_.back().size();
}

void Arena::adopt(Block block) {
    // Kept in front of the block being filled, which stays the one filled.
    blocks_.insert(blocks_.begin(), std::move(block));
}

void Arena::clear() {
    blocks_.clear();
    free_ = nullptr;
    room_ = 0;
}

// ---- FlatIndex ----

void FlatIndex::grow(size_t more) {
    size_t want = (used_ + more) * 2;
    size_t size = std::max<size_t>(16, size_);
    while (size < want)
        size *= 2;
    // Mapped memory comes zeroed: a table not filled yet costs no pages.
    Block fresh(size * sizeof(uint64_t));
    if (fresh.size() < kLargePage) std::memset(fresh.data(), 0, fresh.size());
    uint64_t *to = reinterpret_cast<uint64_t *>(fresh.data());
    const size_t mask = size - 1;
    for (size_t j = 0; used_ > 0 && j < size_; ++j) {
        uint64_t s = slots_[j];
        if (s == 0) continue;
        size_t i = uint32_t(s >> 32) & mask;
        while (to[i] != 0)
            i = (i + 1) & mask;
        to[i] = s;
    }
    storage_ = std::move(fresh);
    slots_ = to;
    size_ = capacity_ = size;
}

// Linear probing without tombstones: the entries after the hole that would
// no longer be reached move back into it.
void FlatIndex::erase(size_t hole) {
    const size_t mask = size_ - 1;
    slots_[hole] = 0;
    --used_;
    for (size_t i = (hole + 1) & mask; slots_[i] != 0; i = (i + 1) & mask) {
        size_t home = uint32_t(slots_[i] >> 32) & mask;
        // Whether home lies cyclically in (hole, i]: then the entry stays.
        bool reachable = hole <= i ? (hole < home && home <= i) : (hole < home || home <= i);
        if (reachable) continue;
        slots_[hole] = slots_[i];
        slots_[i] = 0;
        hole = i;
    }
}

void FlatIndex::emptyFor(size_t entries) {
    size_t size = 16;
    while (size < entries * 2)
        size *= 2;
    if (size > capacity_ || size * 8 < capacity_) {
        clear(); // before the new table is taken
        reserve(entries);
        return;
    }
    std::memset(slots_, 0, size * sizeof(uint64_t));
    size_ = size; // the rest of the table's memory stays unused
    used_ = 0;
}

void FlatIndex::clear() {
    storage_ = Block();
    slots_ = nullptr;
    size_ = capacity_ = used_ = 0;
}

// ---- Profile ----

bool nameStorable(std::string_view name) {
    return name.size() + 1 < 1024;
}
bool valueStorable(size_t bytes) {
    return bytes <= 0xFFFF;
}

// hash: the name's, or 0 to have it made when needed.
uint32_t Profile::lookupApp(std::string_view app, uint64_t hash) {
    if (lastApp_ != kNone) {
        const AppRecord &r = apps_[lastApp_];
        if (r.live && (hash == 0 || r.hash == hash) &&
            std::string_view(r.name, r.nameLength) == app)
            return lastApp_;
    }
    if (appIndex_.empty()) return kNone;
    if (hash == 0) hash = hashBytes(app);
    size_t s = appIndex_.slot(appSlotHash(hash), [&](uint32_t a) {
        return std::string_view(apps_[a].name, apps_[a].nameLength) == app;
    });
    if (!appIndex_.filled(s)) return kNone;
    return lastApp_ = appIndex_.at(s);
}

uint32_t Profile::findApp(std::string_view app) {
    return lookupApp(app, 0);
}

uint32_t Profile::appendApp(const char *name, uint16_t length) {
    std::string_view view(name, length);
    const uint64_t hash = hashBytes(view);
    appIndex_.reserve(1);
    size_t s = appIndex_.slot(appSlotHash(hash), [&](uint32_t a) {
        return std::string_view(apps_[a].name, apps_[a].nameLength) == view;
    });
    if (appIndex_.filled(s)) return kNone;
    uint32_t a = uint32_t(apps_.size());
    apps_.push_back(AppRecord{name, hash, length, true, 0});
    appIndex_.fill(s, appSlotHash(hash), a);
    liveBytes_ += length;
    keysOfValid_ = false;
    return a;
}

void Profile::appendKey(uint32_t app, const char *name, uint16_t length, uint16_t valueLength) {
    keys_.reserve(1);
    keyHashes_.reserve(1);
    keys_.push_back(KeyRecord{name, app, length, valueLength});
    keyHashes_.push_back(nameHash(std::string_view(name, length)));
    ++apps_[app].liveKeys;
    liveBytes_ += size_t(length) + valueLength;
    keysOfValid_ = false;
}

// The key's number, or kNone. The index must hold every key (syncIndex).
uint32_t Profile::findKeyNumber(uint32_t app, std::string_view key) {
    auto same = [&](uint32_t k) {
        const KeyRecord &r = keys_[k];
        return r.app == app && r.nameView() == key;
    };
    // A reader going through the keys in order asks for the last one again or the next.
    if (lastKey_ != kNone) {
        if (same(lastKey_)) return lastKey_;
        if (lastKey_ + 1 < keys_.size() && same(lastKey_ + 1)) return ++lastKey_;
    }
    // A profile read with applications but no keys (other writers make such files) has no
    // table to look in.
    if (keyIndex_.empty()) return kNone;
    size_t slot = keyIndex_.slot(keyHash(apps_[app].hash, nameHash(key)), same);
    if (!keyIndex_.filled(slot)) return kNone;
    return lastKey_ = keyIndex_.at(slot);
}

const KeyRecord *Profile::findKey(std::string_view app, std::string_view key) {
    uint32_t a = findApp(app);
    if (a == kNone) return nullptr;
    syncIndex();
    uint32_t k = findKeyNumber(a, key);
    return k == kNone ? nullptr : &keys_[k];
}

// The record a write of key in application app takes the new value into, or kNone for a
// new record: the key the last write wrote, or, once the index is there (the profile was
// searched), the key's record it finds. A profile that is only written (rc2ini's) is not
// searched: its writes of other keys in between still add records, merged when it is
// written out.
uint32_t Profile::keyToRewrite(uint32_t app, std::string_view key) {
    if (app == kNone) return kNone;
    if (lastPut_ != kNone) {
        const KeyRecord &r = keys_[lastPut_];
        if (r.app == app && r.nameView() == key) return lastPut_;
    }
    if (indexed_ == 0) return kNone;
    syncIndex();
    return findKeyNumber(app, key);
}

// Record k takes a new value; name: its name, NUL and the value, stored already.
void Profile::rewrite(uint32_t k, const char *name, uint16_t valueLength) {
    KeyRecord &r = keys_[k];
    deadBytes_ += size_t(r.nameLength) + r.valueLength; // the old copy
    liveBytes_ = liveBytes_ - r.valueLength + valueLength;
    r.name = name;
    r.valueLength = valueLength;
    lastPut_ = k;
    compactIfWasteful();
}

// Everything that can run out of memory comes first, so that a write without memory
// changes nothing. The write is a new record at the end, unless keyToRewrite finds the
// key's record; another record of the key is found when the index is brought up to date
// or the profile is written, and then takes the new value in its own place (merge).
bool Profile::put(std::string_view app, std::string_view key, std::string_view value) {
    if (!nameStorable(app) || !nameStorable(key) || !valueStorable(value.size())) return false;
    const uint64_t appHash = hashBytes(app);
    uint32_t a = lookupApp(app, appHash);
    if (const uint32_t k = keyToRewrite(a, key); k != kNone) {
        arena_.reserve(key.size() + 1 + value.size());
        rewrite(k, arena_.addKey(key, value), uint16_t(value.size()));
        return true;
    }
    if (a == kNone) {
        appIndex_.reserve(1);
        roomFor(apps_, 1);
    }
    keys_.reserve(1);
    keyHashes_.reserve(1);
    keyIndex_.reserve(keys_.size() - indexed_ + 1); // room to index every record later
    arena_.reserve((a == kNone ? app.size() : 0) + key.size() + 1 + value.size());
    if (a == kNone)
        a = lastApp_ = appendApp(arena_.add(app.data(), app.size()), uint16_t(app.size()));
    appendKey(a, arena_.addKey(key, value), uint16_t(key.size()), uint16_t(value.size()));
    lastPut_ = uint32_t(keys_.size() - 1);
    if (indexed_ == 0 && keys_.size() >= squeezeAt_) squeezeRecords();
    return true;
}

// Record k repeats record into, which keeps its place and takes k's value.
void Profile::merge(uint32_t k, uint32_t into) {
    KeyRecord &r = keys_[into], &w = keys_[k];
    deadBytes_ += size_t(r.valueLength) + w.nameLength; // the old value, the name's copy
    liveBytes_ -= size_t(r.valueLength) + w.nameLength;
    r.name = w.name; // the same name, beside the new value
    r.valueLength = w.valueLength;
    w.app = kNone;
    keyHashes_[k] = 0;
    --apps_[r.app].liveKeys;
}

// Puts every record in the index, merging the repeats it finds. Each key's slot is fetched
// some keys before it is looked at: the index is large and visited at random.
void Profile::syncIndex() {
    const size_t n = keys_.size();
    if (indexed_ == n) return;
    keyIndex_.reserve(n - indexed_); // made by the writes and the reader already
    constexpr size_t kAhead = 16;
    std::array<uint32_t, kAhead> hashes{};
    auto hashOf = [&](size_t k) {
        const KeyRecord &r = keys_[k];
        return r.live() ? keyHash(apps_[r.app].hash, keyHashes_[k]) : 0;
    };
    for (size_t k = indexed_; k < std::min(n, indexed_ + kAhead); ++k) {
        hashes[k % kAhead] = hashOf(k);
        keyIndex_.prefetch(hashes[k % kAhead]);
    }
    for (size_t k = indexed_; k < n; ++k) {
        uint32_t hash = hashes[k % kAhead];
        if (k + kAhead < n) {
            hashes[k % kAhead] = hashOf(k + kAhead);
            keyIndex_.prefetch(hashes[k % kAhead]);
        }
        const KeyRecord &r = keys_[k];
        if (!r.live()) continue;
        size_t slot = keyIndex_.slot(hash, [&](uint32_t x) {
            return keys_[x].app == r.app && keys_[x].nameView() == r.nameView();
        });
        if (keyIndex_.filled(slot))
            merge(uint32_t(k), keyIndex_.at(slot));
        else
            keyIndex_.fill(slot, hash, uint32_t(k));
    }
    indexed_ = unique_ = n;
    compactIfWasteful();
}

// Merges repeats without the index: application by application, with a small table of the
// names of one application's keys. Cheaper than the index for a profile that is written
// and not searched (rc2ini's), since the table stays in the cache.
void Profile::mergeRepeats() {
    if (unique_ == keys_.size()) return;
    if (indexed_ > 0) {
        syncIndex();
        return;
    }
    if (!keysOfValid_) buildKeysOf();
    FlatIndex names; // of one application's keys
    const uint32_t *base = keysOf_.data(), *end = base + keysOf_.size();
    // The keys of one application lie anywhere among the hashes: they are fetched a few
    // keys ahead. Names are compared only when their hashes are one.
    constexpr ptrdiff_t kAhead = 16;
    for (size_t a = 0; a < apps_.size(); ++a) {
        const uint32_t *first = base + keysOfStart_[a], *last = base + keysOfStart_[a + 1];
        names.emptyFor(size_t(last - first));
        for (const uint32_t *k = first; k != last; ++k) {
            if (end - k > kAhead) __builtin_prefetch(&keyHashes_[k[kAhead]]);
            const uint32_t hash = keyHashes_[*k];
            if (hash == 0) continue; // dead
            size_t slot = names.slot(
                hash, [&](uint32_t x) { return keys_[x].nameView() == keys_[*k].nameView(); });
            if (names.filled(slot))
                merge(*k, names.at(slot));
            else
                names.fill(slot, hash, *k);
        }
    }
    unique_ = keys_.size();
    compactIfWasteful();
}

// A profile only written (no index refers to record numbers): its repeats merged, then,
// when that left many records dead, a fresh array of the live ones in their order. The
// next squeeze comes once the records have doubled, or grown fivefold where this one
// found few repeats (a profile of many keys, rc2ini's as a rule, pays little for it).
// Without memory for it the profile stays as it is: the write that asked is done either way.
void Profile::squeezeRecords() {
    size_t grow = 1;
    try {
        mergeRepeats();
        size_t live = 0; // the applications count their live keys
        for (const AppRecord &a : apps_)
            live += a.liveKeys;
        grow = live * 2 <= keys_.size() ? 1 : 4;
        if (grow == 1) {
            ChunkedVector<KeyRecord> keys;
            ChunkedVector<uint32_t, 19> hashes;
            keys.reserve(live);
            hashes.reserve(live);
            for (size_t k = 0; k < keys_.size(); ++k)
                if (keys_[k].live()) {
                    keys.push_back(keys_[k]);
                    hashes.push_back(keyHashes_[k]);
                }
            keys_ = std::move(keys);
            keyHashes_ = std::move(hashes);
            unique_ = keys_.size();
            lastKey_ = lastPut_ = kNone;
            keysOfValid_ = false;
        }
    } catch (const std::bad_alloc &) {
    }
    squeezeAt_ = keys_.size() + std::max(kSqueezeFirst, grow * keys_.size());
}

void Profile::killKey(uint32_t k) {
    KeyRecord &r = keys_[k];
    uint32_t a = r.app;
    if (k < indexed_) {
        size_t slot = keyIndex_.slot(keyHash(apps_[a].hash, keyHashes_[k]),
                                     [k](uint32_t x) { return x == k; });
        if (keyIndex_.filled(slot)) keyIndex_.erase(slot);
    }
    size_t bytes = size_t(r.nameLength) + r.valueLength;
    deadBytes_ += bytes;
    liveBytes_ -= bytes;
    r.app = kNone;
    keyHashes_[k] = 0;
    --apps_[a].liveKeys;
}

void Profile::killApp(uint32_t a) {
    AppRecord &r = apps_[a];
    size_t slot = appIndex_.slot(appSlotHash(r.hash), [a](uint32_t x) { return x == a; });
    if (appIndex_.filled(slot)) appIndex_.erase(slot);
    auto [first, last] = keysOf(a);
    for (const uint32_t *k = first; k != last && r.liveKeys > 0; ++k)
        if (keys_[*k].app == a) killKey(*k);
    r.live = false;
    deadBytes_ += r.nameLength;
    liveBytes_ -= r.nameLength;
}

void Profile::eraseKey(std::string_view app, std::string_view key) {
    uint32_t a = findApp(app);
    if (a == kNone) return;
    syncIndex();
    uint32_t k = findKeyNumber(a, key);
    if (k == kNone) return;
    killKey(k);
    lastKey_ = kNone;
    // An application without keys is not kept, as on the system.
    if (apps_[a].liveKeys == 0) killApp(a);
    compactIfWasteful();
}

void Profile::eraseApp(std::string_view app) {
    uint32_t a = findApp(app);
    if (a == kNone) return;
    syncIndex();
    killApp(a);
    lastKey_ = lastApp_ = kNone;
    compactIfWasteful();
}

// Copies the live bytes into a fresh arena once most of the old one is dead, so that
// replacing and deleting entries cannot grow it without end. The fresh arena is one block
// of the exact size, taken before anything moves: without memory nothing changes.
void Profile::compactIfWasteful() {
    constexpr size_t kSlack = 1 << 20;
    if (deadBytes_ <= kSlack || deadBytes_ <= liveBytes_) return;
    size_t live = 0;
    for (const AppRecord &r : apps_)
        if (r.live) live += r.nameLength;
    for (size_t k = 0; k < keys_.size(); ++k)
        if (keys_[k].live()) live += size_t(keys_[k].nameLength) + 1 + keys_[k].valueLength;
    Arena fresh;
    try {
        fresh.reserve(live);
    } catch (const std::bad_alloc &) {
        return;
    }
    for (AppRecord &r : apps_)
        if (r.live) r.name = fresh.add(r.name, r.nameLength);
    for (size_t k = 0; k < keys_.size(); ++k)
        if (KeyRecord &r = keys_[k]; r.live()) {
            r.name = fresh.addKey(r.nameView(), r.valueView());
        }
    arena_ = std::move(fresh);
    liveBytes_ = live;
    deadBytes_ = 0;
}

void Profile::buildKeysOf() {
    keysOfStart_.assign(apps_.size() + 1, 0);
    for (size_t k = 0; k < keys_.size(); ++k)
        if (keys_[k].live()) ++keysOfStart_[keys_[k].app + 1];
    for (size_t a = 0; a < apps_.size(); ++a)
        keysOfStart_[a + 1] += keysOfStart_[a];
    keysOf_.resize(keysOfStart_.back());
    LargeVector<uint32_t> next(keysOfStart_.begin(), keysOfStart_.end() - 1);
    for (uint32_t k = 0; k < keys_.size(); ++k)
        if (keys_[k].live()) keysOf_[next[keys_[k].app]++] = k;
    keysOfValid_ = true;
}

// Deleting keys leaves the grouping usable (a dead key has no application);
// only new keys and applications call for a new one.
std::pair<const uint32_t *, const uint32_t *> Profile::keysOf(uint32_t app) {
    mergeRepeats();
    if (!keysOfValid_) buildKeysOf();
    const uint32_t *base = keysOf_.data();
    return {base + keysOfStart_[app], base + keysOfStart_[app + 1]};
}

void Profile::readerDone() {
    unique_ = keys_.size();
    keyIndex_.reserve(keys_.size() - indexed_);
}

void Profile::clearEntries() {
    apps_.clear();
    keys_ = ChunkedVector<KeyRecord>();
    keyHashes_ = ChunkedVector<uint32_t, 19>();
    appIndex_.clear();
    keyIndex_.clear();
    indexed_ = unique_ = 0;
    liveBytes_ = deadBytes_ = 0;
    lastKey_ = lastApp_ = lastPut_ = kNone;
    keysOfValid_ = false;
    squeezeAt_ = kSqueezeFirst;
}

// ---- Reading ----

namespace {

// Bounds-checked view of the file being read; every access goes through need().
class Reader {
  public:
    Reader(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    // Offsets below the header would let a record overlay it.
    bool need(uint64_t off, uint64_t len) const {
        // Compares len with what is left after off instead of adding the two; off <= size_ comes
        // first so that the subtraction cannot wrap. In a file of 100 bytes, offset 80 with length
        // 20 passes and length 21 does not.
        return off >= kHeaderSize && off <= size_ && len <= size_ - off;
    }
    const uint8_t *at(uint64_t off) const { return data_ + off; }
    size_t size() const { return size_; }

  private:
    const uint8_t *data_;
    size_t size_;
};

// The records already read, to tell a loop in the links. Files as writers lay them out
// have every record after the one before, and no record can then be reached twice; only
// a link back calls for the set of every record read (one bit per byte of the file),
// and the walk is then made again with it from the start.
class Visited {
  public:
    enum Result { kFirst, kTwice, kBack };
    Visited(size_t size, bool careful) {
        if (careful) seen_.assign(size / 64 + 1, 0);
    }
    Result visit(uint32_t off) {
        if (seen_.empty()) {
            if (off <= last_) return kBack;
            last_ = off;
            return kFirst;
        }
        uint64_t bit = uint64_t(1) << (off % 64);
        if (seen_[off / 64] & bit) return kTwice;
        seen_[off / 64] |= bit;
        return kFirst;
    }

  private:
    uint32_t last_ = 0;
    std::vector<uint64_t> seen_;
};

// Reads a name; on damage returns what is wrong with it, to follow the
// name's description (which is only put together when there is damage).
// A walk over a file checked before (namesChecked) leaves out the search for a NUL within.
template <bool namesChecked>
std::string readName(const Reader &r, uint32_t off, uint16_t len, uint16_t len2,
                     std::string_view &name) {
    if (len != len2)
        return " has two different lengths (" + std::to_string(len) + " and " +
               std::to_string(len2) + ")";
    if (len == 0) return " has length 0 (no room for its NUL)";
    if (!r.need(off, len))
        return " at " + hex(off) + " (" + std::to_string(len) + " bytes) lies outside the file";
    const char *p = reinterpret_cast<const char *>(r.at(off));
    if (p[len - 1] != 0) return " at " + hex(off) + " is not ended by a NUL";
    name = std::string_view(p, len - 1u);
    if (!namesChecked && std::memchr(p, 0, len - 1u))
        return " at " + hex(off) + " holds a NUL before its end";
    return {};
}

// Set when a walk met a link back without the set of records read.
const std::string kWalkAgain = "\x01";

std::string repeatedKey(std::string_view key, std::string_view app) {
    return "key \"" + std::string(key) + "\" appears twice in application \"" + std::string(app) +
           "\"";
}

// Follows the links of the file, checking every offset and length, and hands each
// application and key to the visitor, whose app(name) gives a number for the application
// (kNone when it appeared before) and key(app, name, value) false when the key appeared
// before in it. The views point into the file.
template <class V>
std::string readKeys(const Reader &r, Visited &seen, uint32_t first, uint32_t app,
                     std::string_view appName, V &visitor) {
    for (uint32_t off = first; off != 0;) {
        auto where = [&] {
            return "key record at " + hex(off) + " of application \"" + std::string(appName) + "\"";
        };
        if (!r.need(off, kKeyRecordSize)) return where() + " lies outside the file";
        if (Visited::Result v = seen.visit(off); v != Visited::kFirst)
            return v == Visited::kBack ? kWalkAgain
                                       : "links loop: " + where() + " is reached twice";
        const uint8_t *k = r.at(off);
        std::string_view name;
        std::string err =
            readName<V::kNamesChecked>(r, le32(k + 12), le16(k + 8), le16(k + 10), name);
        if (!err.empty()) return "name of " + where() + err;
        uint16_t vlen = le16(k + 16);
        if (vlen != le16(k + 18))
            return "value of " + where() + " has two different lengths (" + std::to_string(vlen) +
                   " and " + std::to_string(le16(k + 18)) + ")";
        uint32_t voff = le32(k + 20);
        if (vlen != 0 && !r.need(voff, vlen))
            return "value of " + where() + " at " + hex(voff) + " (" + std::to_string(vlen) +
                   " bytes) lies outside the file";
        const char *value = vlen ? reinterpret_cast<const char *>(r.at(voff)) : kNoBytes;
        if (!visitor.key(app, name, std::string_view(value, vlen)))
            return repeatedKey(name, appName);
        off = le32(k);
    }
    return {};
}

template <class V> std::string walkOnce(const Reader &r, bool careful, V &visitor) {
    const uint8_t *data = r.at(0);
    Visited seen(r.size(), careful);
    uint32_t first = le32(data + 4);
    std::string err;
    for (uint32_t off = first; off != 0 && err.empty();) {
        auto where = [&] { return "application record at " + hex(off); };
        if (!r.need(off, kAppRecordSize)) {
            err = where() + " lies outside the file";
            break;
        }
        if (Visited::Result v = seen.visit(off); v != Visited::kFirst) {
            err = v == Visited::kBack ? kWalkAgain : "links loop: " + where() + " is reached twice";
            break;
        }
        const uint8_t *a = r.at(off);
        std::string_view name;
        err = readName<V::kNamesChecked>(r, le32(a + 16), le16(a + 12), le16(a + 14), name);
        if (!err.empty()) {
            err = "name of " + where() + err;
            break;
        }
        uint32_t app = visitor.app(name);
        if (app == kNone) {
            err = "application \"" + std::string(name) + "\" appears twice";
            break;
        }
        err = readKeys(r, seen, le32(a + 4), app, name, visitor);
        off = le32(a);
    }
    return err;
}

// The checks of the header, then the walk; "" when the file holds a profile.
// careful: the walk keeps the set of records read from the start; set when it had to.
template <class V>
std::string walkProfile(const uint8_t *data, size_t size, V &visitor, bool &careful) {
    if (size == 0) return {};
    if (size < kHeaderSize)
        return "file too short for a profile header (" + std::to_string(size) + " bytes)";
    if (le32(data) != kSignature) return "not an OS/2 profile (no FF FF FF FF signature)";
    uint32_t total = le32(data + 8);
    if (total > size)
        return "truncated: the header gives " + std::to_string(total) + " bytes, the file has " +
               std::to_string(size);
    // Writers disagree on an empty profile's first offset: 0, or the header's own size.
    if (le32(data + 4) == kHeaderSize && size == kHeaderSize) return {};
    Reader r(data, size);
    std::string err = walkOnce(r, careful, visitor);
    if (err == kWalkAgain) {
        visitor.restart();
        careful = true;
        err = walkOnce(r, true, visitor);
    }
    return err;
}

// Fills a profile; a key that repeats one of its application refuses the file.
struct Decoder {
    static constexpr bool kNamesChecked = false;
    Profile &out;
    NameSet names;
    uint32_t app(std::string_view name) {
        names.clear();
        return out.appendApp(name.data(), uint16_t(name.size()));
    }
    bool key(uint32_t app, std::string_view name, std::string_view value) {
        if (!names.insert(name)) return false;
        // A value right after its name's NUL (as writers lay keys out) stays in the file.
        const char *bytes = name.data();
        if (!value.empty() && value.data() != name.data() + name.size() + 1)
            bytes = out.arena().addKey(name, value);
        out.appendKey(app, bytes, uint16_t(name.size()), uint16_t(value.size()));
        return true;
    }
    void restart() {
        out.clearEntries();
        names.clear();
    }
};

} // namespace

std::string decodeProfile(const uint8_t *data, size_t size, Profile &out) {
    Decoder decoder{out, {}};
    bool careful = false;
    std::string err = walkProfile(data, size, decoder, careful);
    if (err.empty()) out.readerDone();
    return err;
}

// ---- Listing ----

void NameSet::clear() {
    // A table far larger than the last application needed is given back.
    if (slots_.size() > 64 && names_.size() * 8 < slots_.size()) {
        std::vector<uint64_t>().swap(slots_);
    } else {
        std::fill(slots_.begin(), slots_.end(), 0);
    }
    names_.clear();
}

bool NameSet::insert(std::string_view name) {
    if ((names_.size() + 1) * 4 > slots_.size()) grow(); // a quarter full: few probes
    const uint32_t tag = uint32_t(hashBytes(name) >> 32);
    const size_t mask = slots_.size() - 1;
    for (size_t i = tag & mask;; i = (i + 1) & mask) {
        uint64_t s = slots_[i];
        if (s == 0) {
            names_.push_back(name);
            slots_[i] = uint64_t(tag) << 32 | names_.size();
            return true;
        }
        if (uint32_t(s >> 32) == tag && names_[uint32_t(s) - 1] == name) return false;
    }
}

// A slot's place comes from the hash it holds: no name is hashed again.
void NameSet::grow() {
    std::vector<uint64_t> fresh(std::max<size_t>(64, slots_.size() * 2), 0);
    const size_t mask = fresh.size() - 1;
    for (uint64_t s : slots_) {
        if (s == 0) continue;
        size_t i = uint32_t(s >> 32) & mask;
        while (fresh[i] != 0)
            i = (i + 1) & mask;
        fresh[i] = s;
    }
    slots_.swap(fresh);
}

namespace {

// The first pass of a listing: applications and keys that repeat.
struct RepeatCheck {
    static constexpr bool kNamesChecked = false;
    NameSet apps, keys;
    uint32_t count = 0;
    uint32_t app(std::string_view name) {
        keys.clear();
        return apps.insert(name) ? count++ : kNone;
    }
    bool key(uint32_t, std::string_view name, std::string_view) { return keys.insert(name); }
    void restart() {
        apps.clear();
        keys.clear();
        count = 0;
    }
};

// The second: every entry to the sink.
struct Lister {
    static constexpr bool kNamesChecked = true; // by the check before
    ListingSink &sink;
    uint32_t count = 0;
    uint32_t app(std::string_view name) {
        sink.app(name);
        return count++;
    }
    bool key(uint32_t, std::string_view name, std::string_view value) {
        sink.key(name, value);
        return true;
    }
    void restart() {}
};

} // namespace

std::string listProfile(const uint8_t *data, size_t size, ListingSink &sink) {
    RepeatCheck check;
    bool careful = false;
    std::string err = walkProfile(data, size, check, careful);
    if (!err.empty()) return err;
    Lister lister{sink};
    return walkProfile(data, size, lister, careful);
}

// ---- Writing ----

namespace {

// Collects output into chunks so that the sink sees few, large writes.
class ChunkWriter {
  public:
    explicit ChunkWriter(const Sink &sink) : sink_(sink), buf_(new uint8_t[kChunk]) {}
    void bytes(const void *p, size_t n) {
        const uint8_t *b = static_cast<const uint8_t *>(p);
        while (n && ok_) {
            size_t take = std::min(n, kChunk - used_);
            std::memcpy(buf_.get() + used_, b, take);
            used_ += take;
            b += take;
            n -= take;
            if (used_ == kChunk) flush();
        }
    }
    // A name and its NUL.
    void name(const char *s, size_t n) {
        bytes(s, n);
        bytes(kNoBytes, 1);
    }
    // Room for n bytes in one piece, or null (then write piece by piece).
    uint8_t *room(size_t n) {
        if (n > kChunk - used_) flush();
        if (n > kChunk - used_ || !ok_) return nullptr;
        uint8_t *p = buf_.get() + used_;
        used_ += n;
        return p;
    }
    bool finish() {
        flush();
        return ok_;
    }

  private:
    static constexpr size_t kChunk = 1 << 20;
    void flush() {
        if (ok_ && used_) ok_ = sink_(buf_.get(), used_);
        used_ = 0;
    }
    const Sink &sink_;
    std::unique_ptr<uint8_t[]> buf_;
    size_t used_ = 0;
    bool ok_ = true;
};

} // namespace

std::string encodeProfile(Profile &profile, const Sink &sink) {
    const auto &apps = profile.apps();
    const auto &keys = profile.keys();
    LargeVector<uint64_t> appBytes(apps.size(), 0);
    for (size_t i = 0; i < keys.size(); ++i)
        if (const KeyRecord &k = keys[i]; k.live())
            appBytes[k.app] += kKeyRecordSize + k.nameLength + 1u + k.valueLength;
    uint64_t total = kHeaderSize;
    size_t lastLive = apps.size();
    for (size_t a = 0; a < apps.size(); ++a)
        if (apps[a].live) {
            appBytes[a] += kAppRecordSize + apps[a].nameLength + 1u;
            total += appBytes[a];
            lastLive = a;
        }
    if (total > 0xFFFFFFFFu)
        return "profile too large for the file format (" + std::to_string(total) + " bytes)";

    ChunkWriter w(sink);
    std::array<uint8_t, kKeyRecordSize> rec{};
    put32(rec.data(), kSignature);
    put32(rec.data() + 4, uint32_t(kHeaderSize));
    put32(rec.data() + 8, uint32_t(total));
    w.bytes(rec.data(), kHeaderSize);

    // The next application follows this one's last value; the last one links to 0.
    uint64_t off = kHeaderSize;
    for (uint32_t a = 0; a < apps.size(); ++a) {
        const AppRecord &app = apps[a];
        if (!app.live) continue;
        uint64_t next = a == lastLive ? 0 : off + appBytes[a];
        uint64_t nameOff = off + kAppRecordSize;
        uint64_t keyOff = nameOff + app.nameLength + 1;
        rec.fill(0);
        put32(rec.data(), uint32_t(next));
        put32(rec.data() + 4, app.liveKeys > 0 ? uint32_t(keyOff) : 0);
        put16(rec.data() + 12, uint16_t(app.nameLength + 1));
        put16(rec.data() + 14, uint16_t(app.nameLength + 1));
        put32(rec.data() + 16, uint32_t(nameOff));
        w.bytes(rec.data(), kAppRecordSize);
        w.name(app.name, app.nameLength);

        auto [first, last] = profile.keysOf(a);
        size_t keysLeft = app.liveKeys;
        // Keys of an application written in one go may lie anywhere in memory: their
        // records and bytes are fetched a few keys ahead.
        constexpr ptrdiff_t kAhead = 8;
        for (const uint32_t *it = first; it != last; ++it) {
            if (last - it > 2 * kAhead) __builtin_prefetch(&keys[it[2 * kAhead]]);
            if (last - it > kAhead) {
                const KeyRecord &soon = keys[it[kAhead]];
                __builtin_prefetch(soon.name);
                __builtin_prefetch(soon.value() + soon.valueLength - 1);
            }
            const KeyRecord &k = keys[*it];
            if (!k.live()) continue;
            --keysLeft;
            uint64_t knameOff = keyOff + kKeyRecordSize;
            uint64_t valOff = knameOff + k.nameLength + 1;
            uint64_t knext = keysLeft == 0 ? 0 : valOff + k.valueLength;
            const size_t bytes = kKeyRecordSize + k.nameLength + 1u + k.valueLength;
            uint8_t *out = w.room(bytes);
            uint8_t *r = out ? out : rec.data();
            std::memset(r, 0, kKeyRecordSize);
            put32(r, uint32_t(knext));
            put16(r + 8, uint16_t(k.nameLength + 1));
            put16(r + 10, uint16_t(k.nameLength + 1));
            put32(r + 12, uint32_t(knameOff));
            put16(r + 16, k.valueLength);
            put16(r + 18, k.valueLength);
            put32(r + 20, uint32_t(valOff));
            // The name, its NUL and the value lie in memory as in the file.
            if (out) { // the whole key in one piece of the chunk
                std::memcpy(out + kKeyRecordSize, k.name, bytes - kKeyRecordSize);
            } else {
                w.bytes(rec.data(), kKeyRecordSize);
                w.bytes(k.name, bytes - kKeyRecordSize);
            }
            keyOff = valOff + k.valueLength;
        }
        off = keyOff;
    }
    if (!w.finish()) return "write failed";
    return {};
}

} // namespace prf
