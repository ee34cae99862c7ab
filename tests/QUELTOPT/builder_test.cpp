// builder_test.cpp - the invocation-string builder: switches and record
// fields for the worked cases, the record bytes, round trips of random
// states, and overflow at every buffer size near the edges with guard bytes
// after both buffers. Built against both static builds; the few differences
// of the basic build are marked where they are expected.
#include "record.h"
#include "state_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace wbox;

namespace {

unsigned FieldValue(const std::vector<uint8_t> &rec, const char *name) {
    for (quelt::RowId id : quelt::kFields) {
        const quelt::Place &p = quelt::RowOf(id).at;
        if (std::string(quelt::RowOf(id).field) == name)
            return quelt::ReadBits(rec.data(), (uint32_t)rec.size(), p.byte, p.bit, p.width);
    }
    ADD_FAILURE() << "no field " << name;
    return 0;
}

std::string StringArea(const BuildRun &r) {
    return std::string(r.record.begin() + 49, r.record.begin() + (r.reported - 1));
}

struct Case {
    const char *name;
    std::function<void()> setup;
    std::string expected;                   // the string, without a file name
    std::map<std::string, unsigned> fields; // record fields to check
    std::string stored = "";                // the string area (bytes 49 on)
};

const Case kCases[] = {
    {"defaults", [] {}, "/Ot /G2 ", {{"optspeed", 1}, {"FloatOption", 3}, {"ExternNameLgth", 31}}},
    {"no single optimization", [] { OptOptions[0] = 0; }, "/O /G2 ", {{"optspeed", 0}}},
    {"all single optimizations",
     [] {
         for (auto &o : OptOptions)
             o = 1;
     },
     "/Otlpwsainr /G2 ",
     {}},
    {"maximum", [] { Optall = 1; }, "/Ox /G2 ", {{"optmax", 1}, {"optspeed", 1}}},
    {"disabled", [] { OptNone = 1; }, "/Od /G2 ", {{"optnone", 1}}},
    {"maximum wins over disabled", [] { Optall = OptNone = 1; }, "/Ox /G2 ", {}},
    {"code generation flags",
     [] { GenPascal = GenPm = GenNstack = GenConst = 1; },
     "/Ot /Gc /Gw /G2s /Gm ",
     {{"PascalLink", 1}, {"PMLink", 1}, {"NoStackPrb", 1}, {"StringinCs", 1}}},
    {"threshold without amount",
     [] { Genthresh = 1; },
     "/Ot /G2 /Gt ",
     {{"DataThresh", 1}, {"DataThreshAmt", 0}}},
    {"threshold not a number",
     [] {
         Genthresh = 1;
         SetText(Genthreshamount, "x12");
     },
     "/Ot /G2 /Gt ",
     {{"DataThreshAmt", 0}}},
    {"threshold 256",
     [] {
         Genthresh = 1;
         SetText(Genthreshamount, "256");
     },
     "/Ot /G2 /Gt256 ",
     {{"DataThreshAmt", 256}}},
    {"amount without threshold",
     [] { SetText(Genthreshamount, "256"); },
     "/Ot /G2 ",
     {{"DataThreshAmt", 0}}},
    {"medium", [] { GenModelix = 1; }, "/Ot /G2 /AM ", {{"MemoryModel", 1}}},
    {"compact", [] { GenModelix = 2; }, "/Ot /G2 /AC ", {}},
    {"large", [] { GenModelix = 3; }, "/Ot /G2 /AL ", {}},
    {"huge", [] { GenModelix = 4; }, "/Ot /G2 /AH ", {}},
    {"model 6 has no switch", [] { GenModelix = 6; }, "/Ot /G2 ", {{"MemoryModel", 6}}},
    {"custom long far SS differs DS saved",
     [] {
         GenModelix = 5;
         GenCustCodeix = 1;
         GenCustDataix = 1;
         GenCustSegmix = 1;
     },
     "/Ot /G2 /Alfu ",
     {{"MemoryModel", 5}, {"CustModelCode", 1}, {"CustModelData", 1}}},
    {"custom short near SS equals DS", [] { GenModelix = 5; }, "/Ot /G2 /Asnd ", {}},
    {"custom huge data, DS not saved",
     [] {
         GenModelix = 5;
         GenCustDataix = 3;
         GenCustSegmix = 2;
     },
     "/Ot /G2 /Ashw ",
     {{"CustModelData", 3}, {"CustModelSetS", 2}}},
    {"float alternate math", [] { GenFloatix = 0; }, "/Ot /G2 /FPa ", {{"FloatOption", 0}}},
    {"float emulator calls", [] { GenFloatix = 1; }, "/Ot /G2 /FPc ", {}},
    {"float 80x87 calls", [] { GenFloatix = 2; }, "/Ot /G2 /FPc87 ", {}},
    {"float inline 80x87", [] { GenFloatix = 4; }, "/Ot /G2 /FPi87 ", {}},
    {"float 5 has no switch", [] { GenFloatix = 5; }, "/Ot /G2 ", {{"FloatOption", 5}}},
    {"general control",
     [] {
         CtlObjTypeix = 1;
         CtlDefLib = 1;
         CtlDebLine = CtlDebSym = 1;
#ifndef QUELT_BASIC
         CtlUseB1 = 1;
#endif
     },
     kBasic ? "/Ot /G2 /DDLL /Zl /Zd /Zi " : "/Ot /G2 /DDLL /Zl /B1 C1L.EXE /Zd /Zi ",
     {{"ObjectisExe", 1}, {"RemoveDefLib", 1}, {"DebLineNum", 1}, {"DebSymDeb", 1}}},
    {"name length 31", [] { SetText(CtlNameLen, "31"); }, "/Ot /G2 ", {{"ExternNameLgth", 31}}},
    {"name length empty", [] { SetText(CtlNameLen, ""); }, "/Ot /G2 ", {{"ExternNameLgth", 0}}},
    {"name length 0", [] { SetText(CtlNameLen, "0"); }, "/Ot /G2 ", {{"ExternNameLgth", 0}}},
    {"name length 12",
     [] { SetText(CtlNameLen, "12"); },
     "/Ot /G2 /H12 ",
     {{"ExternNameLgth", 12}}},
    {"named strings",
     [] {
         SetText(CtlVersion, "1.0");
         SetText(CtlDataSeg, "DS");
         SetText(CtlCodeSeg, "CS");
     },
     "/Ot /G2 /V1.0 /NDDS /NTCS ",
     {{"VersionStringoff", 1}, {"DsegNameoff", 5}, {"CsegNameoff", 8}},
     std::string("1.0\0DS\0CS\0", 10)},
    {"preprocessor to a file",
     [] {
         boolLstFile = 1;
         boolListSONL = 1;
     },
     "/Ot /G2 /P ",
     {{"Prepoutput", 1}}},
    {"preprocessor with #line",
     [] {
         boolListSOWL = 1;
         boolListSONL = 1;
     },
     "/Ot /G2 /E ",
     {{"Prepoutput", 2}}},
    {"preprocessor without #line", [] { boolListSONL = 1; }, "/Ot /G2 /EP ", {{"Prepoutput", 3}}},
    {"preprocessor flags",
     [] { boolPrepComment = boolPrepExclude = boolPrepUndAll = 1; },
     "/Ot /G2 /C /X /x ",
     {{"SaveComments", 1}, {"ExcludeStd", 1}, {"UndefineAll", 1}}},
    {"include list with an empty entry",
     [] {
         PrepInclCount = 3;
         SetText(PrepIncludeDir[0], "A\r\n");
         SetText(PrepIncludeDir[1], "\r\n");
         SetText(PrepIncludeDir[2], "C\r\n");
     },
     "/Ot /G2 /IA /IC ",
     {{"NumIncludePaths", 2}, {"IncludePathoff", 1}},
     std::string("A\0C\0", 4)},
    {"three lists, entries cut at CR",
     [] {
         PrepInclCount = 1;
         SetText(PrepIncludeDir[0], "inc\r\nrest");
         PrepDefCount = 2;
         SetText(PrepDefines[0], "X=1\r\n");
         SetText(PrepDefines[1], "");
         PrepUnDefCount = 1;
         SetText(PrepUndefines[0], "Y");
     },
     "/Ot /G2 /Iinc /DX=1 /UY ",
     {{"NumIncludePaths", 1},
      {"IncludePathoff", 1},
      {"NumDefinedMacros", 1},
      {"DefinedMacrooff", 5},
      {"NumUnDefinedMacros", 1},
      {"UnDefinedMacrooff", 9}},
     std::string("inc\0X=1\0Y\0", 10)},
    {"list of empty entries only",
     [] {
         PrepDefCount = 1;
         SetText(PrepDefines[0], "\r\n");
     },
     "/Ot /G2 ",
     {{"NumDefinedMacros", 0}, {"DefinedMacrooff", 1}}},
    {"source listing without name",
     [] { OutSrcList = 1; },
     "/Ot /G2 /Fs ",
     {{"SrcListRequired", 1}, {"SrcListFileoff", 0}}},
    {"names of outputs not requested are dropped",
     [] {
         SetText(OutSrcName, "a.lst");
         SetText(OutMapName, "a.map");
         SetText(OutObjFname, "a.cod");
     },
     "/Ot /G2 ",
     {{"SrcListFileoff", 0}, {"MapListFileoff", 0}, {"ObjListFileoff", 0}}},
    {"output files",
     [] {
         OutSrcList = OutMap = 1;
         OutAsmList = OutComList = 1;
         SetText(OutSrcName, "s");
         SetText(OutMapName, "m");
         SetText(OutObjFname, "l");
         SetText(OutObjName, "o");
         SetText(OutExeName, "e");
     },
     "/Ot /G2 /Fss /Fmm /Fal /Foo /Fee ",
     {{"ObjectListReq", 2},
      {"SrcListFileoff", 1},
      {"MapListFileoff", 3},
      {"ObjListFileoff", 5},
      {"ObjFileNameoff", 7},
      {"ExeFileNameoff", 9}},
     std::string("s\0m\0l\0o\0e\0", 10)},
    {"object listing wins",
     [] { OutObjList = OutComList = 1; },
     "/Ot /G2 /Fl ",
     {{"ObjectListReq", 1}, {"ObjListFileoff", 0}}},
    {"combined listing", [] { OutComList = 1; }, "/Ot /G2 /Fc ", {{"ObjectListReq", 3}}},
    {"warning level 0", [] { LstWarnix = 0; }, "/Ot /G2 /W0 ", {{"WarningLevel", 0}}},
    {"warning level 3", [] { LstWarnix = 3; }, "/Ot /G2 /W3 ", {{"WarningLevel", 3}}},
    {"listing numbers and titles",
     [] {
         SetText(LstLine, "72");
         SetText(LstPage, "abc");
         SetText(LstTitle, "T1");
         SetText(LstSubTitle, "S");
     },
     "/Ot /G2 /Sl72 /Spabc /StT1 /SsS ",
     {{"LineWidth", 72}, {"PageLength", 0}, {"Titlestringoff", 1}, {"SubTitlestringoff", 4}},
     std::string("T1\0S\0", 5)},
    {"source code control",
     [] {
         SctlConly = SctlSyntax = SctlDecl = SctlDext = SctlJ = SctlCaseI = 1;
         SctlPackix = 0;
     },
     "/Ot /G2 /c /Zs /Zg /Za /J /Zc /Zp1 ",
     {{"CompileOnly", 1}, {"CaseInsensitive", 1}, {"StructPack", 0}}},
    {"word packing", [] { SctlPackix = 1; }, "/Ot /G2 /Zp2 ", {{"StructPack", 1}}},
    {"packing 3 has no switch", [] { SctlPackix = 3; }, "/Ot /G2 ", {{"StructPack", 3}}},
};

TEST(Builder, WorkedCases) {
    for (const Case &c : kCases) {
        FreshState();
        c.setup();
        BuildRun r = RunBuilder(4096, 4096);
        EXPECT_EQ(r.rc, 0) << c.name;
        EXPECT_EQ(r.text, c.expected) << c.name;
        for (const auto &[name, value] : c.fields)
            EXPECT_EQ(FieldValue(r.record, name.c_str()), value) << c.name << ": " << name;
        EXPECT_EQ(StringArea(r), c.stored) << c.name;
        EXPECT_EQ(r.reported, 50 + c.stored.size()) << c.name;
        EXPECT_TRUE(r.guardsIntact) << c.name;
    }
}

TEST(Builder, DefaultRecordBytes) {
    FreshState();
    BuildRun r = RunBuilder(64, 64, nullptr, nullptr, 0xEE);
    std::vector<uint8_t> expected(49, 0);
    expected[0] = 0x04;
    expected[2] = 0x03;
    expected[5] = 0x02;
    expected[6] = kBasic ? 0xEE : 0xEA; // StructPack 2; Reserved bits (and in basic UseB1) kept
    expected[7] = 0xEE;
    expected[30] = 0x1F;
    EXPECT_EQ(std::vector<uint8_t>(r.record.begin(), r.record.begin() + 49), expected);
    EXPECT_EQ(r.record[49], 0xEE); // nothing stored, nothing else written
    EXPECT_EQ(r.reported, 50u);
}

TEST(Builder, FileNameEndsTheString) {
    FreshState();
    BuildRun r = RunBuilder(64, 64, "hello.c");
    EXPECT_EQ(r.text, kBasic ? "/Ot /G2  hello.c" : "/Ot /G2 hello.c");
}

// Random states the dialogs can produce: build, unpack what was written,
// build again; the second run gives the same string and the same record,
// apart from one case: a list whose entries were all empty was written with
// count 0 but a non-zero offset, and comes back with offset 0.
TEST(Builder, RoundTripOfRandomStates) {
    std::mt19937 rng(7);
    for (int i = 0; i < 400; ++i) {
        RandomState(rng);
        BuildRun first = RunBuilder(16384, 16384, "x.c");
        ASSERT_EQ(first.rc, 0);
        UnpackRecord(first.record.data(), first.reported);
        BuildRun second = RunBuilder(16384, 16384, "x.c");
        ASSERT_EQ(second.text, first.text) << i;
        ASSERT_EQ(second.reported, first.reported) << i;
        for (unsigned at : {18u, 22u, 26u})
            if (Word(first.record, at) == 0) {
                EXPECT_EQ(Word(second.record, at + 2), 0u) << i;
                first.record[at + 2] = first.record[at + 3] = 0;
            }
        ASSERT_EQ(second.record, first.record) << i;
    }
}

#ifndef QUELT_BASIC
std::string MessageLine(int id) {
    return "message " + std::to_string(id) + ": " +
           (id == 2001 ? "Not enough space to store new compile options."
                       : "Not enough space to store the invocation string.") +
           "\n";
}

// Every record capacity from the smallest accepted to a little past what the
// sample needs: below it message 2001 and result 2, at it success; no byte
// written past either buffer.
TEST(BuilderOverflow, EveryRecordCapacity) {
    SampleState();
    BuildRun full = RunBuilder(4096, 4096, "demo.c");
    const uint32_t need = full.reported - 1; // bytes used
    for (uint32_t cap = 49; cap <= need + 2; ++cap) {
        SampleState();
        testing::internal::CaptureStderr();
        BuildRun r = RunBuilder(cap, 4096, "demo.c");
        std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(r.guardsIntact) << cap;
        if (cap < need) {
            ASSERT_EQ(r.rc, 2) << cap;
            ASSERT_EQ(err, MessageLine(2001)) << cap;
            ASSERT_EQ(r.reported, cap) << cap; // still the capacity
        } else {
            ASSERT_EQ(r.rc, 0) << cap;
            ASSERT_EQ(err, "") << cap;
            ASSERT_EQ(r.text, full.text);
            // Never reports more than the caller's buffer holds.
            ASSERT_EQ(r.reported, std::min(need + 1, cap)) << cap;
        }
    }
}

TEST(BuilderOverflow, EveryStringLength) {
    for (const char *file : {static_cast<const char *>(nullptr), "demo.c"}) {
        SampleState();
        BuildRun full = RunBuilder(4096, 4096, file);
        const uint32_t need = static_cast<uint32_t>(full.text.size()) + 1;
        for (uint32_t len = 0; len <= need + 2; ++len) {
            SampleState();
            testing::internal::CaptureStderr();
            BuildRun r = RunBuilder(4096, len, file);
            std::string err = testing::internal::GetCapturedStderr();
            ASSERT_TRUE(r.guardsIntact) << len;
            if (len < need) {
                ASSERT_EQ(r.rc, 2) << len;
                ASSERT_EQ(err, MessageLine(2002)) << len;
                ASSERT_EQ(r.reported, 4096u) << len;
                // Room for every switch: the run fails at the terminating NUL
                // (no file name), or at the file name, which is then not
                // written at all.
                size_t switches = full.text.size() - (file ? std::strlen(file) : 0);
                if (len >= switches) {
                    ASSERT_EQ(r.terminated, len > switches) << len;
                    ASSERT_EQ(r.text, full.text.substr(0, switches)) << len;
                }
            } else {
                ASSERT_EQ(r.rc, 0) << len;
                ASSERT_EQ(r.text, full.text) << len;
            }
        }
    }
}

// Both buffers tight at once, with a maximal state: only result 2 and the
// guards are certain, and exactly one message is shown.
TEST(BuilderOverflow, BothBuffersTight) {
    MaximalState();
    BuildRun full = RunBuilder(16384, 16384);
    const uint32_t rneed = full.reported - 1, sneed = static_cast<uint32_t>(full.text.size()) + 1;
    for (uint32_t d = 0; d < 300; d += 7) {
        MaximalState();
        testing::internal::CaptureStderr();
        BuildRun r = RunBuilder(rneed - 1 - d * 30, sneed - 1 - d * 31);
        std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(r.guardsIntact);
        ASSERT_EQ(r.rc, 2);
        ASSERT_TRUE(err == MessageLine(2001) || err == MessageLine(2002)) << err;
    }
}

// Within a name that goes to both buffers the string is checked first.
TEST(BuilderOverflow, StringCheckedBeforeRecordWithinAName) {
    FreshState();
    OutMap = 1;
    SetText(OutMapName, "abc");
    BuildRun full = RunBuilder(4096, 4096);
    ASSERT_EQ(full.text, "/Ot /G2 /Fmabc ");
    // Room up to "/Fma" in the string and for no character in the record.
    testing::internal::CaptureStderr();
    BuildRun r = RunBuilder(49, 12);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), MessageLine(2001));
    testing::internal::CaptureStderr();
    r = RunBuilder(50, 11);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), MessageLine(2002));
}

