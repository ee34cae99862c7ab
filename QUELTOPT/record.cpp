/*
 * record.cpp - the unpacking of an options record into the working state,
 * field by field as the table of options gives them.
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
#include <string_view>

namespace quelt {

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

void UnpackList(const RecordView &r, RowId id, unsigned offset) {
    uint16_t count = Var16(static_cast<RowId>(CountRowOf(RowOf(id)))); // bounded already
    uint32_t at = QUELT_STRING_AREA + offset;
    // An entry at or past the end of the record reads as an empty one.
    for (uint16_t i = 0; i < count; ++i) {
        char *slot = EntryOf(id, i);
        at = CopyString(r, at, slot, PREP_ENTRY_SIZE - 2u); // room for CR LF
        std::strcat(slot, "\r\n");
    }
}

/* Each flag of a Choice field is 1 when the field holds its choice. */
void UnpackChoice(const Option &field, unsigned v) {
    for (std::size_t i = 0; i < kOptionCount; ++i) {
        const Option &o = kOptions[i];
        if (o.choice && std::string_view(o.field) == field.field)
            Var16(static_cast<RowId>(i)) = (v == o.choice) ? 1 : 0;
    }
}

void UnpackField(const RecordView &r, RowId id) {
    const Option &f = RowOf(id);
    unsigned v = ReadBits(r.rec, r.cap, f.at.byte, f.at.bit, f.at.width);
    switch (KindOf(f)) {
    case FieldKind::Flag:
    case FieldKind::Index:
        Var16(id) = static_cast<uint16_t>(v);
        break;
    case FieldKind::Choice:
        UnpackChoice(f, v);
        break;
    case FieldKind::Count: {
        uint16_t slots = SlotsOf(id);
        Var16(id) = static_cast<uint16_t>(v < slots ? v : slots);
        break;
    }
    case FieldKind::List:
        UnpackList(r, id, v);
        break;
    case FieldKind::Text:
        CopyString(r, QUELT_STRING_AREA + v, TextOf(id), f.size);
        break;
    case FieldKind::Number:
        if (v == 0)
            std::snprintf(TextOf(id), f.size, "%s", f.text);
        else
            std::snprintf(TextOf(id), f.size, "%d", static_cast<int>(static_cast<int16_t>(v)));
        break;
    }
}

} // namespace
} // namespace quelt

void UnpackRecord(const uint8_t *record, uint32_t capacity) {
    using namespace quelt;
    const RecordView r{record, record ? capacity : 0};
    for (RowId id : kFields)
        UnpackField(r, id);
    CtlDebNone = (CtlDebLine == 0 && CtlDebSym == 0) ? 1 : 0;
}
