// drive_map_test.cpp - the drive map's text and a session's whole map.
#include "drive_map.h"

#include <gtest/gtest.h>

#include <string>

using namespace dosnames;

namespace {

// Directories are stored by letter, counted from 'A', so C: is index 2. Empty entries, as between
// ";;" or after the last semicolon, are skipped.
TEST(DriveMap, EntriesNameTheirDrives) {
    DriveMap map;
    ASSERT_TRUE(parse_drive_map("C=.;e=/opt/c600;;A=my dir/x;", map, nullptr));
    EXPECT_EQ(map.dir['C' - 'A'], ".");
    EXPECT_EQ(map.dir['E' - 'A'], "/opt/c600"); // lower-case letters name the drive too
    EXPECT_EQ(map.dir['A' - 'A'], "my dir/x");  // blanks belong to the directory
    EXPECT_TRUE(map.dir['D' - 'A'].empty());
    // Parsing into a map that is already filled replaces its contents: the C: entry from the text
    // above must be gone.
    ASSERT_TRUE(parse_drive_map("", map, nullptr));
    EXPECT_TRUE(map.dir['C' - 'A'].empty());
}

// Letters are compared without regard to case, so "c=/b" clashes with "C=." and the message shows
// the capital. The message begins with the setting's name that the caller passes to describe().
TEST(DriveMap, TextsThatAreNoMapAreRefusedWithOneLine) {
    struct Case {
        const char *text, *message;
    } cases[] = {
        {"C=.;E=/a;c=/b", "VMGATE_DOS_DRIVES: drive C: is named twice"},
        {"R=/tmp", "VMGATE_DOS_DRIVES: drive R: is the session's own and cannot be named"},
        {"z=/tmp", "VMGATE_DOS_DRIVES: drive Z: is DOSBox's own and cannot be named"},
        {"C:=/tmp", "VMGATE_DOS_DRIVES: \"C:=/tmp\" is not a drive LETTER=DIRECTORY (as in "
                    "C=.;E=/opt/c600)"},
        {"C=", "VMGATE_DOS_DRIVES: \"C=\" is not a drive LETTER=DIRECTORY (as in C=.;E=/opt/c600)"},
        {"/opt/c600", "VMGATE_DOS_DRIVES: \"/opt/c600\" is not a drive LETTER=DIRECTORY (as in "
                      "C=.;E=/opt/c600)"},
        {"1=/x", "VMGATE_DOS_DRIVES: \"1=/x\" is not a drive LETTER=DIRECTORY (as in "
                 "C=.;E=/opt/c600)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        DriveMap map;
        MapProblem problem;
        ASSERT_FALSE(parse_drive_map(c.text, map, &problem));
        EXPECT_EQ(describe(problem, "VMGATE_DOS_DRIVES"), c.message);
    }
}

// C:, D:, E: and Q: are taken, so the host directories of the path get the next free letters:
// /tools F:, /more G: and /last H:. "C:\BIN" is already a DOS path and uses no letter. The
// finished path keeps the given order and ends with Z:\.
TEST(SessionDrives, NamedLettersFirstThenThePathFromD) {
    SessionDrives s;
    std::string error;
    ASSERT_TRUE(session_drive_map("D=/inc;E=/opt/c600;Q=/q", "VMGATE_DOS_DRIVES",
                                  "/tools;C:\\BIN;/more;/last", s, error))
        << error;
    EXPECT_EQ(s.dir['C' - 'A'], "."); // C: stays the current directory
    EXPECT_EQ(s.dir['F' - 'A'], "/tools");
    EXPECT_EQ(s.dir['G' - 'A'], "/more");
    EXPECT_EQ(s.path, "F:\\;C:\\BIN;G:\\;H:\\;Z:\\");
    // The text lists drives by letter, not in the order they were given, so Q: comes last although
    // the setting names it before the path's drives exist.
    EXPECT_EQ(s.text(), "C=.;D=/inc;E=/opt/c600;F=/tools;G=/more;H=/last;Q=/q");
    // The origin records which setting a drive came from and the piece of its text, here the
    // drives setting and below the path setting.
    EXPECT_EQ(s.origin['E' - 'A'], "VMGATE_DOS_DRIVES: E=/opt/c600");
    EXPECT_EQ(s.origin['G' - 'A'], "VMGATE_DOS_PATH: /more");

    // The path's drives skip R:, the session's own.
    ASSERT_TRUE(session_drive_map("C=/src;D=/d;E=/e;F=/f;G=/g;H=/h;I=/i;J=/j;K=/k;L=/l;M=/m;"
                                  "N=/n;O=/o;P=/p;Q=/q",
                                  "VMGATE_DOS_DRIVES", "/x;/y", s, error))
        << error;
    // A named C: replaces the default ".". With C: to Q: taken and R: reserved, the first free
    // letters are S: and T:.
    EXPECT_EQ(s.dir['C' - 'A'], "/src");
    EXPECT_TRUE(s.dir['R' - 'A'].empty());
    EXPECT_EQ(s.dir['S' - 'A'], "/x");
    EXPECT_EQ(s.dir['T' - 'A'], "/y");
}

TEST(SessionDrives, SettingsThatCannotBeUsed) {
    // Builds entries for D: to Y: without R:. Together with the default C: no letter remains for
    // "/one". The table below keeps a pointer into this string, so it must not change or go away
    // while the cases run.
    std::string letters;
    for (char c = 'D'; c <= 'Y'; ++c)
        if (c != 'R') letters += std::string(1, c) + "=/" + c + ";";
    // The length in the last case is 3 for "C:\", 1000 for the X's and 4 for the added ";Z:\",
    // which makes 1007.
    struct Case {
        const char *drives;
        std::string path, message;
    } cases[] = {
        {"E=/a;E=/b", "", "--drives: drive E: is named twice"},
        {"", "C:\\%X%", "VMGATE_DOS_PATH: C:\\%X% cannot stand on a DOS PATH"},
        {letters.c_str(), "/one", "VMGATE_DOS_PATH: /one: no drive letter left"},
        {"", "C:\\" + std::string(1000, 'X'),
         "VMGATE_DOS_PATH: the DOS PATH would be 1007 characters long; DOSBox holds at most 1000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        SessionDrives s;
        std::string error;
        EXPECT_FALSE(session_drive_map(c.drives, "--drives", c.path.c_str(), s, error));
        EXPECT_EQ(error, c.message);
    }
}

} // namespace
