/*
 * codepage.h - dialog text between its bytes and Unicode (internal to
 * libpmwin and its presenters).
 *
 * The window system keeps every text as the bytes it was given. Dialog text
 * is read in the single-byte code page of its dialog: the one its template
 * names (CODEPAGE), or the one QUELT_CODEPAGE names for every dialog. A
 * presenter paints those bytes as the code page reads them and turns what a
 * person types back into them; a character the code page cannot hold is
 * refused, never replaced. Texts of host windows (frames: titles, file
 * names) are the system's UTF-8.
 *
 * The tables come from the C library's iconv ("CP<n>", else "IBM<n>"); a
 * code page counts only when it is single-byte and keeps printable ASCII
 * as it is.
 */
#ifndef PMWIN_CODEPAGE_H
#define PMWIN_CODEPAGE_H

#include "pmwin.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pmwin {

/* The host's UTF-8: the code page of frames and their texts. */
constexpr USHORT kHostText = 0;
/* A template that names code page 1208 (UTF-8) holds host text. */
constexpr USHORT kUtf8CodePage = 1208;

class CodePage {
  public:
    /* The table of code page number, or null when the system has none
     * that counts. Tables are made once and live until the process ends. */
    static const CodePage *find(USHORT number);

    USHORT number() const { return number_; }
    /* What byte b stands for; 0 when the code page gives it no character
     * (byte 0, the terminator, included). */
    char32_t toUnicode(unsigned char b) const { return chars_[b]; }
    /* The byte for c; false when the code page cannot hold c. */
    bool fromUnicode(char32_t c, unsigned char &b) const;

  private:
    USHORT number_ = 0;
    std::array<char32_t, 256> chars_{};
    std::vector<std::pair<char32_t, unsigned char>> bytes_; // sorted by character
};

/* The code page dialog text of a template naming code page named is read
 * in: kHostText for 1208 (UTF-8); else QUELT_CODEPAGE's when it names one
 * that counts, else named's, else 437. A QUELT_CODEPAGE that names none is
 * reported once on standard error. */
USHORT dialogCodePage(USHORT named);

/* Bytes of code page cp (kHostText: UTF-8) as UTF-8 for painting. In host
 * text a byte that is no part of a valid UTF-8 sequence (a code-page byte
 * of a record within an invocation string) is read in dialogCodePage(437). */
std::string textToUtf8(std::string_view bytes, USHORT cp);

/* UTF-8 into bytes of code page cp. False when the text is not UTF-8 or
 * holds a character the code page cannot hold: *why then names it, as in
 * "'\xE2\x80\x93' (U+2013), which code page 437 cannot hold". */
bool textFromUtf8(std::string_view utf8, USHORT cp, std::string &bytes, std::string *why = nullptr);

} // namespace pmwin

#endif
