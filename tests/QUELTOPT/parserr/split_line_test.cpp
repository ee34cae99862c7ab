// split_line_test.cpp - the recogniser against real files in a temporary
// directory: which lines count as "file(line) ... :" messages, which file name
// and line number they yield.
#include "parserr.h"
#include "work_dir.h"

#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

struct Split {
    std::string name;
    uint16_t line;
    // Lets EXPECT_EQ compare two optional results by name and line together.
    bool operator==(const Split &) const = default;
};

// Used by the test framework to print a readable value when a comparison fails.
std::ostream &operator<<(std::ostream &os, const Split &s) {
    return os << '"' << s.name << "\" line " << s.line;
}

// Turns the status and the two outputs into one value: any nonzero status becomes nullopt, and
// name and line are read only after a 0. The recogniser takes a writable pointer, so it gets a
// copy of the text.
std::optional<Split> split(const std::string &text) {
    std::string scratch = text;
    char name[PARSE_BUFFER];
    uint16_t line = 0xBEEF;
    if (splitLine(scratch.data(), name, &line) != 0) return std::nullopt;
    return Split{name, line};
}

class SplitLine : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.file("main.c");
        dir.file("my file.c");
        dir.file("C:\\SRC\\UTIL.C"); // one file whose name looks like a DOS path
        dir.file("C:/src/io.c");     // a directory named "C:"
        // Two separate files, so each spelling must come back exactly as written in the message.
        dir.file("Mixed.c");
        dir.file("mixed.c");
        dir.file("lib"); // "lib(2).c" is cut at its parenthesis to this name
        dir.dir("include");
    }
    WorkDir dir;
};

struct Case {
    const char *line;
    std::optional<Split> expected;
};

TEST_F(SplitLine, RecognisesMessagesNamingExistingFiles) {
    // The name ends at the first '(', the number at the first ')', and a colon must follow
    // somewhere later. So "lib(2).c(9) :" yields lib and 2, while "lib(v2).c(9) :" fails on the
    // letter. A colon before the parenthesis, as in a drive name, does not meet the last
    // condition.
    const Case cases[] = {
        {"main.c(12) : error C2065: 'x' : undeclared identifier", Split{"main.c", 12}},
        {"main.c(12): warning", Split{"main.c", 12}},
        {"main.c(12):", Split{"main.c", 12}},
        {"main.c(12) no colon after it", std::nullopt},
        {"main.c(12", std::nullopt},
        {"main.c(5)) (x) : the colon may come after more parentheses", Split{"main.c", 5}},
        {"my file.c(7) : error", Split{"my file.c", 7}},
        {"C:\\SRC\\UTIL.C(30) : warning C4101", Split{"C:\\SRC\\UTIL.C", 30}},
        {"C:\\SRC\\UTIL.C(30) the drive colon does not count", std::nullopt},
        {"C:/src/io.c(4) : error", Split{"C:/src/io.c", 4}},
        {"Mixed.c(1) : x", Split{"Mixed.c", 1}},
        {"mixed.c(1) : x", Split{"mixed.c", 1}},
        {"MAIN.C(1) : other letter case is another name", std::nullopt},
        {"lib(2).c(9) : the name stops at the first parenthesis", Split{"lib", 2}},
        {"lib(v2).c(9) : x", std::nullopt},
        {"include(3) : a directory", std::nullopt},
        {"missing.c(3) : error", std::nullopt},
        {" main.c(3) : a leading blank is part of the name", std::nullopt},
        {"(12) : x", std::nullopt},
        {"no parenthesis: at all", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(split(c.line), c.expected) << c.line;
}

TEST_F(SplitLine, ReadsTheLineNumberBetweenTheParentheses) {
    const Case cases[] = {
        {"main.c( 12 ) : x", Split{"main.c", 12}},
        {"main.c(\t12) : x", Split{"main.c", 12}},
        {"main.c(12 34) : only the first group", Split{"main.c", 12}},
        {"main.c() : x", Split{"main.c", 0}},
        {"main.c(   ) : x", Split{"main.c", 0}},
        {"main.c(\r12) : only blanks and tabs are skipped", Split{"main.c", 0}},
        {"main.c(\v\f\n) : x", Split{"main.c", 0}},
        {"main.c(007) : x", Split{"main.c", 7}},
        {"main.c(65535) : x", Split{"main.c", 65535}},
        {"main.c(70000) : the low 16 bits", Split{"main.c", 4464}},
        {"main.c(123456789) : x", Split{"main.c", 52501}},
        {"main.c(12a) : x", std::nullopt},
        {"main.c(-1) : x", std::nullopt},
        {"main.c(+1) : x", std::nullopt},
        {"main.c(1.5) : x", std::nullopt},
        {"main.c(\xC2\xB9) : x", std::nullopt},
        {"main.c((1)) : x", std::nullopt},
        {"main.c(1(2) : x", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(split(c.line), c.expected) << c.line;
}

TEST_F(SplitLine, ALongNameIsNotRecognisedAndNothingOverflows) {
    // The name buffer holds PARSE_BUFFER bytes exactly: a longer name must be
    // refused, not copied.
    std::string longest(PARSE_LINE_MAX, 'a');
    // One character over the limit is the nearest case that must be refused; the 5000 characters
    // below are far beyond it.
    std::string tooLong(PARSE_LINE_MAX + 1, 'a');
    EXPECT_EQ(split(longest + "(1) : x"), std::nullopt); // no such file, but tested
    EXPECT_EQ(split(tooLong + "(1) : x"), std::nullopt);
    EXPECT_EQ(split(std::string(5000, 'b') + "(1) : x"), std::nullopt);
}

TEST_F(SplitLine, ANameAsLongAsALineAllowsIsTestedWhole) {
    // Directories of 10 characters up to a name of PARSE_LINE_MAX characters.
    std::string name;
    // Stops at 280 characters, so 9 more complete the 289. At least two are always left to add, so
    // the name ends in a file and not in a slash.
    while (name.size() + 11 < PARSE_LINE_MAX)
        name += "abcdefghi/";
    name += std::string(PARSE_LINE_MAX - name.size(), 'f');
    ASSERT_EQ(name.size(), PARSE_LINE_MAX);
    dir.file(name);
    // The whole text is longer than PARSE_LINE_MAX and is still recognised: the cut to that length
    // belongs to PARSEERROR, not to splitLine.
    EXPECT_EQ(split(name + "(8) : x"), (Split{name, 8}));
}

TEST_F(SplitLine, AFileMadeAfterAFailedTestIsFound) {
    // Outside a parser call nothing is remembered between lines.
    EXPECT_EQ(split("late.c(1) : x"), std::nullopt);
    // The same text was refused a moment ago; if that answer were kept, the second call would
    // still miss the new file.
    dir.file("late.c");
    EXPECT_EQ(split("late.c(1) : x"), (Split{"late.c", 1}));
}

} // namespace
