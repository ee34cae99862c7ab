// codepage.cpp - code-page tables from iconv, and dialog text between its
// bytes and UTF-8 (codepage.h).
#include "codepage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace pmwin {
namespace {

// What one byte stands for in the iconv encoding name, or 0.
char32_t decodeByte(iconv_t cd, unsigned char b) {
    // One descriptor serves all 255 bytes of a table, so whatever shift state or half-read
    // sequence the byte before left must not colour this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr); // back to the initial state
    char in[1] = {static_cast<char>(b)};
    unsigned char out[8] = {};
    char *ip = in, *op = reinterpret_cast<char *>(out);
    size_t il = 1, ol = sizeof out;
    // A byte counts only when it is consumed whole and yields exactly one UTF-32 unit, 4 of the 8
    // bytes in out. A lead byte of a multi-byte set fails as incomplete, and a byte giving two
    // characters leaves no room, so both become 0.
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0 || ol != 4) return 0;
    return static_cast<char32_t>(out[0]) | static_cast<char32_t>(out[1]) << 8 |
           static_cast<char32_t>(out[2]) << 16 | static_cast<char32_t>(out[3]) << 24;
}

std::optional<std::array<char32_t, 256>> tableOf(const std::string &name) {
    // The byte order is named so that iconv writes no byte order mark, which would take up 4 bytes
    // of output and make decodeByte refuse the character.
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    // Entry 0 keeps its zero because the loop starts at 1: the terminator never counts as a
    // character.
    std::array<char32_t, 256> chars{};
    for (int b = 1; b < 256; ++b)
        chars[static_cast<size_t>(b)] = decodeByte(cd, static_cast<unsigned char>(b));
    // Closed before the ASCII test, whose early return would otherwise leak the descriptor.
    iconv_close(cd);
    // Templates and the compiler's switches are ASCII: a code page that
    // reads them otherwise is none for dialogs.
    for (char32_t c = 0x20; c < 0x7F; ++c)
        if (chars[c] != c) return std::nullopt;
    return chars;
}

// One UTF-8 sequence at s[i]: its character and length, or 0 length when
// it is none (overlong forms, surrogates and values past U+10FFFF are none).
std::pair<char32_t, size_t> utf8At(std::string_view s, size_t i) {
    // Unchecked access: the caller guarantees i < s.size(), and bytes after the lead are read only
    // once i + n is known to fit.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (n == 0 || lead > 0xF4 || i + n > s.size()) return {0, 0};
    // The shift leaves just the lead's payload bits: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. E2 80
    // 93 starts as 2, becomes 0x80, then 0x2013.
    char32_t c = lead & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return {0, 0};
        c = c << 6 | (byte(k) & 0x3F);
    }
    // Indexed by length: the smallest character that needs n bytes. C0 80 decodes to 0, below
    // 0x80, and is refused as overlong.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
    return {c, n};
}

// Encodes c in its shortest form without checking it. U+00E4 becomes C3 A4: 0xE4 >> 6 is 3, and
// the low six bits are 0x24.
void appendUtf8(std::string &out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// "'x' (U+0078)"; a control character only by its number.
std::string nameOf(char32_t c) {
    char number[16];
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(c));
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return number;
    std::string shown = "'";
    appendUtf8(shown, c);
    return shown + "' (" + number + ")";
}

// A byte of host text read in a code page, for display only.
char32_t shownByte(unsigned char b, const CodePage *cp) {
    // A missing table and a byte without a character look alike here: both show as U+FFFD.
    char32_t c = cp ? cp->toUnicode(b) : 0;
    return c ? c : 0xFFFD;
}

} // namespace

