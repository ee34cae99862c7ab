// dos_file_test.h - the error-line parser's file test for names as a DOS
// session shows them (PARSEERROREX with QUELT_PARSE_DOS_NAMES), and what it
// remembers within one call.
//
// A name that names a regular file as it stands is taken as it stands (the
// parser's own test, so every name the plain parser takes is taken the same
// way); any other is resolved as the DOS session opens it (dos_names.h), to
// the host name that opens the file. Within one call each distinct name is
// resolved once: answers are kept in fixed buffers on the call's stack, and
// once those are full further names are resolved each time; the last
// directories read are kept too (dosnames::DirCache). On a log of 700,000
// messages naming 1,000 files as SRC\MOD0001.C, `quelt errors --dos-names`
// takes 1.3 s with both, 13 s without the directories kept (bench/parser).
// All of it is about 400 KB of stack, taken only by a DOS-names call.
#pragma once

#include "dos_names.h"
#include "drive_map.h"
#include "file_test_cache.h"
#include "parserr.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

class DosFileTest {
  public:
    DosFileTest(const dosnames::DriveMap &drives, FileTestCache &plain)
        : drives_(drives), plain_(plain) {}

    // Whether `name` (length characters and a NUL) names a regular file;
    // host() is then its host name, until the next test.
    bool test(const char *name, size_t length) {
        if (plain_.isRegularFile(name, length)) return take(name, length);
        uint32_t hash = hashName(name, length);
        size_t i = hash & (kSlots - 1);
        for (; used(i); i = (i + 1) & (kSlots - 1)) {
            const Slot &s = slots_[i];
            if (s.hash == hash && s.length == length &&
                std::memcmp(bytes_ + s.offset, name, length) == 0)
                return s.hostLength != kNone && take(bytes_ + s.offset + length, s.hostLength);
        }
        char host[PATH_MAX];
        bool found = dosnames::resolve_dos_name(std::string_view(name, length), drives_, host,
                                                sizeof host, &dirs_);
        size_t hostLength = found ? std::strlen(host) : 0;
        if (count_ < kSlots * 3 / 4 && length + hostLength <= kBytes - bytesUsed_) {
            std::memcpy(bytes_ + bytesUsed_, name, length);
            std::memcpy(bytes_ + bytesUsed_ + length, host, hostLength);
            slots_[i] = Slot{hash, static_cast<uint32_t>(bytesUsed_), static_cast<uint16_t>(length),
                             found ? static_cast<uint16_t>(hostLength) : kNone};
            state_[i] = 1;
            bytesUsed_ += length + hostLength;
            ++count_;
        }
        return found && take(host, hostLength);
    }

    const char *host() const { return host_; }

  private:
    bool take(const char *name, size_t length) {
        if (length >= sizeof host_) return false;
        std::memcpy(host_, name, length);
        host_[length] = '\0';
        return true;
    }
    bool used(size_t i) const { return state_[i] != 0; }

    static uint32_t hashName(const char *s, size_t n) noexcept {
        uint32_t h = 2166136261u;
        for (size_t i = 0; i < n; ++i)
            h = (h ^ static_cast<unsigned char>(s[i])) * 16777619u;
        return h;
    }

    // Room for the few thousand files of the largest builds: a name that
    // finds no room is resolved at each line, reading its directories.
    static constexpr size_t kSlots = 4096; // a power of two
    static constexpr size_t kBytes = 131072;
    static constexpr uint16_t kNone = 0xFFFF; // the name resolves to no file
    struct Slot {
        uint32_t hash;
        uint32_t offset; // the name, then its host name, in bytes_
        uint16_t length;
        uint16_t hostLength;
    };
    static_assert(PATH_MAX < kNone);

    const dosnames::DriveMap &drives_;
    FileTestCache &plain_;
    dosnames::DirCache dirs_;
    char host_[PATH_MAX];
    uint8_t state_[kSlots] = {};
    Slot slots_[kSlots];
    char bytes_[kBytes];
    size_t bytesUsed_ = 0;
    size_t count_ = 0;
};
