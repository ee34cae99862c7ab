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
 * the flags and indexes of its rows with PackStep, appends their Sw texts
 * with EmitSwitches and sets a choice with PackChoice; its own code writes
 * the rest (numbers, strings, lists, file names and the irregular switches).
 */
#include "dialogs.h"
#include "queltopt.h"
#include "record.h"
#include "state.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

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

unsigned Get(const Build &b, FieldId id) {
    const Field &f = kFields[id];
    return ReadBits(b.header, sizeof b.header, f.byte, f.bit, f.width);
}

void Set(Build &b, FieldId id, unsigned value) {
    if (b.stopped) return;
    const Field &f = kFields[id];
    WriteBits(b.header, sizeof b.header, f.byte, f.bit, f.width, value);
    WriteBits(b.rec, b.cap, f.byte, f.bit, f.width, value);
}

/* Packs every flag and index that the given step writes. */
void PackStep(Build &b, BuildStep step) {
    for (unsigned id = 0; id < FIELD_COUNT; ++id) {
        const Field &f = kFields[id];
        if (f.step == step && (f.kind == FieldKind::Flag || f.kind == FieldKind::Index))
            Set(b, static_cast<FieldId>(id), Var16(f));
    }
}

/* Appends, in the table's order, the switch of every flag and index of the
 * step whose packed field is 1. */
void EmitSwitches(Build &b, BuildStep step) {
    for (unsigned id = 0; id < FIELD_COUNT; ++id) {
        const Field &f = kFields[id];
        bool plain = f.kind == FieldKind::Flag || f.kind == FieldKind::Index;
        if (f.step == step && plain && f.sw && Get(b, static_cast<FieldId>(id)) == 1)
            Append(b, f.sw);
    }
}

/* The value of a Choice field from its flags: the value of the first of
 * them that is 1, else 0. */
const Choice *FirstChoice(FieldId id) {
    for (const Choice &c : kChoices)
        if (c.field == id && *c.flag == 1) return &c;
    return nullptr;
}

/* Sets a Choice field from its flags and gives the switch of the choice
 * made, or null for none. */
