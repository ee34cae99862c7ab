// The build road's parts: vmgate running a list of command lines with each
// line's output and status apart, the road's order and its stop after a
// failed compile, the long-line rules, and DOS names checked against DOSBox.
#include "build_road.h"
#include "child_process.h"
#include "dos_spelling.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

using namespace relaytest;

namespace {

// Runs the vmgate program and the quelt build road against small inputs in throwaway directories
// and compares what comes back. The vmgate tests spawn the binary with its settings in environment
// variables, collect its output and, for lists, take that output apart into one record per command
// line. The road tests use a shell script as compiler, whose source names script its timing and
// status, and check the events that pumping the road yields. The naming tests check DOS spellings,
// partly by letting a DOS program open files through them. Whatever needs DOSBox is skipped when
// it or nasm is absent.
const std::string BIN = BIN_DIR;

// HAVE_NASM is settled at build time; when it is zero the shell is not asked at all. Otherwise a
// nonzero status of the lookup means that dosbox is not on the PATH.
bool dosbox_missing() {
    return !HAVE_NASM || system("command -v dosbox >/dev/null 2>&1") != 0;
}

// A directory of its own for each test, removed with its contents at the end of the scope. The
// road tests declare it before their road, so the road is destroyed first, while the directory
// still exists.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char templ[] = "/tmp/build-test.XXXXXX";
        path = mkdtemp(templ);
    }
    ~TempDir() { fs::remove_all(path); }
};

// vmgate's list frames taken apart: each line's output and "EXIT WORD".
struct Frames {
    std::map<long, std::string> out;
    std::map<long, std::string> end;
    bool wellFormed = true;
};

Frames take_frames(const std::string &s) {
    Frames f;
    size_t at = 0;
    while (at < s.size()) {
        size_t nl = s.find('\n', at);
        if (nl == std::string::npos) {
            f.wellFormed = false;
            break;
        }
        std::string head = s.substr(at, nl - at);
        at = nl + 1;
        long k = -1, a = 0, b = 0;
        char kind[8] = {};
        // Three converted fields are enough, since an "out" header has only a line number and a
        // length. The width of 7 leaves room in kind for the closing zero.
        if (std::sscanf(head.c_str(), "@%7s %ld %ld %ld", kind, &k, &a, &b) < 3) {
            f.wellFormed = false;
            break;
        }
        if (std::string(kind) == "out") {
            // Appended rather than assigned, so a line whose output comes in several frames is put
            // together again.
            f.out[k] += s.substr(at, static_cast<size_t>(a));
            at += static_cast<size_t>(a);
        } else {
            f.end[k] = std::to_string(a) + " " + std::to_string(b);
        }
    }
    return f;
}

TEST(VmgateList, KeepsEachLinesOutputAndStatusApart) {
    struct Case {
        const char *session;
        std::vector<std::string> lines;
        std::vector<std::string> out, end;
    };
    // In the posix list "exit 3" and the unfinished printf stand before other lines, so neither
    // may end the list or run into its neighbour. The last line kills its own shell: 137 is the
    // shell's usual 128 plus signal 9.
    const Case cases[] = {
        {"posix",
         {"echo one; echo two >&2", "exit 3", "printf 'no line end'", "kill -9 $$"},
         {"one\ntwo\n", "", "no line end", ""},
         {"0 0", "3 3", "0 0", "137 521"}},
        {"dos",
         {"HELLO 7", "echo hi", "HELLO 2"},
         {"Hello from DOS\r\n[ 7 ]\r\n", "hi\r\n", "Hello from DOS\r\n[ 2 ]\r\n"},
         {"7 7", "0 0", "2 2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.session);
        // Only the DOS case is passed over; the POSIX one has already run and counts.
        if (std::string(c.session) == "dos" && dosbox_missing()) continue;
        TempDir dir;
        // Copied for the POSIX session too, because the listing at the end of the loop expects the
        // same two files for both.
        fs::copy_file(fs::path(DOS_FIXTURES) / "HELLO.COM", dir.path / "HELLO.COM");
        std::string list;
        for (const std::string &l : c.lines)
            list += l + "\n";
        write_file(dir.path / "list", list);
        // vmgate gets no words here: the list comes through VMGATE_LIST. TMP is the test's own
        // directory, so anything a session leaves behind shows up in the listing below.
        Child ch = spawn({BIN + "/vmgate"},
                         {{"VMGATE_LIST", (dir.path / "list").string()},
                          {"VMGATE_SESSION", c.session},
                          {"TMP", dir.path.string()}},
                         dir.path.string());
        Result r = collect(ch);
        EXPECT_EQ(r.code, 0) << r.err;
        Frames f = take_frames(r.out);
        EXPECT_TRUE(f.wellFormed) << r.out;
        // A line without a frame reads as an empty string from the map. That is right for the
        // output of a silent line, while a missing end frame fails, as no expected end is empty.
        for (size_t k = 0; k < c.out.size(); ++k) {
            EXPECT_EQ(f.out[static_cast<long>(k)], c.out[k]) << "line " << k;
            EXPECT_EQ(f.end[static_cast<long>(k)], c.end[k]) << "line " << k;
        }
        // Nothing of the sessions stays in TMP.
        std::vector<std::string> left;
        for (const auto &e : fs::directory_iterator(dir.path))
            left.push_back(e.path().filename().string());
        // A directory is read in no particular order, so the names are sorted before they are
        // compared.
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"HELLO.COM", "list"}));
    }
}

