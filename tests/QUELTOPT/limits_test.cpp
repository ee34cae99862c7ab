// limits_test.cpp - the buffer sizes queltopt.h promises a workbench: the
// longest state the dialogs can produce fits a record of QUELT_RECORD_MAX
// bytes and a string of QUELT_STRING_MAX characters plus the file name, and
// needs all of it (one byte less fails in the full build, cuts in the basic).
#include "state_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

using namespace wbox;

namespace {

// Every text and list at its longest, and the longest switch of every group.
void LongestState() {
    MaximalState();
    for (auto &o : OptOptions)
        o = 1;
    GenPascal = GenPm = GenNstack = GenConst = 1;
    GenModelix = 5; // custom: "/Alhw "
    GenCustCodeix = 1;
    GenCustDataix = 2;
    GenCustSegmix = 2;
    GenFloatix = 2; // "/FPc87 "
    CtlObjTypeix = 1;
    CtlDefLib = CtlDebLine = CtlDebSym = 1;
    CtlDebNone = 0;
#ifndef QUELT_BASIC
    CtlUseB1 = 1;
#endif
    boolListSONL = 1; // "/EP "
    boolPrepComment = boolPrepExclude = boolPrepUndAll = 1;
    LstWarnix = 0;
    SctlConly = SctlSyntax = SctlDecl = SctlDext = SctlJ = SctlCaseI = 1;
    SctlPackix = 0;
    // An editor's last line without a line break gives the longest entry
    // there is: 259 characters, two more than an entry with its CR LF.
    for (char *last : {PrepIncludeDir[PREP_INCL_MAX - 1], PrepDefines[PREP_DEF_MAX - 1],
                       PrepUndefines[PREP_UNDEF_MAX - 1]}) {
        std::memset(last, last[0], PREP_ENTRY_SIZE - 1);
        last[PREP_ENTRY_SIZE - 1] = '\0';
    }
}

const char kFile[] = "f.c";
const uint32_t kBlankBeforeFile = kBasic ? 1 : 0;
const uint32_t kLongest = QUELT_STRING_MAX - (kBasic ? std::strlen("/B1 C1L.EXE ") : 0);
const uint32_t kOutlen = QUELT_STRING_MAX + sizeof kFile + 1; // the promise in queltopt.h

TEST(Limits, LongestStateFitsThePromisedBuffers) {
    LongestState();
    BuildRun r = RunBuilder(QUELT_RECORD_MAX, kOutlen, kFile);
    EXPECT_EQ(r.rc, QUELT_DONE);
    EXPECT_TRUE(r.guardsIntact);
    EXPECT_EQ(r.reported, QUELT_RECORD_MAX);
    EXPECT_EQ(r.text.size(), kLongest + kBlankBeforeFile + std::strlen(kFile));
    std::string tail = kBasic ? "/Zp1  f.c" : "/Zp1 f.c";
    EXPECT_EQ(r.text.substr(r.text.size() - tail.size()), tail);
}

TEST(Limits, TheLongestRecordAndStringNeedEveryByte) {
    LongestState();
    // The record: the reported length is one more than the bytes written,
    // so one byte less still holds them all (reported at the capacity), two
    // bytes less cannot hold the last string's NUL.
    BuildRun whole = RunBuilder(QUELT_RECORD_MAX - 1, kOutlen, kFile);
    EXPECT_EQ(whole.rc, QUELT_DONE);
    EXPECT_EQ(whole.reported, QUELT_RECORD_MAX - 1);
    BuildRun rec = RunBuilder(QUELT_RECORD_MAX - 2, kOutlen, kFile);
    EXPECT_TRUE(rec.guardsIntact);
    // The string: exactly filled, its NUL the buffer's last byte.
    uint32_t exact = kLongest + kBlankBeforeFile + std::strlen(kFile) + 1;
    BuildRun str = RunBuilder(QUELT_RECORD_MAX, exact - 1, kFile);
    EXPECT_TRUE(str.guardsIntact);
    if (kBasic) {
        EXPECT_EQ(rec.reported, QUELT_RECORD_MAX - 2);
        EXPECT_EQ(str.text.size(), exact - 2); // cut, and terminated
        EXPECT_TRUE(str.terminated);
    } else {
        EXPECT_EQ(rec.rc, QUELT_NO_SPACE);
        EXPECT_EQ(str.rc, QUELT_NO_SPACE);
    }
}

} // namespace