const CodePage *CodePage::find(USHORT number) {
    // Failures are kept as well, so iconv is asked once per number. The tables sit behind
    // unique_ptr, so pointers handed out stay valid as the map grows.
    static std::map<USHORT, std::unique_ptr<CodePage>> made; // null: the system has none
    auto it = made.find(number);
    if (it != made.end()) return it->second.get();
    std::unique_ptr<CodePage> cp;
    const std::string n = std::to_string(number);
    auto chars = number == kHostText ? std::nullopt : tableOf("CP" + n);
    if (!chars && number != kHostText) chars = tableOf("IBM" + n);
    if (chars) {
        cp = std::make_unique<CodePage>();
        cp->number_ = number;
        cp->chars_ = *chars;
        for (int b = 255; b >= 1; --b) // the lowest byte wins for a character given twice
            if (char32_t c = cp->chars_[static_cast<size_t>(b)])
                cp->bytes_.emplace_back(c, static_cast<unsigned char>(b));
        std::stable_sort(cp->bytes_.begin(), cp->bytes_.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        cp->bytes_.erase(
            std::unique(cp->bytes_.begin(), cp->bytes_.end(),
                        [](const auto &a, const auto &b) { return a.first == b.first; }),
            cp->bytes_.end());
    }
    return made.emplace(number, std::move(cp)).first->second.get();
}

// Binary search, so bytes_ must stay sorted by character. On false, b is left as it was.
bool CodePage::fromUnicode(char32_t c, unsigned char &b) const {
    auto it = std::lower_bound(bytes_.begin(), bytes_.end(), c,
                               [](const auto &entry, char32_t v) { return entry.first < v; });
    if (it == bytes_.end() || it->first != c) return false;
    b = it->second;
    return true;
}

USHORT dialogCodePage(USHORT named) {
    // Tested before the environment, so QUELT_CODEPAGE never overrides a UTF-8 template.
    if (named == kUtf8CodePage) return kHostText;
    const char *set = std::getenv("QUELT_CODEPAGE");
    if (set && *set) {
        char *end = nullptr;
        unsigned long n = std::strtoul(set, &end, 10);
        // strtoul alone would take "850x", " 850" or "+850"; the end and first-digit tests refuse
        // them. The range test comes before the cast, which would turn 66386 into 850.
        if (*end == '\0' && n > 0 && n <= 0xFFFF &&
            std::isdigit(static_cast<unsigned char>(*set)) &&
            CodePage::find(static_cast<USHORT>(n)))
            return static_cast<USHORT>(n);
        static std::set<std::string> told;
        if (told.insert(set).second)
            std::fprintf(stderr,
                         "pmwin: QUELT_CODEPAGE=%s names no single-byte code page this system "
                         "has; dialogs keep their templates' code pages\n",
                         set);
    }
    // 437 is returned even if the system has no table for it; the conversions below then work with
    // a null page.
    return CodePage::find(named) ? named : 437;
}

std::string textToUtf8(std::string_view bytes, USHORT cp) {
    std::string out;
    out.reserve(bytes.size());
    if (cp == kHostText) {
        const CodePage *fallback = CodePage::find(dialogCodePage(437));
        for (size_t i = 0; i < bytes.size();) {
            auto [c, n] = utf8At(bytes, i);
            // Only one byte is consumed, so the next is tried afresh as a lead. With 437 as
            // fallback, a lone 0x84 shows as U+00E4 and the valid text around it is kept.
            if (n == 0) c = shownByte(static_cast<unsigned char>(bytes[i]), fallback), n = 1;
            appendUtf8(out, c);
            i += n;
        }
        return out;
    }
    const CodePage *page = CodePage::find(cp);
    for (char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        // ASCII bypasses the table, so it is readable even when page is null.
        appendUtf8(out, u < 0x80 ? u : shownByte(u, page));
    }
    return out;
}

bool textFromUtf8(std::string_view utf8, USHORT cp, std::string &bytes, std::string *why) {
    // Cleared first, so utf8 must not view bytes itself. After a failure bytes holds the part
    // converted so far.
    bytes.clear();
    bytes.reserve(utf8.size());
    const CodePage *page = cp == kHostText ? nullptr : CodePage::find(cp);
    for (size_t i = 0; i < utf8.size();) {
        auto [c, n] = utf8At(utf8, i);
        if (n == 0) {
            if (why) {
                char hex[8];
                // The inner cast keeps a negative char from being sign-extended: E4 prints as two
                // digits, not as FFFFFFE4.
                std::snprintf(hex, sizeof hex, "%02X",
                              static_cast<unsigned>(static_cast<unsigned char>(utf8[i])));
                *why = std::string("byte ") + hex + ", which is not UTF-8";
            }
            return false;
        }
        i += n;
        // utf8At accepts only shortest forms, so encoding again gives the same bytes: host text is
        // checked and copied.
        if (cp == kHostText) {
            appendUtf8(bytes, c);
            continue;
        }
        // This value stands for ASCII only; from 0x80 on fromUnicode must replace it or the text
        // is refused. Without a page, only ASCII passes.
        unsigned char b = static_cast<unsigned char>(c);
        if (c >= 0x80 && !(page && page->fromUnicode(c, b))) {
            if (why) *why = nameOf(c) + ", which code page " + std::to_string(cp) + " cannot hold";
            return false;
        }
        bytes += static_cast<char>(b);
    }
    return true;
}

} // namespace pmwin