TEST(VmgateList, RefusesWordsBesideTheList) {
    TempDir dir;
    write_file(dir.path / "list", "true\n");
    Child ch = spawn({BIN + "/vmgate", "echo", "x"},
                     {{"VMGATE_LIST", (dir.path / "list").string()}}, dir.path.string());
    Result r = collect(ch);
    EXPECT_EQ(r.code, 124);
    EXPECT_NE(r.err.find("no words go with it"), std::string::npos) << r.err;
}

// The variable is named in lower case on purpose: the session must show it as CL, with its value,
// blank included, unchanged.
TEST(VmgateDosEnv, HandsVariablesIntoTheSessionWithinDosboxsRoom) {
    if (dosbox_missing()) GTEST_SKIP() << "dosbox or nasm is not installed";
    TempDir dir;
    Child ch = spawn({BIN + "/vmgate", "set"},
                     {{"VMGATE_SESSION", "dos"}, {"VMGATE_DOS_ENV", "cl"}, {"cl", "/Ox /AL"}},
                     dir.path.string());
    Result r = collect(ch);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("CL=/Ox /AL\r\n"), std::string::npos) << r.out;

    // DOSBox drops a variable that does not fit its environment without a
    // word: such a variable is refused before anything runs.
    Child big =
        spawn({BIN + "/vmgate", "set"},
              {{"VMGATE_SESSION", "dos"}, {"VMGATE_DOS_ENV", "CL"}, {"CL", std::string(1100, 'x')}},
              dir.path.string());
    Result b = collect(big);
    EXPECT_EQ(b.code, 124);
    EXPECT_NE(b.err.find("DOSBox holds at most 1000"), std::string::npos) << b.err;
}

