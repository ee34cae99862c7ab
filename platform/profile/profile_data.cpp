/*
 * profile_data.cpp - profile contents in memory and the OS/2 binary layout.
 *
 * Layout (all integers little-endian, offsets from byte 0, no padding):
 *   header      20 bytes: FF FF FF FF, first application, file size, 0, 0
 *   application 20 bytes: next, first key, 0, name length x2 (16-bit), name
 *   key         24 bytes: next, 0, name length x2, name, value length x2, value
 * Lengths count the NUL of names and of string values. Writers put each
 * application record first, then its name, then per key: record, name, value.
 */
#include "profile_data.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <unordered_set>

namespace prf {
namespace {

// Turns the bytes of an OS/2 profile into a Profile and back, and holds the edits made in between.
// decodeProfile follows the links from the header through application and key records and appends
// what it finds; encodeProfile lays the live entries out again one after the other and hands them
// to the sink in chunks. Both levels use one scheme: a vector gives the order and an index maps
// each live name to its position. Positions must therefore stay fixed, so erasing only empties an
// entry and marks it dead.
constexpr size_t kHeaderSize = 20;
constexpr size_t kAppRecordSize = 20;
constexpr size_t kKeyRecordSize = 24;
constexpr uint32_t kSignature = 0xFFFFFFFFu;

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

// Reads a name; on damage returns what is wrong with it, to follow the
// name's description (which is only put together when there is damage).
std::string readName(const Reader &r, uint32_t off, uint16_t len, uint16_t len2,
                     std::string &name) {
    if (len != len2)
        return " has two different lengths (" + std::to_string(len) + " and " +
               std::to_string(len2) + ")";
    if (len == 0) return " has length 0 (no room for its NUL)";
    if (!r.need(off, len))
        return " at " + hex(off) + " (" + std::to_string(len) + " bytes) lies outside the file";
    const uint8_t *p = r.at(off);
    if (p[len - 1] != 0) return " at " + hex(off) + " is not ended by a NUL";
    name.assign(reinterpret_cast<const char *>(p), len - 1);
    if (name.find('\0') != std::string::npos)
        return " at " + hex(off) + " holds a NUL before its end";
    return {};
}

// Appends the keys in link order until a link is 0; a first of 0 means no keys. visited is shared
// with the application chain and the other applications' keys, so a record reached from two places
// is refused too, and the walk must end. What was appended before an error stays in app.
std::string readKeys(const Reader &r, uint32_t first, App &app,
                     std::unordered_set<uint32_t> &visited) {
    for (uint32_t off = first; off != 0;) {
        auto where = [&] {
            return "key record at " + hex(off) + " of application \"" + app.name + "\"";
        };
        if (!r.need(off, kKeyRecordSize)) return where() + " lies outside the file";
        if (!visited.insert(off).second) return "links loop: " + where() + " is reached twice";
        const uint8_t *k = r.at(off);
        std::string name;
        std::string err = readName(r, le32(k + 12), le16(k + 8), le16(k + 10), name);
        if (!err.empty()) return "name of " + where() + err;
        uint16_t vlen = le16(k + 16);
        if (vlen != le16(k + 18))
            return "value of " + where() + " has two different lengths (" + std::to_string(vlen) +
                   " and " + std::to_string(le16(k + 18)) + ")";
        uint32_t voff = le32(k + 20);
        // The offset of an empty value is not looked at, so whatever stands there is accepted.
        if (vlen != 0 && !r.need(voff, vlen))
            return "value of " + where() + " at " + hex(voff) + " (" + std::to_string(vlen) +
                   " bytes) lies outside the file";
        // Must come before appendKey: its emplace would keep the first position while the vector
        // gained a second live key of that name, and the index would no longer count the live
        // keys.
        if (app.index.count(name))
            return "key \"" + name + "\" appears twice in application \"" + app.name + "\"";
        std::string value;
        if (vlen != 0) value.assign(reinterpret_cast<const char *>(r.at(voff)), vlen);
        Profile::appendKey(app, std::move(name), std::move(value));
        off = le32(k);
    }
    return {};
}

} // namespace

// Names of up to 1022 bytes pass. The reader does not ask this: it takes names of up to 65534
// bytes, what a 16-bit length leaves beside the NUL.
bool nameStorable(std::string_view name) {
    return name.size() + 1 < 1024 && name.find('\0') == std::string_view::npos;
}
bool valueStorable(size_t bytes) {
    return bytes <= 0xFFFF;
}

// The pointer goes into apps_ and lasts only until the next appendApp, which may move the
// elements.
App *Profile::findAppMutable(std::string_view app) {
    auto it = index_.find(app);
    return it == index_.end() ? nullptr : &apps_[it->second];
}

const App *Profile::findApp(std::string_view app) const {
    auto it = index_.find(app);
    return it == index_.end() ? nullptr : &apps_[it->second];
}

const Key *Profile::findKey(std::string_view app, std::string_view key) const {
    const App *a = findApp(app);
    if (!a) return nullptr;
    auto it = a->index.find(key);
    return it == a->index.end() ? nullptr : &a->keys[it->second];
}

// The index copies the name before the move empties it, and takes the position before push_back
// makes the vector longer. The caller must have ruled out a live application of the same name.
App *Profile::appendApp(std::string name) {
    index_.emplace(name, apps_.size());
    apps_.push_back(App{std::move(name), {}, {}, true});
    return &apps_.back();
}

void Profile::appendKey(App &app, std::string name, std::string value) {
    app.index.emplace(name, app.keys.size());
    app.keys.push_back(Key{std::move(name), std::move(value), true});
}

// Checks all three arguments before the first change, so a refused call leaves no empty
// application behind. An existing key keeps its place in the order; one that was erased and is put
// again goes to the end.
bool Profile::put(std::string_view app, std::string_view key, std::string_view value) {
    if (!nameStorable(app) || !nameStorable(key) || !valueStorable(value.size())) return false;
    App *a = findAppMutable(app);
    if (!a) a = appendApp(std::string(app));
    auto it = a->index.find(key);
    if (it != a->index.end())
        a->keys[it->second].value.assign(value);
    else
        appendKey(*a, std::string(key), std::string(value));
    return true;
}

// Unknown names are ignored. The key stays in the vector as a dead entry, since removing it would
// shift the positions held for later keys: with A, B, C at 0, 1, 2, erasing B leaves C at 2.
void Profile::eraseKey(std::string_view app, std::string_view key) {
    App *a = findAppMutable(app);
    if (!a) return;
    auto it = a->index.find(key);
    if (it == a->index.end()) return;
    Key &k = a->keys[it->second];
    k.live = false;
    k.name.clear();
    k.value.clear();
    a->index.erase(it);
    // An application without keys is not kept, as on the system.
    if (a->index.empty()) eraseApp(app);
}

void Profile::eraseApp(std::string_view app) {
    auto it = index_.find(app);
    if (it == index_.end()) return;
    App &a = apps_[it->second];
    a.live = false;
    a.keys.clear();
    a.index.clear();
    index_.erase(it);
    a.name.clear();
}

// Appends to out without clearing it, so pass an empty one: a name it already holds is reported as
// appearing twice. On an error the applications read so far remain in it. An empty file counts as
// an empty profile.
std::string decodeProfile(const uint8_t *data, size_t size, Profile &out) {
    if (size == 0) return {};
    if (size < kHeaderSize)
        return "file too short for a profile header (" + std::to_string(size) + " bytes)";
    if (le32(data) != kSignature) return "not an OS/2 profile (no FF FF FF FF signature)";
    uint32_t total = le32(data + 8);
    if (total > size)
        return "truncated: the header gives " + std::to_string(total) + " bytes, the file has " +
               std::to_string(size);
    Reader r(data, size);
    uint32_t first = le32(data + 4);
    // Writers disagree on an empty profile's first offset: 0, or the header's own size.
    if (first == kHeaderSize && size == kHeaderSize) return {};
    std::unordered_set<uint32_t> visited;
    for (uint32_t off = first; off != 0;) {
        auto where = [&] { return "application record at " + hex(off); };
        if (!r.need(off, kAppRecordSize)) return where() + " lies outside the file";
        if (!visited.insert(off).second) return "links loop: " + where() + " is reached twice";
        const uint8_t *a = r.at(off);
        std::string name;
        std::string err = readName(r, le32(a + 16), le16(a + 12), le16(a + 14), name);
        if (!err.empty()) return "name of " + where() + err;
        if (out.findApp(name)) return "application \"" + name + "\" appears twice";
        App *app = out.appendApp(std::move(name));
        err = readKeys(r, le32(a + 4), *app, visited);
        if (!err.empty()) return err;
        off = le32(a);
    }
    return {};
}

namespace {

// Collects output into chunks so that the sink sees few, large writes.
class ChunkWriter {
  public:
    explicit ChunkWriter(const Sink &sink) : sink_(sink) { buf_.reserve(kChunk); }
    // Splits the input at chunk borders: 70000 bytes into an empty buffer send 65536 to the sink
    // and keep 4464. Once the sink has returned false, nothing more is sent.
    void bytes(const void *p, size_t n) {
        const uint8_t *b = static_cast<const uint8_t *>(p);
        while (n && ok_) {
            size_t take = std::min(n, kChunk - buf_.size());
            buf_.insert(buf_.end(), b, b + take);
            b += take;
            n -= take;
            if (buf_.size() == kChunk) flush();
        }
    }
    void name(const std::string &s) { bytes(s.c_str(), s.size() + 1); }
    // Must be called at the end: a last, partly filled chunk is sent only here.
    bool finish() {
        flush();
        return ok_;
    }

