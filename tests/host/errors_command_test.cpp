// errors_command_test.cpp - `quelt errors` run as a program on logs in a
// temporary directory: the FILE:LINE: TEXT listing, the JSON object, seeding,
// selection, exit statuses, the basic build, and logs longer than one list.
#include "program_run.h"
#include "work_dir.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// Runs quelt in the current directory; args are passed to the shell as given.
Ran quelt(const std::string &args) {
    return runShell(std::string("'") + QUELT_BIN + "' " + args);
}

const char *const LOG = "Quelt C Compiler Version 1.00 (16-bit)\n"
                        "cl -c -AL src/main.c\n"
                        "src/main.c(12) : error C2065: 'x' : undeclared identifier\n"
                        "src/my util.c(7) : warning C4101: 'i' : unreferenced local variable\n"
                        "gone.c(3) : fatal error C1083: Cannot open include file\n"
                        "src/main.c(40): error C2143: syntax error\n";

class ErrorsCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.file("src/main.c");
        dir.file("src/my util.c");
        dir.file("build.log", LOG);
    }
    // The global options that load a copy of the library from a path
    // holding "(", which no line the parser takes can name.
    static std::string libraryInParentheses() {
        std::filesystem::create_directories("lib(copy)");
        std::filesystem::copy_file(
            std::filesystem::path(QUELT_BIN).parent_path() / "libqueltopt.so",
            "lib(copy)/libqueltopt.so", std::filesystem::copy_options::skip_existing);
        return "--library 'lib(copy)/libqueltopt.so' ";
    }
    WorkDir dir;
};

TEST_F(ErrorsCommand, ListsEachTaggedLineAsFileLineText) {
    Ran r = quelt("errors build.log");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "src/main.c:12: error C2065: 'x' : undeclared identifier\n"
                     "src/my util.c:7: warning C4101: 'i' : unreferenced local variable\n"
                     "src/main.c:40: error C2143: syntax error\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(ErrorsCommand, JsonShowsWhatTheWorkbenchReceives) {
    Ran r = quelt("errors --json build.log");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "{\"result\":0,\"start\":0,\"end\":6,\"current\":0,"
                     "\"files\":[\"src/main.c\",\"src/my util.c\"],"
                     "\"tags\":[null,null,12,16777223,null,40],"
                     "\"columns\":[null,null,null,null,null,null],"
                     "\"severities\":[null,null,\"error\",\"warning\",null,\"error\"],"
                     "\"codes\":[null,null,\"C2065\",\"C4101\",null,\"C2143\"]}\n");
}

TEST_F(ErrorsCommand, ReadsStandardInputWithCrLfLineBreaks) {
    dir.file("dos.log", "src/main.c(1) : a\r\nsrc/main.c(2) : b\r\n");
    Ran r = quelt("errors - < dos.log");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "src/main.c:1: a\nsrc/main.c:2: b\n");
}

TEST_F(ErrorsCommand, SeedsTheFileNameList) {
    dir.file("names.txt", "other.c\nsrc/my util.c\n");
    Ran r = quelt("errors --json --files names.txt --select 3 build.log");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "{\"result\":0,\"start\":0,\"end\":6,\"current\":1,"
                     "\"files\":[\"other.c\",\"src/my util.c\",\"src/main.c\"],"
                     "\"tags\":[null,null,33554444,16777223,null,33554472],"
                     "\"columns\":[null,null,null,null,null,null],"
                     "\"severities\":[null,null,\"error\",\"warning\",null,\"error\"],"
                     "\"codes\":[null,null,\"C2065\",\"C4101\",null,\"C2143\"]}\n");
}

