// json_text.h - 8-bit text as a JSON string, the same in every command that
// prints JSON. Well-formed UTF-8 sequences are kept; every other byte of
// 0x80-0xFF is written as \u00XX, the character of the same number
// (Latin-1), so the output is always UTF-8 and every byte stays visible.
// Control characters and DEL are written as \u00XX too.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// Length of the well-formed UTF-8 sequence at the start of s (no overlong
// forms, no surrogates, nothing past U+10FFFF); 0 when there is none.
inline size_t utf8_sequence_length(std::string_view s) {
    auto at = [&s](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
    auto in = [](unsigned c, unsigned lo, unsigned hi) { return c >= lo && c <= hi; };
    const unsigned c0 = at(0), c1 = at(1);
    // Allowed range of the second byte for each lead byte; the rest are 80-BF.
    unsigned lo = 0x80, hi = 0xBF;
    size_t n = 0;
    if (in(c0, 0xC2, 0xDF))
        n = 2;
    else if (c0 == 0xE0)
        n = 3, lo = 0xA0;
    else if (c0 == 0xED)
        n = 3, hi = 0x9F;
    else if (in(c0, 0xE1, 0xEF))
        n = 3;
    else if (c0 == 0xF0)
        n = 4, lo = 0x90;
    else if (c0 == 0xF4)
        n = 4, hi = 0x8F;
    else if (in(c0, 0xF1, 0xF3))
        n = 4;
    else
        return 0;
    if (!in(c1, lo, hi)) return 0;
    for (size_t i = 2; i < n; ++i)
        if (!in(at(i), 0x80, 0xBF)) return 0;
    return n;
}

inline void append_json_string(std::string &out, std::string_view s) {
    out += '"';
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (size_t n = c >= 0x80 ? utf8_sequence_length(s.substr(i)) : 0) {
            out.append(s.substr(i, n));
            i += n;
            continue;
        } else if (c < 0x20 || c >= 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    out += '"';
}

inline std::string json_string(std::string_view s) {
    std::string out;
    append_json_string(out, s);
    return out;
}