TEST(RoadCommand, HandsLongSwitchesOverOrRefusesTheCompile) {
    // 128 characters: 8 for the two short switches and 120 letters. With "CL " in front and "
    // SRC\A.C" behind, the line comes to 3 + 128 + 8 = 139, the length the refusal below quotes,
    // against a limit of 110.
    const std::string longSwitches = "/Ot /G2 " + std::string(120, 'I');
    struct Case {
        bool dos;
        std::string variable;
        bool response;
        std::string invocation;
        std::string line, env, responseText, error;
    };
    // Long switches leave a DOS command line by the variable if one is set and they fit there,
    // else by the response file if allowed, else the compile is refused. The source name stays on
    // the line in each accepted case. A POSIX line has no such limit and keeps the same 128
    // characters of switches.
    const Case cases[] = {
        {true, "", false, "/Ot SRC\\A.C", "CL /Ot SRC\\A.C", "", "", ""},
        // A POSIX shell gets every switch as one word that it leaves alone.
        {false, "", false, "/Ic:\\inc /DA=$(x);y /VQuelt demo 1.2 SRC\\A.C",
         "CL '/Ic:\\inc' '/DA=$(x);y' /VQuelt demo 1.2 SRC\\A.C", "", "", ""},
        {false, "", false, longSwitches + " SRC\\A.C", "CL " + longSwitches + " SRC\\A.C", "", "",
         ""},
        {true, "CL", false, longSwitches + " SRC\\A.C", "CL SRC\\A.C", "CL=" + longSwitches, "",
         ""},
        {true, "", true, longSwitches + " SRC\\A.C", "CL @E:\\R0000.RSP SRC\\A.C", "",
         longSwitches + "\r\n", ""},
        {true, "", false, longSwitches + " SRC\\A.C", "", "", "",
         "the command line is 139 characters long; a DOS session takes at most 110"},
        // Too big for DOSBox's environment: the response file takes over.
        {true, "CL", true, "/Ot " + std::string(950, 'x') + " SRC\\A.C",
         "CL @E:\\R0000.RSP SRC\\A.C", "", "/Ot " + std::string(950, 'x') + "\r\n", ""},
        {true, "CL", false, "/Ot " + std::string(950, 'x') + " SRC\\A.C", "", "", "",
         "do not fit DOSBox's environment"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.invocation.substr(0, 30) + " " + c.variable);
        quelt::RoadSettings s;
        s.dos = c.dos;
        s.compiler = "CL";
        s.switchesVariable = c.variable;
        s.responseFiles = c.response;
        // road_command is found without its namespace because its first argument is a quelt type.
        quelt::RoadCommand got = road_command(s, {"SRC\\A.C", c.invocation}, "E:\\R0000.RSP");
        // The expected error is only a part of the message. A refused compile has no line,
        // variable or response text to compare.
        if (!c.error.empty()) {
            EXPECT_NE(got.error.find(c.error), std::string::npos) << got.error;
            continue;
        }
        EXPECT_EQ(got.error, "");
        EXPECT_EQ(got.line, c.line);
        EXPECT_EQ(got.variable, c.env);
        EXPECT_EQ(got.responseText, c.responseText);
    }
}

// Runs a road to its end; its events.
std::vector<quelt::RoadEvent> run_road(quelt::BuildRoad &road) {
    // A function that returns a value cannot use gtest's ASSERT macros, so a failed start is
    // reported by EXPECT and the loop below is still reached.
    std::string error;
    EXPECT_TRUE(road.start(error)) << error;
    std::vector<quelt::RoadEvent> all;
    while (!road.done())
        for (quelt::RoadEvent &ev : road.pump(-1))
            all.push_back(ev);
    return all;
}

// A POSIX compiler: the source names how long it sleeps and its status.
quelt::RoadSettings posix_road(const fs::path &dir) {
    // The script takes its last argument as the source and splits it at the underscores: "b_0.1_2"
    // sleeps 0.1 seconds and ends with status 2. No such file has to exist. The output comes in
    // two writes with a pause between, the second holding one whole line and one without a line
    // break.
    write_file(dir / "cc",
               "#!/bin/sh\nfor a; do s=$a; done\nset -- $(echo $s | tr _ ' ')\n"
               "sleep $2; echo \"$s first\"; sleep 0.01; printf '%s second\\n%s third' $s $s\n"
               "exit $3\n");
    // The file must be executable, since the road runs it as the program "./cc".
    fs::permissions(dir / "cc", fs::perms::owner_all);
    quelt::RoadSettings s;
    s.vmgate = BIN + "/vmgate";
    s.directory = dir.string();
    s.compiler = "./cc";
    return s;
}

TEST(BuildRoad, DeliversEachCompileWholeInTheOrderOfTheSources) {
    TempDir dir;
    quelt::RoadSettings s = posix_road(dir.path);
    // With four at a time, s3 (0.5 seconds) ends before s0 (0.8 seconds), so its events have to be
    // held back until those of s0 are out.
    s.jobs = 4;
    std::vector<quelt::RoadSource> sources;
    for (int i = 0; i < 8; ++i) {
        // The first ones take longest, so later ones end first.
        std::string name = "s" + std::to_string(i) + "_0." + std::to_string(8 - i) + "_0";
        sources.push_back({name, "/c " + name});
    }
    quelt::BuildRoad road(s, sources);
    std::vector<quelt::RoadEvent> events = run_road(road);
    // Five events for each source: the start, three lines and the end. This must be an ASSERT, as
    // the loop indexes the events by that count.
    ASSERT_EQ(events.size(), 8u * 5u);
    for (size_t i = 0; i < 8; ++i) {
        const quelt::RoadEvent *e = &events[i * 5];
        const std::string &name = sources[i].name;
        EXPECT_EQ(e[0].kind, quelt::RoadEventKind::Started);
        EXPECT_EQ(e[0].text, "./cc /c " + name);
        EXPECT_EQ(e[1].text, name + " first");
        EXPECT_EQ(e[2].text, name + " second");
        EXPECT_EQ(e[3].text, name + " third"); // the last line, without a line break
        EXPECT_EQ(e[4].kind, quelt::RoadEventKind::Ended);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(e[k].source, i);
    }
    EXPECT_FALSE(road.failed());
}

