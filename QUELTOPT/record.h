/*
 * record.h - the options record's fields bound to the working state (inside
 * the library): one Field per row of the table of options that has a record
 * field, in the table's order; FieldId names a field. Unpacking (record.cpp)
 * and packing (builder.cpp) both walk this table, so a field's place, its
 * variable and its switch are stated once, in options.h.
 */
#ifndef QUELTOPT_RECORD_H
#define QUELTOPT_RECORD_H

#include "record_layout.h"
#include "state.h"

#include <stddef.h>
#include <stdint.h>

namespace quelt {

/* The working-state side of a field. Only the members its kind uses are set:
 * num   Flag, Index: the 16-bit variable; Count, List: the list's count
 * text  Text, Number: the text field; Count, List: the first slot of the list
 * size  bytes of the text field or of one list slot
 * slots Count, List: number of slots
 * zero  Number: the text a stored 0 stands for */
struct Binding {
    void *num = nullptr;
    char *text = nullptr;
    uint16_t size = 0;
    uint16_t slots = 0;
    const char *zero = nullptr;
};

struct Field {
    const char *name;
    uint8_t byte;
    uint8_t bit;
    uint8_t width;
    FieldKind kind;
    BuildStep step; // the step that writes the field
    const char *sw; // Flag, Index: appended by the step when the field is 1
    Binding bind;
};

/* The binding of a row from its variable and default, by the kind column:
 * each kind names one of these, applied to (variable, default). */
struct NumBinder {
    template <class T> constexpr Binding operator()(T &var, int) const { return {.num = &var}; }
};
struct TextBinder {
    template <size_t N> constexpr Binding operator()(char (&text)[N], const char *) const {
        return {.text = text, .size = N};
    }
};
struct NumberBinder {
    template <size_t N> constexpr Binding operator()(char (&text)[N], const char *zero) const {
        return {.text = text, .size = N, .zero = zero};
    }
};
struct CountBinder { // the count of a list: also the list's slots
    char *first;
    uint16_t size;
    uint16_t slots;
    constexpr Binding operator()(SHORT &count, int) const {
        return {.num = &count, .text = first, .size = size, .slots = slots};
    }
};
struct ListBinder { // a list: also its count
    SHORT *count;
    template <size_t S, size_t N> constexpr Binding operator()(char (&list)[S][N], KeptText) const {
        return {.num = count, .text = &list[0][0], .size = N, .slots = S};
    }
};
struct NoBinder {
    template <class T, class D> constexpr Binding operator()(T &, D) const { return {}; }
};

#define QUELT_BINDER_Flag                                                                          \
    quelt::NumBinder {}
#define QUELT_BINDER_Index                                                                         \
    quelt::NumBinder {}
#define QUELT_BINDER_Text                                                                          \
    quelt::TextBinder {}
#define QUELT_BINDER_Number                                                                        \
    quelt::NumberBinder {}
#define QUELT_BINDER_Count(list)                                                                   \
    quelt::CountBinder {                                                                           \
        &(list)[0][0], sizeof((list)[0]), sizeof(list) / sizeof((list)[0])                         \
    }
#define QUELT_BINDER_List(count)                                                                   \
    quelt::ListBinder {                                                                            \
        &(count)                                                                                   \
    }
#define QUELT_BINDER_Choice1                                                                       \
    quelt::NoBinder {}

#define QUELT_FIELD_ID(full, var, type, def, dialog, control, binding, field, ...) F_##field,
#define QUELT_FIELD_ID_ROW(full, var, type, def, dialog, control, binding, field, byte, bit,       \
                           width, kind, step, sw, meanings)                                        \
    QUELT_IF_FIELD(kind)(QUELT_FIELD_ID, full, var, type, def, dialog, control, binding, field)
#define QUELT_FIELD_ID_O(...) QUELT_FIELD_ID_ROW(false, __VA_ARGS__)
#ifdef QUELT_BASIC
#define QUELT_FIELD_ID_FULL(...)
#else
#define QUELT_FIELD_ID_FULL(...) QUELT_FIELD_ID_ROW(true, __VA_ARGS__)
#endif
enum FieldId : uint8_t { QUELT_OPTIONS(QUELT_FIELD_ID_O, QUELT_FIELD_ID_FULL) FIELD_COUNT };

extern const Field kFields[FIELD_COUNT];

/* The flags of the Choice fields, in the order of their values: the value
 * `value` of `field` selects `flag`. */
struct Choice {
    FieldId field;
    unsigned value;
    USHORT *flag;
    const char *sw; // the switch of this choice
};

#define QUELT_CHOICE_ROW(var, field, sw, value) Choice{F_##field, value, &(var), sw},
#define QUELT_CHOICE_OF(full, var, type, def, dialog, control, binding, field, byte, bit, width,   \
                        kind, step, sw, meanings)                                                  \
    QUELT_IF_CHOICE(kind)(QUELT_CHOICE_ROW, var, field, QUELT_SWITCH_TEXT(sw))
#define QUELT_CHOICE_O(...) QUELT_CHOICE_OF(false, __VA_ARGS__)
inline constexpr Choice kChoices[] = {QUELT_OPTIONS(QUELT_CHOICE_O, QUELT_IGNORE)};

inline uint16_t &Var16(const Field &f) {
    return *static_cast<uint16_t *>(f.bind.num);
}

} // namespace quelt

#endif
