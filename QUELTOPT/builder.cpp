/*
 * builder.cpp - the invocation-string builder: writes the working state into
 * the options record at ivs and the compiler switches into the string at
 * outstring, in one pass of fixed steps.
 *
 * Every write goes through three primitives. Append puts text on the string
 * (outlen bytes with its NUL), Store puts bytes into the record's string area
 * (*complen bytes), Fail reports an overflow. The full build checks each
 * write before it is made: a write that does not fit shows message 2002
 * (string) or 2001 (record), sets returncode to 2 and stops the run, so that
 * nothing more is written anywhere. The basic build has no messages and no
 * result for an overflow; it runs to its end and cuts instead: the string
 * keeps what fits in outlen - 1 characters and is always terminated, record
 * bytes at or beyond *complen are dropped. Neither build ever writes at or
 * beyond Outstring + outlen or ivs + *complen.
 *
 * The reported record length, *complen on return, is the bytes used plus
 * one, but never more than the capacity the caller passed.
 *
 * The steps are named by BuildStep. The fields, their variables and the
 * plain switches are rows of the table of options (options.h): a step packs
 * the flags and indexes of a dialog with PackDialog and writes the switches
 * of its rows by their rules with EmitSwitches; its own code writes the
 * irregular rest (the optimization letters, the data threshold, the memory
 * model and the output files' names).
 */