TEST_F(ErrorsCommand, ExitStatusTellsWhatWentWrong) {
    struct Case {
        const char *args;
        int status;
        const char *out;
        const char *err; // part of the message
    };
    dir.file("empty.log", "");
    const Case cases[] = {
        {"errors --select 4 --json build.log", 1,
         "{\"result\":1,\"start\":null,\"end\":null,\"current\":null,\"files\":[],"
         "\"tags\":[null,null,null,null,null,null],\"columns\":[null,null,null,null,null,null],"
         "\"severities\":[null,null,null,null,null,null],"
         "\"codes\":[null,null,null,null,null,null]}\n",
         "the selected line is not a message naming an existing file"},
        {"errors --select 4 build.log", 1, "", "not a message naming an existing file"},
        {"errors --select 6 build.log", 2, "",
         "--select 6: the log has 6 lines (see quelt errors --help)"},
        {"errors empty.log", 1, "", "the log is empty"},
        {"errors missing.log", 3, "", "cannot read missing.log"},
        {"errors --files missing.txt build.log", 3, "", "cannot read missing.txt"},
        {"--basic errors build.log", 5, "", "has no error-line parser (PARSEERROR)"},
        {"errors --dos-names --drives 'C=.;c=/x' build.log", 2, "",
         "quelt errors: --drives: drive C: is named twice"},
        {"errors --drives C=. build.log", 2, "", "--drives requires --dos-names"},
        {"errors --forms some build.log", 2, "", "--forms"},
    };
    for (const Case &c : cases) {
        Ran r = quelt(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.out, c.out) << c.args;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << ": " << r.err;
    }
}

TEST_F(ErrorsCommand, EscapesNamesInJson) {
    dir.file("q\"uote\\d.c");
    dir.file("lat\xE9.c"); // not UTF-8
    dir.file("grün.c");
    dir.file("odd.log", "q\"uote\\d.c(1) : x\nlat\xE9.c(2) : x\ngrün.c(3) : x\n");
    Ran r = quelt("errors --json odd.log");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"files\":[\"q\\\"uote\\\\d.c\",\"lat\\u00e9.c\",\"grün.c\"]"),
              std::string::npos)
        << r.out;
}

// The default selection is the first line the parser recognises: a first
// message whose file name leaves no room, within the 289 characters the
// parser reads, for "(LINE):" is passed over.
TEST_F(ErrorsCommand, SelectsTheFirstRecognisableLineByDefault) {
    struct Case {
        size_t nameLength;
        const char *out;
    };
    const Case cases[] = {
        {285, "LONG:1: first\nsrc/main.c:3: second\n"}, // "NAME(1) :" ends at 289
        {286, "src/main.c:3: second\n"},
        {289, "src/main.c:3: second\n"},
    };
    for (const Case &c : cases) {
        // Two directory levels: a single name may not be this long.
        std::string name = std::string(200, 'd') + "/";
        name += std::string(c.nameLength - name.size() - 2, 'f') + ".c";
        dir.file(name);
        dir.file("long.log", name + "(1):first\nsrc/main.c(3) : second\n");
        Ran r = quelt("errors long.log");
        EXPECT_EQ(r.status, 0) << c.nameLength << ": " << r.err;
        std::string out = c.out;
        if (out.compare(0, 4, "LONG") == 0) out.replace(0, 4, name);
        EXPECT_EQ(r.out, out) << c.nameLength;
    }
}

// The default selection is found wherever the first message stands, behind
// any number of lines that name existing files but are no messages, and
// whatever the path of the library the parser is asked through (one holding
// "(" cannot be named in a line the parser takes).
TEST_F(ErrorsCommand, FindsTheFirstMessageBehindManyLinesNamingFiles) {
    const std::string libraries[] = {"", libraryInParentheses()};
    for (size_t before : {size_t(0), size_t(700), size_t(40000)}) {
        std::string log;
        for (size_t i = 0; i < before; ++i)
            log += "src/main.c(" + std::to_string(i) + ") no message\n";
        log += "src/my util.c(7) : first\nsrc/main.c(3) : second\n";
        dir.file("names.log", log);
        for (const std::string &library : libraries) {
            std::string args = library + "errors --json names.log";
            Ran r = quelt(args);
            EXPECT_EQ(r.status, 0) << args << " " << before << ": " << r.err;
            EXPECT_EQ(r.out.substr(0, r.out.find(",\"tags\"")),
                      "{\"result\":0,\"start\":0,\"end\":" + std::to_string(before + 2) +
                          ",\"current\":0,\"files\":[\"src/my util.c\",\"src/main.c\"]")
                << args << " " << before;
        }
    }
}

