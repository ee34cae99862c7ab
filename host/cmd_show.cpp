// cmd_show.cpp - quelt show RECORD [--json]: prints every field of a stored
// options record by name, with the strings it points at, and the invocation
// string the library builds from it. The field names, places and meanings
// come from the library's own layout table (record_layout.h); the record is
// read only within the file's bytes.
#include "commands.h"
#include "exit_status.h"
#include "invocation.h"
#include "json_text.h"
#include "library.h"
#include "record_layout.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using quelt::FieldKind;
using ShowField = quelt::Option;

// What the value of a field stands for, or null for a field without meanings.
const char *meaning(const ShowField &f, unsigned v) {
    // The count bounds the index into f.meanings, so a value the table does not cover never reads
    // past it: with three meanings, 2 gives meanings[2] and 3 gives "no meaning".
    unsigned count = quelt::MeaningCount(f);
    if (count == 0) return nullptr;
    return v < count ? f.meanings[v] : "no meaning";
}

// One decoded row. field points into the layout table and is not owned. A Text row holds exactly
// one string, even when it lies outside the record, so the printers may take strings[0] untested;
// a List row may hold none.
struct Decoded {
    const ShowField *field = nullptr;
    unsigned value = 0;
    bool outside = false;             // a string offset outside the record
    std::vector<std::string> strings; // Text: one string; List: the entries
};

// Reads the string at byte at, never past the end; returns the byte after its NUL.
uint32_t read_string(const std::vector<uint8_t> &r, uint32_t at, std::string &s) {
    s.clear();
    // A zero from ReadByte is the only way out of this loop, which is why the record's size goes
    // along with every read.
    for (unsigned c; (c = quelt::ReadByte(r.data(), (uint32_t)r.size(), at)) != 0; ++at)
        s += static_cast<char>(c);
    // For a string that ends at the NUL in byte 52 this is 53, the start of the next list entry.
    return at + 1;
}

// The rows come out in the order of the layout table, less those the build does not have.
// print_text depends on that order to place its word headers.
std::vector<Decoded> decode(const std::vector<uint8_t> &r, bool basic) {
    std::vector<Decoded> out;
    const uint32_t cap = static_cast<uint32_t>(r.size());
    // Carries the value of the Count row forward to the List row, so the table must hold the count
    // before its list; until a Count row is met, a list decodes as empty.
    unsigned count = 0;
    for (const ShowField *row : quelt::kLayout) {
        const ShowField &f = *row;
        if (!quelt::InBuild(f, basic)) continue;
        Decoded d;
        d.field = &f;
        d.value = quelt::ReadBits(r.data(), cap, f.at.byte, f.at.bit, f.at.width);
        // Stored offsets are relative to the string area, hence the sum. It is worked out for
        // every row but used for Text and List only.
        uint32_t at = QUELT_STRING_AREA + d.value;
        if (quelt::KindOf(f) == FieldKind::Count) count = d.value;
        if (quelt::KindOf(f) == FieldKind::Text) {
            // An offset equal to cap is already outside, as the last byte is at cap - 1.
            d.outside = at >= cap;
            d.strings.emplace_back();
            read_string(r, at, d.strings.back());
        } else if (quelt::KindOf(f) == FieldKind::List) {
            // With a count of 0 the offset is not followed, so whatever it holds is not reported
            // as outside.
            d.outside = count != 0 && at >= cap;
            // Entries lie back to back, each read giving the start of the next. When the record
            // ends early, fewer entries than count are kept and outside stays false: with count 3
            // and only "A", NUL, "BC", NUL left, at moves on by 2 and then 3, reaches cap, and two
            // strings result.
            for (unsigned i = 0; i < count && at < cap; ++i) {
                d.strings.emplace_back();
                at = read_string(r, at, d.strings.back());
            }
        }
        out.push_back(std::move(d));
    }
    return out;
}

unsigned reserved_bits(const std::vector<uint8_t> &r, bool basic) {
    return quelt::ReadReserved(r.data(), (uint32_t)r.size(), basic);
}

// For text output, a double quote gets a backslash and bytes outside printable ASCII become hex,
// so byte 0x82 shows as \x82 and cannot disturb the terminal. JSON has its own escaping in
// json_string.
std::string quoted(const std::string &s, bool json) {
    if (json) return json_string(s);
    std::string q = "\"";
    // Taking each byte as unsigned keeps high bytes positive, so that they meet the 0x7F test and
    // print as two hex digits.
    for (unsigned char c : s) {
        char buf[8];
        if (c == '"') {
            q += '\\';
            q += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            q += buf;
        } else {
            q += static_cast<char>(c);
        }
    }
    return q + "\"";
}

