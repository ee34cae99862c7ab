// gen_options.cpp - writes the headers that the table of options (options.h)
// gives to places a C++ table cannot reach: option_ids.h, the control ids as
// #define lines for the resource script and the code; option_state.h, the
// declarations of the working-state variables; option_vars.inc, the
// variable of each row, in the table's order.
//   quelt-options-gen OUTPUT_DIR
#include "options.h"

#include <cstdio>
#include <string>

namespace {

using quelt::kOptions;
using quelt::Option;
using quelt::Type;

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

bool IsElement(const Option &o) {
    return std::string(o.var).find('[') != std::string::npos;
}

// The declaration of a row's variable (not an element's: the array is
// declared once, after the last of its elements).
std::string Declaration(const Option &o) {
    std::string var = o.var, size = std::to_string(o.size);
    switch (o.type) {
    case Type::Flag:
        return "USHORT " + var;
    case Type::Index:
    case Type::Count:
        return "SHORT " + var;
    case Type::Text:
    case Type::Number:
        return "char " + var + "[" + size + "]";
    case Type::TextList:
        return "char " + var + "[" + size + "][PREP_ENTRY_SIZE]";
    }
    return "";
}

// A line of a row of the full build only, kept out of the basic build.
std::string FullOnly(const Option &o, const std::string &line, const std::string &basic = "") {
    if (!o.fullOnly) return line;
    return "#ifndef QUELT_BASIC\n" + line + (basic.empty() ? "" : "#else\n" + basic) + "#endif\n";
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
    for (const Option &o : kOptions) {
        if (o.control == 0) continue;
        std::string name = IdName(o.var);
        out += "#define " + name + " " + std::to_string(o.control) + "\n";
        if (o.show != quelt::Show::Radio) continue;
        for (unsigned k = 0; k < quelt::MeaningCount(o); ++k)
            out += "#define " + name + "_" + std::to_string(k) + " " +
                   std::to_string(o.control + k) + "\n";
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
    for (const Option &o : kOptions) {
        if (IsElement(o)) {
            std::string name = o.var;
            name = name.substr(0, name.find('['));
            if (name != array) endArray();
            array = name;
            ++elements;
            continue;
        }
        endArray();
        out += FullOnly(o, "QUELT_STATE " + Declaration(o) + ";\n");
    }
    endArray();
    return out;
}

std::string Vars() {
    std::string out = "/* Generated from options.h; do not edit. */\n";
    for (const Option &o : kOptions)
        out += FullOnly(o, std::string("&") + o.var + ",\n", "nullptr,\n");
    return out;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quelt-options-gen OUTPUT_DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    bool ok = WriteFile(dir + "/option_ids.h", Ids()) &&
              WriteFile(dir + "/option_state.h", State()) &&
              WriteFile(dir + "/option_vars.inc", Vars());
    return ok ? 0 : 1;
}
