/*
 * record_layout.h - the options record's layout as one list of fields, and
 * the little-endian byte and bit helpers every reader and writer uses.
 *
 * The record is a 48-byte header followed by a string area at byte 48:
 *
 *   bytes 0-7    four 16-bit words of bit fields (bit 0 = least significant)
 *   bytes 8-47   twenty unsigned 16-bit words: string offsets, counts, numbers
 *   byte  48     always NUL; offset k designates the string at byte 48 + k
 *   bytes 49-    NUL-terminated strings back to back
 *
 * All multi-byte values are little-endian on every host; the record is only
 * ever read and written through ReadBits/WriteBits below, never through a
 * struct overlay. The helpers take the record's capacity: a byte at or beyond
 * it reads as 0 and is never written.
 *
 * The fields are those of the table of options (options.h); kLayout below
 * is its rows that carry a field, in byte order. Bits of
 * word 6 that carry no field in a build are Reserved and never written.
 */
#ifndef QUELTOPT_RECORD_LAYOUT_H
#define QUELTOPT_RECORD_LAYOUT_H

#include "options.h"

#include <stdint.h>

/* Where the string area starts, and the first byte a string is stored at. */
#define QUELT_STRING_AREA 48u
#define QUELT_FIRST_STRING 49u
/* The bit-field word that ends in a build's Reserved bits, and the first
 * of the twenty 16-bit words. */
#define QUELT_RESERVED_WORD 6u
#define QUELT_FIRST_WORD 8u

#ifdef __cplusplus
#include <algorithm>
#include <array>
#include <cstddef>

namespace quelt {

/* A field as a reader of the record sees it: the row that carries it. */
using LayoutField = const Option *;

/* For a Number whose 0 stands for a default, that default's text. */
constexpr const char *NotSetText(const Option &o) {
    return o.type == Type::Number && o.text[0] != '\0' ? o.text : nullptr;
}

namespace detail {
constexpr std::size_t kFieldCount = [] {
    std::size_t n = 0;
    for (const Option &o : kOptions)
        n += CarriesField(o) ? 1 : 0;
    return n;
}();

constexpr std::array<LayoutField, kFieldCount> InByteOrder() {
    std::array<LayoutField, kFieldCount> a{};
    std::size_t n = 0;
    for (const Option &o : kOptions)
        if (CarriesField(o)) a[n++] = &o;
    std::sort(a.begin(), a.end(), [](LayoutField x, LayoutField y) {
        return x->at.byte != y->at.byte ? x->at.byte < y->at.byte : x->at.bit < y->at.bit;
    });
    return a;
}

/* The fields tile the header: each starts where the one before it ends,
 * except that a build's word 6 ends in Reserved bits. */
constexpr bool Tiles(const std::array<LayoutField, kFieldCount> &a) {
    unsigned at = 0; // bit position from the record's start
    for (LayoutField f : a) {
        unsigned start = f->at.byte * 8u + f->at.bit;
        if (start != at && !(f->at.byte == QUELT_FIRST_WORD && at <= QUELT_FIRST_WORD * 8u))
            return false;
        if (f->at.width == 0 || f->at.bit + f->at.width > 16) return false;
        at = start + f->at.width;
    }
    return at == QUELT_STRING_AREA * 8u;
}
} // namespace detail

/* Every field of the record in byte order, those of the full build only
 * marked fullOnly in their rows. */
inline constexpr std::array<LayoutField, detail::kFieldCount> kLayout = detail::InByteOrder();
static_assert(detail::Tiles(kLayout), "record fields overlap or leave a gap");

/* The first Reserved bit of word 6 in a build. */
constexpr unsigned FirstReservedBit(bool basic) {
    unsigned from = 0;
    for (LayoutField f : kLayout)
        if (f->at.byte == QUELT_RESERVED_WORD && InBuild(*f, basic) &&
            f->at.bit + f->at.width > from)
            from = f->at.bit + f->at.width;
    return from;
}

inline unsigned ReadByte(const uint8_t *rec, uint32_t cap, uint32_t at) {
    return at < cap ? rec[at] : 0u;
}

inline unsigned ReadWord(const uint8_t *rec, uint32_t cap, uint32_t at) {
    return ReadByte(rec, cap, at) | (ReadByte(rec, cap, at + 1) << 8);
}

inline unsigned ReadBits(const uint8_t *rec, uint32_t cap, uint32_t byte, unsigned bit,
                         unsigned width) {
    return (ReadWord(rec, cap, byte) >> bit) & ((1u << width) - 1u);
}

/* The Reserved bits of a build, as one number. */
inline unsigned ReadReserved(const uint8_t *rec, uint32_t cap, bool basic) {
    unsigned from = FirstReservedBit(basic);
    return ReadBits(rec, cap, QUELT_RESERVED_WORD, from, 16 - from);
}

inline void WriteByte(uint8_t *rec, uint32_t cap, uint32_t at, unsigned value) {
    if (at < cap) rec[at] = static_cast<uint8_t>(value);
}

/* Replaces the bits of one field by the low bits of value; every other bit
 * of the word stays as it was. */
inline void WriteBits(uint8_t *rec, uint32_t cap, uint32_t byte, unsigned bit, unsigned width,
                      unsigned value) {
    unsigned mask = ((1u << width) - 1u) << bit;
    unsigned word = (ReadWord(rec, cap, byte) & ~mask) | ((value << bit) & mask);
    WriteByte(rec, cap, byte, word & 0xFFu);
    WriteByte(rec, cap, byte + 1, (word >> 8) & 0xFFu);
}

} // namespace quelt
#endif

#endif
