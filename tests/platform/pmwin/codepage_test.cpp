// codepage_test.cpp - dialog text between code-page bytes and UTF-8.
#include "codepage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using pmwin::kHostText;
using pmwin::textFromUtf8;
using pmwin::textToUtf8;

// Every byte a code page gives a character comes back as that byte.
TEST(CodePage, EveryByteRoundTrips) {
    for (USHORT cp : {437, 850}) {
        for (int b = 1; b < 256; ++b) {
            const std::string byte(1, static_cast<char>(b));
            std::string back;
            ASSERT_TRUE(textFromUtf8(textToUtf8(byte, cp), cp, back)) << cp << " byte " << b;
            EXPECT_EQ(back, byte) << cp << " byte " << b;
        }
    }
}

TEST(CodePage, TypedTextToBytes) {
    struct Row {
        USHORT cp;
        const char *utf8;
        const char *bytes; // null: refused with why
        const char *why;
    };
    const Row rows[] = {
        {437, "C:\\INCLUDE", "C:\\INCLUDE", ""},
        {437, "ÄÖÜ é ▒", "\x8E\x99\x9A \x82 \xB1", ""},
        {850, "ÄÖÜ ø", "\x8E\x99\x9A \x9B", ""},
        {437, "ø", nullptr, "'ø' (U+00F8), which code page 437 cannot hold"},
        {437, "a–b", nullptr, "'–' (U+2013), which code page 437 cannot hold"},
        {850, "漢", nullptr, "'漢' (U+6F22), which code page 850 cannot hold"},
        {437, "\xC2\x85", nullptr, "U+0085, which code page 437 cannot hold"},
        {437, "l\xFC", nullptr, "byte FC, which is not UTF-8"},
        {437, "\xC0\xAF", nullptr, "byte C0, which is not UTF-8"},         // overlong '/'
        {437, "\xED\xA0\x80", nullptr, "byte ED, which is not UTF-8"},     // a surrogate
        {437, "\xF4\x90\x80\x80", nullptr, "byte F4, which is not UTF-8"}, // past U+10FFFF
    };
    for (const Row &r : rows) {
        std::string bytes = "untouched", why;
        const bool ok = textFromUtf8(r.utf8, r.cp, bytes, &why);
        EXPECT_EQ(ok, r.bytes != nullptr) << r.utf8;
        if (r.bytes)
            EXPECT_EQ(bytes, r.bytes) << r.utf8;
        else
            EXPECT_EQ(why, r.why) << r.utf8;
    }
}

// Host text is UTF-8; a byte that is not (a record's byte within an
// invocation string) is shown as the dialogs' code page reads it.
TEST(CodePage, HostTextIsUtf8) {
    EXPECT_EQ(textToUtf8("quelt - résumé.prj", kHostText), "quelt - résumé.prj");
    EXPECT_EQ(textToUtf8("/IC:\\\x8E\x99\x9A grüße.c", kHostText), "/IC:\\ÄÖÜ grüße.c");
    EXPECT_EQ(textToUtf8("r\xC3", kHostText), "r├"); // a sequence cut short
}

class CodePageSetting : public ::testing::Test {
  protected:
    void TearDown() override { unsetenv("QUELT_CODEPAGE"); }
};

TEST_F(CodePageSetting, NamesTheCodePageOfEveryDialog) {
    EXPECT_EQ(pmwin::dialogCodePage(437), 437);
    EXPECT_EQ(pmwin::dialogCodePage(850), 850);
    setenv("QUELT_CODEPAGE", "850", 1);
    EXPECT_EQ(pmwin::dialogCodePage(437), 850);
    EXPECT_EQ(pmwin::dialogCodePage(1208), kHostText); // a template in UTF-8 stays so
    setenv("QUELT_CODEPAGE", "1252", 1);
    std::string bytes;
    ASSERT_TRUE(textFromUtf8("€", pmwin::dialogCodePage(437), bytes));
    EXPECT_EQ(bytes, "\x80");
    // Not a code page this system has, not a number, a multi-byte one:
    // the templates' code pages stay.
    for (const char *odd : {"12345", "cp850", "-437", "65001", ""}) {
        setenv("QUELT_CODEPAGE", odd, 1);
        EXPECT_EQ(pmwin::dialogCodePage(850), 850) << odd;
    }
}

} // namespace
