// session_test.cpp - whole sessions through GETCOMPILEOPTS: the main dialog
// and one option dialog driven by a script, then the invocation string, and
// the record it wrote building the same string again without a dialog. Also
// OK in the main dialog while an option dialog is still open.
#include "core.h"
#include "harness.h"
#include "named_script.h"
#include "queltopt.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Session {
    int32_t result = -1;
    std::string error;
    std::string string;
    std::vector<uint8_t> record = std::vector<uint8_t>(2048);
    uint32_t length = 0;
    uint32_t action = 0;
};

char kFile[] = "f.c";

Session Edit(const std::string &script, uint32_t action = QUELT_ACTION_DEFAULTS,
             std::vector<uint8_t> record = {}, uint32_t outSize = 1024) {
    Session s;
    if (!record.empty()) std::copy(record.begin(), record.end(), s.record.begin());
    char out[1024] = "";
    s.length = static_cast<uint32_t>(s.record.size());
    PmLoadScriptText("session", Numbered(script).c_str());
    s.result = GETCOMPILEOPTS(handleTorvex, s.record.data(), &s.length, nullptr, out, outSize, 0,
                              nullptr, kFile, &action);
    if (!PmEndScript()) s.error = PmScriptError();
    s.string = out;
    s.action = action;
    return s;
}

// The string the stored record gives without any dialog.
std::string Rebuild(const Session &s) {
    std::vector<uint8_t> record = s.record;
    uint32_t length = static_cast<uint32_t>(record.size());
    uint32_t action = QUELT_ACTION_BUILD;
    char out[1024] = "";
    EXPECT_EQ(GETCOMPILEOPTS(handleTorvex, record.data(), &length, nullptr, out, sizeof out, 0,
                             nullptr, kFile, &action),
              QUELT_DONE);
    EXPECT_EQ(length, s.length);
    return out;
}

struct SessionCase {
    const char *name;
    std::string script;
    const char *string;
};

void PrintTo(const SessionCase &c, std::ostream *os) {
    *os << c.name;
}

const SessionCase kSessions[] = {
    {"Defaults", "click DLG_MAIN BTN_OK\n", "/Ot /G2 f.c"},
    {"Optimization",
     "click DLG_MAIN ID_OPEN_OPT\n"
     "click DLG_OPT ID_Optall\n"
     "click DLG_OPT BTN_OK\n"
     "click DLG_MAIN BTN_OK\n",
     "/Ox /G2s f.c"},
    {"CodeGeneration",
     "click DLG_MAIN ID_OPEN_GEN\n"
     "click DLG_GEN ID_GenModelix_5\n"
     "click DLG_GENCUST ID_GenCustCodeix_1\n"
     "click DLG_GENCUST ID_GenCustDataix_1\n"
     "click DLG_GENCUST ID_GenCustSegmix_1\n"
     "click DLG_GENCUST BTN_OK\n"
     "click DLG_GEN ID_GenPascal\n"
     "click DLG_GEN ID_Genthresh\n"
     "text DLG_GEN ID_Genthreshamount 256\n"
     "click DLG_GEN ID_GenFloatix_4\n"
     "click DLG_GEN BTN_OK\n"
     "click DLG_MAIN BTN_OK\n",
     "/Ot /Gc /G2 /Gt256 /Alfu /FPi87 f.c"},
    {"GeneralControl",
     "click DLG_MAIN ID_OPEN_CTL\n"
     "click DLG_CTL ID_CtlObjTypeix_1\n"
     "click DLG_CTL ID_CtlDefLib\n"
     "click DLG_CTL ID_CtlUseB1\n"
     "click DLG_CTL ID_CtlDebLine\n"
     "text DLG_CTL ID_CtlNameLen 12\n"
     "text DLG_CTL ID_CtlVersion 1.0\n"
     "text DLG_CTL ID_CtlCodeSeg _TEXT2\n"
     "click DLG_CTL BTN_OK\n"
     "click DLG_MAIN BTN_OK\n",
     "/Od /G2 /DDLL /Zl /B1 C1L.EXE /Zd /H12 /V1.0 /NT_TEXT2 f.c"},
    {"Preprocessor",
     "click DLG_MAIN ID_OPEN_PREP\n"
     "click DLG_PREP ID_boolListSOWL\n"
     "click DLG_PREP ID_boolPrepComment\n"
     "text DLG_PREP ID_PrepIncludeDir inc\\n\\nlib\\n\n"
     "text DLG_PREP ID_PrepDefines X=1\n"
     "text DLG_PREP ID_PrepUndefines Y\\n\n"
     "click DLG_PREP BTN_OK\n"
     "click DLG_MAIN BTN_OK\n",
     "/Ot /G2 /E /C /Iinc /Ilib /DX=1 /UY f.c"},
    {"OutputFiles",
     "click DLG_MAIN ID_OPEN_OUTF\n"
     "click DLG_OUTF ID_OutSrcList\n"
     "click DLG_OUTF ID_OutAsmList\n"
     "text DLG_OUTF ID_OutObjFname a.asm\n"
     "text DLG_OUTF ID_OutExeName p.exe\n"
     "click DLG_OUTF BTN_OK\nclick DLG_MAIN BTN_OK\n",
     "/Ot /G2 /Fs /Faa.asm /Fep.exe f.c"},
    {"Listing",
     "click DLG_MAIN ID_OPEN_LIST\n"
     "click DLG_LIST ID_LstWarnix_3\n"
     "text DLG_LIST ID_LstLine 80\n"
     "text DLG_LIST ID_LstTitle T\n"
     "click DLG_LIST BTN_OK\n"
     "click DLG_MAIN BTN_OK\n",
     "/Ot /G2 /W3 /Sl80 /StT f.c"},
    {"SourceCodeControl",
     "click DLG_MAIN ID_OPEN_SCTL\n"
     "click DLG_SCTL ID_SctlConly\n"
     "click DLG_SCTL ID_SctlJ\n"
     "click DLG_SCTL ID_SctlPackix_0\n"
     "click DLG_SCTL BTN_OK\n"
     "click DLG_MAIN BTN_OK\n",
     "/Ot /G2 /c /J /Zp1 f.c"},
};