const char *PackChoice(Build &b, FieldId id) {
    const Choice *c = FirstChoice(id);
    Set(b, id, c ? c->value : 0);
    return c ? c->sw : nullptr;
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

// ---- the steps, in the order they run ----

void Prepare(Build &b) {
    WriteByte(b.rec, b.cap, QUELT_STRING_AREA, 0);
    b.table = QUELT_FIRST_STRING;
}

void Optimization(Build &b) {
    static const char letters[OPT_OPTIONS_COUNT + 1] = "tlpwsainr"; // optspeed ... optinliner
    PackStep(b, BuildStep::Optimization);
    if (Get(b, F_optmax) == 1) return Append(b, "/Ox ");
    if (Get(b, F_optnone) == 1) return Append(b, "/Od ");
    Append(b, "/O");
    for (unsigned i = 0; i < OPT_OPTIONS_COUNT; ++i)
        if (Get(b, static_cast<FieldId>(F_optspeed + i)) == 1) AppendChar(b, letters[i]);
    Append(b, " ");
}

void CodeGenerationPack(Build &b) {
    PackStep(b, BuildStep::CodeGenerationPack);
    size_t n = TextLength(Genthreshamount, sizeof Genthreshamount);
    int amount = (Genthresh != 0 && n != 0) ? TextNumber(Genthreshamount, n) : 0;
    Set(b, F_DataThreshAmt, static_cast<unsigned>(amount) & 0xFFFFu);
}

void CodeGenerationSwitches(Build &b) {
    // Rows 1 to 5 read the working state, rows 6 and 7 the record.
    static const struct {
        const USHORT *flag;
        const char *set;
        const char *clear;
    } flags[] = {{&GenPascal, "/Gc ", ""},
                 {&GenPm, "/Gw ", ""},
                 {&GenNstack, "/G2s ", "/G2 "},
                 {&GenConst, "/Gm ", ""}};
    for (const auto &f : flags)
        Append(b, *f.flag != 0 ? f.set : f.clear);
    if (Genthresh != 0) {
        Append(b, "/Gt");
        if (Get(b, F_DataThreshAmt) != 0)
            Append(b, Genthreshamount, TextLength(Genthreshamount, sizeof Genthreshamount));
        Append(b, " ");
    }
    static const char *const models[8] = {nullptr, "/AM ",  "/AC ",  "/AL ",
                                          "/AH ",  nullptr, nullptr, nullptr};
    unsigned model = Get(b, F_MemoryModel);
    if (model == 5) {
        const char custom[] = {'/',
                               'A',
                               "sl"[Get(b, F_CustModelCode)],
                               "nfhh"[Get(b, F_CustModelData)],
                               "duww"[Get(b, F_CustModelSetS)],
                               ' ',
                               '\0'};
        Append(b, custom);
    } else if (models[model]) {
        Append(b, models[model]);
    }
    static const char *const floats[8] = {"/FPa ",   "/FPc ", "/FPc87 ", nullptr,
                                          "/FPi87 ", nullptr, nullptr,   nullptr};
    if (const char *s = floats[Get(b, F_FloatOption)]) Append(b, s);
}

void GeneralControl(Build &b) {
    PackStep(b, BuildStep::GeneralControl);
    EmitSwitches(b, BuildStep::GeneralControl);
    size_t n = TextLength(CtlNameLen, sizeof CtlNameLen);
    int length = TextNumber(CtlNameLen, n);
    Set(b, F_ExternNameLgth, static_cast<unsigned>(length) & 0xFFFFu);
    if (length != 0 && length != 31) {
        Append(b, kFields[F_ExternNameLgth].sw);
        Append(b, CtlNameLen, n);
        Append(b, " ");
    }
}

void NamedStrings(Build &b) {
    static const FieldId names[] = {F_VersionStringoff, F_DsegNameoff, F_CsegNameoff};
    for (FieldId id : names) {
        const Field &f = kFields[id];
        size_t n = TextLength(f.bind.text, f.bind.size);
        if (n == 0) {
            Set(b, id, 0);
            continue;
        }
        Append(b, f.sw);
        Append(b, f.bind.text, n);
        Append(b, " ");
        Set(b, id, CurrentOffset(b));
        // One check for the characters and the NUL; a full field has no NUL.
        if (b.stopped) return;
        char stored[CTL_VERSION_SIZE + 1];
        std::memcpy(stored, f.bind.text, n);
        stored[n] = '\0';
        Store(b, stored, n + 1);
    }
}

void PreprocessorListing(Build &b) {
    if (const char *sw = PackChoice(b, F_Prepoutput)) Append(b, sw);
}

void PreprocessorFlags(Build &b) {
    PackStep(b, BuildStep::PreprocessorFlags);
    EmitSwitches(b, BuildStep::PreprocessorFlags);
}

void PreprocessorLists(Build &b) {
    static const struct {
        FieldId count;
        FieldId offset;
    } lists[] = {
        {F_NumIncludePaths, F_IncludePathoff},
        {F_NumDefinedMacros, F_DefinedMacrooff},
        {F_NumUnDefinedMacros, F_UnDefinedMacrooff},
    };
    for (const auto &l : lists) {
        const Binding &bind = kFields[l.offset].bind;
        // A count outside the list's slots is taken as the nearest one there is.
        int count = static_cast<SHORT>(Var16(kFields[l.offset]));
        if (count < 0) count = 0;
        if (count > bind.slots) count = bind.slots;
        Set(b, l.count, static_cast<unsigned>(count));
        if (count == 0) {
            Set(b, l.offset, 0);
            continue;
        }
        Set(b, l.offset, CurrentOffset(b));
        int invcount = 0;
        for (int i = 0; i < count && !b.stopped; ++i) {
            const char *entry = bind.text + static_cast<size_t>(i) * bind.size;
            size_t n = 0;
            while (n < bind.size && entry[n] != '\0' && entry[n] != '\r')
                ++n;
            if (n == 0) {
                ++invcount;
                continue;
            }
            Append(b, kFields[l.offset].sw);
            AppendAndStoreName(b, entry, n);
            Append(b, " ");
        }
        Set(b, l.count, static_cast<unsigned>(count - invcount));
    }
}

/* A file switch with a name: the switch text, the name of field to both
 * buffers (offset 0 for an empty name), then the blank. */
void FileSwitch(Build &b, const char *text, FieldId field) {
    const Binding &name = kFields[field].bind;
    Append(b, text);
    size_t n = TextLength(name.text, name.size);
    if (n == 0) {
        Set(b, field, 0);
    } else {
        Set(b, field, CurrentOffset(b));
        AppendAndStoreName(b, name.text, n);
    }
    Append(b, " ");
}

/* The switch of a text field, standing only when the text is not empty. */
void NamedSwitch(Build &b, FieldId field) {
    const Field &f = kFields[field];
    if (TextLength(f.bind.text, f.bind.size) != 0)
        FileSwitch(b, f.sw, field);
    else
        Set(b, field, 0);
}

void OutputFiles(Build &b) {
    PackStep(b, BuildStep::OutputFiles);
    // Rows 1 and 2 read the record, row 3 the working state.
    static const struct {
        FieldId required;
        FieldId name;
    } requested[] = {{F_SrcListRequired, F_SrcListFileoff}, {F_MapFileRequired, F_MapListFileoff}};
    for (const auto &r : requested) {
        if (Get(b, r.required) == 1)
            FileSwitch(b, kFields[r.name].sw, r.name);
        else
            Set(b, r.name, 0);
    }

    if (const char *listing = PackChoice(b, F_ObjectListReq))
        FileSwitch(b, listing, F_ObjListFileoff);
    else
        Set(b, F_ObjListFileoff, 0);

    NamedSwitch(b, F_ObjFileNameoff);
    NamedSwitch(b, F_ExeFileNameoff);
}

void Listing(Build &b) {
    PackStep(b, BuildStep::Listing);
    if (LstWarnix != 2) {
        // The text is checked at its real length: an index outside 0..3 would
        // not fit the four characters of "/W0 ".
        char text[16];
        int n = std::snprintf(text, sizeof text, "/W%d ", static_cast<int>(LstWarnix));
        Append(b, text, static_cast<size_t>(n));
    }
    for (FieldId id : {F_LineWidth, F_PageLength}) {
        const Field &f = kFields[id];
        size_t n = TextLength(f.bind.text, f.bind.size);
        if (n == 0) {
            Set(b, id, 0);
            continue;
        }
        Set(b, id, static_cast<unsigned>(TextNumber(f.bind.text, n)) & 0xFFFFu);
        Append(b, f.sw);
        Append(b, f.bind.text, n);
        Append(b, " ");
    }
    NamedSwitch(b, F_Titlestringoff);
    NamedSwitch(b, F_SubTitlestringoff);
}

void SourceControl(Build &b) {
    PackStep(b, BuildStep::SourceControl);
    EmitSwitches(b, BuildStep::SourceControl);
    static const char *const packing[4] = {"/Zp1 ", "/Zp2 ", nullptr, nullptr};
    if (const char *s = packing[Get(b, F_StructPack)]) Append(b, s);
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

struct Step {
    BuildStep id;
    void (*run)(Build &);
};
#define QUELT_STEP(name)                                                                           \
    { BuildStep::name, name }
constexpr Step kSteps[] = {
    QUELT_STEP(Prepare),
    QUELT_STEP(Optimization),
    QUELT_STEP(CodeGenerationPack),
    QUELT_STEP(CodeGenerationSwitches),
    QUELT_STEP(GeneralControl),
    QUELT_STEP(NamedStrings),
    QUELT_STEP(PreprocessorListing),
    QUELT_STEP(PreprocessorFlags),
    QUELT_STEP(PreprocessorLists),
    QUELT_STEP(OutputFiles),
    QUELT_STEP(Listing),
    QUELT_STEP(SourceControl),
    QUELT_STEP(Finish),
};

constexpr bool InOrder() {
    for (size_t i = 0; i < sizeof kSteps / sizeof kSteps[0]; ++i)
        if (static_cast<size_t>(kSteps[i].id) != i) return false;
    return true;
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
        step.run(b);
    }
}