// File names past position 32767 of the file-name list are read back right,
// past 65535 too: seeded ones and those the parser appended.
TEST_F(ErrorsCommand, JsonGivesEveryFileNameOfALongList) {
    struct Case {
        size_t seeded;
        int status;
        std::vector<std::string> appended;
    };
    const Case cases[] = {
        {40000, 0, {"src/main.c", "src/my util.c"}},
        // The selected line's position does not fit *usCurrentFile: result 1,
        // its name appended all the same.
        {65538, 1, {"src/main.c"}},
    };
    for (const Case &c : cases) {
        std::string seed, files;
        for (size_t i = 0; i < c.seeded; ++i) {
            seed += "n" + std::to_string(i) + "\n";
            files += (i ? ",\"n" : "\"n") + std::to_string(i) + "\"";
        }
        for (const std::string &a : c.appended)
            files += ",\"" + a + "\"";
        dir.file("seed.txt", seed);
        for (const std::string &library : {std::string(), libraryInParentheses()}) {
            Ran r = quelt(library + "errors --json --select 2 --files seed.txt build.log");
            EXPECT_EQ(r.status, c.status) << library << c.seeded << ": " << r.err;
            EXPECT_NE(r.out.find("\"files\":[" + files + "],"), std::string::npos)
                << library << c.seeded << ": "
                << r.out.substr(r.out.size() - std::min<size_t>(r.out.size(), 200));
        }
    }
}

// A log longer than one list window: the lines spread over several lists
// must come out as one list would give them.
TEST_F(ErrorsCommand, ALogLongerThanAListIsHandledAsOne) {
    const size_t count = 70000;
    std::vector<std::string> lines(count, "other output (none)");
    struct Named {
        size_t at;
        const char *file;
    };
    const Named named[] = {{100, "up2.c"},   {32766, "edge.c"}, {32767, "edge2.c"},
                           {39000, "up1.c"}, {40000, "sel.c"},  {65534, "down1.c"},
                           {65535, "up1.c"}, {69999, "down2.c"}};
    for (const Named &n : named) {
        dir.file(n.file);
        lines[n.at] = std::string(n.file) + "(" + std::to_string(n.at % 1000) + ") : x";
    }
    std::string log;
    for (const std::string &l : lines)
        log += l + "\n";
    dir.file("long.log", log);

    Ran r = quelt("errors --json --select 40000 long.log");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("{\"result\":0,\"start\":0,\"end\":70000,\"current\":0,"
                         "\"files\":[\"sel.c\",\"up1.c\",\"edge2.c\",\"edge.c\",\"up2.c\","
                         "\"down1.c\",\"down2.c\"],\"tags\":["),
              std::string::npos)
        << r.out.substr(0, 300);
    // Tags of the named lines, every other line untagged.
    std::vector<std::string> tags;
    std::string list = r.out.substr(r.out.find("\"tags\":[") + 8);
    std::stringstream s(list.substr(0, list.find(']')));
    for (std::string t; std::getline(s, t, ',');)
        tags.push_back(t);
    ASSERT_EQ(tags.size(), count);
    const unsigned position[] = {4, 3, 2, 1, 0, 5, 1, 6};
    size_t tagged = 0;
    for (size_t k = 0; k < std::size(named); ++k) {
        EXPECT_EQ(tags[named[k].at], std::to_string(named[k].at % 1000 + (position[k] << 24)))
            << named[k].at;
    }
    for (const std::string &t : tags)
        tagged += t != "null";
    EXPECT_EQ(tagged, std::size(named));

    Ran text = quelt("errors long.log");
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out.substr(0, 14), "up2.c:100: x\ne");
}

