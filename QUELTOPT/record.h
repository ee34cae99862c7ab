/*
 * record.h - the rows of the table of options bound to the working state
 * (inside the library). kOptionVars holds each row's variable; kFields is
 * the rows that carry a record field in this build, in the table's order.
 * Unpacking (record.cpp) and packing (builder.cpp) both walk kFields, so a
 * field's place, its variable and its switch are stated once, in options.h.
 */
#ifndef QUELTOPT_RECORD_H
#define QUELTOPT_RECORD_H

#include "record_layout.h"
#include "state.h"

#include <array>
#include <cstddef>
#include <stdint.h>
#include <string_view>

namespace quelt {

/* A row of kOptions, by its place in the table. */
using RowId = uint8_t;
static_assert(kOptionCount <= 255);

/* The variable of each row (null for a row this build leaves out): a
 * USHORT or SHORT for a Flag, Index or Count, char[size] for a Text or
 * Number, char[size][PREP_ENTRY_SIZE] for a TextList. Defined in state.cpp. */
extern void *const kOptionVars[kOptionCount];

namespace detail {
constexpr std::size_t kBoundCount = [] {
    std::size_t n = 0;
    for (const Option &o : kOptions)
        n += CarriesField(o) && InBuild(o, kBasicBuild) ? 1 : 0;
    return n;
}();
} // namespace detail

/* The rows that carry a record field in this build, in the table's order. */
inline constexpr std::array<RowId, detail::kBoundCount> kFields = [] {
    std::array<RowId, detail::kBoundCount> a{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < kOptionCount; ++i)
        if (CarriesField(kOptions[i]) && InBuild(kOptions[i], kBasicBuild))
            a[n++] = static_cast<RowId>(i);
    return a;
}();

/* The row that carries the field of that name; a name no row has does not
 * compile. */
consteval RowId Field(std::string_view name) {
    std::size_t row = RowOfField(name);
    if (row == kOptionCount) throw "no row carries this field";
    return static_cast<RowId>(row);
}

inline const Option &RowOf(RowId id) {
    return kOptions[id];
}

/* A Flag's, Index's or Count's variable. */
inline uint16_t &Var16(RowId id) {
    return *static_cast<uint16_t *>(kOptionVars[id]);
}

/* A Text's or Number's characters (size bytes), or a TextList's first entry. */
inline char *TextOf(RowId id) {
    return static_cast<char *>(kOptionVars[id]);
}

/* Entry i of a TextList. */
inline char *EntryOf(RowId id, std::size_t i) {
    return TextOf(id) + i * PREP_ENTRY_SIZE;
}

/* The slots of a Count's list. */
inline uint16_t SlotsOf(RowId count) {
    return kOptions[RowOfVar(kOptions[count].list)].size;
}

} // namespace quelt

#endif