#include "dialogs.h"
#include "queltopt.h"
#include "record.h"
#include "state.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace quelt {
namespace {

struct Build {
    uint8_t *rec;   // ivs
    uint32_t cap;   // capacity of the record (*complen on entry)
    char *start;    // outstringstart
    uint32_t table; // stringtable, as a byte position in the record
    bool stopped;   // a Fail ended the run
    // The header as packed so far. The switches that depend on packed fields
    // read them here, so that a record cut short (basic build) still gives
    // the right switches.
    uint8_t header[QUELT_STRING_AREA];
};

uint32_t StringLength(const Build &b) {
    return static_cast<uint32_t>(outstring - b.start);
}
unsigned CurrentOffset(const Build &b) {
    return b.table - QUELT_STRING_AREA;
}

#ifndef QUELT_BASIC
void Fail(Build &b, ULONG id) {
    ShowLibraryMessage(id);
    returncode = QUELT_NO_SPACE;
    b.stopped = true;
}
#endif

void Append(Build &b, const char *text, size_t n) {
    if (b.stopped) return;
    uint32_t len = StringLength(b);
#ifdef QUELT_BASIC
    uint32_t room = outlen > len ? outlen - 1 - len : 0; // keep the NUL's byte
    if (n > room) n = room;
#else
    if (len + n > outlen) return Fail(b, MSG_NO_STRING_SPACE);
#endif
    if (n == 0) return; // also keeps a buffer-less call (outstring null) away from memcpy
    std::memcpy(outstring, text, n);
    outstring += n;
}

void Append(Build &b, const char *text) {
    Append(b, text, std::strlen(text));
}
void AppendChar(Build &b, char c) {
    Append(b, &c, 1);
}

void Store(Build &b, const char *bytes, size_t n) {
    if (b.stopped) return;
#ifdef QUELT_BASIC
    for (size_t i = 0; i < n; ++i)
        WriteByte(b.rec, b.cap, b.table + i, (uint8_t)bytes[i]);
#else
    if (b.table + n > b.cap) return Fail(b, MSG_NO_RECORD_SPACE);
    std::memcpy(b.rec + b.table, bytes, n);
#endif
    b.table += static_cast<uint32_t>(n);
}

void StoreChar(Build &b, char c) {
    Store(b, &c, 1);
}

/* Length of a working-state text, never reading past its field. */
size_t TextLength(const char *text, size_t size) {
    return strnlen(text, size);
}

/* atoi over a bounded text: blanks, a sign, then the leading digits; the
 * value is kept modulo 2^32 so that no text can overflow it. */
int TextNumber(const char *text, size_t size) {
    size_t i = 0;
    while (i < size && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < size && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    uint32_t v = 0;
    for (; i < size && text[i] >= '0' && text[i] <= '9'; ++i)
        v = v * 10u + (text[i] - '0');
    return static_cast<int>(negative ? 0u - v : v);
}

unsigned Get(const Build &b, RowId id) {
    const Place &p = RowOf(id).at;
    return ReadBits(b.header, sizeof b.header, p.byte, p.bit, p.width);
}

void Set(Build &b, RowId id, unsigned value) {
    if (b.stopped) return;
    const Place &p = RowOf(id).at;
    WriteBits(b.header, sizeof b.header, p.byte, p.bit, p.width, value);
    WriteBits(b.rec, b.cap, p.byte, p.bit, p.width, value);
}

/* Packs every flag and index of the dialog's rows. */
void PackDialog(Build &b, Dialog dialog) {
    for (RowId id : kFields) {
        FieldKind kind = KindOf(RowOf(id));
        if (RowOf(id).dialog == dialog && (kind == FieldKind::Flag || kind == FieldKind::Index))
            Set(b, id, Var16(id));
    }
}

/* The value of a Choice field from its flags: the row of the first of them
 * that is 1, or null for none. */
const Option *FirstChoice(const Option &field) {
    for (std::size_t i = 0; i < kOptionCount; ++i) {
        const Option &o = kOptions[i];
        if (o.choice && std::string_view(o.field) == field.field &&
            Var16(static_cast<RowId>(i)) == 1)
            return &o;
    }
    return nullptr;
}

/* Sets a Choice field from its flags and gives the switch of the choice
 * made, or null for none. */
const char *PackChoice(Build &b, RowId id) {
    const Option *c = FirstChoice(RowOf(id));
    Set(b, id, c ? c->choice : 0);
    return c ? c->sw.text[0] : nullptr;
}

/* A name that goes to both buffers one character at a time: each character
 * is checked against the string first, then against the record. */
void AppendAndStoreName(Build &b, const char *name, size_t n) {
    for (size_t i = 0; i < n && !b.stopped; ++i) {
        AppendChar(b, name[i]);
        StoreChar(b, name[i]);
    }
    StoreChar(b, '\0');
}

/* A file switch with a name: the switch text, the name of field to both
 * buffers (offset 0 for an empty name), then the blank. */
void FileSwitch(Build &b, const char *text, RowId field) {
    const char *name = TextOf(field);
    Append(b, text);
    size_t n = TextLength(name, RowOf(field).size);
    if (n == 0) {
        Set(b, field, 0);
    } else {
        Set(b, field, CurrentOffset(b));
        AppendAndStoreName(b, name, n);
    }
    Append(b, " ");
}

// ---- the plain switches of the rows, by their rules (options.h) ----

void SetSwitch(Build &b, RowId id) {
    const Option &o = RowOf(id);
    if (o.choice == 1) {
        if (const char *sw = PackChoice(b, id)) Append(b, sw);
    } else if (o.choice == 0) {
        Append(b, Get(b, id) == 1 ? o.sw.text[0] : o.sw.text[1]);
    }
}

void ValuesSwitch(Build &b, RowId id) {
    unsigned v = Get(b, id);
    const char *text = v < kMaxValues ? RowOf(id).sw.text[v] : nullptr;
    if (text) Append(b, text);
}

void ValueSwitch(Build &b, RowId id) {
    const Option &o = RowOf(id);
    int value = static_cast<SHORT>(Var16(id));
    if (value == o.initial) return;
    // The text is checked at its real length: an index outside the dialog's
    // range may take more characters than a single digit.
    char text[32];
    int n = std::snprintf(text, sizeof text, "%s%d ", o.sw.text[0], value);
    Append(b, text, static_cast<size_t>(n));
}

/* A text: the switch, the text and a blank, then the text whole to the
 * string area (offset 0 for an empty text, which has no switch). */
void TextBefore(Build &b, RowId id) {
    const Option &o = RowOf(id);
    const char *text = TextOf(id);
    size_t n = TextLength(text, o.size);
    if (n == 0) return Set(b, id, 0);
    Append(b, o.sw.text[0]);
    Append(b, text, n);
    Append(b, " ");
    Set(b, id, CurrentOffset(b));
    // One check for the characters and the NUL; a full field has no NUL.
    if (b.stopped) return;
    char stored[CTL_VERSION_SIZE + 1];
    std::memcpy(stored, text, n);
    stored[n] = '\0';
    Store(b, stored, n + 1);
}

/* A number: the field holds its value; the switch and the text as typed
 * follow when the text is not empty (Before) or when the value is neither 0
 * nor the default's (NotDefault). */
void NumberSwitch(Build &b, RowId id) {
    const Option &o = RowOf(id);
    const char *text = TextOf(id);
    size_t n = TextLength(text, o.size);
    int value = TextNumber(text, n);
    Set(b, id, static_cast<unsigned>(value) & 0xFFFFu);
    bool stands = o.sw.rule == Rule::Before
                      ? n != 0
                      : value != 0 && value != TextNumber(o.text, std::strlen(o.text));
    if (!stands) return;
    Append(b, o.sw.text[0]);
    Append(b, text, n);
    Append(b, " ");
}

/* The switch of a text field, standing only when the text is not empty. */
void NameSwitch(Build &b, RowId id) {
    if (TextLength(TextOf(id), RowOf(id).size) != 0)
        FileSwitch(b, RowOf(id).sw.text[0], id);
    else
        Set(b, id, 0);
}

/* A list: its count and the offset of its first entry; the switch before
 * each entry that is not empty, the entries to the string area. */
void EachSwitch(Build &b, RowId list) {
    const Option &o = RowOf(list);
    RowId countRow = static_cast<RowId>(CountRowOf(o));
    // A count outside the list's slots is taken as the nearest one there is.
    int count = static_cast<SHORT>(Var16(countRow));
    if (count < 0) count = 0;
    if (count > o.size) count = o.size;
    Set(b, countRow, static_cast<unsigned>(count));
    if (count == 0) return Set(b, list, 0);
    Set(b, list, CurrentOffset(b));
    int invcount = 0;
    for (int i = 0; i < count && !b.stopped; ++i) {
        const char *entry = EntryOf(list, static_cast<size_t>(i));
        size_t n = 0;
        while (n < PREP_ENTRY_SIZE && entry[n] != '\0' && entry[n] != '\r')
            ++n;
        if (n == 0) {
            ++invcount;
            continue;
        }
        Append(b, o.sw.text[0]);
        AppendAndStoreName(b, entry, n);
        Append(b, " ");
    }
    Set(b, countRow, static_cast<unsigned>(count - invcount));
}

/* Writes, in the table's order, the plain switches of the step's rows (and
 * the fields of their texts, numbers, lists and choices). */
void EmitSwitches(Build &b, BuildStep step) {
    for (RowId id : kFields) {
        const Option &o = RowOf(id);
        if (o.step != step) continue;
        switch (o.sw.rule) {
        case Rule::Set:
            SetSwitch(b, id);
            break;
        case Rule::Values:
            ValuesSwitch(b, id);
            break;
        case Rule::Value:
            ValueSwitch(b, id);
            break;
        case Rule::Before:
            if (o.type == Type::Number)
                NumberSwitch(b, id);
            else
                TextBefore(b, id);
            break;
        case Rule::NotDefault:
            NumberSwitch(b, id);
            break;
        case Rule::Name:
            NameSwitch(b, id);
            break;
        case Rule::Each:
            EachSwitch(b, id);
            break;
        case Rule::None: // a count: its list's rule writes it
        case Rule::Own:
        case Rule::File:
            break;
        }
    }
}

// ---- the steps with code of their own, in the order they run ----

void Prepare(Build &b) {
    WriteByte(b.rec, b.cap, QUELT_STRING_AREA, 0);
    b.table = QUELT_FIRST_STRING;
}

void Optimization(Build &b) {
    static const char letters[OPT_OPTIONS_COUNT + 1] = "tlpwsainr"; // optspeed ... optinliner
    static_assert(Field("optinliner") == Field("optspeed") + OPT_OPTIONS_COUNT - 1);
    PackDialog(b, Dialog::Opt);
    if (Get(b, Field("optmax")) == 1) return Append(b, "/Ox ");
    if (Get(b, Field("optnone")) == 1) return Append(b, "/Od ");
    Append(b, "/O");
    for (unsigned i = 0; i < OPT_OPTIONS_COUNT; ++i)
        if (Get(b, static_cast<RowId>(Field("optspeed") + i)) == 1) AppendChar(b, letters[i]);
    Append(b, " ");
}

void CodeGenerationPack(Build &b) {
    PackDialog(b, Dialog::Gen);
    PackDialog(b, Dialog::GenCust);
    size_t n = TextLength(Genthreshamount, sizeof Genthreshamount);
    int amount = (Genthresh != 0 && n != 0) ? TextNumber(Genthreshamount, n) : 0;
    Set(b, Field("DataThreshAmt"), static_cast<unsigned>(amount) & 0xFFFFu);
}

void DataThreshold(Build &b) {
    if (Genthresh == 0) return;
    Append(b, "/Gt");
    if (Get(b, Field("DataThreshAmt")) != 0)
        Append(b, Genthreshamount, TextLength(Genthreshamount, sizeof Genthreshamount));
    Append(b, " ");
}

void MemoryModel(Build &b) {
    static const char *const models[8] = {nullptr, "/AM ",  "/AC ",  "/AL ",
                                          "/AH ",  nullptr, nullptr, nullptr};
    unsigned model = Get(b, Field("MemoryModel"));
    if (model == 5) {
        const char custom[] = {'/',
                               'A',
                               "sl"[Get(b, Field("CustModelCode"))],
                               "nfhh"[Get(b, Field("CustModelData"))],
                               "duww"[Get(b, Field("CustModelSetS"))],
                               ' ',
                               '\0'};
        Append(b, custom);
    } else if (models[model]) {
        Append(b, models[model]);
    }
}

void GeneralControl(Build &b) {
    PackDialog(b, Dialog::Ctl);
    EmitSwitches(b, BuildStep::GeneralControl);
}

void PreprocessorFlags(Build &b) {
    PackDialog(b, Dialog::Prep);
    EmitSwitches(b, BuildStep::PreprocessorFlags);
}

void OutputFiles(Build &b) {
    PackDialog(b, Dialog::Outf);
    // Rows 1 and 2 read the record, row 3 the working state.
    static constexpr struct {
        RowId required;
        RowId name;
    } requested[] = {{Field("SrcListRequired"), Field("SrcListFileoff")},
                     {Field("MapFileRequired"), Field("MapListFileoff")}};
    for (const auto &r : requested) {
        if (Get(b, r.required) == 1)
            FileSwitch(b, RowOf(r.name).sw.text[0], r.name);
        else
            Set(b, r.name, 0);
    }

    if (const char *listing = PackChoice(b, Field("ObjectListReq")))
        FileSwitch(b, listing, Field("ObjListFileoff"));
    else
        Set(b, Field("ObjListFileoff"), 0);

    EmitSwitches(b, BuildStep::OutputFiles); // the object and executable file names
}

void Listing(Build &b) {
    PackDialog(b, Dialog::List);
    EmitSwitches(b, BuildStep::Listing);
}

void SourceControl(Build &b) {
    PackDialog(b, Dialog::Sctl);
    EmitSwitches(b, BuildStep::SourceControl);
}

void Finish(Build &b) {
#ifdef QUELT_BASIC
    if (outlen != 0) *outstring = '\0';
    if (saveFilename) {
        Append(b, " ");
        Append(b, saveFilename);
        if (outlen != 0) *outstring = '\0';
    }
#else
    uint32_t len = StringLength(b);
    if (len + 1 > outlen) return Fail(b, MSG_NO_STRING_SPACE);
    *outstring = '\0';
    if (saveFilename) {
        size_t n = std::strlen(saveFilename);
        if (len + n + 1 > outlen) return Fail(b, MSG_NO_STRING_SPACE);
        std::memcpy(outstring, saveFilename, n + 1);
        outstring += n;
    }
#endif
    uint32_t reported = b.table + 1;
    if (complen) *complen = reported < b.cap ? reported : b.cap;
}

/* A step runs its own code, or else writes the plain switches of its rows. */
struct Step {
    BuildStep id;
    void (*run)(Build &);
};
#define QUELT_STEP(name)                                                                           \
    { BuildStep::name, name }
#define QUELT_PLAIN_STEP(name)                                                                     \
    { BuildStep::name, nullptr }
constexpr Step kSteps[] = {
    QUELT_STEP(Prepare),
    QUELT_STEP(Optimization),
    QUELT_STEP(CodeGenerationPack),
    QUELT_PLAIN_STEP(CodeGenerationFlags),
    QUELT_STEP(DataThreshold),
    QUELT_STEP(MemoryModel),
    QUELT_PLAIN_STEP(FloatingPoint),
    QUELT_STEP(GeneralControl),
    QUELT_PLAIN_STEP(NamedStrings),
    QUELT_PLAIN_STEP(PreprocessorListing),
    QUELT_STEP(PreprocessorFlags),
    QUELT_PLAIN_STEP(PreprocessorLists),
    QUELT_STEP(OutputFiles),
    QUELT_STEP(Listing),
    QUELT_STEP(SourceControl),
    QUELT_STEP(Finish),
};

constexpr bool InOrder() {
    for (size_t i = 0; i < sizeof kSteps / sizeof kSteps[0]; ++i)
        if (static_cast<size_t>(kSteps[i].id) != i) return false;
    return static_cast<size_t>(BuildStep::Finish) + 1 == sizeof kSteps / sizeof kSteps[0];
}
static_assert(InOrder(), "the steps run in the order of BuildStep");

} // namespace
} // namespace quelt

void ReturnOutputString(void) {
    using namespace quelt;
    Build b{ivs, ivs && complen ? *complen : 0u, outstring, QUELT_FIRST_STRING, false, {}};
    for (uint32_t i = 0; i < sizeof b.header; ++i)
        b.header[i] = ReadByte(b.rec, b.cap, i);
    for (const Step &step : kSteps) {
        if (b.stopped) break;
        if (step.run)
            step.run(b);
        else
            EmitSwitches(b, step.id);
    }
}
