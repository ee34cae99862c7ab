// dos_names_test.cpp - DOS spellings resolved to the host files they name,
// over a real directory tree. (tests/vmgate/dos checks the alias rule against
// DOSBox itself.)
#include "dos_names.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace dosnames;

namespace {

// Each test gets its own directory tree on disk and runs with the tree's `work` as the current
// directory. That is why expected results such as "src/main.c" are relative. The current directory
// belongs to the whole process, so these tests must not run on parallel threads.
class DosNames : public ::testing::Test {
  protected:
    fs::path root, old;

    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "dosnames.XXXXXX").string();
        // mkdtemp writes the unique name over the X's in place, so it needs the string's own
        // buffer. `root` is set only after this succeeds, and TearDown relies on that.
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        root = templ;
        for (const char *f : {"work/src/main.c", "work/src/longfilename.c",
                              "work/src/longfileother.c", "work/inc/defs.h", "work/dup/A.c",
                              "work/dup/a.c", "work/Sub Dir/x.c", "c600/include/stdio.h"}) {
            fs::create_directories((root / f).parent_path());
            // Each file holds its own relative path. The temporary stream closes at the end of the
            // statement, so the file is complete before a test looks at it.
            std::ofstream(root / f) << f;
        }
        // Saved before the change of directory, so that TearDown can go back.
        old = fs::current_path();
        fs::current_path(root / "work");
    }
    void TearDown() override {
        // An empty root means no directory was made. Going on would call current_path with an
        // empty `old`, which throws.
        if (root.empty()) return;
        // Leaves the tree before it is deleted, so that the process does not stay in a directory
        // that no longer exists.
        fs::current_path(old);
        fs::remove_all(root);
    }

    // What `name` resolves to, "-" for nothing.
    std::string resolve(const std::string &name, const std::string &mapText = "") {
        DriveMap map;
        EXPECT_TRUE(parse_drive_map(mapText, map, nullptr));
        char out[PATH_MAX];
        return resolve_dos_name(name, map, out, sizeof out) ? std::string(out) : "-";
    }

    std::map<std::string, std::string> shortNames(const fs::path &dir) {
        std::map<std::string, std::string> m;
        // A lambda without captures converts to the plain function pointer taken here, so the
        // result map travels through the void pointer instead.
        EXPECT_TRUE(dosbox_short_names(
            dir.c_str(),
            [](void *c, const char *name, const char *shortName) {
                (*static_cast<std::map<std::string, std::string> *>(c))[name] = shortName;
            },
            &m));
        return m;
    }
};

// A drive's directory is also the limit for "..": with C=src, "C:\..\INC\DEFS.H" stays inside src,
// finds no INC there and gives "-". In `dup`, which holds A.c and a.c, the spelling "a.c" is exact
// and wins, while "A.C" equals neither and fits both, so it gives nothing.
TEST_F(DosNames, SpellingsOfOneFileResolveToIt) {
    std::string c600 = (root / "c600").string();
    struct Case {
        const char *name;
        std::string map, want;
    } cases[] = {
        {"SRC\\MAIN.C", "", "src/main.c"},
        {"src/main.c", "", "src/main.c"},
        {"C:\\SRC\\MAIN.C", "", "src/main.c"},
        {"c:src\\Main.C", "", "src/main.c"},
        {"\\src\\main.c", "", "src/main.c"},
        {"c:\\inc\\defs.h", "", "inc/defs.h"},
        {"SRC\\..\\INC\\.\\DEFS.H", "", "inc/defs.h"},
        {"..\\..\\INC\\DEFS.H", "", "inc/defs.h"}, // ".." stops at the drive's root
        {"SUBDIR~1\\X.C", "", "Sub Dir/x.c"},
        {"dup\\a.c", "", "dup/a.c"}, // the exact name first
        {"E:\\INCLUDE\\STDIO.H", "E=" + c600, c600 + "/include/stdio.h"},
        {"MAIN.C", "C=src", "src/main.c"}, // names count from C:
        {"C:\\..\\INC\\DEFS.H", "C=src", "-"},
        // Nothing: two entries match ignoring case, a drive not in the map,
        // directories, missing files, a directory taken for a file.
        {"DUP\\A.C", "", "-"},
        {"E:\\INCLUDE\\STDIO.H", "", "-"},
        {"SRC", "", "-"},
        {"C:\\", "", "-"},
        {"SRC\\NOPE.C", "", "-"},
        {"SRC\\MAIN.C\\X", "", "-"},
        {"SRC\\MAIN~1.C", "", "-"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " with map " + c.map);
        EXPECT_EQ(resolve(c.name, c.map), c.want);
    }
}

TEST_F(DosNames, AliasesNameTheLongNamesDosboxGivesThem) {
    // Which of the two gets ~1 follows the order the directory is read in.
    auto shorts = shortNames(root / "work" / "src");
    // Stops here on a wrong count, because operator[] below would add an empty entry for a missing
    // name and blur the failure.
    ASSERT_EQ(shorts.size(), 3u);
    EXPECT_EQ(shorts["main.c"], "MAIN.C");
    std::string one = shorts["longfilename.c"], two = shorts["longfileother.c"];
    EXPECT_TRUE((one == "LONGFI~1.C" && two == "LONGFI~2.C") ||
                (one == "LONGFI~2.C" && two == "LONGFI~1.C"))
        << one << " " << two;
    EXPECT_EQ(resolve("src\\" + one), "src/longfilename.c");
    EXPECT_EQ(resolve("SRC\\" + two), "src/longfileother.c");
    // Only two names in the directory share the stem LONGFI, so the number 3 is never given out.
    EXPECT_EQ(resolve("src\\longfi~3.c"), "-");
}

// A blank is dropped and the name then gets a number ("a b.c" becomes AB~1.C). With several dots
// the last part is the extension ("x.tar.gz" becomes X~1.GZ).
TEST_F(DosNames, ShortNamesOfNamesThatAreNo83Names) {
    fs::path dir = root / "forms";
    fs::create_directories(dir);
    for (const char *f : {"a b.c", "x.tar.gz", ".bashrc", "c.", "ab.c.d", "Main.c", "READ.ME"})
        std::ofstream(dir / f).flush();
    auto shorts = shortNames(dir);
    std::map<std::string, std::string> want = {
        {"a b.c", "AB~1.C"},  {"x.tar.gz", "X~1.GZ"}, {".bashrc", "BASHRC~1"}, {"c.", "C"},
        {"ab.c.d", "AB.C.D"}, {"Main.c", "MAIN.C"},   {"READ.ME", "READ.ME"},
    };
    // Comparing whole maps also catches an entry that is missing or one too many, such as "." or
    // "..".
    EXPECT_EQ(shorts, want);
}

// The result "src/main.c" has 10 characters and needs 11 bytes with its terminating null. A buffer
// of 8 is refused rather than filled with a cut path, and one of exactly 11 is enough.
TEST_F(DosNames, APathThatDoesNotFitIsNone) {
    DriveMap map;
    char out[8];
    EXPECT_FALSE(resolve_dos_name("SRC\\MAIN.C", map, out, sizeof out));
    char fits[11];
    EXPECT_TRUE(resolve_dos_name("SRC\\MAIN.C", map, fits, sizeof fits));
    EXPECT_STREQ(fits, "src/main.c");
}

} // namespace
