// parse_error_ex_test.cpp - PARSEERROREX: file names as a DOS session shows
// them, the message forms of today's 16-bit tools, the details of each line,
// and requests that cannot be used. Over real list windows and real files.
#include "dos_names.h"
#include "pmwin.h"
#include "queltopt.h"
#include "work_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

constexpr ULONG OLD = 0x00AB0000u; // no tag has this handle
constexpr uint16_t UNSET = 0xBEEF;

LONG send(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2 = 0) {
    return LONGFROMMR(WinSendMsg(h, msg, mp1, mp2));
}

constexpr ULONG tag(uint16_t line, ULONG file) {
    return line | file << 24;
}

class ParseErrorEx : public ::testing::Test {
  protected:
    WorkDir dir;
    HWND errors = 0, files = 0;
    std::vector<QUELT_LINE_DETAIL> details;
    uint16_t start = UNSET, end = UNSET, current = UNSET;

    void SetUp() override {
        for (const char *f : {"src/main.c", "src/longfilename.c", "src/longfileother.c",
                              "inc/defs.h", "dup/A.c", "dup/a.c", "prog.asm"})
            dir.file(f);
    }
    void TearDown() override {
        PmDestroyWindow(errors);
        PmDestroyWindow(files);
    }

    // Runs the parser over `lines`; the details of the first detailCount
    // lines go to `details`.
    int16_t parse(const Texts &lines, QUELT_PARSE_OPTIONS *options, const Texts &names = {},
                  LONG selected = 0, size_t detailCount = SIZE_MAX) {
        errors = PmCreateListWindow(0, 1);
        files = PmCreateListWindow(0, 2);
        for (size_t i = 0; i < lines.size(); ++i) {
            send(errors, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(lines[i].c_str()));
            send(errors, LM_SETITEMHANDLE, MPFROMSHORT(i), MPFROMLONG(OLD));
        }
        for (const std::string &n : names)
            send(files, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(n.c_str()));
        send(errors, LM_SELECTITEM, MPFROMSHORT(selected), TRUE);
        details.assign(lines.size(), QUELT_LINE_DETAIL{0xEEEE, 0xEEEE, 0xEE, 0, "old"});
        if (options) {
            options->pDetails = details.data();
            options->cDetails = uint32_t(std::min(details.size(), detailCount));
        }
        return PARSEERROREX(errors, &start, &end, files, &current, nullptr, nullptr, options);
    }
    QUELT_PARSE_OPTIONS options(uint32_t flags, const char *drives = nullptr) {
        return QUELT_PARSE_OPTIONS{sizeof(QUELT_PARSE_OPTIONS), flags, drives, nullptr, 0};
    }
    Texts texts(HWND h) {
        Texts out;
        char buf[512];
        for (LONG i = 0; i < send(h, LM_QUERYITEMCOUNT, 0); ++i) {
            send(h, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof buf), MPFROMP(buf));
            out.emplace_back(buf);
        }
        return out;
    }
    std::vector<ULONG> tags() {
        std::vector<ULONG> out;
        for (LONG i = 0; i < send(errors, LM_QUERYITEMCOUNT, 0); ++i)
            out.push_back(ULONG(send(errors, LM_QUERYITEMHANDLE, MPFROMSHORT(i))));
        return out;
    }
    // The alias DOSBox gives src/NAME.
    std::string alias(const std::string &name) {
        std::map<std::string, std::string> m;
        dosnames::dosbox_short_names(
            "src",
            [](void *c, const char *n, const char *s) {
                (*static_cast<std::map<std::string, std::string> *>(c))[n] = s;
            },
            &m);
        return m[name];
    }
};