  private:
    static constexpr size_t kChunk = 1 << 16;
    void flush() {
        if (ok_ && !buf_.empty()) ok_ = sink_(buf_.data(), buf_.size());
        buf_.clear();
    }
    const Sink &sink_;
    std::vector<uint8_t> buf_;
    bool ok_ = true;
};

// Must add up exactly what encodeProfile writes for one application, since the link to the next
// one is computed from it in advance. Application A with key K and a two-byte value takes 20 + 2 +
// 24 + 2 + 2 = 50 bytes.
uint64_t appBytes(const App &a) {
    uint64_t n = kAppRecordSize + a.name.size() + 1;
    for (const Key &k : a.keys)
        if (k.live) n += kKeyRecordSize + k.name.size() + 1 + k.value.size();
    return n;
}

} // namespace

std::string encodeProfile(const Profile &profile, const Sink &sink) {
    uint64_t total = kHeaderSize;
    for (const App &a : profile.apps())
        if (a.live) total += appBytes(a);
    // Tested before the first byte goes out. No offset below exceeds total, so narrowing them to
    // 32 bits loses nothing.
    if (total > 0xFFFFFFFFu)
        return "profile too large for the file format (" + std::to_string(total) + " bytes)";

    ChunkWriter w(sink);
    std::array<uint8_t, kKeyRecordSize> rec{};
    put32(rec.data(), kSignature);
    put32(rec.data() + 4, uint32_t(kHeaderSize));
    put32(rec.data() + 8, uint32_t(total));
    w.bytes(rec.data(), kHeaderSize);

    // The next application follows this one's last value; the last one links to 0.
    const auto &apps = profile.apps();
    // Found beforehand because erased applications may stand at the end: if the last of three is
    // erased, the second must get link 0.
    size_t lastLive = apps.size();
    for (size_t i = apps.size(); i-- > 0;)
        if (apps[i].live) {
            lastLive = i;
            break;
        }
    uint64_t off = kHeaderSize;
    for (size_t i = 0; i < apps.size(); ++i) {
        const App &a = apps[i];
        if (!a.live) continue;
        uint64_t next = i == lastLive ? 0 : off + appBytes(a);
        // For a profile holding just application A with key K and a two-byte value, off is 20, the
        // name is at 40, the key record at 42, its name at 66, its value at 68 and the end at 70,
        // which is also total.
        uint64_t nameOff = off + kAppRecordSize;
        uint64_t keyOff = nameOff + a.name.size() + 1;
        bool hasKeys = !a.index.empty();
        rec.fill(0);
        put32(rec.data(), uint32_t(next));
        put32(rec.data() + 4, hasKeys ? uint32_t(keyOff) : 0);
        put16(rec.data() + 12, uint16_t(a.name.size() + 1));
        put16(rec.data() + 14, uint16_t(a.name.size() + 1));
        put32(rec.data() + 16, uint32_t(nameOff));
        w.bytes(rec.data(), kAppRecordSize);
        w.name(a.name);

        // The index holds live keys only, so this count reaches 0 at the last key written, even
        // when dead ones follow it in the vector.
        size_t keysLeft = a.index.size();
        for (const Key &k : a.keys) {
            if (!k.live) continue;
            --keysLeft;
            uint64_t knameOff = keyOff + kKeyRecordSize;
            uint64_t valOff = knameOff + k.name.size() + 1;
            uint64_t knext = keysLeft == 0 ? 0 : valOff + k.value.size();
            rec.fill(0);
            put32(rec.data(), uint32_t(knext));
            put16(rec.data() + 8, uint16_t(k.name.size() + 1));
            put16(rec.data() + 10, uint16_t(k.name.size() + 1));
            put32(rec.data() + 12, uint32_t(knameOff));
            put16(rec.data() + 16, uint16_t(k.value.size()));
            put16(rec.data() + 18, uint16_t(k.value.size()));
            put32(rec.data() + 20, uint32_t(valOff));
            w.bytes(rec.data(), kKeyRecordSize);
            w.name(k.name);
            w.bytes(k.value.data(), k.value.size());
            keyOff = valOff + k.value.size();
        }
        off = keyOff;
    }
    if (!w.finish()) return "write failed";
    return {};
}

} // namespace prf