// Over several lists the order of the passes must still be the one list's:
// every line above the selected one, up to the first, before any line below
// it, also the lines below it in the selected line's own list.
TEST_F(ErrorsCommand, ALongLogHandlesAllLinesAboveBeforeAnyBelow) {
    struct Named {
        size_t at;
        const char *file;
    };
    struct Case {
        size_t count, select;
        std::vector<Named> named;
        const char *files; // the file-name list after the call
    };
    const Case cases[] = {
        {40000, 33000, {{100, "a.c"}, {33000, "s.c"}, {34000, "b.c"}}, "\"s.c\",\"a.c\",\"b.c\""},
        {40000, 33000, {{32766, "a.c"}, {33000, "s.c"}, {33001, "b.c"}}, "\"s.c\",\"a.c\",\"b.c\""},
        {70000,
         65533,
         {{0, "a.c"}, {65533, "s.c"}, {65534, "b.c"}, {40000, "c.c"}},
         "\"s.c\",\"c.c\",\"a.c\",\"b.c\""},
        {70000,
         100,
         {{100, "s.c"}, {0, "a.c"}, {200, "b.c"}, {40000, "c.c"}},
         "\"s.c\",\"a.c\",\"b.c\",\"c.c\""},
    };
    for (const Case &c : cases) {
        std::vector<std::string> lines(c.count, "other output");
        for (const Named &n : c.named) {
            dir.file(n.file);
            lines[n.at] = std::string(n.file) + "(" + std::to_string(n.at % 1000) + ") : x";
        }
        std::string log;
        for (const std::string &l : lines)
            log += l + "\n";
        dir.file("long.log", log);
        Ran r = quelt("errors --json --select " + std::to_string(c.select) + " long.log");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(std::string("\"files\":[") + c.files + "]"), std::string::npos)
            << c.select << ": " << r.out.substr(0, 120);
        // Each named line's tag holds its name's position in that list.
        std::string list = r.out.substr(r.out.find("\"tags\":[") + 8);
        std::vector<std::string> tags;
        std::stringstream s(list.substr(0, list.find(']')));
        for (std::string t; std::getline(s, t, ',');)
            tags.push_back(t);
        ASSERT_EQ(tags.size(), c.count);
        std::string names = c.files;
        for (const Named &n : c.named) {
            size_t at = names.find(std::string("\"") + n.file + "\"");
            unsigned position = unsigned(std::count(names.begin(), names.begin() + at, ','));
            EXPECT_EQ(tags[n.at], std::to_string(n.at % 1000 + (position << 24)))
                << c.select << " line " << n.at;
        }
    }
}
} // namespace

// A tag holds a file's position in 8 bits, yet every message of a log naming
// 300 files is listed: the lines of the files past the 256th are tagged in
// lists of their own, and the JSON gives each line's place in the whole
// file-name list (in order of first appearance) beside its tag.
TEST_F(ErrorsCommand, ListsEveryMessageOfALogNamingThreeHundredFiles) {
    std::string log, expected;
    std::vector<int> fileOfLine;
    for (int k = 0; k < 900; ++k) {
        // Files met in the order 0, 1, ..., 299, then again out of order.
        int i = k < 300 ? k : (k * 7) % 300;
        const std::string name = "f" + std::to_string(i) + ".c";
        if (k < 300) dir.file(name);
        log += name + "(" + std::to_string(k + 1) + ") : warning " + std::to_string(k) + "\n";
        expected += name + ":" + std::to_string(k + 1) + ": warning " + std::to_string(k) + "\n";
        fileOfLine.push_back(i);
        if (k % 50 == 0) {
            log += "not a message\n";
            fileOfLine.push_back(-1);
        }
    }
    dir.file("many.log", log);
    // The full build tags the lines past the 256th file in the log's own
    // calls; a library without PARSEERROREX gets further passes: the same.
    for (std::string library : {"", "--library '" PARSER_ONLY_LIBRARY "' "}) {
        SCOPED_TRACE(library);
        Ran r = quelt(library + "errors many.log");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(r.err, "");

        Ran json = quelt(library + "errors --json many.log");
        ASSERT_EQ(json.status, 0) << json.err;
        auto array = [&](const std::string &key) {
            std::vector<std::string> items;
            size_t at = json.out.find("\"" + key + "\":[");
            if (at == std::string::npos) return items;
            std::string list = json.out.substr(at + key.size() + 4);
            std::stringstream s(list.substr(0, list.find(']')));
            for (std::string t; std::getline(s, t, ',');)
                items.push_back(t);
            return items;
        };
        std::vector<std::string> files = array("files"), tags = array("tags"), file = array("file");
        ASSERT_EQ(files.size(), 300u);
        ASSERT_EQ(tags.size(), fileOfLine.size());
        ASSERT_EQ(file.size(), fileOfLine.size());
        for (size_t line = 0; line < fileOfLine.size(); ++line) {
            const int i = fileOfLine[line];
            if (i < 0) {
                EXPECT_EQ(tags[line], "null") << line;
                EXPECT_EQ(file[line], "null") << line;
                continue;
            }
            ASSERT_EQ(files[size_t(i)], "\"f" + std::to_string(i) + ".c\"");
            EXPECT_EQ(file[line], std::to_string(i)) << line;
            // The tag names the file within 256 positions: its own list's.
            ASSERT_NE(tags[line], "null") << line;
            EXPECT_EQ(std::stoul(tags[line]) >> 24, unsigned(i % 256)) << line;
        }
    }
}

