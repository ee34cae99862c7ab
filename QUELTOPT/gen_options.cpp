// gen_options.cpp - writes the two headers that the table of options
// (options.h) gives to places a C++ table cannot reach: option_ids.h, the
// control ids as #define lines for the resource script and the code, and
// option_state.h, the declarations of the working-state variables.
//   quelt-options-gen OUTPUT_DIR
#include "options.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

struct Row {
    std::string variable; // as written, e.g. "OptOptions[3]"
    std::string type;     // as written, e.g. "Text<OUT_NAME_SIZE>"
    std::string dialog;
    unsigned control;
    bool radio;
    std::size_t meanings;
    bool fullOnly;
};

#define QUELT_GEN_RADIO_Radio 1
#define QUELT_GEN_RADIO_Check 0
#define QUELT_GEN_RADIO_Text 0
#define QUELT_GEN_RADIO_Limit(n) 0
#define QUELT_GEN_RADIO_Live 0
#define QUELT_GEN_RADIO_Own 0
#define QUELT_GEN_RADIO_None 0
#define QUELT_GEN_ROW(full, var, type, def, dialog, control, binding, field, byte, bit, width,     \
                      kind, step, sw, meanings)                                                    \
    Row{#var,                                                                                      \
        #type,                                                                                     \
        #dialog,                                                                                   \
        control,                                                                                   \
        QUELT_CAT(QUELT_GEN_RADIO_, binding) == 1,                                                 \
        std::initializer_list<const char *>{QUELT_EXPAND meanings}.size(),                         \
        full},
#define QUELT_GEN_O(...) QUELT_GEN_ROW(false, __VA_ARGS__)
#define QUELT_GEN_FULL(...) QUELT_GEN_ROW(true, __VA_ARGS__)

const std::vector<Row> kRows = {QUELT_OPTIONS(QUELT_GEN_O, QUELT_GEN_FULL)};

// "OptOptions[3]" -> "OptOptions_3"; other names stay as they are.
std::string IdName(const std::string &variable) {
    std::string name;
    for (char c : variable)
        if (c == '[')
            name += '_';
        else if (c != ']')
            name += c;
    return "ID_" + name;
}

std::string Inside(const std::string &type) {
    auto open = type.find('<');
    return type.substr(open + 1, type.size() - open - 2);
}

// The declaration of a row's variable, or "" for an element (the array is
// declared once, after the last of its elements).
std::string Declaration(const Row &r) {
    if (r.type == "Flag") return "USHORT " + r.variable;
    if (r.type == "Index" || r.type == "Count") return "SHORT " + r.variable;
    if (r.type.rfind("Text<", 0) == 0) return "char " + r.variable + "[" + Inside(r.type) + "]";
    if (r.type.rfind("List<", 0) == 0)
        return "char " + r.variable + "[" + Inside(r.type) + "][PREP_ENTRY_SIZE]";
    return "";
}

// The ids a row's control takes: one, or one per button of a radio group.
unsigned Width(const Row &r) {
    return r.radio ? static_cast<unsigned>(r.meanings) : 1u;
}

// No two controls of one dialog share an id.
bool IdsUnique() {
    bool ok = true;
    for (size_t i = 0; i < kRows.size(); ++i)
        for (size_t j = i + 1; j < kRows.size(); ++j) {
            const Row &a = kRows[i], &b = kRows[j];
            if (a.control == 0 || b.control == 0 || a.dialog != b.dialog) continue;
            if (a.control < b.control + Width(b) && b.control < a.control + Width(a)) {
                std::fprintf(stderr, "options.h: %s and %s share control id %u\n",
                             a.variable.c_str(), b.variable.c_str(),
                             a.control > b.control ? a.control : b.control);
                ok = false;
            }
        }
    return ok;
}

bool WriteFile(const std::string &path, const std::string &text) {
    FILE *f = std::fopen(path.c_str(), "w");
    if (!f) {
        std::perror(path.c_str());
        return false;
    }
    bool ok = std::fputs(text.c_str(), f) >= 0;
    return std::fclose(f) == 0 && ok;
}

std::string Ids() {
    std::string out = "/* Generated from options.h; do not edit. */\n"
                      "#ifndef QUELTOPT_OPTION_IDS_H\n#define QUELTOPT_OPTION_IDS_H\n";
    for (const Row &r : kRows) {
        if (r.control == 0) continue;
        std::string name = IdName(r.variable);
        out += "#define " + name + " " + std::to_string(r.control) + "\n";
        if (!r.radio) continue;
        for (std::size_t k = 0; k < r.meanings; ++k)
            out += "#define " + name + "_" + std::to_string(k) + " " +
                   std::to_string(r.control + k) + "\n";
    }
    return out + "#endif\n";
}

std::string State() {
    std::string out = "/* Generated from options.h; do not edit. QUELT_STATE is extern, except\n"
                      " * where state.cpp defines the variables. */\n";
    std::string array; // the array whose elements the rows just read were
    unsigned elements = 0;
    auto endArray = [&] {
        if (array.empty()) return;
        out += "QUELT_STATE USHORT " + array + "[" + std::to_string(elements) + "];\n";
        array.clear();
        elements = 0;
    };
    for (const Row &r : kRows) {
        if (r.type == "Elem") {
            std::string name = r.variable.substr(0, r.variable.find('['));
            if (name != array) endArray();
            array = name;
            ++elements;
            continue;
        }
        endArray();
        std::string line = "QUELT_STATE " + Declaration(r) + ";\n";
        out += r.fullOnly ? "#ifndef QUELT_BASIC\n" + line + "#endif\n" : line;
    }
    endArray();
    return out;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quelt-options-gen OUTPUT_DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    if (!IdsUnique()) return 1;
    bool ok =
        WriteFile(dir + "/option_ids.h", Ids()) && WriteFile(dir + "/option_state.h", State());
    return ok ? 0 : 1;
}
