/*
 * rc2ini_test.cpp - rc2ini and ini2rc run as programs: the transcript a user
 * sees, options and missing arguments, every failure with its message,
 * completion line and exit status (NUL lines included), the limits of fields,
 * round trips between the two tools, and the old profile surviving a write
 * that cannot finish (unwritable directory, full disk, kill).
 */
#include "pmprofile.h"
#include "profile_test_util.h"
#include "quelt_version.h"

#include <csignal>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace prftest;

namespace {

const std::string kEmpty("\xFF\xFF\xFF\xFF\x14\0\0\0\x14\0\0\0\0\0\0\0\0\0\0\0", 20);

const std::string kHelp = "rc2ini.exe:\n"
                          "Syntax:  rc2ini [outfile.ini infile.rc | ?]\n"
                          " outfile.ini - output file name (.ini).\n"
                          " infile.rc  - input file name (.rc).\n"
                          " ?       - display this help message.\n"
                          "rc2ini utility complete - return code 0\n";

class Rc2ini : public ::testing::Test {
  protected:
    TempDir dir;
    std::string ini = dir / "out.ini";
    std::string rc = dir / "in.rc";
};

TEST_F(Rc2ini, EchoesEveryLineAndWritesTheEntries) {
    writeFile(rc, "; paths for the compiler\n"
                  "\"Paths\" \"Include\" \"C:\\INC\"\n"
                  "\n"
                  "five \"a\" \"b\" \"c\n"
                  "\"Tools\" \"Cc\" \"cl\" \"ignored tail\n"
                  "\"Paths\" \"Lib\" \"\"\n"
                  "\"Paths\" \"Include\" \"D:\\INC\"");
    RunResult r = rc2ini(ini, rc);
    EXPECT_EQ(r.out, opening(rc, ini) +
                         "; paths for the compiler\n\n"
                         "\"Paths\" \"Include\" \"C:\\INC\"\n\n"
                         "Processing this line:\nPaths\nInclude\nC:\\INC\n"
                         "\n\n"
                         "five \"a\" \"b\" \"c\n\n"
                         "\"Tools\" \"Cc\" \"cl\" \"ignored tail\n\n"
                         "Processing this line:\nTools\nCc\ncl\n"
                         "\"Paths\" \"Lib\" \"\"\n\n"
                         "Processing this line:\nPaths\nLib\n\n"
                         "\"Paths\" \"Include\" \"D:\\INC\"\n"
                         "Processing this line:\nPaths\nInclude\nD:\\INC\n"
                         "Created file.\n\n" +
                         done(0));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The later value replaced the earlier one, in the earlier one's place.
    RunResult back = ini2rc(ini);
    EXPECT_EQ(back.out, "\"Paths\" \"Include\" \"D:\\INC\"\n"
                        "\"Paths\" \"Lib\" \"\"\n"
                        "\"Tools\" \"Cc\" \"cl\"\n");
    EXPECT_EQ(back.status, 0);
    std::string type = fileType(ini);
    if (!type.empty()) {
        EXPECT_EQ(type, "OS/2 INI");
    }
}

// A transcript that cannot be written fails the run, though the profile itself is whole.
TEST_F(Rc2ini, UnwritableTranscriptFailsTheRun) {
    writeFile(rc, "\"a\" \"b\" \"c\"\n");
    RunResult r =
        run("sh", {"-c", "exec \"$0\" \"$1\" \"$2\" > /dev/full", program("rc2ini"), ini, rc});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "rc2ini: cannot write standard output (the profile was written)\n");
    EXPECT_EQ(run(program("ini2rc"), {ini}).out, "\"a\" \"b\" \"c\"\n");
    r = run("sh", {"-c", "exec \"$0\" --version > /dev/full", program("rc2ini")});
    EXPECT_EQ(r.status, 1);
}

// Help and version into a full disk fail as a listing does, and name no profile written.
TEST(ToolAnswers, UnwritableHelpAndVersionFail) {
    const struct {
        const char *program, *option, *err;
    } cases[] = {
        {"rc2ini", "--help", "rc2ini: cannot write standard output\n"},
        {"rc2ini", "--version", "rc2ini: cannot write standard output\n"},
        {"ini2rc", "--help", "ini2rc: cannot write standard output\n"},
        {"ini2rc", "--version", "ini2rc: cannot write standard output\n"},
    };
    for (const auto &c : cases) {
        RunResult r =
            run("sh", {"-c", "exec \"$0\" \"$1\" > /dev/full", program(c.program), c.option});
        EXPECT_EQ(r.status, 1) << c.program << " " << c.option;
        EXPECT_EQ(r.err, c.err) << c.program << " " << c.option;
    }
}

