/*
 * record.h - the options record's fields bound to the working state (inside
 * the library). One row per field of record_layout.h, in the same order;
 * FieldId names a row. Unpacking (record.cpp) and packing (builder.cpp) both
 * walk this table, so a field's place and its variable are stated once.
 */
#ifndef QUELTOPT_RECORD_H
#define QUELTOPT_RECORD_H

#include "record_layout.h"
#include "state.h"

#include <stdint.h>

namespace quelt {

/* The working-state side of a field. Only the members its kind uses are set:
 * num   Flag, Index: the 16-bit variable; Count, List: the list's count
 * text  Text, Number: the text field; List: the first slot of the list
 * size  bytes of the text field or of one list slot
 * slots List, Count: number of slots
 * zero  Number: the text a stored 0 stands for
 * choice Choice: the flags selected by the values 1, 2 and 3 */
struct Binding {
    void *num = nullptr;
    char *text = nullptr;
    uint16_t size = 0;
    uint16_t slots = 0;
    const char *zero = nullptr;
    USHORT *choice[3] = {nullptr, nullptr, nullptr};
};

struct Field {
    const char *name;
    uint8_t byte;
    uint8_t bit;
    uint8_t width;
    FieldKind kind;
    uint8_t step;
    Binding bind;
};

#define QUELT_ID(name, ...) F_##name,
#define QUELT_NO_ROW(...)
#ifdef QUELT_BASIC
#define QUELT_FULL_ID QUELT_NO_ROW
#else
#define QUELT_FULL_ID QUELT_ID
#endif
enum FieldId : uint8_t { QUELT_RECORD_FIELDS(QUELT_ID, QUELT_FULL_ID) FIELD_COUNT };
#undef QUELT_FULL_ID

extern const Field kFields[FIELD_COUNT];

inline uint16_t &Var16(const Field &f) {
    return *static_cast<uint16_t *>(f.bind.num);
}

} // namespace quelt

#endif
