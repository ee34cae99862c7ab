/*
 * writers_test.cpp - rc2ini runs that share one profile or cannot finish:
 * concurrent writers and creators, the writers' lock and its bounded wait,
 * the owner kept by a rewrite, a file size limit, and a kill while a new
 * profile is being created.
 */
#include "pmprofile.h"
#include "profile_test_util.h"

#include <csignal>
#include <grp.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace prftest;

namespace {

std::string entry(const std::string &app, const std::string &key, const std::string &value) {
    return "\"" + app + "\" \"" + key + "\" \"" + value + "\"\n";
}

struct Sharing {
    const char *name;
    bool existing; // the profile is there before the writers start
    int writers;   // started at once
    int rounds;
};

void PrintTo(const Sharing &s, std::ostream *os) {
    *os << s.name;
}

class SharedProfile : public ::testing::TestWithParam<Sharing> {};

// Writers of one profile take turns, each reading what the one before wrote.
TEST_P(SharedProfile, EveryWriterLands) {
    const Sharing &s = GetParam();
    for (int round = 0; round < s.rounds; ++round) {
        TempDir dir;
        std::string ini = dir / "shared.ini";
        std::string want;
        if (s.existing) {
            writeFile(dir / "old.rc", entry("Old", "k", "v"));
            ASSERT_EQ(rc2ini(ini, dir / "old.rc").status, 0);
            want = entry("Old", "k", "v");
        }
        std::vector<std::unique_ptr<Running>> runs;
        for (int w = 0; w < s.writers; ++w) {
            std::string rc = dir / ("in" + std::to_string(w) + ".rc");
            writeFile(
                rc, entry("App", "Writer " + std::to_string(w), "round " + std::to_string(round)));
            runs.push_back(std::make_unique<Running>(program("rc2ini"), std::vector{ini, rc}));
        }
        for (auto &run : runs) {
            RunResult r = run->wait();
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_EQ(r.err, "");
        }
        RunResult listed = ini2rc(ini);
        ASSERT_EQ(listed.status, 0) << listed.err;
        for (int w = 0; w < s.writers; ++w)
            want += entry("App", "Writer " + std::to_string(w), "round " + std::to_string(round));
        std::vector<std::string> got, expected;
        std::istringstream gotLines(listed.out), wantLines(want);
        for (std::string l; std::getline(gotLines, l);)
            got.push_back(l);
        for (std::string l; std::getline(wantLines, l);)
            expected.push_back(l);
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(got, expected) << "round " << round;
        std::vector<std::string> known = {"shared.ini", "old.rc"};
        for (int w = 0; w < s.writers; ++w)
            known.push_back("in" + std::to_string(w) + ".rc");
        EXPECT_EQ(strayFiles(dir.path(), known), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SharedProfile,
                         ::testing::Values(Sharing{"TwentyWritersOfOneProfile", true, 20, 10},
                                           Sharing{"TwoCreatorsOfANewProfile", false, 2, 20},
                                           Sharing{"TwentyCreatorsOfANewProfile", false, 20, 3}),
                         [](const auto &info) { return std::string(info.param.name); });

// A wait that is no number of seconds from 0 to 3600 is refused before anything is made; one
// that is, is taken.
TEST(WriterLock, RefusesAWaitThatIsNoNumberOfSeconds) {
    struct WaitCase {
        const char *value;
        bool taken;
    };
    const WaitCase cases[] = {
        {"abc", false}, {"-1", false},  {"nan", false}, {"", false},      {"3601", false},
        {"inf", false}, {" 5", false},  {"5s", false},  {"1e999", false}, {"0", true},
        {"0.5", true},  {"3600", true}, {"1e1", true},
    };
    for (const WaitCase &c : cases) {
        TempDir dir;
        std::string ini = dir / "p.ini", rc = dir / "in.rc";
        writeFile(rc, entry("App", "k", "v"));
        const std::string value = c.value;
        RunResult r =
            rc2ini(ini, rc, [&value] { ::setenv("QUELT_PROFILE_WAIT", value.c_str(), 1); });
        if (c.taken) {
            EXPECT_EQ(r.status, 0) << "'" << c.value << "': " << r.err;
            continue;
        }
        EXPECT_EQ(r.status, 1) << "'" << c.value << "'";
        EXPECT_EQ(r.err, "rc2ini: QUELT_PROFILE_WAIT=" + value +
                             ": not a number of seconds from 0 to 3600\n");
        EXPECT_EQ(strayFiles(dir.path(), {"in.rc"}), std::vector<std::string>{}) << c.value;
        EXPECT_FALSE(fs::exists(dir / ".p.ini.lock")) << c.value;
    }
}

// A writer waits while another holds the lock, gives up after QUELT_PROFILE_WAIT seconds with
// its reason, and once the lock is free writes onto what the holder left.
TEST(WriterLock, WaitsForItsTurnAndGivesUpAfterItsTime) {
    TempDir dir;
    std::string ini = dir / "p.ini", rc = dir / "in.rc", other = dir / "other.ini";
    writeFile(rc, entry("Old", "k", "v"));
    ASSERT_EQ(rc2ini(ini, rc).status, 0);
    writeFile(rc, entry("Old", "k", "v") + entry("Holder", "k", "v"));
    ASSERT_EQ(rc2ini(other, rc).status, 0);
    const std::string before = readFile(ini);

    int lock = ::open((dir / ".p.ini.lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    writeFile(rc, entry("New", "k", "v"));
    RunResult r = rc2ini(ini, rc, [] { ::setenv("QUELT_PROFILE_WAIT", "0.2", 1); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, opening(rc, ini) + "Cannot open output file " + ini + "\n" + done(1));
    EXPECT_NE(r.err.find(ini + ": another program is writing this profile; gave up after 0.2 s"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(readFile(ini), before);

    Running waiting(program("rc2ini"), {ini, rc});
    ::usleep(300 * 1000);
    EXPECT_FALSE(waiting.ended());
    // The holder's turn: it replaces the profile, then lets go.
    fs::rename(other, ini);
    ::close(lock);
    r = waiting.wait();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ini2rc(ini).out,
              entry("Old", "k", "v") + entry("Holder", "k", "v") + entry("New", "k", "v"));
}

// Root adding an entry to a user's profile leaves it the user's, and the lock file root
// created is one the user can take.
TEST(ProfileOwner, RootRewriteKeepsTheOwnerAndMode) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a profile to another user";
    const uid_t nobody = 65534;
    const gid_t nogroup = 65534;
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    std::string ini = dir / "user.ini", rc = dir / "in.rc";
    writeFile(rc, entry("Old", "k", "v"));
    ASSERT_EQ(rc2ini(ini, rc).status, 0);
    ASSERT_EQ(::chown(ini.c_str(), nobody, nogroup), 0);
    ASSERT_EQ(::chmod(ini.c_str(), 0600), 0);
    writeFile(rc, entry("Root", "k", "v"));
    ::chmod(rc.c_str(), 0644);
    ASSERT_EQ(rc2ini(ini, rc).status, 0);

    struct stat st {};
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, nobody);
    EXPECT_EQ(st.st_gid, nogroup);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    auto asNobody = [] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nogroup) != 0 || ::setuid(nobody) != 0)
            ::_exit(126);
    };
    // A build below a folder closed to other users (a checkout in a `mktemp -d`
    // folder) has programs that nobody cannot reach.
    pid_t probe = ::fork();
    if (probe == 0) {
        asNobody();
        ::_exit(::access(program("rc2ini").c_str(), X_OK) == 0 ? 0 : 1);
    }
    int probed = 0;
    ::waitpid(probe, &probed, 0);
    if (!WIFEXITED(probed) || WEXITSTATUS(probed) != 0)
        GTEST_SKIP() << "user nobody cannot run " << program("rc2ini") << " where it lies";
    std::string rc2 = dir / "user.rc";
    writeFile(rc2, entry("User", "k", "v"));
    ::chmod(rc2.c_str(), 0644);
    RunResult w = run(program("rc2ini"), {ini, rc2}, asNobody);
    EXPECT_EQ(w.status, 0) << w.out << w.err;
    RunResult r = run(program("ini2rc"), {ini}, asNobody);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, entry("Old", "k", "v") + entry("Root", "k", "v") + entry("User", "k", "v"));
}

struct SizeLimit {
    const char *name;
    const char *script;    // run by sh with the program, the profile and a scratch file
    const char *program;   // rc2ini or ini2rc
    const char *stdoutEnd; // how standard output ends
    const char *stderrHas;
};

void PrintTo(const SizeLimit &l, std::ostream *os) {
    *os << l.name;
}

class FileSizeLimit : public ::testing::TestWithParam<SizeLimit> {};

// Past `ulimit -f` a write fails like on a full disk: reported, status 1, not a signal, and
// the old profile is left as it was with nothing beside it.
TEST_P(FileSizeLimit, IsAWriteError) {
    const SizeLimit &l = GetParam();
    TempDir dir;
    std::string ini = dir / "big.ini", rc = dir / "in.rc";
    std::string big;
    for (int i = 0; i < 4; ++i)
        big += entry("Old", "k" + std::to_string(i), std::string(60000, 'o'));
    writeFile(rc, big);
    ASSERT_EQ(rc2ini(ini, rc).status, 0);
    writeFile(rc, entry("New", "k", "v"));
    const std::string before = readFile(ini);
    // 100 blocks of 512 or 1024 bytes: more than the input, less than the profile.
    RunResult r = run("sh", {"-c", std::string("ulimit -f 100; ") + l.script, program(l.program),
                             ini, l.program == std::string("rc2ini") ? rc : dir / "out.rc"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    std::string end = l.stdoutEnd;
    EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), end.size())), end);
    EXPECT_NE(r.err.find(l.stderrHas), std::string::npos) << r.err;
    EXPECT_EQ(readFile(ini), before);
    EXPECT_EQ(strayFiles(dir.path(), {"big.ini", "in.rc", "out.rc"}), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileSizeLimit,
    ::testing::Values(SizeLimit{"Rc2iniProfile", "exec \"$0\" \"$1\" \"$2\"", "rc2ini",
                                "Profile write error.\nrc2ini utility complete - return code 1\n",
                                "File too large"},
                      SizeLimit{"Ini2rcListing", "exec \"$0\" \"$1\" > \"$2\"", "ini2rc", "",
                                "ini2rc: cannot write standard output"}),
    [](const auto &info) { return std::string(info.param.name); });