TEST_F(Rc2ini, HelpFormsTouchNothing) {
    writeFile(rc, "\"a\" \"b\" \"c\"\n");
    const std::vector<std::vector<std::string>> forms = {
        {"?"}, {"?", rc}, {"?x", rc}, {"?" + ini, rc, "extra"}};
    for (const auto &args : forms) {
        RunResult r = run(program("rc2ini"), args);
        EXPECT_EQ(r.out, kHelp) << args.size();
        EXPECT_EQ(r.status, 0);
        EXPECT_FALSE(fs::exists(ini));
    }
}

struct Arguments {
    const char *name;
    const char *program;
    std::vector<std::string> args; // run in the test's directory, which holds in.rc
    int status;
    const char *out;       // all of standard output
    const char *stderrHas; // "" when standard error stays empty
    const char *creates;   // the profile written, "" for none
};

void PrintTo(const Arguments &a, std::ostream *os) {
    *os << a.name;
}

class Rc2iniArguments : public Rc2ini, public ::testing::WithParamInterface<Arguments> {};

// Options are answered, never taken for file names; a run that cannot start says why and
// fails; after -- a name may begin with a dash.
TEST_P(Rc2iniArguments, AreAnsweredAsOptionsOrNames) {
    const Arguments &a = GetParam();
    writeFile(rc, "\"a\" \"b\" \"c\"\n");
    std::string where = dir.path();
    RunResult r = run(program(a.program), a.args, [where] {
        if (::chdir(where.c_str()) != 0) ::_exit(126);
    });
    std::string out = a.out;
    if (out.find("%V") != std::string::npos) out.replace(out.find("%V"), 2, QUELT_VERSION);
    EXPECT_EQ(r.out.substr(0, std::min(r.out.size(), std::string(a.out).find("%O"))),
              out.substr(0, out.find("%O")));
    EXPECT_EQ(r.status, a.status);
    if (*a.stderrHas == '\0') {
        EXPECT_EQ(r.err, "");
    } else {
        EXPECT_NE(r.err.find(a.stderrHas), std::string::npos) << r.err;
    }
    std::vector<std::string> files = {"in.rc"};
    if (*a.creates) {
        files.push_back(a.creates);
        EXPECT_EQ(ini2rc(dir / a.creates).out, "\"a\" \"b\" \"c\"\n");
    }
    EXPECT_EQ(strayFiles(dir.path(), files), std::vector<std::string>{});
}

#define RC2INI_HELP                                                                                \
    "rc2ini.exe:\n"                                                                                \
    "Syntax:  rc2ini [outfile.ini infile.rc | ?]\n"                                                \
    " outfile.ini - output file name (.ini).\n"                                                    \
    " infile.rc  - input file name (.rc).\n"                                                       \
    " ?       - display this help message.\n"
#define INI2RC_HELP                                                                                \
    "ini2rc.exe:\n"                                                                                \
    "Syntax:  ini2rc [infile.ini | ?]\n"                                                           \
    " infile.ini - profile file to list (.ini).\n"                                                 \
    " ?       - display this help message.\n"
#define COMPLETE(n) "rc2ini utility complete - return code " #n "\n"

