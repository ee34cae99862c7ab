// library_test.cpp - the two shared libraries as a workbench sees them,
// loaded with dlopen: their export lists, GETCOMPILEOPTS's worked values,
// the record a library wrote coming back byte for byte, and the basic
// build's differences side by side with the full build's.
#include "queltopt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Full() and Basic() read this on their first call from inside a test, when namespace-scope
// objects are already constructed.
const std::string kLibDir = QUELT_LIB_DIR;

// get stays null when either the load or the lookup fails. BothBuildsLoad turns that into a
// failure with the loader's message; Call::run() calls through get without testing it.
struct Lib {
    void *handle = nullptr;
    PFN_GETCOMPILEOPTS get = nullptr;
    explicit Lib(const std::string &file) {
        // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a test.
        // RTLD_LOCAL matters because both libraries export GETCOMPILEOPTS: neither one's names
        // become candidates when the other's symbols are bound.
        handle = dlopen((kLibDir + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle) get = reinterpret_cast<PFN_GETCOMPILEOPTS>(dlsym(handle, "GETCOMPILEOPTS"));
    }
};

// Loaded on the first call and left loaded, since Lib has no destructor that closes it. Whatever
// state the library keeps between calls therefore carries over from one test to the next.
Lib &Full() {
    static Lib lib("libqueltopt.so");
    return lib;
}
Lib &Basic() {
    static Lib lib("libqueltopt-basic.so");
    return lib;
}

// One call with guarded buffers.
struct Call {
    std::vector<uint8_t> record; // capacity bytes + guard
    std::vector<char> text;      // outlen bytes + guard
    char program[7 + 8];         // PgmName, "CL.EXE" + guard
    uint32_t length = 0;         // *MaxParml
    uint32_t action = 0;
    int32_t result = -1;
    std::string err; // what the message boxes wrote
    static constexpr size_t kGuard = 8;

