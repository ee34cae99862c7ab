/*
 * tail.cpp - writing and reading the first word of a command tail.
 */
#include "tail.h"

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

std::string quote_tail_word(std::string_view word) {
    if (!word.empty() && word.find_first_of(" \t\"") == std::string_view::npos)
        return std::string(word);
    std::string out = "\"";
    size_t slashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        /* Backslashes only count double in front of a quote. */
        out.append(c == '"' ? 2 * slashes + 1 : slashes, '\\');
        slashes = 0;
        out += c;
    }
    out.append(2 * slashes, '\\');
    out += '"';
    return out;
}

TailParts split_tail(std::string_view tail) {
    TailParts parts;
    size_t i = 0;
    while (i < tail.size() && is_blank(tail[i]))
        ++i;
    bool quoted = false;
    while (i < tail.size() && (quoted || !is_blank(tail[i]))) {
        size_t slashes = 0;
        while (i < tail.size() && tail[i] == '\\')
            ++slashes, ++i;
        if (i < tail.size() && tail[i] == '"') {
            parts.word.append(slashes / 2, '\\');
            if (slashes % 2)
                parts.word += '"';
            else
                quoted = !quoted;
            ++i;
        } else {
            parts.word.append(slashes, '\\');
            if (slashes == 0) parts.word += tail[i++];
        }
    }
    if (i < tail.size()) ++i; /* the one blank that separates the command line */
    parts.rest = tail.substr(i);
    return parts;
}