INSTANTIATE_TEST_SUITE_P(
    Cases, Rc2iniArguments,
    ::testing::Values(
        Arguments{"Help", "rc2ini", {"--help", "in.rc"}, 0, RC2INI_HELP COMPLETE(0), "", ""},
        Arguments{"ShortHelp", "rc2ini", {"-h"}, 0, RC2INI_HELP COMPLETE(0), "", ""},
        Arguments{"HelpAfterNames",
                  "rc2ini",
                  {"out.ini", "in.rc", "--help"},
                  0,
                  RC2INI_HELP COMPLETE(0),
                  "",
                  ""},
        Arguments{"Version",
                  "rc2ini",
                  {"--version"},
                  0,
                  "rc2ini (quelt) %V\n" QUELT_VERSION_NOTICE,
                  "",
                  ""},
        Arguments{"NoArguments",
                  "rc2ini",
                  {},
                  1,
                  RC2INI_HELP COMPLETE(1),
                  "rc2ini: missing outfile.ini and infile.rc",
                  ""},
        Arguments{"InputMissing",
                  "rc2ini",
                  {"out.ini"},
                  1,
                  RC2INI_HELP COMPLETE(1),
                  "rc2ini: missing infile.rc",
                  ""},
        Arguments{"UnknownOption",
                  "rc2ini",
                  {"-x", "out.ini", "in.rc"},
                  1,
                  RC2INI_HELP COMPLETE(1),
                  "rc2ini: unknown option -x",
                  ""},
        Arguments{"DashNameAfterDashDash",
                  "rc2ini",
                  {"--", "-out.ini", "in.rc"},
                  0,
                  "Opening input file <in.rc>\nOpening output file <-out.ini>\n%O",
                  "",
                  "-out.ini"},
        Arguments{"ListerVersion",
                  "ini2rc",
                  {"--version"},
                  0,
                  "ini2rc (quelt) %V\n" QUELT_VERSION_NOTICE,
                  "",
                  ""},
        Arguments{"ListerUnknownOption",
                  "ini2rc",
                  {"--all", "x.ini"},
                  1,
                  "",
                  "ini2rc: unknown option --all",
                  ""},
        Arguments{"ListerHelpBeforeName", "ini2rc", {"-h", "x.ini"}, 0, INI2RC_HELP, "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// A NUL byte makes a line no text: the run stops there, naming the line, whatever else the
// line holds; the entries before it are kept.
TEST_F(Rc2ini, NulByteInALineStopsTheRun) {
    const std::pair<std::string, std::string> cases[] = {
        {std::string("\"a\" \"b\" \"c\0d\"\n", 13),
         "\"a\" \"b\" \"c\nLine 2: a NUL byte at column 11"},
        {std::string("; a comment\0\n", 13), "; a comment\nLine 2: a NUL byte at column 12"},
    };
    for (const auto &[line, says] : cases) {
        fs::remove(ini);
        writeFile(rc, "\"First\" \"k\" \"v\"\n" + line + "\"e\" \"f\" \"g\"\n");
        RunResult r = rc2ini(ini, rc);
        EXPECT_EQ(r.out, opening(rc, ini) +
                             "\"First\" \"k\" \"v\"\n\nProcessing this line:\nFirst\nk\nv\n" +
                             says + "; the input must be text.\n" + done(1));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(ini2rc(ini).out, "\"First\" \"k\" \"v\"\n");
    }
}

// Quotes and NUL bytes are found at every column, in lines of every length around the steps
// in which a line is searched (16 bytes), with a CR LF line end or none.
TEST_F(Rc2ini, FindsQuotesAndNulBytesAtEveryColumn) {
    std::string input, listed;
    for (int pad = 0; pad < 40; ++pad) {
        const std::string app = "A" + std::to_string(pad), tail = pad % 3 ? "\"x\"" : "";
        input += std::string(size_t(pad), ' ') + "\"" + app + "\" \"k\" \"" +
                 std::string(size_t(pad), 'v') + "\"" + tail + (pad % 2 ? "\r\n" : "\n");
        listed += "\"" + app + "\" \"k\" \"" + std::string(size_t(pad), 'v') + "\"\n";
        input += std::string(size_t(pad), '"').substr(0, 5) + std::string(size_t(pad), ';') + "\n";
    }
    writeFile(rc, input + "\"last\" \"k\" \"v\"");
    ASSERT_EQ(rc2ini(ini, rc).status, 0);
    EXPECT_EQ(ini2rc(ini).out, listed + "\"last\" \"k\" \"v\"\n");

    for (size_t column = 1; column <= 40; ++column) {
        std::string line = "\"app\" \"key\" \"" + std::string(30, 'v') + "\"\n";
        line[column - 1] = '\0';
        fs::remove(ini);
        writeFile(rc, line);
        RunResult r = rc2ini(ini, rc);
        EXPECT_NE(r.out.find(line.substr(0, column - 1) + "\nLine 1: a NUL byte at column " +
                             std::to_string(column) + ";"),
                  std::string::npos)
            << column << "\n"
            << r.out;
    }
}

TEST_F(Rc2ini, EmptyInputMakesAnEmptyProfile) {
    writeFile(rc, "");
    RunResult r = rc2ini(ini, rc);
    EXPECT_EQ(r.out, opening(rc, ini) + "Created file.\n\n" + done(0));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile(ini), kEmpty);
}

TEST_F(Rc2ini, LongLinesAreReadWhole) {
    // Quotes far past the first 1023 characters, and a field far longer than 255.
    std::string value(3000, 'v');
    std::string line = std::string(1500, ' ') + "\"App\" \"Key\" \"" + value + "\"";
    writeFile(rc, line + "\n\"A2\" \"K2\" \"" + value + "\"\n");
    RunResult r = rc2ini(ini, rc);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(line + "\n\nProcessing this line:\nApp\nKey\n" + value + "\n"),
              std::string::npos);
    EXPECT_EQ(ini2rc(ini).out,
              "\"App\" \"Key\" \"" + value + "\"\n\"A2\" \"K2\" \"" + value + "\"\n");
}

struct Limit {
    const char *name;
    size_t app, key, value; // field lengths
    const char *refusal;    // "" when the line is stored
};

void PrintTo(const Limit &l, std::ostream *os) {
    *os << l.name;
}

class FieldLimit : public Rc2ini, public ::testing::WithParamInterface<Limit> {};

TEST_P(FieldLimit, StoredWholeOrRefusedByName) {
    const Limit &l = GetParam();
    std::string app(l.app, 'a'), key(l.key, 'k'), value(l.value, 'v');
    writeFile(rc, "\"First\" \"k\" \"v\"\n\"" + app + "\" \"" + key + "\" \"" + value + "\"\n" +
                      "\"Never\" \"k\" \"v\"\n");
    RunResult r = rc2ini(ini, rc);
    std::string listed = ini2rc(ini).out;
    if (*l.refusal == '\0') {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(listed, "\"First\" \"k\" \"v\"\n\"" + app + "\" \"" + key + "\" \"" + value +
                              "\"\n\"Never\" \"k\" \"v\"\n");
        return;
    }
    std::string tail = "Processing this line:\n" + std::string(l.refusal) + done(1);
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(listed, "\"First\" \"k\" \"v\"\n"); // kept; nothing after the refused line
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldLimit,
    ::testing::Values(
        Limit{"LongestNames", 1022, 1022, 1, ""}, Limit{"LongestValue", 1, 1, 65534, ""},
        Limit{"ApplicationTooLong", 1023, 1, 1,
              "Line 2: the application name is 1023 characters long; a profile holds at most "
              "1022.\n"},
        Limit{"KeyTooLong", 1, 5000, 1,
              "Line 2: the key name is 5000 characters long; a profile holds at most 1022.\n"},
        Limit{"ValueTooLong", 1, 1, 65535,
              "Line 2: the value is 65535 characters long; a profile holds at most 65534.\n"},
        Limit{"EmptyValue", 1, 1, 0, ""},
        // Two adjacent quotes are an empty string in every field, names included.
        Limit{"EmptyApplication", 0, 1, 1, ""}, Limit{"EmptyKey", 1, 0, 1, ""},
        Limit{"EmptyEverything", 0, 0, 0, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// A text file from DOS ends its lines with CR LF; read as text, that is a line end like LF.
TEST_F(Rc2ini, DosLineEndsAreLineEnds) {
    const std::string unix = "; paths\n\"Paths\" \"Include\" \"C:\\INC\"\n\"a\" \"b\" \"c\rd\"\n";
    std::string dos;
    for (char c : unix)
        dos += c == '\n' ? std::string("\r\n") : std::string(1, c);
    writeFile(rc, unix);
    RunResult want = rc2ini(ini, rc);
    ASSERT_EQ(want.status, 0);
    const std::string wantIni = readFile(ini);
    fs::remove(ini);
    writeFile(rc, dos);
    RunResult got = rc2ini(ini, rc);
    EXPECT_EQ(got.out, want.out);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(readFile(ini), wantIni); // a CR inside the quotes stays part of the value
}

// A line too long to be held in memory stops the run as a read error; it is not taken for
// the end of the input.
TEST_F(Rc2ini, LineBeyondMemoryIsAReadError) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit stops the sanitizer runtime itself";
#endif
    std::string head = "\"First\" \"k\" \"v\"\n";
    writeFile(rc, head);
    // 1 GiB of NUL bytes without a line end (a sparse file), then one more entry.
    fs::resize_file(rc, head.size() + (uintmax_t(1) << 30));
    {
        std::ofstream out(rc, std::ios::binary | std::ios::app);
        out << "\n\"Never\" \"k\" \"v\"\n";
    }
    RunResult r = rc2ini(ini, rc, [] {
        struct rlimit lim = {256u << 20, 256u << 20};
        ::setrlimit(RLIMIT_AS, &lim);
    });
    EXPECT_EQ(r.out, opening(rc, ini) + head + "\nProcessing this line:\nFirst\nk\nv\n" +
                         "Error reading " + rc + "\n" + done(1));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ini2rc(ini).out, head); // written before the failure, kept
}

// Entries beyond the memory a program may take (60 MB of values under a 48 MiB address
// space): the write that finds none stops the run with "Profile write error." and the
// reason on standard error; the entries written before are kept in a whole profile.
TEST_F(Rc2ini, EntriesBeyondMemoryAreAWriteErrorWithTheReason) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit stops the sanitizer runtime itself";
#endif
    {
        std::ofstream out(rc, std::ios::binary);
        const std::string value(60000, 'x');
        for (int i = 0; i < 1000; ++i)
            out << "\"A\" \"K" << i << "\" \"" << value << "\"\n";
    }
    RunResult r = rc2ini(ini, rc, [] {
        struct rlimit lim = {48u << 20, 48u << 20};
        ::setrlimit(RLIMIT_AS, &lim);
    });
    fs::remove(rc);
    EXPECT_EQ(r.status, 1);
    const std::string tail = "Profile write error.\n" + done(1);
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    EXPECT_NE(r.err.find("rc2ini: " + ini + ": not enough memory for the entry of line "),
              std::string::npos)
        << r.err;
    RunResult listed = ini2rc(ini);
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out.rfind("\"A\" \"K0\" ", 0), 0u);
}