class Sessions : public DialogTest, public ::testing::WithParamInterface<SessionCase> {};

TEST_P(Sessions, StringAndRecord) {
    Session s = Edit(GetParam().script);
    ASSERT_EQ(s.error, "");
    ASSERT_EQ(s.result, QUELT_DONE);
    EXPECT_EQ(s.string, GetParam().string);
    EXPECT_EQ(Rebuild(s), GetParam().string);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, Sessions, ::testing::ValuesIn(kSessions),
                         [](const auto &info) { return std::string(info.param.name); });

// The main dialog's OK builds from the working state of that moment; what
// the still open dialog stores afterwards reaches the working state only.
TEST_F(DialogTest, MainOkWhileAnOptionDialogIsOpen) {
    Session s = Edit("click DLG_MAIN ID_OPEN_GEN\n"
                     "click DLG_GEN ID_GenModelix_3\n"
                     "click DLG_MAIN BTN_OK\n"
                     "click DLG_GEN BTN_OK\n");
    ASSERT_EQ(s.error, "");
    EXPECT_EQ(s.result, QUELT_DONE);
    EXPECT_EQ(s.string, "/Ot /G2 f.c");
    EXPECT_EQ(GenModelix, 3);
}

// A build that fails at OK has shown its message; the dialog still closes
// as confirmed and "Save with Project" still reaches *Action.
TEST_F(DialogTest, MainOkWithAFailedBuildStillSavesAndReportsNoSpace) {
    Session s = Edit("click DLG_MAIN ID_SAVE_WITH_PROJECT\n"
                     "click DLG_MAIN BTN_OK\n",
                     QUELT_ACTION_DEFAULTS, {}, 4);
    ASSERT_EQ(s.error, "");
    EXPECT_EQ(s.result, QUELT_NO_SPACE);
    EXPECT_EQ(s.action & QUELT_ACTION_SAVE, QUELT_ACTION_SAVE);
}

// A stored packing of 3 has no button: the dialog's OK keeps it in the record.
TEST_F(DialogTest, StoredPackingThreeSurvivesTheDialog) {
    Session first = Edit("click DLG_MAIN BTN_OK\n");
    ASSERT_EQ(first.result, QUELT_DONE);
    std::vector<uint8_t> record = first.record;
    record[6] = static_cast<uint8_t>((record[6] & ~3u) | 3u);
    Session second = Edit("click DLG_MAIN ID_OPEN_SCTL\n"
                          "expect DLG_SCTL ID_SctlPackix_2 unchecked\n"
                          "expect DLG_SCTL ID_SctlConly unchecked\n"
                          "click DLG_SCTL BTN_OK\nclick DLG_MAIN BTN_OK\n",
                          0, record);
    ASSERT_EQ(second.error, "");
    EXPECT_EQ(second.string, "/Ot /G2 f.c");
    EXPECT_EQ(second.record[6] & 3u, 3u);
}

// Scripts are UTF-8; the dialogs hold bytes of their templates' code page
// (437 in the full build), and the string carries those bytes as they are.
struct TypedCase {
    const char *name;
    const char *typed;  // UTF-8, as a script line has it
    const char *string; // empty: the line fails with error
    const char *error;
};