TEST(BuildRoad, StopsAfterAFailedCompileUnlessToldToKeepGoing) {
    for (bool keepGoing : {false, true}) {
        SCOPED_TRACE(keepGoing ? "keep going" : "stop");
        TempDir dir;
        quelt::RoadSettings s = posix_road(dir.path);
        s.jobs = 2;
        s.keepGoing = keepGoing;
        std::vector<quelt::RoadSource> sources;
        // With two jobs, c can take the place a leaves while b still sleeps, and may even finish
        // before b fails. When the road stops, no Ended event may come for c all the same, so the
        // expected ends are just 0 and 2.
        for (std::string name : {"a_0_0", "b_0.1_2", "c_0_0", "d_0_0"})
            sources.push_back({name, name});
        quelt::BuildRoad road(s, sources);
        std::vector<int> ends;
        for (const quelt::RoadEvent &ev : run_road(road))
            if (ev.kind == quelt::RoadEventKind::Ended) ends.push_back(ev.status);
        EXPECT_EQ(ends, keepGoing ? std::vector<int>({0, 2, 0, 0}) : std::vector<int>({0, 2}));
        // Keeping going does not hide the failure: the road counts as failed in both rounds.
        EXPECT_TRUE(road.failed());
    }
}

TEST(BuildRoad, LiveEventsCarryTheirSourceAndAStopEndsTheRestAsStopped) {
    TempDir dir;
    quelt::RoadSettings s = posix_road(dir.path);
    // One job for each source, so c is already running when b fails.
    s.jobs = 3;
    s.ordered = false;
    std::vector<quelt::RoadSource> sources;
    for (std::string name : {"a_0_0", "b_0.2_2", "c_5_0"})
        sources.push_back({name, name});
    quelt::BuildRoad road(s, sources);
    std::map<size_t, std::vector<std::string>> lines;
    std::map<size_t, quelt::RoadEnd> ends;
    for (const quelt::RoadEvent &ev : run_road(road)) {
        // Live events of different sources may mix, so they are sorted by source first; only the
        // order within one source is checked.
        if (ev.kind == quelt::RoadEventKind::Line) lines[ev.source].push_back(ev.text);
        if (ev.kind == quelt::RoadEventKind::Ended) ends[ev.source] = ev.end;
    }
    EXPECT_EQ(lines[1],
              (std::vector<std::string>{"b_0.2_2 first", "b_0.2_2 second", "b_0.2_2 third"}));
    // c was still asleep when b failed: stopped, with nothing printed.
    EXPECT_TRUE(lines[2].empty());
    // Ran, although b's status is 2: this value tells that the compile came to its own end, not
    // that it succeeded.
    EXPECT_EQ(ends[1], quelt::RoadEnd::Ran);
    EXPECT_EQ(ends[2], quelt::RoadEnd::Stopped);
}