// A profile too large for the memory a program may take (here a sparse 1 GiB file) is refused
// with that reason by rc2ini and ini2rc alike, never an abort, and left as it was.
TEST_F(Rc2ini, ProfileBeyondMemoryIsRefused) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit stops the sanitizer runtime itself";
#endif
    writeFile(ini, kEmpty);
    fs::resize_file(ini, uintmax_t(1) << 30);
    writeFile(rc, "\"a\" \"b\" \"c\"\n");
    auto limit = [] {
        struct rlimit lim = {256u << 20, 256u << 20};
        ::setrlimit(RLIMIT_AS, &lim);
    };
    const RunResult runs[] = {rc2ini(ini, rc, limit), run(program("ini2rc"), {ini}, limit)};
    for (const RunResult &r : runs) {
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(ini + ": not enough memory to read this profile"), std::string::npos)
            << r.err;
    }
    EXPECT_EQ(runs[0].out, opening(rc, ini) + "Cannot open output file " + ini + "\n" + done(1));
    EXPECT_EQ(fs::file_size(ini), uintmax_t(1) << 30);
}

struct Failure {
    const char *name;
    // Prepares the files and returns the two arguments (profile, input).
    std::function<std::pair<std::string, std::string>(const TempDir &)> setup;
    // Expected standard output, given the two arguments.
    std::function<std::string(const std::string &, const std::string &)> out;
    const char *stderrHas; // "" when standard error stays empty
};

