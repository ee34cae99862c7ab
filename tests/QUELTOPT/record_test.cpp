// record_test.cpp - unpacking options records into the working state: the
// worked values, the open cases (counts, long strings, offsets and numbers
// that do not fit) and arbitrary bytes. Built against both static builds.
#include "record.h"
#include "state_util.h"

#include <gtest/gtest.h>

#include <memory>

using namespace wbox;

namespace {

// A record of the given size, zero-filled, with helpers to set words and
// append strings to its string area.
struct RecordBytes {
    std::vector<uint8_t> bytes;
    explicit RecordBytes(size_t size = 49) : bytes(size, 0) {}
    void word(unsigned at, unsigned v) {
        bytes[at] = v & 0xFF;
        bytes[at + 1] = (v >> 8) & 0xFF;
    }
    void bits(unsigned at, unsigned bit, unsigned width, unsigned v) {
        quelt::WriteBits(bytes.data(), (uint32_t)bytes.size(), at, bit, width, v);
    }
    // Appends a NUL-terminated string and returns its offset.
    unsigned add(const std::string &s) {
        unsigned off = static_cast<unsigned>(bytes.size() - QUELT_STRING_AREA);
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
        return off;
    }
    // Unpacks from an exactly sized heap copy, so that any read past the
    // capacity is caught by the address sanitizer.
    void unpack() const {
        std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
        std::memcpy(copy.get(), bytes.data(), bytes.size());
        UnpackRecord(copy.get(), static_cast<uint32_t>(bytes.size()));
    }
};

TEST(Unpack, ZeroRecordIsNotTheDefaults) {
    SampleState();
    RecordBytes().unpack();
    EXPECT_EQ(OptNone, 0);
    EXPECT_EQ(Optall, 0);
    for (USHORT o : OptOptions)
        EXPECT_EQ(o, 0);
    EXPECT_EQ(CtlDebNone, 1);
    EXPECT_EQ(GenModelix, 0);
    EXPECT_EQ(GenFloatix, 0);
    EXPECT_EQ(LstWarnix, 0);
    EXPECT_EQ(SctlPackix, 0);
    EXPECT_STREQ(CtlNameLen, "31");
    EXPECT_STREQ(Genthreshamount, "");
    EXPECT_STREQ(LstLine, "");
    for (const char *s : {CtlVersion, CtlDataSeg, CtlCodeSeg, OutSrcName, OutMapName, OutObjFname,
                          OutObjName, OutExeName, LstTitle, LstSubTitle})
        EXPECT_STREQ(s, "");
    EXPECT_EQ(PrepInclCount, 0);
    EXPECT_EQ(PrepDefCount, 0);
    EXPECT_EQ(PrepUnDefCount, 0);
    EXPECT_EQ(boolLstFile + boolListSOWL + boolListSONL, 0);
    EXPECT_EQ(OutObjList + OutAsmList + OutComList, 0);
#ifndef QUELT_BASIC
    EXPECT_EQ(CtlUseB1, 0);
#endif
}

// Every one-bit field lands in its flag, alone.
TEST(Unpack, EachBitFieldSetsItsVariableOnly) {
    auto isBitField = [](quelt::RowId id) {
        quelt::FieldKind kind = quelt::KindOf(quelt::RowOf(id));
        return kind == quelt::FieldKind::Flag || kind == quelt::FieldKind::Index;
    };
    for (quelt::RowId f : quelt::kFields) {
        if (!isBitField(f)) continue;
        const quelt::Place &p = quelt::RowOf(f).at;
        const char *name = quelt::RowOf(f).field;
        FreshState();
        RecordBytes r;
        unsigned top = (1u << p.width) - 1u;
        r.bits(p.byte, p.bit, p.width, top);
        r.unpack();
        EXPECT_EQ(quelt::Var16(f), top) << name;
        unsigned others = 0;
        for (quelt::RowId g : quelt::kFields)
            if (g != f && isBitField(g)) others += quelt::Var16(g);
        EXPECT_EQ(others, 0u) << name;
    }
}

TEST(Unpack, ChoicesSpreadOverThreeFlags) {
    struct Case {
        unsigned value;
        USHORT lst, sowl, sonl;
    } cases[] = {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 1, 0}, {3, 0, 0, 1}};
    for (const Case &c : cases) {
        RecordBytes r;
        r.bits(4, 2, 2, c.value); // Prepoutput
        r.bits(4, 6, 2, c.value); // ObjectListReq
        r.unpack();
        EXPECT_EQ(boolLstFile, c.lst) << c.value;
        EXPECT_EQ(boolListSOWL, c.sowl) << c.value;
        EXPECT_EQ(boolListSONL, c.sonl) << c.value;
        EXPECT_EQ(OutObjList, c.lst) << c.value;
        EXPECT_EQ(OutAsmList, c.sowl) << c.value;
        EXPECT_EQ(OutComList, c.sonl) << c.value;
    }
}

