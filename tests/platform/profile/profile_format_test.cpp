/*
 * profile_format_test.cpp - the profile manager against the OS/2 file layout:
 * the exact bytes it writes, what it accepts and refuses when reading, and
 * the meaning of the write calls (replace, delete, limits).
 */
#include "pmprofile.h"
#include "profile_list.h"
#include "profile_test_util.h"

#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace prftest;

namespace {

// Two applications, three keys, one empty value; offsets worked out by hand.
const unsigned char kSmallProfile[] = {
    // header: signature, first application, file size, two reserved words
    0xFF, 0xFF, 0xFF, 0xFF, 0x14, 0x00, 0x00, 0x00, 0xAA, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0x14 application "Paths": next 0x72, keys 0x2E, 0, length 6 twice, name at 0x28
    0x72, 0x00, 0x00, 0x00, 0x2E, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0x06, 0x00, 0x06, 0x00, 0x28, 0x00,
    0x00, 0x00, 'P', 'a', 't', 'h', 's', 0,
    // 0x2E key "Include": next 0x55, 0, length 8 twice, name 0x46, value 7 twice at 0x4E
    0x55, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0x08, 0x00, 0x08, 0x00, 0x46, 0x00, 0x00, 0x00, 0x07, 0x00,
    0x07, 0x00, 0x4E, 0x00, 0x00, 0x00, 'I', 'n', 'c', 'l', 'u', 'd', 'e', 0, 'C', ':', '\\', 'I',
    'N', 'C', 0,
    // 0x55 key "Lib": last, name 0x6D (4), value "" at 0x71 (1 byte)
    0x00, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0x04, 0x00, 0x04, 0x00, 0x6D, 0x00, 0x00, 0x00, 0x01, 0x00,
    0x01, 0x00, 0x71, 0x00, 0x00, 0x00, 'L', 'i', 'b', 0, 0,
    // 0x72 application "Tools": last, keys 0x8C, name at 0x86
    0x00, 0x00, 0x00, 0x00, 0x8C, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0x06, 0x00, 0x06, 0x00, 0x86, 0x00,
    0x00, 0x00, 'T', 'o', 'o', 'l', 's', 0,
    // 0x8C key "Cc": last, name 0xA4 (3), value "cl" at 0xA7 (3)
    0x00, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0x03, 0x00, 0x03, 0x00, 0xA4, 0x00, 0x00, 0x00, 0x03, 0x00,
    0x03, 0x00, 0xA7, 0x00, 0x00, 0x00, 'C', 'c', 0, 'c', 'l', 0};
const std::string kSmall(reinterpret_cast<const char *>(kSmallProfile), sizeof kSmallProfile);

const std::string kEmpty("\xFF\xFF\xFF\xFF\x14\0\0\0\x14\0\0\0\0\0\0\0\0\0\0\0", 20);

std::string str(HINI h, const char *app, const char *key) {
    char buf[70000];
    ULONG n = PrfQueryProfileString(h, app, key, "<none>", buf, sizeof buf);
    return n ? std::string(buf, n - 1) : std::string();
}

// Opens for reading and returns the reason when refused, "" when accepted.
std::string openError(const std::string &path) {
    char why[512] = "";
    HINI h = PmOpenProfile(0, path.c_str(), PRF_OPEN_READONLY, why, sizeof why);
    if (h == NULLHANDLE) return why[0] ? why : "refused without a reason";
    PrfCloseProfile(h);
    return {};
}

void put32(std::string &s, size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[off + i] = char(v >> (8 * i));
}

class ProfileFile : public ::testing::Test {
  protected:
    TempDir dir;
    std::string ini = dir / "test.ini";
};

TEST_F(ProfileFile, WritesTheSystemLayoutByteForByte) {
    HINI h = PrfOpenProfile(0, ini.c_str());
    ASSERT_NE(h, NULLHANDLE);
    ASSERT_TRUE(PrfWriteProfileString(h, "Paths", "Include", "C:\\INC"));
    ASSERT_TRUE(PrfWriteProfileString(h, "Paths", "Lib", ""));
    ASSERT_TRUE(PrfWriteProfileString(h, "Tools", "Cc", "cl"));
    ASSERT_TRUE(PrfCloseProfile(h));
    EXPECT_EQ(readFile(ini), kSmall);
    std::string type = fileType(ini);
    if (type.empty()) GTEST_SKIP() << "file(1) is not installed";
    EXPECT_EQ(type, "OS/2 INI");
}

TEST_F(ProfileFile, NewEmptyProfileIsTheBareHeader) {
    HINI h = PrfOpenProfile(0, ini.c_str());
    ASSERT_NE(h, NULLHANDLE);
    EXPECT_FALSE(fs::exists(ini)); // a new profile appears complete, at its close
    ASSERT_TRUE(PrfCloseProfile(h));
    EXPECT_EQ(readFile(ini), kEmpty);
}

TEST_F(ProfileFile, ReadsWhatItWrote) {
    writeFile(ini, kSmall);
    HINI h = PrfOpenProfile(0, ini.c_str());
    ASSERT_NE(h, NULLHANDLE);
    EXPECT_EQ(str(h, "Paths", "Include"), "C:\\INC");
    EXPECT_EQ(str(h, "Paths", "Lib"), "");
    EXPECT_EQ(str(h, "Tools", "Cc"), "cl");
    EXPECT_EQ(str(h, "tools", "Cc"), "<none>"); // names are case-sensitive
    char list[64];
    ULONG n = PrfQueryProfileString(h, nullptr, nullptr, nullptr, list, sizeof list);
    EXPECT_EQ(std::string(list, n), std::string("Paths\0Tools\0\0", 13));
    n = PrfQueryProfileString(h, "Paths", nullptr, nullptr, list, sizeof list);
    EXPECT_EQ(std::string(list, n), std::string("Include\0Lib\0\0", 13));
    ASSERT_TRUE(PrfCloseProfile(h));
    EXPECT_EQ(readFile(ini), kSmall); // nothing written, nothing changed
}

TEST_F(ProfileFile, AcceptsEveryFormOfEmptyProfile) {
    std::string zeroFirst = kEmpty;
    put32(zeroFirst, 4, 0);
    for (const std::string &bytes : {std::string(), kEmpty, zeroFirst}) {
        writeFile(ini, bytes);
        EXPECT_EQ(openError(ini), "") << bytes.size();
    }
}

// Cutting a profile anywhere leaves a file that is refused, never half read: by its
// header's size, and by its links when the size was made to fit the cut.
TEST_F(ProfileFile, RefusesEveryTruncation) {
    for (size_t len = 1; len < kSmall.size(); ++len) {
        std::string cut = kSmall.substr(0, len);
        writeFile(ini, cut);
        EXPECT_NE(openError(ini), "") << "cut at " << len;
        if (len <= 20) continue; // 20 bytes with a matching size is the empty profile
        put32(cut, 8, uint32_t(len));
        writeFile(ini, cut);
        EXPECT_NE(openError(ini), "") << "cut at " << len << ", size fixed up";
    }
}

struct Damage {
    const char *name;
    std::function<void(std::string &)> apply;
    const char *reason; // part of the message
};

void PrintTo(const Damage &d, std::ostream *os) {
    *os << d.name;
}

std::string listedInBulk(const std::string &path);

class DamagedProfile : public ProfileFile, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedProfile, IsRefusedWithItsReason) {
    std::string bytes = kSmall;
    GetParam().apply(bytes);
    writeFile(ini, bytes);
    std::string err = openError(ini);
    EXPECT_NE(err.find("damaged profile"), std::string::npos) << err;
    EXPECT_NE(err.find(GetParam().reason), std::string::npos) << err;
    EXPECT_EQ(listedInBulk(ini), "refused: " + err); // ini2rc's listing, the same
    // A writer is refused too, and the file stays as it was.
    EXPECT_EQ(PrfOpenProfile(0, ini.c_str()), NULLHANDLE);
    EXPECT_EQ(readFile(ini), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedProfile,
    ::
        testing::
            Values(
                Damage{"Signature", [](std::string &b) { b[0] = 0; }, "no FF FF FF FF signature"},
                Damage{"ShortHeader", [](std::string &b) { b.resize(12); }, "too short"},
                Damage{"SizePastEnd", [](std::string &b) { put32(b, 8, 0xAB); }, "truncated"},
                Damage{"ApplicationLoop", [](std::string &b) { put32(b, 0x72, 0x14); },
                       "links loop"},
                Damage{"SelfLinkedApplication", [](std::string &b) { put32(b, 0x14, 0x14); },
                       "links loop"},
                Damage{"KeyLoop", [](std::string &b) { put32(b, 0x55, 0x2E); }, "links loop"},
                Damage{"KeyIntoApplication", [](std::string &b) { put32(b, 0x8C + 0, 0x14); },
                       "links loop"},
                Damage{"ApplicationPastEnd", [](std::string &b) { put32(b, 0x14, 0xFFFFFFF0); },
                       "lies outside the file"},
                Damage{"ApplicationIntoHeader", [](std::string &b) { put32(b, 4, 4); },
                       "lies outside the file"},
                Damage{"KeyRecordPastEnd", [](std::string &b) { put32(b, 0x2E, 0xA0); },
                       "lies outside the file"},
                Damage{"NamePastEnd", [](std::string &b) { put32(b, 0x14 + 16, 0xA8); },
                       "lies outside the file"},
                Damage{"NameLengthPastEnd",
                       [](std::string &b) {
                           b[0x14 + 12] = b[0x14 + 14] = char(0xFF);
                           b[0x14 + 13] = b[0x14 + 15] = char(0xFF);
                       },
                       "lies outside the file"},
                Damage{"ValueLengthPastEnd",
                       [](std::string &b) {
                           b[0x8C + 16] = b[0x8C + 18] = char(0x40);
                           b[0x8C + 17] = b[0x8C + 19] = 0;
                       },
                       "lies outside the file"},
                Damage{"ValueOffsetWraps", [](std::string &b) { put32(b, 0x2E + 20, 0xFFFFFFFE); },
                       "lies outside the file"},
                Damage{"LengthsDisagree", [](std::string &b) { b[0x2E + 18] = 9; },
                       "two different lengths"},
                Damage{"NameWithoutNul", [](std::string &b) { b[0x28 + 5] = 'X'; },
                       "not ended by a NUL"},
                Damage{"NameLengthZero", [](std::string &b) { b[0x14 + 12] = b[0x14 + 14] = 0; },
                       "length 0"},
                Damage{"DuplicateApplication",
                       [](std::string &b) { std::memcpy(&b[0x86], "Paths", 5); }, "appears twice"},
                Damage{
                    "DuplicateKey",
                    [](std::string &b) {
                        put32(b, 0x55 + 12, 0x46);
                        b[0x55 + 8] = b[0x55 + 10] = 8;
                    },
                    "appears twice"}),
    [](const auto &info) { return std::string(info.param.name); });

// Any one word of the file set to any of a few hostile values: refused or read, never a crash.
TEST_F(ProfileFile, SurvivesHostileWordsAnywhere) {
    const uint32_t hostile[] = {0, 1, 0x13, 0xA9, 0xAA, 0x7FFFFFFF, 0xFFFFFFFF};
    for (size_t off = 4; off + 4 <= kSmall.size(); ++off)
        for (uint32_t v : hostile) {
            std::string bytes = kSmall;
            put32(bytes, off, v);
            writeFile(ini, bytes);
            openError(ini);
        }
}

// Every entry a read-only handle gives, application by application through the name lists,
// one line each; or the reason the open refused the file.
std::string listedByHandle(const std::string &path) {
    char why[512] = "";
    HINI h = PmOpenProfile(0, path.c_str(), PRF_OPEN_READONLY, why, sizeof why);
    if (h == NULLHANDLE) return std::string("refused: ") + why;
    auto query = [&](const char *app, const char *key) {
        ULONG size = 0;
        PrfQueryProfileSize(h, app, key, &size);
        std::string out(size, '\0');
        PrfQueryProfileData(h, app, key, out.data(), &size);
        return out;
    };
    auto split = [](const std::string &list) {
        std::vector<std::string> names;
        for (size_t pos = 0; pos + 1 < list.size(); pos = list.find('\0', pos) + 1)
            names.emplace_back(list.c_str() + pos);
        return names;
    };
    std::string out;
    for (const std::string &app : split(query(nullptr, nullptr)))
        for (const std::string &key : split(query(app.c_str(), nullptr)))
            out += app + "|" + key + "|" + query(app.c_str(), key.c_str()) + "\n";
    PrfCloseProfile(h);
    return out;
}

struct Collect : prf::ListingSink {
    std::string app_, out;
    void app(std::string_view name) override { app_ = name; }
    void key(std::string_view name, std::string_view value) override {
        EXPECT_EQ(name.data()[name.size()], '\0'); // a name is followed by its NUL
        out += app_ + "|" + std::string(name) + "|" + std::string(value) + "\n";
    }
};

std::string listedInBulk(const std::string &path) {
    Collect c;
    std::string err = prf::listProfileFile(path.c_str(), c);
    if (!err.empty()) return "refused: " + err + (c.out.empty() ? "" : " after listing");
    return c.out;
}

// The bulk listing (ini2rc's) refuses what an open refuses, with the same reason, and lists
// what a handle gives, in the same order: for every cut and hostile word of a small file,
// every damage above, and applications linked back to the front of the file.
TEST_F(ProfileFile, BulkListingAgreesWithAHandle) {
    std::vector<std::string> files;
    for (size_t len = 0; len <= kSmall.size(); ++len)
        files.push_back(kSmall.substr(0, len));
    for (size_t off = 4; off + 4 <= kSmall.size(); ++off)
        for (uint32_t v : {0u, 0x14u, 0x2Eu, 0x55u, 0x8Cu, 0xA9u, 0xFFFFFFFFu}) {
            files.push_back(kSmall);
            put32(files.back(), off, v);
        }
    std::string backwards = kSmall; // Tools, then Paths
    put32(backwards, 4, 0x72);
    put32(backwards, 0x72, 0x14);
    put32(backwards, 0x14, 0);
    files.push_back(backwards);
    files.push_back(kEmpty);
    for (const std::string &bytes : files) {
        writeFile(ini, bytes);
        EXPECT_EQ(listedInBulk(ini), listedByHandle(ini)) << testing::PrintToString(bytes);
    }
    writeFile(ini, backwards);
    EXPECT_EQ(listedInBulk(ini),
              std::string("Tools|Cc|cl\0\nPaths|Include|C:\\INC\0\nPaths|Lib|\0\n", 47));
    EXPECT_EQ(listedInBulk(dir / "missing.ini"), listedByHandle(dir / "missing.ini"));
    EXPECT_EQ(listedInBulk(dir.path()), listedByHandle(dir.path()));
}

// Records that no link reaches (left behind by updates in place) are not entries.
TEST_F(ProfileFile, FollowsLinksOnly) {
    std::string bytes = kSmall;
    put32(bytes, 0x2E, 0); // "Lib" no longer linked
    put32(bytes, 0x14, 0); // nor "Tools"
    writeFile(ini, bytes);
    HINI h = PrfOpenProfile(0, ini.c_str());
    ASSERT_NE(h, NULLHANDLE);
    EXPECT_EQ(str(h, "Paths", "Include"), "C:\\INC");
    EXPECT_EQ(str(h, "Paths", "Lib"), "<none>");
    EXPECT_EQ(str(h, "Tools", "Cc"), "<none>");
    PrfCloseProfile(h);
}

TEST_F(ProfileFile, WriteCallsReplaceAndDelete) {
    writeFile(ini, kSmall);
    HINI h = PrfOpenProfile(0, ini.c_str());
    ASSERT_NE(h, NULLHANDLE);
    EXPECT_TRUE(PrfWriteProfileString(h, "Paths", "Include", "D:\\INC")); // replaced in place
    EXPECT_TRUE(PrfWriteProfileString(h, "Paths", "Lib", nullptr));       // key deleted
    EXPECT_TRUE(PrfWriteProfileString(h, "Tools", nullptr, nullptr));     // application deleted
    EXPECT_TRUE(PrfWriteProfileString(h, "Tools", "Cc", nullptr));        // already gone: no harm
    EXPECT_TRUE(PrfWriteProfileString(h, "New", "k", "v"));
    EXPECT_FALSE(PrfWriteProfileString(h, "New", nullptr, "v")); // a value needs a key
    EXPECT_FALSE(PrfWriteProfileString(h, nullptr, "k", "v"));
    ASSERT_TRUE(PrfCloseProfile(h));

    h = PrfOpenProfile(0, ini.c_str());
    char list[64];
    ULONG n = PrfQueryProfileString(h, nullptr, nullptr, nullptr, list, sizeof list);
    EXPECT_EQ(std::string(list, n), std::string("Paths\0New\0\0", 11));
    EXPECT_EQ(str(h, "Paths", "Include"), "D:\\INC");
    EXPECT_EQ(str(h, "Paths", "Lib"), "<none>");
    EXPECT_EQ(str(h, "New", "k"), "v");
    PrfCloseProfile(h);
}

// Other writers leave an application without keys (first key 0). A profile holding only
// such applications has no key to index: looking one up or deleting it finds nothing.
TEST_F(ProfileFile, ApplicationsWithoutKeysHoldNothingToFind) {
    std::string bytes = kEmpty;
    put32(bytes, 8, 0x2A);
    bytes += std::string(12, '\0') + std::string("\x02\0\x02\0\x28\0\0\0A\0", 10);
    writeFile(ini, bytes);
    HINI h = PrfOpenProfile(0, ini.c_str());
    ASSERT_NE(h, NULLHANDLE);
    EXPECT_EQ(str(h, "A", "k"), "<none>");
    ULONG size = 99;
    EXPECT_FALSE(PrfQueryProfileSize(h, "A", "k", &size));
    EXPECT_TRUE(PrfWriteProfileString(h, "A", "k", nullptr)); // nothing there: no harm
    EXPECT_TRUE(PrfWriteProfileString(h, "A", "k", "v"));
    EXPECT_EQ(str(h, "A", "k"), "v");
    ASSERT_TRUE(PrfCloseProfile(h));
    h = PrfOpenProfile(0, ini.c_str());
    EXPECT_EQ(str(h, "A", "k"), "v");
    PrfCloseProfile(h);
}

TEST_F(ProfileFile, DeletingTheLastKeyRemovesTheApplication) {
    HINI h = PrfOpenProfile(0, ini.c_str());
    PrfWriteProfileString(h, "A", "k", "v");
    PrfWriteProfileString(h, "A", "k", nullptr);
    ASSERT_TRUE(PrfCloseProfile(h));
    EXPECT_EQ(readFile(ini), kEmpty);
}

TEST_F(ProfileFile, StoresUpToTheFormatLimits) {
    HINI h = PrfOpenProfile(0, ini.c_str());
    std::string name(1022, 'n'), tooLong(1023, 'n');
    std::string value(65534, 'v'), tooBig(65535, 'v');
    EXPECT_TRUE(PrfWriteProfileString(h, name.c_str(), name.c_str(), value.c_str()));
    EXPECT_FALSE(PrfWriteProfileString(h, tooLong.c_str(), "k", "v"));
    EXPECT_FALSE(PrfWriteProfileString(h, "a", tooLong.c_str(), "v"));
    EXPECT_FALSE(PrfWriteProfileString(h, "a", "k", tooBig.c_str()));
    EXPECT_TRUE(PrfWriteProfileData(h, "a", "k", tooBig.data(), 65535)); // data counts no NUL
    ASSERT_TRUE(PrfCloseProfile(h));
    h = PrfOpenProfile(0, ini.c_str());
    EXPECT_EQ(str(h, name.c_str(), name.c_str()), value);
    ULONG size = 0;
    EXPECT_TRUE(PrfQueryProfileSize(h, "a", "k", &size));
    EXPECT_EQ(size, 65535u);
    EXPECT_FALSE(PrfQueryProfileSize(h, tooLong.c_str(), "k", &size));
    PrfCloseProfile(h);
}

// An empty name is a name (one NUL byte). Name lists end with an empty name, so a list holding
// one is read by its size: every name in it is followed by its NUL, the list by one more.
TEST_F(ProfileFile, EmptyNamesAreStoredAndListedBySize) {
    HINI h = PrfOpenProfile(0, ini.c_str());
    ASSERT_TRUE(PrfWriteProfileString(h, "", "k", "v"));
    ASSERT_TRUE(PrfWriteProfileString(h, "a", "", "w"));
    ASSERT_TRUE(PrfCloseProfile(h));
    std::string bytes = readFile(ini);
    ASSERT_GE(bytes.size(), 0x14u + 21u);
    EXPECT_EQ(bytes.substr(0x14 + 12, 4), std::string("\1\0\1\0", 4)); // name length 1, twice
    EXPECT_EQ(bytes[0x14 + 20], '\0');                                 // the name: its NUL alone
    h = PrfOpenProfile(0, ini.c_str());
    EXPECT_EQ(str(h, "", "k"), "v");
    EXPECT_EQ(str(h, "a", ""), "w");
    char list[16];
    ULONG size = 0, len = sizeof list;
    ASSERT_TRUE(PrfQueryProfileSize(h, nullptr, nullptr, &size));
    ASSERT_TRUE(PrfQueryProfileData(h, nullptr, nullptr, list, &len));
    EXPECT_EQ(std::string(list, len), std::string("\0a\0\0", 4));
    EXPECT_EQ(size, 4u);
    len = sizeof list;
    ASSERT_TRUE(PrfQueryProfileData(h, "a", nullptr, list, &len));
    EXPECT_EQ(std::string(list, len), std::string("\0\0", 2));
    PrfCloseProfile(h);
}

TEST_F(ProfileFile, QueriesCutToTheBufferStayStrings) {
    writeFile(ini, kSmall);
    HINI h = PrfOpenProfile(0, ini.c_str());
    char buf[4];
    EXPECT_EQ(PrfQueryProfileString(h, "Paths", "Include", nullptr, buf, sizeof buf), 4u);
    EXPECT_STREQ(buf, "C:\\");
    ULONG len = 3;
    EXPECT_FALSE(PrfQueryProfileData(h, "Paths", "Include", buf, &len)); // did not fit whole
    EXPECT_EQ(len, 3u);
    EXPECT_EQ(PrfQueryProfileString(h, "No", "Such", nullptr, buf, sizeof buf), 0u);
    PrfCloseProfile(h);
}

TEST_F(ProfileFile, HandlesAreCheckedNumbers) {
    EXPECT_FALSE(PrfWriteProfileString(12345, "a", "k", "v"));
    EXPECT_FALSE(PrfCloseProfile(12345));
    HINI h = PrfOpenProfile(0, ini.c_str());
    ASSERT_NE(h, NULLHANDLE);
    ASSERT_TRUE(PrfCloseProfile(h));
    EXPECT_FALSE(PrfCloseProfile(h)); // gone after its close
    EXPECT_FALSE(PrfWriteProfileString(h, "a", "k", "v"));
}

// Two write handles of one process on one profile share its lock instead of waiting for each
// other; they stay independent, and the last close wins.
TEST_F(ProfileFile, WriteHandlesOfOneProcessShareTheLock) {
    ::setenv("QUELT_PROFILE_WAIT", "0", 1); // a handle waiting for its own process fails at once
    HINI first = PrfOpenProfile(0, ini.c_str());
    HINI second = PrfOpenProfile(0, ini.c_str());
    ASSERT_NE(first, NULLHANDLE);
    ASSERT_NE(second, NULLHANDLE);
    PrfWriteProfileString(first, "A", "k", "first");
    PrfWriteProfileString(second, "B", "k", "second");
    ASSERT_TRUE(PrfCloseProfile(second));
    ASSERT_TRUE(PrfCloseProfile(first));
    HINI again = PrfOpenProfile(0, ini.c_str()); // the lock went with the last handle
    ::unsetenv("QUELT_PROFILE_WAIT");
    ASSERT_NE(again, NULLHANDLE);
    EXPECT_EQ(str(again, "A", "k"), "first");
    EXPECT_EQ(str(again, "B", "k"), "<none>");
    PrfCloseProfile(again);
}

// A new profile named two ways in one process is one profile: the second handle shares the
// first one's lock instead of waiting for it. A relative name of a new profile keeps naming the
// file it named at the open when the process changes its directory before the close.
TEST_F(ProfileFile, EverySpellingOfANewProfileIsOneFile) {
    fs::create_directory(dir / "sub");
    fs::create_directory_symlink(dir.path(), dir / "alias");
    const std::string spellings[] = {dir / "./test.ini", dir / "sub/../test.ini",
                                     dir / "alias/test.ini", "test.ini"};
    const fs::path home = fs::current_path();
    ::setenv("QUELT_PROFILE_WAIT", "0", 1);
    for (const std::string &other : spellings) {
        fs::current_path(dir.path());
        HINI first = PrfOpenProfile(0, ini.c_str());
        HINI second = PrfOpenProfile(0, other.c_str());
        fs::current_path(home);
        EXPECT_NE(second, NULLHANDLE) << other;
        PrfWriteProfileString(second, "A", "k", "v");
        EXPECT_TRUE(PrfCloseProfile(first));
        EXPECT_TRUE(PrfCloseProfile(second)) << other;
        EXPECT_EQ(strayFiles(dir.path(), {"test.ini", "sub", "alias"}), std::vector<std::string>{})
            << other;
        HINI h = PrfOpenProfile(0, ini.c_str());
        EXPECT_EQ(str(h, "A", "k"), "v") << other;
        PrfCloseProfile(h);
        fs::remove(ini);
    }
    ::unsetenv("QUELT_PROFILE_WAIT");
}

// A writer names two files beside the profile: .NAME.lock and, at each rewrite,
// .NAME.tmp-XXXXXX. A file name that leaves them no room is refused at the open with that
// reason, before anything is written or made beside it; it can still be read.
TEST_F(ProfileFile, FileNamesNearTheLimit) {
    const long max = ::pathconf(dir.path().c_str(), _PC_NAME_MAX);
    ASSERT_GT(max, 12);
    const size_t longest = size_t(max) - 12; // 12: the dot and ".tmp-XXXXXX"
    const struct {
        size_t length;
        const char *reason; // "" when it is written
    } cases[] = {
        {longest, ""},
        {longest + 1, "too long for a profile to be written"},
        {size_t(max), "too long for a profile to be written"},
        {size_t(max) + 1, "File name too long"},
    };
    for (const auto &c : cases) {
        const std::string name = dir / std::string(c.length, 'p');
        for (bool exists : {false, true}) {
            if (exists && c.length > size_t(max)) continue; // no such file can be
            if (exists) writeFile(name, kEmpty);
            char why[512] = "";
            HINI h = PmOpenProfile(0, name.c_str(), PRF_OPEN_WRITE, why, sizeof why);
            if (*c.reason) {
                EXPECT_EQ(h, NULLHANDLE) << c.length;
                EXPECT_NE(std::string(why).find(c.reason), std::string::npos) << why;
                EXPECT_EQ(strayFiles(dir.path(), {}).size(), exists ? 1u : 0u) << c.length;
                if (exists) {
                    EXPECT_EQ(openError(name), "") << c.length;
                }
            } else {
                ASSERT_NE(h, NULLHANDLE) << why;
                EXPECT_TRUE(PrfWriteProfileString(h, "A", "k", "v"));
                EXPECT_TRUE(PmCloseProfile(h, why, sizeof why)) << why;
            }
            std::error_code ec;
            for (auto &e : fs::directory_iterator(dir.path()))
                fs::remove(e.path(), ec);
        }
    }
}

TEST_F(ProfileFile, ReadOnlyOpenRefusesWritesAndNeverCreates) {
    char why[256];
    EXPECT_EQ(PmOpenProfile(0, ini.c_str(), PRF_OPEN_READONLY, why, sizeof why), NULLHANDLE);
    EXPECT_NE(std::string(why).find("No such file"), std::string::npos) << why;
    EXPECT_FALSE(fs::exists(ini));
    writeFile(ini, kSmall);
    HINI h = PmOpenProfile(0, ini.c_str(), PRF_OPEN_READONLY, why, sizeof why);
    ASSERT_NE(h, NULLHANDLE);
    EXPECT_FALSE(PrfWriteProfileString(h, "a", "k", "v"));
    EXPECT_TRUE(PrfCloseProfile(h));
}

TEST_F(ProfileFile, RewriteKeepsPermissionsAndLinks) {
    writeFile(ini, kSmall);
    ::chmod(ini.c_str(), 0640);
    std::string link = dir / "link.ini";
    fs::create_symlink(ini, link);
    HINI h = PrfOpenProfile(0, link.c_str());
    PrfWriteProfileString(h, "Paths", "Include", "E:\\");
    ASSERT_TRUE(PrfCloseProfile(h));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::status(ini).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    h = PrfOpenProfile(0, ini.c_str());
    EXPECT_EQ(str(h, "Paths", "Include"), "E:\\");
    PrfCloseProfile(h);
}

TEST_F(ProfileFile, NoFileWhereNoneCanBeCreated) {
    char why[256];
    std::string missing = dir / "no/such/dir/x.ini";
    EXPECT_EQ(PmOpenProfile(0, missing.c_str(), PRF_OPEN_WRITE, why, sizeof why), NULLHANDLE);
    EXPECT_NE(std::string(why).find("cannot create"), std::string::npos) << why;
    EXPECT_EQ(PrfOpenProfile(0, dir.path().c_str()), NULLHANDLE); // a directory
}

// Opens path for writing with no file descriptor left to the process, and prints what the
// open answered; run in a child, whose limit it lowers. A profile beside it is written first:
// the undefined behaviour sanitizer looks at a type it meets for the first time through a
// pipe of its own, which it could not make later.
void openWithoutDescriptors(const std::string &path) {
    HINI first = PrfOpenProfile(0, (path + ".first").c_str());
    if (first) PrfCloseProfile(first);
    int next = ::open("/dev/null", O_RDONLY); // the lowest free descriptor
    ::close(next);
    rlimit lim{};
    ::getrlimit(RLIMIT_NOFILE, &lim);
    lim.rlim_cur = rlim_t(next);
    ::setrlimit(RLIMIT_NOFILE, &lim);
    char why[512] = "";
    HINI h = PmOpenProfile(0, path.c_str(), PRF_OPEN_WRITE, why, sizeof why);
    std::fprintf(stderr, "[%s]\n", h ? "opened" : why);
    std::_Exit(0);
}

// A lock file that cannot be made for a reason other than the directory's permissions (here
// too many open files; no space or inodes left alike) is named with that reason; the
// profile is named only when it is the profile that cannot be made.
TEST_F(ProfileFile, ALockFileThatCannotBeMadeIsNamed) {
    struct Case {
        bool profile, lock;  // which of them exist already
        std::string message; // a regular expression
    };
    const std::string lock = "/\\.test\\.ini\\.lock: Too many open files\\]";
    const Case cases[] = {
        {true, false, "\\[cannot create the lock file .*" + lock},
        {true, true, "\\[cannot open the lock file .*" + lock},
        {false, false, "\\[cannot create .*/test\\.ini: Too many open files\\]"},
    };
    const std::string lockFile = dir / ".test.ini.lock";
    for (const Case &c : cases) {
        fs::remove(ini);
        fs::remove(lockFile);
        if (c.profile) writeFile(ini, kEmpty);
        if (c.lock) writeFile(lockFile, "");
        EXPECT_EXIT(openWithoutDescriptors(ini), ::testing::ExitedWithCode(0), c.message)
            << c.profile << c.lock;
        EXPECT_EQ(fs::exists(ini), c.profile);
    }
}

// Paths that hold no profile file and cannot be given one are refused with their reason, and
// nothing is created through them.
TEST_F(ProfileFile, RefusesLinksThatLeadNowhere) {
    fs::create_symlink("loop.ini", dir / "loop.ini");
    fs::create_symlink("missing.ini", dir / "dangling.ini");
    const std::pair<const char *, const char *> cases[] = {
        {"loop.ini", "symbolic links"},
        {"dangling.ini", "symbolic link to a missing file"},
    };
    for (const auto &[name, reason] : cases) {
        char why[256] = "";
        EXPECT_EQ(PmOpenProfile(0, (dir / name).c_str(), PRF_OPEN_WRITE, why, sizeof why),
                  NULLHANDLE)
            << name;
        EXPECT_NE(std::string(why).find(reason), std::string::npos) << why;
    }
    // A reader is told it cannot open what it only reads.
    char why[256] = "";
    EXPECT_EQ(PmOpenProfile(0, (dir / "dangling.ini").c_str(), PRF_OPEN_READONLY, why, sizeof why),
              NULLHANDLE);
    EXPECT_NE(std::string(why).find("cannot open "), std::string::npos) << why;
    EXPECT_FALSE(fs::exists(dir / "missing.ini"));
}

} // namespace
