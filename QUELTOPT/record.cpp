/*
 * record.cpp - the bound field table and the unpacking of an options record
 * into the working state.
 *
 * Unpacking reads only the capacity bytes the caller passed: a byte at or
 * beyond the capacity reads as 0, so a string or list entry that runs to the
 * end of the record ends there, and an offset outside the record designates
 * the empty string. It writes no working-state field or list past its end:
 * a count above a list's slots keeps only the slots there are, a string or
 * list entry longer than its field is cut to fit (entries keep room for their
 * CR LF), and a number's text is cut to its field. Values without a meaning
 * are carried over as they are.
 */
#include "record.h"

#include "dialogs.h"

#include <cstdio>
#include <cstring>

namespace quelt {

#define QB_VAR(v)                                                                                  \
    Binding {                                                                                      \
        .num = &(v)                                                                                \
    }
#define QB_TEXT(a)                                                                                 \
    Binding {                                                                                      \
        .text = (a), .size = sizeof(a)                                                             \
    }
#define QB_LIST(count, arr)                                                                        \
    Binding {                                                                                      \
        .num = &(count), .text = &(arr)[0][0], .size = sizeof((arr)[0]),                           \
        .slots = sizeof(arr) / sizeof((arr)[0])                                                    \
    }
#define QB_NUMBER(a, zeroText)                                                                     \
    Binding {                                                                                      \
        .text = (a), .size = sizeof(a), .zero = (zeroText)                                         \
    }
#define QB_CHOICE(a, b, c)                                                                         \
    Binding {                                                                                      \
        .choice = { &(a), &(b), &(c) }                                                             \
    }
#define QUELT_ROW(name, byte, bit, width, kind, step, binding)                                     \
    Field{#name, byte, bit, width, FieldKind::kind, step, binding},
#ifdef QUELT_BASIC
#define QUELT_FULL_ROW QUELT_NO_ROW
#else
#define QUELT_FULL_ROW QUELT_ROW
#endif

const Field kFields[FIELD_COUNT] = {QUELT_RECORD_FIELDS(QUELT_ROW, QUELT_FULL_ROW)};

namespace {

struct RecordView {
    const uint8_t *rec;
    uint32_t cap;
};

/* Copies the NUL-terminated string at byte at into dst (size bytes, always
 * terminated, cut to fit) and returns the byte after the string's NUL. */
uint32_t CopyString(const RecordView &r, uint32_t at, char *dst, uint32_t size) {
    uint32_t n = 0;
    for (unsigned c; (c = ReadByte(r.rec, r.cap, at)) != 0; ++at)
        if (n + 1 < size) dst[n++] = static_cast<char>(c);
    dst[n] = '\0';
    return at + 1;
}

void UnpackList(const RecordView &r, const Field &f, unsigned offset) {
    const Binding &b = f.bind;
    uint16_t count = Var16(f); // already bounded by the Count row before it
    uint32_t at = QUELT_STRING_AREA + offset;
    // An entry at or past the end of the record reads as an empty one.
    for (uint16_t i = 0; i < count; ++i) {
        char *slot = b.text + static_cast<size_t>(i) * b.size;
        at = CopyString(r, at, slot, b.size - 2u); // room for CR LF
        std::strcat(slot, "\r\n");
    }
}

void UnpackField(const RecordView &r, const Field &f) {
    unsigned v = ReadBits(r.rec, r.cap, f.byte, f.bit, f.width);
    const Binding &b = f.bind;
    switch (f.kind) {
    case FieldKind::Flag:
    case FieldKind::Index:
        Var16(f) = static_cast<uint16_t>(v);
        break;
    case FieldKind::Choice:
        for (unsigned k = 0; k < 3; ++k)
            *b.choice[k] = (v == k + 1) ? 1 : 0;
        break;
    case FieldKind::Count:
        Var16(f) = static_cast<uint16_t>(v < b.slots ? v : b.slots);
        break;
    case FieldKind::List:
        UnpackList(r, f, v);
        break;
    case FieldKind::Text:
        CopyString(r, QUELT_STRING_AREA + v, b.text, b.size);
        break;
    case FieldKind::Number:
        if (v == 0)
            std::snprintf(b.text, b.size, "%s", b.zero);
        else
            std::snprintf(b.text, b.size, "%d", static_cast<int>(static_cast<int16_t>(v)));
        break;
    }
}

} // namespace
} // namespace quelt

void UnpackRecord(const uint8_t *record, uint32_t capacity) {
    using namespace quelt;
    const RecordView r{record, record ? capacity : 0};
    for (const Field &f : kFields)
        UnpackField(r, f);
    CtlDebNone = (CtlDebLine == 0 && CtlDebSym == 0) ? 1 : 0;
}