void PrintTo(const Failure &f, std::ostream *os) {
    *os << f.name;
}

class Rc2iniFailure : public ::testing::TestWithParam<Failure> {};

TEST_P(Rc2iniFailure, ReportsWithCodeOneAndExitStatusOne) {
    TempDir dir;
    auto [ini, rc] = GetParam().setup(dir);
    std::string before = fs::exists(ini) ? readFile(ini) : std::string("<none>");
    RunResult r = rc2ini(ini, rc);
    EXPECT_EQ(r.out, GetParam().out(ini, rc));
    EXPECT_EQ(r.status, 1);
    if (*GetParam().stderrHas == '\0') {
        EXPECT_EQ(r.err, "");
    } else {
        EXPECT_NE(r.err.find(GetParam().stderrHas), std::string::npos) << r.err;
    }
    if (before != "<none>") {
        EXPECT_EQ(readFile(ini), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rc2iniFailure,
    ::testing::Values(
        Failure{"InputMissing",
                [](const TempDir &d) { return std::pair(d / "out.ini", d / "missing.rc"); },
                [](const std::string &ini, const std::string &rc) {
                    (void)ini;
                    return "Opening input file <" + rc + ">\nCannot open input file " + rc + "\n" +
                           done(1);
                },
                "missing.rc: No such file or directory\n"},
        Failure{"OutputDirectoryMissing",
                [](const TempDir &d) {
                    writeFile(d / "in.rc", "\"a\" \"b\" \"c\"\n");
                    return std::pair(d / "nodir/out.ini", d / "in.rc");
                },
                [](const std::string &ini, const std::string &rc) {
                    return opening(rc, ini) + "Cannot open output file " + ini + "\n" + done(1);
                },
                "cannot create"},
        Failure{"DamagedProfile",
                [](const TempDir &d) {
                    writeFile(d / "in.rc", "\"a\" \"b\" \"c\"\n");
                    std::string bad = kEmpty;
                    bad[4] = 0x30; // first application past the end
                    writeFile(d / "out.ini", bad);
                    return std::pair(d / "out.ini", d / "in.rc");
                },
                [](const std::string &ini, const std::string &rc) {
                    return opening(rc, ini) + "Cannot open output file " + ini + "\n" + done(1);
                },
                "damaged profile"},
        Failure{"InputUnreadable",
                [](const TempDir &d) {
                    fs::create_directory(d / "dir.rc");
                    return std::pair(d / "out.ini", d / "dir.rc");
                },
                [](const std::string &ini, const std::string &rc) {
                    return opening(rc, ini) + "Error reading " + rc + "\n" + done(1);
                },
                "Is a directory"}),
    [](const auto &info) { return std::string(info.param.name); });

// A profile that cannot be written whole (here: the file size limit, as on a full disk) is a
// failure, and the old profile stays as it was with nothing left beside it.
TEST_F(Rc2ini, WriteFailureAtCloseKeepsTheOldProfile) {
    // Large old profile, small input: only the profile's new file passes the limit.
    HINI h = PrfOpenProfile(0, ini.c_str());
    std::string value(60000, 'o');
    for (int i = 0; i < 4; ++i)
        PrfWriteProfileString(h, "Old", ("k" + std::to_string(i)).c_str(), value.c_str());
    ASSERT_TRUE(PrfCloseProfile(h));
    std::string before = readFile(ini);
    // After a refused line too, the entries before it are only kept if the close succeeds:
    // its failure is reported as well.
    const std::pair<std::string, std::string> cases[] = {
        {"\"New\" \"k\" \"v\"\n", "Profile write error.\n"},
        {"\"New\" \"k\" \"v\"\n\"New\" \"" + std::string(1023, 'k') + "\" \"v\"\n",
         "Line 2: the key name is 1023 characters long; a profile holds at most 1022.\n"
         "Profile write error.\n"},
    };
    for (const auto &[input, messages] : cases) {
        writeFile(rc, input);
        RunResult r = rc2ini(ini, rc, [] {
            ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit lim = {100000, 100000};
            ::setrlimit(RLIMIT_FSIZE, &lim);
        });
        std::string tail = messages + done(1);
        ASSERT_GE(r.out.size(), tail.size());
        EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
        EXPECT_EQ(readFile(ini), before);
        EXPECT_EQ(strayFiles(dir.path(), {"out.ini", "in.rc"}), std::vector<std::string>{});
    }
}

// Opening works (the file itself is writable) but no new file can be made beside it.
TEST_F(Rc2ini, UnwritableDirectoryKeepsTheOldProfile) {
    const bool root = ::geteuid() == 0;
    std::string ro = dir / "ro";
    fs::create_directory(ro);
    std::string oldIni = ro + "/old.ini";
    writeFile(rc, "\"Old\" \"k\" \"v\"\n");
    ASSERT_EQ(rc2ini(oldIni, rc).status, 0);
    std::string before = readFile(oldIni);
    writeFile(rc, "\"New\" \"k\" \"v\"\n");
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(rc.c_str(), 0644);
    ::chmod(oldIni.c_str(), 0666);
    ::chmod(ro.c_str(), 0555);
    // Root writes anywhere: run as an ordinary user to meet the permission.
    RunResult r = rc2ini(oldIni, rc, [root] {
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(126);
    });
    ::chmod(ro.c_str(), 0755);
    if (r.status == 126 || r.status == 127) GTEST_SKIP() << "cannot run as another user";
    std::string tail = "Profile write error.\n" + done(1);
    ASSERT_GE(r.out.size(), tail.size()) << r.out << r.err;
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot create a new file beside"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(oldIni), before);
    EXPECT_EQ(strayFiles(ro, {"old.ini"}), std::vector<std::string>{});
}

bool hasStray(const std::string &dir, const std::string &ini) {
    return !strayFiles(dir, {fs::path(ini).filename()}).empty();
}

// Killed while the new profile is being written: the old one is still there, whole.
TEST(Rc2iniKill, KillDuringWriteKeepsTheOldProfile) {
    TempDir dir, inputs;
    fs::create_directory(dir / "p");
    std::string ini = dir / "p/big.ini", rc = inputs / "in.rc";
    writeFile(rc, "\"Old\" \"k\" \"v\"\n");
    ASSERT_EQ(rc2ini(ini, rc).status, 0);
    const std::string before = readFile(ini);
    std::string big;
    std::string value(60000, 'x');
    for (int i = 0; i < 200; ++i)
        big += "\"App" + std::to_string(i % 10) + "\" \"Key" + std::to_string(i) + "\" \"" + value +
               "\"\n";
    writeFile(rc, big);

    int killedMidWrite = 0;
    for (int attempt = 0; attempt < 5 && killedMidWrite == 0; ++attempt) {
        pid_t pid = ::fork();
        if (pid == 0) {
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            std::string prog = program("rc2ini");
            ::execl(prog.c_str(), prog.c_str(), ini.c_str(), rc.c_str(), (char *)nullptr);
            ::_exit(127);
        }
        int ws = 0;
        bool exited = false;
        // The new file appears beside the old one only when the close begins to write.
        while (!hasStray(dir / "p", ini))
            if (::waitpid(pid, &ws, WNOHANG) == pid) {
                exited = true;
                break;
            }
        if (!exited) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &ws, 0);
            if (WIFSIGNALED(ws)) ++killedMidWrite;
        }
        std::string now = readFile(ini);
        HINI h = PrfOpenProfile(0, ini.c_str());
        ASSERT_NE(h, NULLHANDLE) << "profile damaged by the kill";
        char buf[8];
        bool isOld = PrfQueryProfileString(h, "Old", "k", nullptr, buf, sizeof buf) == 2;
        PrfCloseProfile(h);
        if (WIFSIGNALED(ws)) {
            EXPECT_EQ(now, before);
        } else {
            EXPECT_FALSE(isOld); // finished first: the complete new one
            writeFile(ini, before);
        }
        for (auto &name : strayFiles(dir / "p", {"big.ini"}))
            fs::remove(dir / ("p/" + name));
    }
    EXPECT_GT(killedMidWrite, 0);
}