const TypedCase kTyped[] = {
    {"Ascii", "C:\\\\INCLUDE", "/Ot /G2 /IC:\\INCLUDE f.c", ""},
    {"UmlautsOf437", "C:\\\\INCLUDE\\\\ÄÖÜ", "/Ot /G2 /IC:\\INCLUDE\\\x8E\x99\x9A f.c", ""},
    {"AccentsAndSigns", "é ñ £ ½", "/Ot /G2 /I\x82 \xA4 \x9C \xAB f.c", ""},
    {"EnDash", "a–b", "", "session:2: the text has '–' (U+2013), which code page 437 cannot hold"},
    {"Cjk", "中", "", "session:2: the text has '中' (U+4E2D), which code page 437 cannot hold"},
    {"NotIn437ButIn850", "ø", "",
     "session:2: the text has 'ø' (U+00F8), which code page 437 cannot hold"},
};

class Typed : public DialogTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(Typed, StoredAsCodePageBytes) {
    const TypedCase &c = GetParam();
    Session s = Edit(std::string("click DLG_MAIN ID_OPEN_PREP\n"
                                 "text DLG_PREP ID_PrepIncludeDir ") +
                     c.typed + "\nclick DLG_PREP BTN_OK\nclick DLG_MAIN BTN_OK\n");
    EXPECT_EQ(s.error, c.error);
    if (*c.string) {
        EXPECT_EQ(s.string, c.string);
        EXPECT_EQ(Rebuild(s), c.string);
    } else {
        EXPECT_EQ(s.string, "");
        EXPECT_EQ(std::strchr(PrepIncludeDir[0], '?'), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, Typed, ::testing::ValuesIn(kTyped),
                         [](const auto &info) { return std::string(info.param.name); });

// A record holding bytes above 127 (from any time) shows them read in the
// code page and gives them back unchanged through the dialog and OK.
TEST_F(DialogTest, RecordWithHighBytesReadsBackUnchanged) {
    Session first = Edit("click DLG_MAIN ID_OPEN_PREP\n"
                         "text DLG_PREP ID_PrepIncludeDir C:\\\\ÄÖÜ\\nD:\\\\éñ\n"
                         "click DLG_PREP BTN_OK\n"
                         "click DLG_MAIN BTN_OK\n");
    ASSERT_EQ(first.error, "");
    const std::vector<uint8_t> stored(first.record.begin(), first.record.begin() + first.length);
    const std::vector<uint8_t> bytes = {'C', ':', '\\', 0x8E, 0x99, 0x9A};
    ASSERT_NE(std::search(stored.begin(), stored.end(), bytes.begin(), bytes.end()), stored.end())
        << first.string;
    Session again = Edit("click DLG_MAIN ID_OPEN_PREP\n"
                         "expect DLG_PREP ID_PrepIncludeDir text C:\\\\ÄÖÜ\\nD:\\\\éñ\\n\n"
                         "click DLG_PREP BTN_OK\n"
                         "click DLG_MAIN BTN_OK\n",
                         0, stored);
    ASSERT_EQ(again.error, "");
    EXPECT_EQ(std::vector<uint8_t>(again.record.begin(), again.record.begin() + again.length),
              stored);
    EXPECT_EQ(again.string, first.string);
}

// A workbench opens dialogs all day in one process: the 10,000th run costs
// what the first did. A run's cost is counted as the window system's work,
// the entries a lookup of a handle searches and a scan for the open dialogs
// visits, at the end of each run (timings, which a busy machine blurs, are in
// bench/pmwin/dialog_runs_bench.cpp): the last thousand may cost at most
// twice the first.
TEST_F(DialogTest, TenThousandRunsCostTheSameAtTheEnd) {
    const std::string script = "click DLG_MAIN ID_OPEN_OPT\n"
                               "click DLG_MAIN ID_OPEN_LIST\n"
                               "click DLG_LIST BTN_OK\n"
                               "click DLG_OPT ID_Optall\n"
                               "click DLG_OPT BTN_OK\nclick DLG_MAIN BTN_OK\n";
    constexpr int kRuns = 10000, kThousand = 1000;
    size_t first = 0, last = 0;
    for (int run = 0; run < kRuns; ++run) {
        Session s = Edit(script);
        ASSERT_EQ(s.error, "") << "run " << run;
        ASSERT_EQ(s.string, "/Ox /G2s f.c") << "run " << run;
        size_t &thousand = run < kThousand ? first : last;
        if (run < kThousand || run >= kRuns - kThousand)
            thousand = std::max(thousand, pmwin::windowTableSlots());
    }
    EXPECT_LE(last, 2 * first) << "the window system held " << first
                               << " entries after the first thousand runs, " << last
                               << " after the last";
}

} // namespace