    // cap, not the size of rec, is the capacity the library is told. A longer rec is cut (64 bytes
    // with cap 48 copy 48); after a shorter one the 0xA5 fill goes on up to the guard, so an empty
    // rec presents a record of nothing but fill.
    Call(const std::vector<uint8_t> &rec, uint32_t cap, uint32_t outlen, uint32_t act)
        : record(cap + kGuard, 0xA5), text(outlen + kGuard, '\xA5'), length(cap), action(act) {
        std::copy_n(rec.begin(), std::min<size_t>(rec.size(), cap), record.begin());
        std::memset(program, 'p', sizeof program);
    }
    // The library is told the text size without its guard, so a write past outlen lands in bytes
    // that guards() checks. length and action are passed by address and afterwards hold what the
    // call left there.
    Call &run(Lib &lib, const char *file = nullptr, bool withProgram = true) {
        testing::internal::CaptureStderr();
        result = lib.get(7, record.data(), &length, withProgram ? program : nullptr, text.data(),
                         static_cast<uint32_t>(text.size() - kGuard), 0, nullptr,
                         const_cast<char *>(file), &action);
        err = testing::internal::GetCapturedStderr();
        return *this;
    }
    // Needs a call that terminated the string: neither the fill nor the guard contains a NUL.
    // Tests that expect an untouched buffer look at text[0] instead.
    std::string str() const { return text.data(); }
    // The reported length is clamped to the capacity, so a report that is too large cannot pull
    // guard bytes into a comparison; tests check length itself separately.
    std::vector<uint8_t> rec() const {
        return std::vector<uint8_t>(
            record.begin(), record.begin() + std::min<size_t>(length, record.size() - kGuard));
    }
    // Covers record and text. The guard behind program is checked where the program name is
    // tested.
    bool guards() const {
        for (size_t i = 0; i < kGuard; ++i)
            if (record[record.size() - 1 - i] != 0xA5 || text[text.size() - 1 - i] != '\xA5')
                return false;
        return true;
    }
};

// A file that cannot be opened gives an empty vector, not an error, hence the size check in
// StoredRecordComesBackByteForByte.
std::vector<uint8_t> SampleRecord() {
    std::ifstream in(QUELT_SAMPLE, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

// Keeps the third column of nm's output, symbols as name@@version. If nm cannot be run the set
// comes back empty and the comparison in ExportLists fails.
std::set<std::string> Exports(const std::string &file) {
    std::set<std::string> names;
    std::string cmd = std::string(QUELT_NM) + " -D --defined-only --with-symbol-versions " + kLibDir + "/" + file;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return names;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        char addr[64], type[8], name[256];
        if (std::sscanf(line, "%63s %7s %255s", addr, type, name) == 3) names.insert(name);
    }
    pclose(p);
    return names;
}

TEST(Library, BothBuildsLoad) {
    ASSERT_NE(Full().get, nullptr) << dlerror();
    ASSERT_NE(Basic().get, nullptr) << dlerror();
}

// Every export carries the version node QUELT_0 (the node's own name is listed too).
TEST(Library, ExportLists) {
    // Turns "PARSEERROR" into "PARSEERROR@@QUELT_0"; the double @ is how nm marks a symbol's
    // default version. Comparing whole sets makes an additional export fail as well as a missing
    // one.
    auto versioned = [](std::set<std::string> names) {
        std::set<std::string> out{"QUELT_0"};
        for (const std::string &n : names)
            out.insert(n + "@@QUELT_0");
        return out;
    };
    EXPECT_EQ(Exports("libqueltopt.so"), versioned({"GETCOMPILEOPTS", "PARSEERROR", "PARSEERROREX"}));
    EXPECT_EQ(Exports("libqueltopt-basic.so"),
              versioned({"GETCOMPILEOPTS", "MAINPROC", "OPTPROC", "GENPROC", "GENCUSTPROC",
                         "CTLPROC", "PREPPROC", "OUTFPROC", "LISTPROC", "SCTLPROC"}));
}

TEST(Library, CapacityBelow49IsRefused) {
    std::vector<uint8_t> rec(64, 0x5A);
    Call c(rec, 48, 64, 6);
    c.run(Full(), "hello.c");
    EXPECT_EQ(c.result, QUELT_NO_SPACE);
    EXPECT_EQ(c.err, "message 2001: Not enough space to store new compile options.\n");
    EXPECT_EQ(c.length, 48u);
    EXPECT_EQ(c.text[0], '\xA5'); // nothing written
    EXPECT_EQ(c.record[0], 0x5A);
    EXPECT_TRUE(c.guards());

    // One byte more is accepted. With room to spare the defaults report 50 (see
    // DefaultsWithoutFileName); here the report is cut to the capacity of 49.
    Call ok(rec, 49, 64, 6);
    ok.run(Full());
    EXPECT_EQ(ok.result, QUELT_DONE);
    EXPECT_EQ(ok.err, "");
    EXPECT_EQ(ok.length, 49u); // needs 49 bytes; never reports past the buffer
}

TEST(Library, DefaultsWithoutFileName) {
    for (Lib *lib : {&Full(), &Basic()}) {
        // Action 6 puts the defaults in place of the stored record, so the 0xA5 fill handed in as
        // a record does not show in the result.
        Call c({}, 256, 64, 6);
        c.run(*lib);
        EXPECT_EQ(c.result, QUELT_DONE);
        // The blank at the end belongs to the last switch; with no file name nothing follows it.
        EXPECT_EQ(c.str(), "/Ot /G2 ");
        EXPECT_EQ(c.action, 6u);
        EXPECT_EQ(c.length, 50u);
        EXPECT_TRUE(c.guards());
    }
}

TEST(Library, StoredRecordComesBackByteForByte) {
    std::vector<uint8_t> sample = SampleRecord();
    ASSERT_GE(sample.size(), 50u);
    for (Lib *lib : {&Full(), &Basic()}) {
        Call c(sample, 4096, 4096, 2);
        c.run(*lib, "demo.c");
        EXPECT_EQ(c.result, QUELT_DONE);
        EXPECT_EQ(c.length, sample.size());
        EXPECT_EQ(c.rec(), sample);
        // Exactly the stored length as capacity is enough.
        Call exact(sample, static_cast<uint32_t>(sample.size()), 4096, 2);
        exact.run(*lib, "demo.c");
        EXPECT_EQ(exact.result, QUELT_DONE);
        EXPECT_EQ(exact.rec(), sample);
        EXPECT_TRUE(exact.guards());
        // A buffer of only the bytes the strings need: the report stays
        // within it, and that shorter record comes back the same again.
        const uint32_t need = static_cast<uint32_t>(sample.size()) - 1;
        Call tight(sample, need, 4096, 2);
        tight.run(*lib, "demo.c");
        EXPECT_EQ(tight.result, QUELT_DONE);
        EXPECT_EQ(tight.length, need);
        EXPECT_EQ(tight.rec(), std::vector<uint8_t>(sample.begin(), sample.begin() + need));
        EXPECT_TRUE(tight.guards());
        Call again(tight.rec(), need, 4096, 2);
        again.run(*lib, "demo.c");
        EXPECT_EQ(again.length, need);
        EXPECT_EQ(again.rec(), tight.rec());
        // The same string from the shorter record shows that the dropped byte carried no option.
        EXPECT_EQ(again.str(), c.str());
    }
}

TEST(Library, ExternalNameLengthZeroComesBackAs31) {
    std::vector<uint8_t> rec(50, 0);
    // Action 2 builds from the record as given, so the zero in byte 30 really reaches the library
    // before 31 is written back.
    Call c(rec, 64, 64, 2);
    c.run(Full());
    EXPECT_EQ(c.rec()[30], 31);
}

TEST(Library, DialogThatCannotBeShownWritesNothing) {
    std::vector<uint8_t> sample = SampleRecord();
    // Action 0 asks for the dialog, the one path here that needs a window.
    Call c(sample, 4096, 64, 0);
    c.run(Full(), "demo.c");
    EXPECT_EQ(c.result, QUELT_NOT_CONFIRMED);
    // Still the capacity passed in: a call that was not confirmed does not report a record length.
    EXPECT_EQ(c.length, 4096u);
    EXPECT_EQ(c.action, 0u);
    EXPECT_EQ(c.text[0], '\xA5');
    EXPECT_EQ(std::vector<uint8_t>(c.record.begin(), c.record.begin() + sample.size()), sample);
}

TEST(Library, NullBuffersAreBuffersWithoutRoom) {
    uint32_t len = 256, action = 2;
    char text[64];
    // One capture spans the three refused calls, so the check below searches for the message
    // instead of comparing the whole text.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Full().get(0, nullptr, &len, nullptr, text, 64, 0, nullptr, nullptr, &action),
              QUELT_NO_SPACE);
    uint8_t rec[64] = {};
    EXPECT_EQ(Full().get(0, rec, nullptr, nullptr, text, 64, 0, nullptr, nullptr, &action),
              QUELT_NO_SPACE);
    EXPECT_EQ(Full().get(0, rec, &len, nullptr, nullptr, 64, 0, nullptr, nullptr, &action),
              QUELT_NO_SPACE);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("message 2002"), std::string::npos);
    // A null action pointer counts as no bits set.
    EXPECT_EQ(Basic().get(0, nullptr, &len, nullptr, nullptr, 64, 0, nullptr, nullptr, nullptr),
              QUELT_NOT_CONFIRMED); // no action bits: the dialog, which cannot be shown yet
    action = 6;
    EXPECT_EQ(Basic().get(0, nullptr, nullptr, nullptr, nullptr, 64, 0, nullptr, nullptr, &action),
              QUELT_DONE);
}