TEST(DosNames, AreTheNamesDosboxShows) {
    if (dosbox_missing()) GTEST_SKIP() << "dosbox or nasm is not installed";
    TempDir dir;
    // The first three names share their first six letters and so compete for numbered short names.
    // The others bring blanks, mixed case, a second dot and a directory that needs a short name
    // itself.
    const std::vector<std::string> names = {
        "src/longfilename.c", "src/longfileother.c", "src/longfile.c.bak",           "src/a b.c",
        "src/Main.c",         "src/x.tar.gz",        "Long Directory/inner file.txt"};
    fs::create_directories(dir.path / "src");
    fs::create_directories(dir.path / "Long Directory");
    // MARKS opens each file by the name given and names what it read.
    std::string list;
    for (const std::string &n : names) {
        // Each file holds its own Linux path, so the output shows which file a DOS name really
        // opened. The DOS name is taken before the later files exist and must still be right when
        // the session sees them all.
        write_file(dir.path / n, "#warning " + n + "\r\n");
        list += "MARKS " + quelt::dos_path_of(dir.path.string(), n) + "\n";
    }
    write_file(dir.path / "list", list);
    Child ch = spawn({BIN + "/vmgate"},
                     {{"VMGATE_LIST", (dir.path / "list").string()},
                      {"VMGATE_SESSION", "dos"},
                      {"VMGATE_DOS_PATH", BIN}},
                     dir.path.string());
    Result r = collect(ch);
    ASSERT_EQ(r.code, 0) << r.err;
    Frames f = take_frames(r.out);
    for (size_t k = 0; k < names.size(); ++k) {
        std::string out = f.out[static_cast<long>(k)];
        EXPECT_NE(out.find(": warning M4000: " + names[k] + "\r\n"), std::string::npos)
            << list << out;
    }
    // x.tar.gz gets a numbered name although it is short, because of its second dot; Main.c only
    // changes to capitals.
    EXPECT_EQ(quelt::dos_path_of(dir.path.string(), "src/Main.c"), "SRC\\MAIN.C");
    EXPECT_EQ(quelt::dos_path_of(dir.path.string(), "src/x.tar.gz"), "SRC\\X~1.GZ");
}

// A DOS session reaches a file only through a drive: a source under C: (the
// project's directory unless Drives names it) is named from there however it
// is written, one under another drive with that drive's letter, and one under
// none gets no name, so that its compile is refused instead of running on
// whatever file its spelling names on C:.
TEST(DosNames, NameEachSourceThroughTheDriveThatHoldsIt) {
    TempDir dir;
    fs::create_directories(dir.path / "prj/src");
    fs::create_directories(dir.path / "ext");
    write_file(dir.path / "prj/src/main.c", "");
    write_file(dir.path / "ext/longfilename.c", "");
    const std::string prj = (dir.path / "prj").string(), ext = (dir.path / "ext").string();
    struct Case {
        std::string drives, path, name;
    };
    // An empty name means that no drive holds the file. A relative drive path counts from the
    // project's directory, as "E=../ext" shows. With "C=../ext" the project itself is out of
    // reach, and files in ext are named without a drive letter.
    const Case cases[] = {
        {"", "src/main.c", "SRC\\MAIN.C"},
        {"", "./src/../src/main.c", "SRC\\MAIN.C"},
        {"", prj + "/src/main.c", "SRC\\MAIN.C"},
        {"", "../ext/longfilename.c", ""},
        {"", ext + "/longfilename.c", ""},
        {"E=../ext", "../ext/longfilename.c", "E:\\LONGFI~1.C"},
        {"E=" + ext, ext + "/longfilename.c", "E:\\LONGFI~1.C"},
        {"C=../ext", "src/main.c", ""},
        {"C=../ext", "../ext/longfilename.c", "LONGFI~1.C"},
    };
    quelt::RoadSettings s;
    s.dos = true;
    s.directory = prj;
    for (const Case &c : cases) {
        s.dosDrives = c.drives;
        EXPECT_EQ(quelt::road_source_name(s, c.path), c.name) << c.drives << " " << c.path;
    }
    // A project reached through a link, its source named by the real path.
    fs::create_directory_symlink(dir.path / "prj", dir.path / "lnk");
    // The directory and the source now share no spelling, so comparing the two paths as text would
    // not find the file under C:.
    s.directory = (dir.path / "lnk").string();
    s.dosDrives = "";
    EXPECT_EQ(quelt::road_source_name(s, prj + "/src/main.c"), "SRC\\MAIN.C");
    EXPECT_EQ(quelt::road_source_name(s, "../ext/longfilename.c"), "");
    // The empty name that road_source_name gives for an unreachable file is what makes
    // road_command refuse: it sets the error and leaves the line empty.
    quelt::RoadCommand refused = quelt::road_command(s, {"", "/Ot "}, "");
    EXPECT_NE(refused.error.find("no drive of the DOS session"), std::string::npos);
    EXPECT_TRUE(refused.line.empty());
}

} // namespace
