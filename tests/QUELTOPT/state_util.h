// state_util.h - white-box helpers for the working state: setting texts,
// well-known states (realistic sample, maximal, random), and one builder run
// into guarded buffers. Used by the tests, the sample generator and the
// benchmark; compiled against either static build of the library.
#pragma once

#include "dialog_table.h"
#include "dialogs.h"
#include "queltopt.h"
#include "record_layout.h"
#include "state.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace wbox {

// Whether this is the basic build (the tests are built against both).
#ifdef QUELT_BASIC
inline constexpr bool kBasic = true;
#else
inline constexpr bool kBasic = false;
#endif

template <size_t N> void SetText(char (&field)[N], const std::string &text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), text.size() < N ? text.size() : N - 1);
}

// The one reset of the working state for every test: the defaults, with
// every list slot emptied too (LoadDefaults keeps the slots), and no dialog
// open.
inline void FreshState() {
    LoadDefaults();
    std::memset(PrepIncludeDir, 0, sizeof PrepIncludeDir);
    std::memset(PrepDefines, 0, sizeof PrepDefines);
    std::memset(PrepUndefines, 0, sizeof PrepUndefines);
    for (const quelt::DialogRow &d : quelt::kDialogs)
        if (d.active) *d.active = 0;
}

// A project as a user would set it up: large model, 80x87, debugging
// information, two include directories, a macro, a map file, a title.
inline void SampleState() {
    FreshState();
    OptOptions[0] = 0;
    Optall = 1;
    GenModelix = 3;
    GenFloatix = 4;
    GenPm = 1;
    GenNstack = 1;
    CtlDebNone = 0;
    CtlDebSym = 1;
    CtlDebLine = 1;
#ifndef QUELT_BASIC
    CtlUseB1 = 1;
#endif
    SetText(CtlNameLen, "12");
    SetText(CtlVersion, "Quelt demo 1.2");
    PrepInclCount = 2;
    SetText(PrepIncludeDir[0], "c:\\quelt\\include\r\n");
    SetText(PrepIncludeDir[1], "c:\\os2\\h\r\n");
    PrepDefCount = 2;
    SetText(PrepDefines[0], "INCL_WIN\r\n");
    SetText(PrepDefines[1], "DEBUG=1\r\n");
    OutMap = 1;
    SetText(OutMapName, "demo.map");
    SetText(OutExeName, "demo.exe");
    LstWarnix = 3;
    SetText(LstLine, "132");
    SetText(LstTitle, "Quelt demo");
    SctlPackix = 1;
}

// Every list full and every text at its longest.
inline void MaximalState() {
    FreshState();
    auto fill = [](char *field, size_t size, char c) {
        std::memset(field, c, size - 1);
        field[size - 1] = '\0';
    };
    auto fillEntry = [](char *slot, char c) {
        std::memset(slot, c, PREP_ENTRY_SIZE - 3);
        std::memcpy(slot + PREP_ENTRY_SIZE - 3, "\r\n", 3);
    };
    Genthresh = 1;
    SetText(Genthreshamount, "123456789");
    SetText(CtlNameLen, "127");
    fill(CtlVersion, sizeof CtlVersion, 'v');
    fill(CtlDataSeg, sizeof CtlDataSeg, 'd');
    fill(CtlCodeSeg, sizeof CtlCodeSeg, 'c');
    PrepInclCount = PREP_INCL_MAX;
    PrepDefCount = PREP_DEF_MAX;
    PrepUnDefCount = PREP_UNDEF_MAX;
    for (auto &s : PrepIncludeDir)
        fillEntry(s, 'i');
    for (auto &s : PrepDefines)
        fillEntry(s, 'D');
    for (auto &s : PrepUndefines)
        fillEntry(s, 'U');
    OutSrcList = OutMap = OutObjList = 1;
    fill(OutSrcName, sizeof OutSrcName, 's');
    fill(OutMapName, sizeof OutMapName, 'm');
    fill(OutObjFname, sizeof OutObjFname, 'l');
    fill(OutObjName, sizeof OutObjName, 'o');
    fill(OutExeName, sizeof OutExeName, 'e');
    SetText(LstLine, "255");
    SetText(LstPage, "999");
    fill(LstTitle, sizeof LstTitle, 't');
    fill(LstSubTitle, sizeof LstSubTitle, 'u');
}