// The basic build beside the full build: same record, same call.
TEST(BasicBuild, ProgramNameWrittenAtEveryCall) {
    for (uint32_t action : {0u, 2u, 6u}) {
        Call c({}, 256, 64, action);
        c.run(Basic());
        // The explicit length 7 keeps the NUL in the expected string, so the terminator is
        // compared too.
        EXPECT_EQ(std::string(c.program, 7), std::string("CL.EXE\0", 7)) << action;
        EXPECT_EQ(c.program[7], 'p') << action; // 7 bytes, not one more
        Call f({}, 256, 64, action);
        f.run(Full());
        EXPECT_EQ(f.program[0], 'p') << action; // the full build never touches it
    }
    Call n({}, 256, 64, 6);
    n.run(Basic(), nullptr, false);
    EXPECT_EQ(n.result, QUELT_DONE);
}

TEST(BasicBuild, NoCapacityCheckAndNoMessage) {
    std::vector<uint8_t> rec(64, 0);
    for (uint32_t cap : {0u, 10u, 48u}) {
        // All three capacities are below the 49 bytes the full build insists on.
        Call c(rec, cap, 64, 6);
        c.run(Basic(), "a.c");
        EXPECT_EQ(c.result, QUELT_DONE) << cap;
        EXPECT_EQ(c.err, "") << cap;
        // Two blanks before the name: one ends "/G2 ", the other is put in by the basic build
        // ahead of a file name.
        EXPECT_EQ(c.str(), "/Ot /G2  a.c") << cap;
        EXPECT_EQ(c.length, cap) << cap;
        EXPECT_TRUE(c.guards()) << cap;
    }
    Call tight(rec, 256, 5, 6);
    tight.run(Basic(), "a.c");
    EXPECT_EQ(tight.result, QUELT_DONE);
    // Four characters and the NUL fill the five bytes; the rest of the string is dropped without
    // an error result.
    EXPECT_EQ(tight.str(), "/Ot ");
    EXPECT_TRUE(tight.guards());
}