void print_text(const std::string &path, const std::vector<uint8_t> &r, bool basic,
                const std::vector<Decoded> &fields, const Invocation &inv) {
    std::printf("record %s: %zu bytes, %s build\n", path.c_str(), r.size(),
                basic ? "basic" : "full");
    // No field starts at this offset, so the first narrow field gets its header.
    unsigned word = ~0u; // the word whose header line was printed last
    for (const Decoded &d : fields) {
        const ShowField &f = *d.field;
        // Fields narrower than 16 bits share a word; a new header is due only when the byte offset
        // changes from one row to the next.
        if (f.at.width < 16 && f.at.byte != word) {
            word = f.at.byte;
            std::printf("word at byte %u: 0x%04x\n", f.at.byte,
                        quelt::ReadWord(r.data(), (uint32_t)r.size(), f.at.byte));
        } else if (f.at.width == 16 && word != QUELT_FIRST_WORD) {
            // Reached at the first 16-bit field, once the narrow ones are listed. Setting word to
            // QUELT_FIRST_WORD afterwards keeps the reserved bits and this header from being
            // printed again for the following 16-bit fields.
            std::printf("  %-18s 0x%04x\n", "Reserved", reserved_bits(r, basic));
            std::printf("words at bytes %u-%u\n", QUELT_FIRST_WORD, QUELT_STRING_AREA - 1);
            word = QUELT_FIRST_WORD;
        }
        std::printf("  %-18s %u", f.field, d.value);
        if (const char *m = meaning(f, d.value)) std::printf("  %s", m);
        if (const char *notSet = quelt::NotSetText(f); notSet && d.value == 0)
            std::printf("  (not set: %s)", notSet);
        if (d.outside) std::printf("  (outside the record)");
        // A Text value of 0 shows no string here, whereas print_json writes the string whatever
        // the value.
        if (quelt::KindOf(f) == FieldKind::Text && d.value != 0 && !d.outside)
            std::printf("  %s", quoted(d.strings[0], false).c_str());
        if (quelt::KindOf(f) == FieldKind::List)
            for (const std::string &s : d.strings)
                std::printf("  %s", quoted(s, false).c_str());
        std::printf("\n");
    }
    std::printf("invocation string: %s\n", inv.text.c_str());
}

// Field names and meanings go out between plain quotes without escaping, so the layout table must
// hold no text that JSON would need escaped. The path, the record's strings and the invocation
// pass through quoted.
void print_json(const std::string &path, const std::vector<uint8_t> &r, bool basic,
                const std::vector<Decoded> &fields, const Invocation &inv) {
    std::printf("{\n  \"record\": %s,\n  \"length\": %zu,\n  \"build\": \"%s\",\n  \"fields\": [\n",
                quoted(path, true).c_str(), r.size(), basic ? "basic" : "full");
    for (size_t i = 0; i < fields.size(); ++i) {
        const Decoded &d = fields[i];
        const ShowField &f = *d.field;
        std::printf(
            "    {\"name\": \"%s\", \"byte\": %u, \"bit\": %u, \"width\": %u, \"value\": %u",
            f.field, f.at.byte, f.at.bit, f.at.width, d.value);
        if (const char *m = meaning(f, d.value)) std::printf(", \"meaning\": \"%s\"", m);
        if (quelt::KindOf(f) == FieldKind::Text)
            std::printf(", \"string\": %s", quoted(d.strings[0], true).c_str());
        if (quelt::KindOf(f) == FieldKind::List) {
            std::printf(", \"entries\": [");
            for (size_t k = 0; k < d.strings.size(); ++k)
                std::printf("%s%s", k ? ", " : "", quoted(d.strings[k], true).c_str());
            std::printf("]");
        }
        // The key is present only when true; a reader of the JSON has to take its absence as
        // false.
        if (d.outside) std::printf(", \"outside\": true");
        std::printf("}%s\n", i + 1 < fields.size() ? "," : "");
    }
    std::printf("  ],\n  \"reserved\": %u,\n  \"invocation\": %s\n}\n", reserved_bits(r, basic),
                quoted(inv.text, true).c_str());
}

struct ShowArgs {
    std::string record;
    bool json = false;
};

// Everything that can fail before output is done first, so an unusable record or library leaves
// standard output empty. The record is read before the library is loaded: if both are bad, the
// status is EXIT_FILE.
int run_show(const HostOptions &opts, const ShowArgs &a) {
    std::vector<uint8_t> record;
    if (!read_record_file(a.record, record)) return EXIT_FILE;
    Library lib;
    if (!load_library(opts, lib)) return EXIT_LIBRARY;
    Invocation inv;
    if (!build_invocation(lib, record, false, nullptr, inv)) return EXIT_LIBRARY;
    // Decodes the bytes of the file, not inv.record, so the fields show what is stored rather than
    // what the library wrote back.
    auto fields = decode(record, lib.basic);
    (a.json ? print_json : print_text)(a.record, record, lib.basic, fields, inv);
    return output_written() ? EXIT_DONE : EXIT_FILE;
}

} // namespace

void add_show_command(CLI::App &app, HostOptions &opts) {
    // The parser fills these members and the callback reads them after this function has returned.
    // The callback's copy of the shared pointer keeps them alive; opts is held by reference and
    // must outlive the parsing.
    auto args = std::make_shared<ShowArgs>();
    auto *sub =
        app.add_subcommand("show", "Print the options a record holds and its invocation string");
    sub->add_option("RECORD", args->record, "The record file")->required();
    sub->add_flag("--json", args->json, "Print JSON instead of text");
    sub->footer(exit_status_help(CMD_SHOW));
    sub->callback([&opts, args] { opts.exitCode = run_show(opts, *args); });
}