// A random state of values the dialogs can produce, written so that its
// record reads back into the same string and record: numbers typed as the
// library formats them, list entries ending in CR LF (some empty).
inline void RandomState(std::mt19937 &rng) {
    FreshState();
    auto bit = [&] { return static_cast<USHORT>(rng() & 1u); };
    auto upto = [&](unsigned n) { return static_cast<SHORT>(rng() % (n + 1)); };
    auto text = [&](char *field, size_t size, size_t maxLen) {
        size_t n = rng() % (maxLen + 1);
        if (n > size - 1) n = size - 1;
        for (size_t i = 0; i < n; ++i)
            field[i] = static_cast<char>('!' + rng() % 94);
        field[n] = '\0';
    };
    auto number = [&](char *field, size_t size, unsigned maxValue) {
        std::string s = std::to_string(1 + rng() % maxValue);
        if (s.size() > size - 1) s = "7";
        std::memcpy(field, s.c_str(), s.size() + 1);
    };
    OptNone = bit();
    Optall = bit();
    for (auto &o : OptOptions)
        o = bit();
    GenModelix = upto(7);
    GenFloatix = upto(7);
    GenPascal = bit();
    GenPm = bit();
    GenNstack = bit();
    GenConst = bit();
    Genthresh = bit();
    if (rng() % 2) number(Genthreshamount, sizeof Genthreshamount, 32767);
    GenCustCodeix = upto(1);
    GenCustDataix = upto(3);
    GenCustSegmix = upto(3);
    CtlObjTypeix = upto(1);
    CtlDefLib = bit();
#ifndef QUELT_BASIC
    CtlUseB1 = bit();
#endif
    CtlDebLine = bit();
    CtlDebSym = bit();
    CtlDebNone = (CtlDebLine || CtlDebSym) ? 0 : 1;
    number(CtlNameLen, sizeof CtlNameLen, 127);
    text(CtlVersion, sizeof CtlVersion, rng() % 4 ? 20 : 255);
    text(CtlDataSeg, sizeof CtlDataSeg, 40);
    text(CtlCodeSeg, sizeof CtlCodeSeg, 40);
    boolLstFile = bit();
    boolListSOWL = bit();
    boolListSONL = bit();
    boolPrepComment = bit();
    boolPrepExclude = bit();
    boolPrepUndAll = bit();
    auto list = [&](char(*slots)[PREP_ENTRY_SIZE], unsigned max, SHORT &count) {
        count = upto(max);
        for (int i = 0; i < count; ++i) {
            text(slots[i], PREP_ENTRY_SIZE - 2, rng() % 5 ? 30 : 257);
            if (rng() % 6 == 0) slots[i][0] = '\0';
            std::strcat(slots[i], "\r\n");
        }
    };
    list(PrepIncludeDir, PREP_INCL_MAX, PrepInclCount);
    list(PrepDefines, PREP_DEF_MAX, PrepDefCount);
    list(PrepUndefines, PREP_UNDEF_MAX, PrepUnDefCount);
    OutSrcList = bit();
    OutMap = bit();
    OutObjList = bit();
    OutAsmList = bit();
    OutComList = bit();
    text(OutSrcName, OUT_NAME_SIZE, 12);
    text(OutMapName, OUT_NAME_SIZE, 12);
    text(OutObjFname, OUT_NAME_SIZE, 12);
    text(OutObjName, OUT_NAME_SIZE, rng() % 4 ? 12 : 259);
    text(OutExeName, OUT_NAME_SIZE, 12);
    LstWarnix = upto(3);
    if (rng() % 2) number(LstLine, sizeof LstLine, 999);
    if (rng() % 2) number(LstPage, sizeof LstPage, 999);
    text(LstTitle, sizeof LstTitle, 99);
    text(LstSubTitle, sizeof LstSubTitle, 99);
    SctlConly = bit();
    SctlSyntax = bit();
    SctlDecl = bit();
    SctlDext = bit();
    SctlJ = bit();
    SctlCaseI = bit();
    SctlPackix = upto(3);
}

// One builder run into buffers of the given sizes, each followed by guard
// bytes that must come back untouched.
struct BuildRun {
    LONG rc = 0;
    std::string text;            // up to the first NUL within the buffer
    bool terminated = false;     // a NUL lies within the buffer
    std::vector<uint8_t> record; // the whole capacity
    uint32_t reported = 0;       // *complen afterwards
    bool guardsIntact = true;
};

inline constexpr size_t kGuard = 16;
inline constexpr uint8_t kGuardByte = 0xA5;

inline BuildRun RunBuilder(uint32_t cap, uint32_t outCap, const char *file = nullptr,
                           const std::vector<uint8_t> *initial = nullptr, uint8_t fill = 0) {
    std::vector<uint8_t> rec(cap + kGuard, kGuardByte);
    std::fill(rec.begin(), rec.begin() + cap, fill);
    if (initial) std::copy_n(initial->begin(), std::min<size_t>(initial->size(), cap), rec.begin());
    std::vector<char> out(outCap + kGuard, static_cast<char>(kGuardByte));
    std::fill(out.begin(), out.begin() + outCap, 'Z');
    uint32_t len = cap;
    ivs = rec.data();
    complen = &len;
    outstring = out.data();
    outlen = outCap;
    saveFilename = const_cast<char *>(file);
#ifndef QUELT_BASIC
    returncode = 0;
#endif
    ReturnOutputString();
    BuildRun r;
#ifndef QUELT_BASIC
    r.rc = returncode;
#endif
    r.reported = len;
    for (size_t i = 0; i < kGuard; ++i)
        if (rec[cap + i] != kGuardByte || static_cast<uint8_t>(out[outCap + i]) != kGuardByte)
            r.guardsIntact = false;
    const char *nul = static_cast<const char *>(std::memchr(out.data(), 0, outCap));
    r.terminated = nul != nullptr;
    r.text.assign(out.data(), nul ? static_cast<size_t>(nul - out.data()) : outCap);
    r.record.assign(rec.begin(), rec.begin() + cap);
    return r;
}

inline unsigned Word(const std::vector<uint8_t> &rec, unsigned at) {
    return quelt::ReadWord(rec.data(), static_cast<uint32_t>(rec.size()), at);
}

} // namespace wbox