TEST(BasicBuild, SideBySideWithTheFullBuild) {
    std::vector<uint8_t> sample = SampleRecord(); // written by the full build with UseB1 set
    // Without this bit in the sample, removing /B1 below and the comparison of the bit would prove
    // nothing.
    ASSERT_EQ(sample[6] & 0x04, 0x04);
    struct Case {
        const char *name;
        std::vector<uint8_t> record;
        uint32_t action;
        const char *file;
    } cases[] = {
        {"sample, string only", sample, 2, nullptr},
        {"sample with file", sample, 2, "demo.c"},
        {"defaults over a UseB1 record", sample, 6, "demo.c"},
    };
    for (const Case &k : cases) {
        // Separate calls with their own copies, so neither build sees what the other wrote.
        Call f(k.record, 4096, 4096, k.action), b(k.record, 4096, 4096, k.action);
        f.run(Full(), k.file);
        b.run(Basic(), k.file);
        ASSERT_EQ(f.result, QUELT_DONE) << k.name;
        ASSERT_EQ(b.result, QUELT_DONE) << k.name;
        std::string expected = f.str();
        // The full build's string is rewritten into the basic one's. The 12 characters are "/B1
        // C1L.EXE " with its blank; with defaults the switch may be absent, and then nothing is
        // erased.
        if (auto at = expected.find("/B1 C1L.EXE "); at != std::string::npos)
            expected.erase(at, 12);
        // Adds the basic build's extra blank: "/Ot /G2 demo.c" has 14 characters and the name 6,
        // so it goes in at 8.
        if (k.file) expected.insert(expected.size() - std::strlen(k.file), " ");
        EXPECT_EQ(b.str(), expected) << k.name;
        std::vector<uint8_t> fr = f.rec(), br = b.rec();
        ASSERT_EQ(fr.size(), br.size()) << k.name;
        // The records differ at most in UseB1: the basic build leaves it as it was.
        EXPECT_EQ(br[6] & 0x04, k.record[6] & 0x04) << k.name;
        // Masked only after the basic build's bit was compared with the input; every other bit
        // must agree.
        fr[6] &= ~0x04;
        br[6] &= ~0x04;
        EXPECT_EQ(fr, br) << k.name;
    }
}

} // namespace
