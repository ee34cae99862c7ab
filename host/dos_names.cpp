// dos_names.cpp - Linux names as DOS sessions show them (see dos_names.h).
#include "dos_names.h"

#include <cctype>
#include <dirent.h>

namespace quelt {

namespace {

std::string upper(std::string s) {
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Judges only blanks, dots and lengths, not other characters or case: "notes.txt" passes, while
// "notes.html", "a.b.c" and ".rc" do not.
bool is_short_name(const std::string &name) {
    if (name.empty() || name[0] == '.' || name.find(' ') != std::string::npos) return false;
    size_t dot = name.find('.');
    if (dot == std::string::npos) return name.size() <= 8;
    return dot <= 8 && name.find('.', dot + 1) == std::string::npos && name.size() - dot - 1 <= 3;
}

std::string without_blanks(const std::string &s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

// The six letters (or fewer) an alias starts with, and its extension.
std::string alias_stem(const std::string &name) {
    // Blanks go before the cut to six, so "my long file.tar.gz" gives "MYLONG".
    std::string base = without_blanks(name.substr(0, name.find('.')));
    return upper(base.substr(0, 6));
}

std::string alias_ext(const std::string &name) {
    size_t dot = name.rfind('.');
    // A dot in first place starts no extension: ".profile" has none, while "index.html" gives
    // "HTM".
    if (dot == std::string::npos || dot == 0) return "";
    return upper(without_blanks(name.substr(dot + 1)).substr(0, 3));
}

} // namespace

std::string dos_name_in(const std::string &dir, const std::string &name) {
    if (is_short_name(name)) return upper(name);
    std::string stem = alias_stem(name);
    unsigned n = 0;
    bool found = false;
    if (DIR *d = opendir(dir.empty() ? "." : dir.c_str())) {
        // The number depends on the order readdir returns, so the entries must not be sorted.
        // Names that are already short take no number, and differing extensions do not separate
        // names with equal stems.
        while (dirent *e = readdir(d)) {
            std::string entry = e->d_name;
            if (entry == "." || entry == ".." || is_short_name(entry)) continue;
            if (alias_stem(entry) != stem) continue;
            ++n;
            if (entry == name) {
                found = true;
                break;
            }
        }
        closedir(d);
    }
    if (!found) return upper(name);
    std::string number = "~" + std::to_string(n);
    std::string ext = alias_ext(name);
    // The part before the dot stays within eight characters: "MYLONG" with n = 3 gives "MYLONG~3",
    // with n = 12 "MYLON~12".
    return stem.substr(0, 8 - number.size()) + number + (ext.empty() ? "" : "." + ext);
}

std::string dos_path_of(const std::string &dir, const std::string &path) {
    std::string out, at = dir.empty() ? "." : dir;
    size_t from = 0;
    // The bound includes path.size(), so a trailing slash yields one last empty part, which is
    // skipped like "." and doubled slashes.
    while (from <= path.size()) {
        size_t slash = path.find('/', from);
        std::string part =
            path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        if (!part.empty() && part != ".") {
            if (!out.empty()) out += '\\';
            out += part == ".." ? part : dos_name_in(at, part);
            // The directory to search grows by the Linux spelling, since opendir needs the real
            // name and not the alias.
            at += "/" + part;
        }
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    return out;
}

} // namespace quelt