TEST_F(ParseErrorEx, DosSpellingsNameTheFilesTheyOpened) {
    Texts log = {
        "SRC\\MAIN.C(3) : error C2065: 'x' : undeclared identifier",
        "C:\\SRC\\MAIN.C(4) : error C2143: syntax error",
        "src\\" + alias("longfileother.c") + "(2) : error C2059: x",
        "c:\\inc\\defs.h(7) : warning C4013: 'f' undefined",
        "src/main.c(5) : warning C4101: unreferenced",
        "./src/main.c(8) : note: x",
        "DUP\\A.C(1) : error: two files match ignoring case",
        "E:\\INC\\DEFS.H(9) : error: no drive E:",
    };
    QUELT_PARSE_OPTIONS o = options(QUELT_PARSE_DOS_NAMES);
    ASSERT_EQ(parse(log, &o), 0);
    // Each file once, under the name that opens it here.
    EXPECT_EQ(texts(files), (Texts{"src/main.c", "src/longfileother.c", "inc/defs.h"}));
    EXPECT_EQ(tags(), (std::vector<ULONG>{tag(3, 0), tag(4, 0), tag(2, 1), tag(7, 2), tag(5, 0),
                                          tag(8, 0), OLD, OLD}));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, log.size());

    // Without the request: only the names that open as they stand, each
    // spelling its own entry.
    TearDown();
    ASSERT_EQ(PARSEERROR(0, nullptr, nullptr, 0, nullptr, nullptr, nullptr), 1);
    ASSERT_EQ(parse(log, nullptr, {}, 4), 0);
    EXPECT_EQ(texts(files), (Texts{"src/main.c", "./src/main.c"}));

    // A drive of the map; an entry already in the list under another
    // spelling is reused.
    TearDown();
    std::string map = "E=" + (dir.path() / "inc").string();
    o = options(QUELT_PARSE_DOS_NAMES, map.c_str());
    ASSERT_EQ(parse({"E:\\DEFS.H(9) : error: x", "SRC\\MAIN.C(1) : x"}, &o, {"src//./main.c"}), 0);
    EXPECT_EQ(texts(files), (Texts{"src//./main.c", (dir.path() / "inc" / "defs.h").string()}));
    EXPECT_EQ(tags(), (std::vector<ULONG>{tag(9, 1), tag(1, 0)}));
    EXPECT_EQ(current, 1);
}

TEST_F(ParseErrorEx, FormsOfTodaysToolsWithColumnSeverityAndCode) {
    struct Case {
        std::string line;
        ULONG tag;
        uint16_t column;
        uint8_t severity;
        std::string code, text;
    } cases[] = {
        {"prog.asm(3) : error: label missing", tag(3, 0), 0, QUELT_SEVERITY_ERROR, "",
         "error: label missing"},
        {"prog.asm:4: warning: byte value exceeds bounds [-w+number-overflow]", tag(4, 0), 0,
         QUELT_SEVERITY_WARNING, "", "warning: byte value exceeds bounds [-w+number-overflow]"},
        {"prog.asm:25.13: error: bad expression", tag(25, 0), 13, QUELT_SEVERITY_ERROR, "",
         "error: bad expression"},
        {"prog.asm:5:17: fatal error: defs.h: No such file", tag(5, 0), 17, QUELT_SEVERITY_FATAL,
         "", "fatal error: defs.h: No such file"},
        {"prog.asm:6:2: note: declared here", tag(6, 0), 2, QUELT_SEVERITY_NOTE, "",
         "note: declared here"},
        {"prog.asm(7,9) : error C2065: 'x' : undeclared", tag(7, 0), 9, QUELT_SEVERITY_ERROR,
         "C2065", "error C2065: 'x' : undeclared"},
        {"prog.asm( 8 , 3 ): Error! E1011: Symbol not defined", tag(8, 0), 3, QUELT_SEVERITY_ERROR,
         "E1011", "Error! E1011: Symbol not defined"},
        {"C:\\INC\\DEFS.H:2: error: x", tag(2, 1), 0, QUELT_SEVERITY_ERROR, "", "error: x"},
        {"prog.asm:9:in expression", tag(9, 0), 0, QUELT_SEVERITY_NONE, "", "in expression"},
        {"prog.asm:10: error in expression", tag(10, 0), 0, QUELT_SEVERITY_NONE, "",
         "error in expression"},
        // Not messages: no number, a name that is no file, "line." without a column.
        {"prog.asm: error: x", OLD, 0, 0, "", ""},
        {"nope.asm:3: error: x", OLD, 0, 0, "", ""},
        {"prog.asm:3.x: error", OLD, 0, 0, "", ""},
        {"prog.asm(3,x) : error", OLD, 0, 0, "", ""},
    };
    Texts log;
    for (const Case &c : cases)
        log.push_back(c.line);
    QUELT_PARSE_OPTIONS o = options(QUELT_PARSE_FORMS | QUELT_PARSE_DOS_NAMES);
    ASSERT_EQ(parse(log, &o), 0);
    std::vector<ULONG> t = tags();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.line);
        EXPECT_EQ(t[i], c.tag);
        if (c.tag == OLD) {
            EXPECT_EQ(details[i].usColumn, 0xEEEE); // untouched
            continue;
        }
        EXPECT_EQ(details[i].usColumn, c.column);
        EXPECT_EQ(details[i].bSeverity, c.severity);
        EXPECT_EQ(details[i].szCode, c.code);
        EXPECT_EQ(c.line.substr(details[i].usText), c.text);
    }
    EXPECT_EQ(texts(files), (Texts{"prog.asm", "inc/defs.h"}));

    // Without QUELT_PARSE_FORMS only the first form is a message.
    TearDown();
    o = options(0);
    ASSERT_EQ(parse(log, &o), 0);
    t = tags();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(t[i], i == 0 ? tag(3, 0) : OLD) << cases[i].line;
}