class Ini2rc : public Rc2ini {};

// An empty name ends the system's name lists, so it must not end ini2rc's listing early.
TEST_F(Ini2rc, ListsEverythingAroundEmptyNames) {
    HINI h = PrfOpenProfile(0, ini.c_str());
    ASSERT_NE(h, NULLHANDLE);
    ASSERT_TRUE(PrfWriteProfileString(h, "A", "", "empty key"));
    ASSERT_TRUE(PrfWriteProfileString(h, "A", "k", "v"));
    ASSERT_TRUE(PrfWriteProfileString(h, "", "k", "empty application"));
    ASSERT_TRUE(PrfWriteProfileString(h, "", "", ""));
    ASSERT_TRUE(PrfWriteProfileString(h, "B", "k", "last"));
    ASSERT_TRUE(PrfCloseProfile(h));
    RunResult r = ini2rc(ini);
    EXPECT_EQ(r.out, "\"A\" \"\" \"empty key\"\n\"A\" \"k\" \"v\"\n"
                     "\"\" \"k\" \"empty application\"\n\"\" \"\" \"\"\n\"B\" \"k\" \"last\"\n");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string rc2 = dir / "back.rc", ini2 = dir / "back.ini";
    writeFile(rc2, r.out);
    ASSERT_EQ(rc2ini(ini2, rc2).status, 0);
    EXPECT_EQ(readFile(ini2), readFile(ini));
}