TEST(Unpack, DebugNoneFollowsTheOtherTwo) {
    for (unsigned v = 0; v < 4; ++v) {
        RecordBytes r;
        r.bits(2, 12, 2, v);
        r.unpack();
        EXPECT_EQ(CtlDebNone, v == 0 ? 1 : 0) << v;
    }
}

TEST(Unpack, NumbersBecomeText) {
    struct Case {
        unsigned at;
        unsigned value;
        const char *field;
        const char *text;
    } cases[] = {
        {30, 0, CtlNameLen, "31"},
        {30, 31, CtlNameLen, "31"},
        {30, 12, CtlNameLen, "12"},
        {32, 0, Genthreshamount, ""},
        {32, 256, Genthreshamount, "256"},
        {32, 0xFFFF, Genthreshamount, "-1"},
        {32, 0x8000, Genthreshamount, "-32768"},
        {40, 72, LstLine, "72"},
        {40, 0, LstLine, ""},
        {42, 66, LstPage, "66"},
        // Texts longer than their fields are cut at the field.
        {30, 1234, CtlNameLen, "123"},
        {40, 1000, LstLine, "100"},
        {42, 0xFFFF, LstPage, "-1"},
        {30, 0x8000, CtlNameLen, "-32"},
    };
    for (const Case &c : cases) {
        RecordBytes r;
        r.word(c.at, c.value);
        r.unpack();
        EXPECT_STREQ(c.field, c.text) << c.at << " " << c.value;
    }
}

TEST(Unpack, ListEntriesGetCrLfAndSlotsBeyondTheCountAreKept) {
    FreshState();
    SetText(PrepIncludeDir[3], "old\r\n");
    RecordBytes r;
    r.word(18, 3);
    unsigned off = r.add("A");
    r.add("B");
    r.add("C");
    r.word(20, off);
    r.unpack();
    EXPECT_EQ(PrepInclCount, 3);
    EXPECT_STREQ(PrepIncludeDir[0], "A\r\n");
    EXPECT_STREQ(PrepIncludeDir[1], "B\r\n");
    EXPECT_STREQ(PrepIncludeDir[2], "C\r\n");
    EXPECT_STREQ(PrepIncludeDir[3], "old\r\n");
    EXPECT_EQ(std::vector<uint8_t>(r.bytes.begin() + 49, r.bytes.end()),
              (std::vector<uint8_t>{'A', 0, 'B', 0, 'C', 0}));
}

TEST(Unpack, SharedOffsetsAndZeroOffsets) {
    RecordBytes r;
    unsigned off = r.add("same");
    for (unsigned at : {8u, 10u, 14u, 34u, 44u})
        r.word(at, off);
    r.unpack();
    EXPECT_STREQ(OutSrcName, "same");
    EXPECT_STREQ(OutMapName, "same");
    EXPECT_STREQ(OutObjName, "same");
    EXPECT_STREQ(CtlDataSeg, "same");
    EXPECT_STREQ(LstTitle, "same");
    EXPECT_STREQ(OutExeName, "");
}

// The open cases: nothing is read past the capacity, nothing written past a
// field or a list; the excess is cut off.
TEST(Unpack, CountsAboveTheSlotsKeepTheSlotsThereAre) {
    struct Case {
        unsigned countAt, offAt;
        SHORT *count;
        SHORT expected;
        unsigned stored;
    } cases[] = {{18, 20, &PrepInclCount, PREP_INCL_MAX, 16},
                 {22, 24, &PrepDefCount, PREP_DEF_MAX, 0xFFFF},
                 {26, 28, &PrepUnDefCount, PREP_UNDEF_MAX, 6}};
    for (const Case &c : cases) {
        FreshState();
        RecordBytes r;
        r.word(c.countAt, c.stored);
        unsigned off = r.add("e0");
        for (int i = 1; i < 20; ++i)
            r.add("e" + std::to_string(i));
        r.word(c.offAt, off);
        r.unpack();
        EXPECT_EQ(*c.count, c.expected) << c.countAt;
    }
    EXPECT_STREQ(PrepUndefines[4], "e4\r\n");
}

TEST(Unpack, LongStringsAreCutAtTheirField) {
    RecordBytes r;
    std::string longName(300, 'n');
    r.word(34, r.add(longName));
    r.word(38, r.add(std::string(400, 'v')));
    r.word(44, r.add(std::string(150, 't')));
    r.word(14, r.add(longName));
    r.unpack();
    EXPECT_EQ(std::string(CtlDataSeg), std::string(40, 'n'));
    EXPECT_EQ(std::string(CtlVersion), std::string(255, 'v'));
    EXPECT_EQ(std::string(LstTitle), std::string(99, 't'));
    EXPECT_EQ(std::string(OutObjName), std::string(259, 'n'));
}