// A whole string is stored with one check covering its NUL: a capacity that
// holds the characters but not the NUL fails, leaving no byte written past.
TEST(BuilderOverflow, WholeStringNeedsRoomForItsNul) {
    FreshState();
    SetText(CtlVersion, "1.0");
    testing::internal::CaptureStderr();
    BuildRun r = RunBuilder(52, 4096, nullptr, nullptr, 0xEE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), MessageLine(2001));
    EXPECT_EQ(r.record[49], 0xEE); // not even the characters were stored
    r = RunBuilder(53, 4096);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.reported, 53u);
}

// An index out of the dialogs' range must not write more than is checked.
TEST(BuilderOverflow, WarningLevelTextCheckedAtItsLength) {
    FreshState();
    LstWarnix = -12345;
    BuildRun full = RunBuilder(4096, 4096);
    ASSERT_EQ(full.text, "/Ot /G2 /W-12345 ");
    for (uint32_t len = 8; len < full.text.size() + 1; ++len) {
        FreshState();
        LstWarnix = -12345;
        testing::internal::CaptureStderr();
        BuildRun r = RunBuilder(4096, len);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(r.guardsIntact) << len;
        ASSERT_EQ(r.rc, 2) << len;
    }
}
#else
// The basic build has no checks and no messages; it cuts at the buffer ends
// instead: the string is the full string cut to outlen - 1 characters and
// terminated, the record is the full record cut at the capacity, and the
// reported length never exceeds the capacity.
TEST(BasicCutting, EveryRecordCapacity) {
    SampleState();
    BuildRun full = RunBuilder(4096, 4096, "demo.c");
    for (uint32_t cap = 0; cap <= full.reported + 2; ++cap) {
        SampleState();
        testing::internal::CaptureStderr();
        BuildRun r = RunBuilder(cap, 4096, "demo.c");
        ASSERT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_TRUE(r.guardsIntact) << cap;
        ASSERT_EQ(r.text, full.text) << cap;
        ASSERT_EQ(r.record, std::vector<uint8_t>(full.record.begin(), full.record.begin() + cap));
        ASSERT_EQ(r.reported, std::min(full.reported, cap)) << cap;
    }
}

TEST(BasicCutting, EveryStringLength) {
    SampleState();
    BuildRun full = RunBuilder(4096, 4096, "demo.c");
    for (uint32_t len = 0; len <= full.text.size() + 3; ++len) {
        SampleState();
        BuildRun r = RunBuilder(4096, len, "demo.c");
        ASSERT_TRUE(r.guardsIntact) << len;
        ASSERT_EQ(r.terminated, len != 0) << len;
        ASSERT_EQ(r.text, full.text.substr(0, len ? len - 1 : 0)) << len;
        ASSERT_EQ(r.record, full.record) << len; // the record does not depend on the string
        ASSERT_EQ(r.reported, full.reported) << len;
    }
}

TEST(BasicCutting, UseB1BitNeitherReadNorWritten) {
    FreshState();
    std::vector<uint8_t> initial(49, 0);
    initial[6] = 0x04;
    BuildRun set = RunBuilder(64, 64, nullptr, &initial);
    EXPECT_EQ(set.record[6], 0x06); // StructPack 2, the old bit 2 kept
    EXPECT_EQ(set.text, "/Ot /G2 ");
}
#endif

} // namespace