TEST_F(Ini2rc, RoundTripGivesTheSameFile) {
    HINI h = PrfOpenProfile(0, ini.c_str());
    ASSERT_NE(h, NULLHANDLE);
    for (int a = 0; a < 20; ++a)
        for (int k = 0; k < 7; ++k) {
            std::string app = "App " + std::to_string(a), key = "key\t" + std::to_string(k);
            std::string value = k == 0 ? "" : std::string(size_t(k * 300), char('a' + a));
            ASSERT_TRUE(PrfWriteProfileString(h, app.c_str(), key.c_str(), value.c_str()));
        }
    PrfWriteProfileString(h, "Odd chars", "\\x;=[]", "C:\\DIR\\ with 'quotes' \xC3\xA9 \x7F");
    ASSERT_TRUE(PrfCloseProfile(h));

    RunResult listed = ini2rc(ini);
    ASSERT_EQ(listed.status, 0) << listed.err;
    std::string rc2 = dir / "back.rc", ini2 = dir / "back.ini";
    writeFile(rc2, listed.out);
    RunResult r = rc2ini(ini2, rc2);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readFile(ini2), readFile(ini));
}

TEST_F(Ini2rc, LeavesOutWhatALineCannotCarry) {
    HINI h = PrfOpenProfile(0, ini.c_str());
    PrfWriteProfileString(h, "Good", "k", "v");
    PrfWriteProfileString(h, "Good", "quote", "say \"hi\"");
    PrfWriteProfileString(h, "Good", "break", "two\nlines");
    PrfWriteProfileString(h, "Bad\"app", "k", "v");
    PrfWriteProfileString(h, "Good", "cr\r", "v");
    PrfWriteProfileData(h, "Good", "binary", "\x01\x02\x03\x04", 4);
    PrfWriteProfileData(h, "Good", "inner nul", "a\0b", 4);
    PrfWriteProfileData(h, "Good", "nothing", "", 0);
    PrfWriteProfileString(h, "Good", "last", "w");
    ASSERT_TRUE(PrfCloseProfile(h));
    const std::string before = readFile(ini);

    RunResult r = ini2rc(ini);
    EXPECT_EQ(r.out, "\"Good\" \"k\" \"v\"\n\"Good\" \"last\" \"w\"\n");
    EXPECT_EQ(r.status, 1);
    const char *expected[] = {
        "application \"Good\", key \"quote\": the value holds a double quote",
        "application \"Good\", key \"break\": the value holds a line break",
        "application \"Bad\\x22app\", key \"k\": the application name holds a double quote",
        "application \"Good\", key \"cr\\x0D\": the key name holds a line break",
        "key \"binary\": the value is not a NUL-terminated string",
        "key \"inner nul\": the value holds a NUL before its end",
        "key \"nothing\": the value is not a NUL-terminated string",
    };
    for (const char *e : expected)
        EXPECT_NE(r.err.find(e), std::string::npos) << e << "\n" << r.err;
    EXPECT_EQ(readFile(ini), before);
}