// Killed while creating a profile: there is no profile (not an empty one), and the next
// writer removes the new file the killed one left, and only that.
TEST(Rc2iniKill, KillDuringCreationLeavesNoProfile) {
    TempDir dir, inputs;
    std::string ini = dir / "new.ini", rc = inputs / "big.rc";
    std::string big;
    for (int i = 0; i < 200; ++i)
        big += entry("App" + std::to_string(i % 10), "Key" + std::to_string(i),
                     std::string(60000, 'x'));
    writeFile(rc, big);

    bool killedMidWrite = false;
    for (int attempt = 0; attempt < 5 && !killedMidWrite; ++attempt) {
        Running writer(program("rc2ini"), {ini, rc}, [] {
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
        });
        // The new file appears beside the profile when the close begins to write it.
        while (strayFiles(dir.path(), {"new.ini"}).empty() && !writer.ended()) {
        }
        if (!writer.ended()) ::kill(writer.pid(), SIGKILL);
        killedMidWrite = writer.wait().status == -SIGKILL;
        if (!killedMidWrite) fs::remove(ini); // finished first: try again
    }
    ASSERT_TRUE(killedMidWrite);
    EXPECT_FALSE(fs::exists(ini));
    EXPECT_EQ(strayFiles(dir.path(), {"new.ini"}).size(), 1u);

    const std::vector<std::string> others = {".new.ini.bak", ".other.ini.tmp-abcdef",
                                             ".new.ini.tmp-abcde"};
    for (const std::string &name : others)
        writeFile(dir / name, "not a new file of new.ini");
    writeFile(rc, entry("Next", "k", "v"));
    RunResult r = rc2ini(ini, rc);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ini2rc(ini).out, entry("Next", "k", "v"));
    std::vector<std::string> known = others;
    known.push_back("new.ini");
    EXPECT_EQ(strayFiles(dir.path(), known), std::vector<std::string>{});
}

} // namespace