// With QUELT_PARSE_WIDE_FILES a line naming a file at position 256 or later
// is tagged too, the position's low byte in the tag and its high byte in the
// line's detail; a line without a detail entry, or a call without the flag,
// leaves it untagged as PARSEERROR does.
TEST_F(ParseErrorEx, WideFilesPutThePositionsHighByteInTheDetail) {
    Texts names;
    for (int i = 0; i < 300; ++i)
        names.push_back("none" + std::to_string(i) + ".c");
    names[255] = "src/main.c";
    names[256] = "inc/defs.h";
    names[299] = "prog.asm";
    const Texts log = {"src/main.c(1) : x", "inc/defs.h(2) : x", "prog.asm(3) : x",
                       "inc/defs.h(4) : x"};
    QUELT_PARSE_OPTIONS o = options(QUELT_PARSE_WIDE_FILES);
    ASSERT_EQ(parse(log, &o, names, 0, 3), 0);
    EXPECT_EQ(tags(), (std::vector<ULONG>{tag(1, 255), tag(2, 0), tag(3, 43), OLD}));
    EXPECT_EQ(details[0].bFileHigh, 0);
    EXPECT_EQ(details[1].bFileHigh, 1);
    EXPECT_EQ(details[2].bFileHigh, 1);
    EXPECT_EQ(details[1].usText, 16); // the "x"
    EXPECT_EQ(texts(files).size(), 300u);
    TearDown();
    o = options(0);
    ASSERT_EQ(parse(log, &o, names), 0);
    EXPECT_EQ(tags(), (std::vector<ULONG>{tag(1, 255), OLD, OLD, OLD}));
    EXPECT_EQ(details[1].usText, 0xEEEE);
}

TEST_F(ParseErrorEx, RequestsThatCannotBeUsedWriteNothing) {
    const Texts log = {"src/main.c(1) : x"};
    QUELT_PARSE_OPTIONS o = options(0);
    o.cbSize = 4;
    EXPECT_EQ(parse(log, &o), 1);
    EXPECT_EQ(start, UNSET);
    TearDown();
    o = options(QUELT_PARSE_DOS_NAMES, "C=.;c=/tmp");
    EXPECT_EQ(parse(log, &o), 1);
    EXPECT_EQ(current, UNSET);
    EXPECT_EQ(texts(files), Texts{});

    // A caller that knows only the first two fields: flags honoured, no
    // drive map (C: the current directory), no details.
    TearDown();
    o = options(QUELT_PARSE_DOS_NAMES, "C=/nowhere");
    o.cbSize = offsetof(QUELT_PARSE_OPTIONS, pszDrives);
    EXPECT_EQ(parse({"C:\\SRC\\MAIN.C(2) : x"}, &o), 0);
    EXPECT_EQ(texts(files), Texts{"src/main.c"});
    EXPECT_EQ(details[0].usColumn, 0xEEEE);
    // No options at all: PARSEERROR.
    TearDown();
    EXPECT_EQ(parse({"C:\\SRC\\MAIN.C(2) : x", "src/main.c(3) : x"}, nullptr, {}, 1), 0);
    EXPECT_EQ(texts(files), Texts{"src/main.c"});
    EXPECT_EQ(tags(), (std::vector<ULONG>{OLD, tag(3, 0)}));
}

} // namespace