// A quote, line break or NUL is found wherever it stands in a value or key of any length
// around the steps in which they are searched (16 bytes); clean ones of every length are
// listed.
TEST_F(Ini2rc, FindsWhatALineCannotCarryAtEveryColumn) {
    HINI h = PrfOpenProfile(0, ini.c_str());
    ASSERT_NE(h, NULLHANDLE);
    std::string listed;
    int leftOut = 0;
    for (size_t len = 1; len <= 40; ++len) {
        std::string clean(len, 'v');
        ASSERT_TRUE(
            PrfWriteProfileString(h, "A", ("clean" + std::to_string(len)).c_str(), clean.c_str()));
        listed += "\"A\" \"clean" + std::to_string(len) + "\" \"" + clean + "\"\n";
        for (size_t pos = 0; pos < len; ++pos)
            for (char c : {'"', '\r', '\n', '\0'}) {
                std::string value = clean;
                value[pos] = c;
                std::string key = "k" + std::to_string(len) + "-" + std::to_string(pos) + "-" +
                                  std::to_string(int(c));
                ASSERT_TRUE(
                    PrfWriteProfileData(h, "A", key.c_str(), value.c_str(), ULONG(len + 1)));
                ++leftOut;
                if (c == '\0') continue;
                std::string name = clean + key;
                name[pos] = c;
                ASSERT_TRUE(PrfWriteProfileString(h, "B", name.c_str(), "v"));
                ++leftOut;
            }
    }
    ASSERT_TRUE(PrfCloseProfile(h));
    RunResult r = ini2rc(ini);
    EXPECT_EQ(r.out, listed);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), leftOut);
}

TEST_F(Ini2rc, RefusesDamagedAndMissingProfiles) {
    std::string bad = kEmpty;
    bad[8] = 0x40; // claims more bytes than there are
    writeFile(ini, bad);
    RunResult r = ini2rc(ini);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("damaged profile: truncated"), std::string::npos) << r.err;
    r = ini2rc(dir / "missing.ini");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(dir / "missing.ini"));
    EXPECT_EQ(run(program("ini2rc"), {}).status, 1);
    EXPECT_EQ(run(program("ini2rc"), {"?"}).status, 0);
    // A file that says it is empty but has bytes (the system's own, made as it is read)
    // is no empty profile; a truly empty file is one.
    r = ini2rc("/proc/self/status");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("/proc/self/status: not a profile (its size is unknown"),
              std::string::npos)
        << r.err;
    writeFile(ini, "");
    r = ini2rc(ini);
    EXPECT_EQ(r.status, 0) << r.err;
}

// Messages name the files as the command line named them: a relative name stays relative,
// for the profile and for the files beside it.
TEST_F(Ini2rc, NamesFilesAsGiven) {
    std::string bad = kEmpty;
    bad[8] = 0x40;
    fs::create_directories(dir / "sub/dir.ini");
    writeFile(dir / "sub/bad.ini", bad);
    writeFile(rc, "\"a\" \"b\" \"c\"\n");
    const struct {
        const char *program;
        std::vector<std::string> args;
        const char *err;
    } cases[] = {
        {"ini2rc", {"sub/missing.ini"}, "ini2rc: cannot open sub/missing.ini: No such file"},
        {"ini2rc", {"sub/dir.ini"}, "ini2rc: sub/dir.ini: not a regular file\n"},
        {"ini2rc", {"./sub/bad.ini"}, "ini2rc: ./sub/bad.ini: damaged profile: truncated"},
        {"rc2ini", {"sub/out.ini", "sub/missing.rc"}, "rc2ini: sub/missing.rc: No such file"},
        {"rc2ini", {"sub/bad.ini", "in.rc"}, "rc2ini: sub/bad.ini: damaged profile"},
    };
    std::string where = dir.path();
    for (const auto &c : cases) {
        RunResult r = run(program(c.program), c.args, [where] {
            if (::chdir(where.c_str()) != 0) ::_exit(126);
        });
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << c.args[0] << ": " << r.err;
    }
}

// --help is the help, not a profile named "--help" that cannot be opened.
TEST(Ini2rcHelp, DashDashHelpPrintsTheHelp) {
    for (const char *arg : {"--help", "-h"}) {
        RunResult r = run(program("ini2rc"), {arg});
        EXPECT_EQ(r.status, 0) << arg;
        EXPECT_NE(r.out.find("Syntax:  ini2rc"), std::string::npos) << arg << "\n" << r.out;
        EXPECT_EQ(r.err, "") << arg;
    }
}

} // namespace
