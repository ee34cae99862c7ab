// file_test_cache.h - the error-line parser's memory of one call's file
// tests: within a call each distinct file name is tested once, and later
// lines naming it are answered from here.
//
// Why it exists: a compiler log names few files many times, and the file
// test (a stat of the name) is most of what recognising a line costs. On a
// log of 1,000,000 lines (70 % messages naming 1,000 files, bench/parser),
// `quelt errors` takes 1.50 s without this cache and 0.29 s with it (best
// of 10 runs each).
//
// Contract: the file system is not expected to change during one call, so
// the answer for a name is the answer of its first test. The cache lives on
// the stack of one call (nothing survives the call) and allocates nothing:
// names are kept in a fixed buffer, and once that or the table is full
// further names are simply tested each time. The test itself is the
// parser's, IsRegularFile (parserr.h); this file only remembers answers.
#pragma once

#include "parserr.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

class FileTestCache {
  public:
    // IsRegularFile(name), name being length characters and a NUL.
    bool isRegularFile(const char *name, size_t length) noexcept {
        uint32_t hash = hashName(name, length);
        size_t i = hash & (kSlots - 1);
        for (; states_[i] != kEmpty; i = (i + 1) & (kSlots - 1)) {
            const Slot &s = slots_[i];
            if (s.hash == hash && s.length == length &&
                std::memcmp(names_ + s.offset, name, length) == 0)
                return states_[i] == kRegular;
        }
        bool regular = IsRegularFile(name);
        if (used_ < kSlots * 3 / 4 && length <= kNameBytes - namesUsed_) {
            std::memcpy(names_ + namesUsed_, name, length);
            slots_[i] =
                Slot{hash, static_cast<uint16_t>(namesUsed_), static_cast<uint16_t>(length)};
            states_[i] = regular ? kRegular : kOther;
            namesUsed_ += length;
            ++used_;
        }
        return regular;
    }

  private:
    // Eight bytes a step, so a name costs a few multiplications.
    static uint32_t hashName(const char *s, size_t n) noexcept {
        uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
        for (; n >= 8; s += 8, n -= 8) {
            uint64_t w;
            std::memcpy(&w, s, 8);
            h = (h ^ w) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        uint64_t w = 0;
        std::memcpy(&w, s, n);
        h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
        return static_cast<uint32_t>(h ^ (h >> 33));
    }

    static constexpr size_t kSlots = 2048; // a power of two
    static constexpr size_t kNameBytes = 32768;
    static constexpr uint8_t kEmpty = 0, kOther = 1, kRegular = 2;
    struct Slot {
        uint32_t hash;
        uint16_t offset; // in names_
        uint16_t length;
    };
    static_assert(kNameBytes <= 65536 && PARSE_LINE_MAX <= 65535);
    // Only the states start cleared: a slot is read only once its state says
    // it is filled, so a call that tests few names clears little.
    uint8_t states_[kSlots] = {};
    Slot slots_[kSlots];
    char names_[kNameBytes];
    size_t namesUsed_ = 0;
    size_t used_ = 0;
};
