// dos_spelling.cpp - Linux names as DOS sessions show them (see dos_spelling.h).
#include "dos_spelling.h"

#include "dos_names.h"

#include <cctype>

namespace quelt {

namespace {

std::string upper(std::string s) {
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// What dos_name_in hands to see through the untyped context pointer. name is borrowed and must
// stay valid during the listing.
struct Lookup {
    const std::string *name;
    std::string shortName;
};

void see(void *context, const char *name, const char *shortName) {
    Lookup *l = static_cast<Lookup *>(context);
    // Matches the Linux name exactly, case included, and keeps the first non-empty short name;
    // later calls change nothing.
    if (l->shortName.empty() && *l->name == name) l->shortName = shortName;
}

} // namespace

std::string dos_name_in(const std::string &dir, const std::string &name) {
    Lookup l{&name, ""};
    dosnames::dosbox_short_names(dir.empty() ? "." : dir.c_str(), see, &l);
    // An empty shortName is the one sign of a failed lookup, whether the directory or the entry
    // was not found.
    return l.shortName.empty() ? upper(name) : l.shortName;
}

std::string dos_path_of(const std::string &dir, const std::string &path) {
    std::string out, at = dir.empty() ? "." : dir;
    size_t from = 0;
    while (from <= path.size()) {
        size_t slash = path.find('/', from);
        std::string part =
            path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        if (!part.empty() && part != ".") {
            if (!out.empty()) out += '\\';
            // ".." is passed on unchanged, so "../src/a.c" becomes "..\SRC\A.C" when the plain
            // names have no other alias.
            out += part == ".." ? part : dos_name_in(at, part);
            at += "/" + part;
        }
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    return out;
}

} // namespace quelt