// At most 256 files: the JSON has no "file" array, as before.
TEST_F(ErrorsCommand, JsonOfAFewFilesHasNoFileArray) {
    Ran r = quelt("errors --json build.log");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("\"file\":"), std::string::npos) << r.out;
}

// A DOS program's messages name files as DOS opened them; --dos-names finds
// the Linux files, each listed once under the name that opens it.
TEST_F(ErrorsCommand, DosNamesNameTheLinuxFiles) {
    dir.file("inc/defs.h");
    dir.file("src/longfilename.c");
    dir.file("opt/include/stdio.h");
    dir.file("dos.log", "SRC\\MAIN.C(3) : error C2065: x\n"
                        "C:\\SRC\\MAIN.C(4) : error C2143: y\n"
                        "src\\LONGFI~1.C(2) : warning C4101: z\n"
                        "c:\\inc\\defs.h(7) : warning C4013: f\n"
                        "E:\\INCLUDE\\STDIO.H(9) : note: through drive E:\n"
                        "src/main.c(5) : error C2059: w\n");
    Ran plain = quelt("errors dos.log");
    EXPECT_EQ(plain.out, "src/main.c:5: error C2059: w\n");
    Ran r = quelt("errors --dos-names --drives 'E=opt' dos.log");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "src/main.c:3: error C2065: x\n"
                     "src/main.c:4: error C2143: y\n"
                     "src/longfilename.c:2: warning C4101: z\n"
                     "inc/defs.h:7: warning C4013: f\n"
                     "opt/include/stdio.h:9: note: through drive E:\n"
                     "src/main.c:5: error C2059: w\n");
    // The map defaults to VMGATE_DOS_DRIVES; without it, no drive E:.
    Ran none = runShell("env -u VMGATE_DOS_DRIVES '" + std::string(QUELT_BIN) +
                        "' errors --dos-names --json dos.log");
    EXPECT_NE(none.out.find("\"files\":[\"src/main.c\",\"src/longfilename.c\",\"inc/defs.h\"]"),
              std::string::npos)
        << none.out;
    Ran named = runShell("VMGATE_DOS_DRIVES=E=opt '" + std::string(QUELT_BIN) +
                         "' errors --dos-names dos.log");
    EXPECT_EQ(named.out, r.out) << named.err;
}

// The forms of today's tools: their columns, severities and codes.
TEST_F(ErrorsCommand, FormsAllTakesTheMessagesOfTodaysTools) {
    dir.file("src/prog.asm");
    dir.file("new.log", "src/prog.asm:3: error: label or instruction expected\n"
                        "src/main.c:25.13: error: bad expression\n"
                        "src/main.c:6:2: warning: unused [-Wunused]\n"
                        "src/prog.asm(4) : warning: byte data exceeds bounds\n"
                        "src/main.c(8,5) : error C2143: syntax error\n");
    Ran part = quelt("errors new.log");
    EXPECT_EQ(part.out, "src/prog.asm:4: warning: byte data exceeds bounds\n");
    Ran r = quelt("errors --forms all new.log");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "src/prog.asm:3: error: label or instruction expected\n"
                     "src/main.c:25:13: error: bad expression\n"
                     "src/main.c:6:2: warning: unused [-Wunused]\n"
                     "src/prog.asm:4: warning: byte data exceeds bounds\n"
                     "src/main.c:8:5: error C2143: syntax error\n");
    Ran json = quelt("errors --forms all --json new.log");
    EXPECT_NE(
        json.out.find("\"columns\":[null,13,2,null,5],"
                      "\"severities\":[\"error\",\"error\",\"warning\",\"warning\",\"error\"],"
                      "\"codes\":[null,null,null,null,\"C2143\"]}"),
        std::string::npos)
        << json.out;
}

