/*
 * record.cpp - the bound field table (from the table of options) and the
 * unpacking of an options record into the working state.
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

#define QUELT_FIELD_ROW(var, field, byte, bit, width, kind, step, sw, def)                         \
    Field{#field,                                                                                  \
          byte,                                                                                    \
          bit,                                                                                     \
          width,                                                                                   \
          FieldKind::QUELT_FIELD_KIND(kind),                                                       \
          BuildStep::step,                                                                         \
          QUELT_SWITCH_TEXT(sw),                                                                   \
          QUELT_CAT(QUELT_BINDER_, kind)(var, def)},
#define QUELT_FIELD_OF(var, type, def, dialog, control, binding, field, byte, bit, width, kind,    \
                       step, sw, meanings)                                                         \
    QUELT_IF_FIELD(kind)(QUELT_FIELD_ROW, var, field, byte, bit, width, kind, step, sw, def)
#ifdef QUELT_BASIC
#define QUELT_FIELD_FULL(...)
#else
#define QUELT_FIELD_FULL QUELT_FIELD_OF
#endif

const Field kFields[FIELD_COUNT] = {QUELT_OPTIONS(QUELT_FIELD_OF, QUELT_FIELD_FULL)};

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

void UnpackField(const RecordView &r, FieldId id) {
    const Field &f = kFields[id];
    unsigned v = ReadBits(r.rec, r.cap, f.byte, f.bit, f.width);
    const Binding &b = f.bind;
    switch (f.kind) {
    case FieldKind::Flag:
    case FieldKind::Index:
        Var16(f) = static_cast<uint16_t>(v);
        break;
    case FieldKind::Choice:
        for (const Choice &c : kChoices)
            if (c.field == id) *c.flag = (v == c.value) ? 1 : 0;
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
    for (unsigned id = 0; id < FIELD_COUNT; ++id)
        UnpackField(r, static_cast<FieldId>(id));
    CtlDebNone = (CtlDebLine == 0 && CtlDebSym == 0) ? 1 : 0;
}