TEST(Unpack, LongListEntriesAreCutAndTheNextEntryStillFound) {
    RecordBytes r;
    r.word(22, 2);
    r.word(24, r.add(std::string(300, 'x')));
    r.add("NEXT");
    r.unpack();
    EXPECT_EQ(std::string(PrepDefines[0]), std::string(257, 'x') + "\r\n");
    EXPECT_STREQ(PrepDefines[1], "NEXT\r\n");
}

TEST(Unpack, OffsetsOutsideTheRecordGiveEmptyStrings) {
    FreshState();
    SetText(PrepUndefines[0], "kept?\r\n");
    RecordBytes r;
    r.word(38, 1000); // version string far outside
    r.word(8, 1);     // byte 49 is the last byte: an empty string
    r.word(26, 2);    // two entries past the end
    r.word(28, 0xFFFF);
    r.unpack();
    EXPECT_STREQ(CtlVersion, "");
    EXPECT_STREQ(OutSrcName, "");
    EXPECT_EQ(PrepUnDefCount, 2);
    EXPECT_STREQ(PrepUndefines[0], "\r\n");
    EXPECT_STREQ(PrepUndefines[1], "\r\n");
}

TEST(Unpack, AStringRunningToTheEndStopsThere) {
    RecordBytes r;
    unsigned off = r.add("abcdef");
    r.bytes.pop_back(); // no NUL: the record ends inside the string
    r.word(44, off);
    r.word(18, 2);
    r.word(20, off + 2);
    r.unpack();
    EXPECT_STREQ(LstTitle, "abcdef");
    EXPECT_STREQ(PrepIncludeDir[0], "cdef\r\n");
    EXPECT_STREQ(PrepIncludeDir[1], "\r\n");
}

TEST(Unpack, ValuesWithoutMeaningAreCarried) {
    RecordBytes r;
    r.bits(2, 3, 3, 7); // MemoryModel
    r.bits(2, 0, 3, 6); // FloatOption
    r.bits(6, 0, 2, 3); // StructPack
    r.unpack();
    EXPECT_EQ(GenModelix, 7);
    EXPECT_EQ(GenFloatix, 6);
    EXPECT_EQ(SctlPackix, 3);
}

// The bits of word 6 above StructPack: UseB1 only in the full build.
TEST(Unpack, UseB1BitBelongsToTheFullBuildOnly) {
    RecordBytes r;
    r.word(6, 0xFFFC);
    r.unpack();
    EXPECT_EQ(SctlPackix, 0);
#ifndef QUELT_BASIC
    EXPECT_EQ(CtlUseB1, 1);
#endif
}

// Arbitrary bytes of arbitrary length: no read outside the capacity (the
// copy is sized exactly), every text terminated within its field, every
// count within its slots, and the builder copes with whatever came in.
TEST(Unpack, ArbitraryBytes) {
    std::mt19937 rng(20240611);
    for (int iteration = 0; iteration < 3000; ++iteration) {
        size_t size = 1 + rng() % 700;
        RecordBytes r(size);
        for (auto &b : r.bytes)
            b = static_cast<uint8_t>(rng() % 4 ? rng() : 0);
        // Make offsets and counts land inside the record often.
        for (unsigned at = 8; at + 1 < 48 && at + 1 < size; at += 2)
            if (rng() % 2) r.word(at, rng() % (size + 8));
        r.unpack();
        for (quelt::RowId f : quelt::kFields) {
            const quelt::Option &o = quelt::RowOf(f);
            quelt::FieldKind kind = quelt::KindOf(o);
            if (kind == quelt::FieldKind::Text || kind == quelt::FieldKind::Number) {
                ASSERT_NE(std::memchr(quelt::TextOf(f), 0, o.size), nullptr) << o.field;
            }
            if (kind == quelt::FieldKind::Count) {
                ASSERT_GE(static_cast<SHORT>(quelt::Var16(f)), 0) << o.field;
                ASSERT_LE(quelt::Var16(f), quelt::SlotsOf(f)) << o.field;
            }
        }
        for (int i = 0; i < PrepInclCount; ++i)
            ASSERT_NE(std::memchr(PrepIncludeDir[i], 0, PREP_ENTRY_SIZE), nullptr);
        BuildRun run = RunBuilder(16384, 16384);
        ASSERT_TRUE(run.guardsIntact);
        ASSERT_EQ(run.rc, 0);
    }
}

} // namespace