// A tool the test runs: missing, the test says so and goes without it;
// CI installs every one (scripts/setup.sh), so there a missing one fails.
bool haveTool(const std::string &program) {
    if (system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0) return true;
    if (std::getenv("CI")) ADD_FAILURE() << program << " is not installed (scripts/setup.sh)";
    std::printf("%s is not installed: not tried\n", program.c_str());
    return false;
}

// Vim reads the listing with the errorformat docs/errors.md gives (the
// line is taken from there), and with its own default one.
TEST_F(ErrorsCommand, VimJumpsToTheListedLocations) {
    if (!haveTool("vim")) GTEST_SKIP() << "vim is not installed";
    std::ifstream docs(QUELT_DOCS "/errors.md");
    std::string line, efm;
    while (std::getline(docs, line))
        if (line.rfind(":set errorformat=", 0) == 0) efm = line.substr(1);
    ASSERT_FALSE(efm.empty()) << "no :set errorformat= line in docs/errors.md";
    dir.file("efm.vim", efm + "\n");
    dir.file("new.log", "src/main.c:25.13: error: bad expression\n"
                        "src/my util.c(7) : warning C4101: i\n");
    Ran listing = quelt("errors --forms all new.log > list.txt");
    ASSERT_EQ(listing.status, 0) << listing.err;
    for (const char *setting : {"-S efm.vim", ""}) {
        SCOPED_TRACE(setting);
        std::remove("qf.txt");
        Ran vim = runShell(std::string("vim -Es -u NONE -i NONE ") + setting +
                           " -c 'cgetfile list.txt' "
                           "-c 'call writefile(map(getqflist(), "
                           "{_, e -> bufname(e.bufnr) . \"|\" . e.lnum . \"|\" . e.col . "
                           "\"|\" . trim(e.text)}), \"qf.txt\")' -c 'qa!' < /dev/null");
        std::ifstream in("qf.txt");
        std::stringstream got;
        got << in.rdbuf();
        EXPECT_EQ(got.str(), "src/main.c|25|13|error: bad expression\n"
                             "src/my util.c|7|0|warning C4101: i\n")
            << vim.err;
    }
}

// What bcc and nasm print, read as they print it.
TEST_F(ErrorsCommand, FormsAllReadsRealBccAndNasmOutput) {
    struct Tool {
        const char *program, *file, *source, *command;
        std::string out;
    } tools[] = {
        {"bcc", "bad.c", "int main()\n{\n    int x = ;\n    return y;\n}\n", "bcc -Md -c bad.c",
         "bad.c:3:13: error: bad expression\n"
         "bad.c:4:10: error: need ';'\n"
         "bad.c:4:13: error: y undeclared\n"},
        {"bcc", "inc.c", "int x;\n#include \"nodefs.h\"\n", "bcc -Md -c inc.c",
         "inc.c:3: error: Cannot open include file\n"}, // bcc's preprocessor says 3
        {"nasm", "bad.asm", "org 100h\n  mov ax, bx cx\n", "nasm -f bin -o bad.com bad.asm",
         "bad.asm:2: error: comma, colon, decorator or end of line expected after operand\n"},
        {"nasm", "bad.asm", "org 100h\n  mov ax, bx cx\n", "nasm -Xvc -f bin -o bad.com bad.asm",
         "bad.asm:2: error: comma, colon, decorator or end of line expected after operand\n"},
    };
    for (const Tool &t : tools) {
        SCOPED_TRACE(t.command);
        if (!haveTool(t.program)) continue;
        dir.file(t.file, t.source);
        Ran r =
            runShell(std::string(t.command) + " 2>&1 | '" + QUELT_BIN + "' errors --forms all -");
        EXPECT_EQ(r.out, t.out) << r.err;
    }
}
