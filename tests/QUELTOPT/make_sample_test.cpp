// make_sample_test.cpp - make-sample run as a program: the sample record in
// the repository is what the library writes today; --check on a file it
// cannot read says so and fails; writing goes through a new file of its
// own, so a link waiting at FILE.new is not followed.
#include "program_run.h"
#include "work_dir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs `make-sample args` in the current directory through the shell.
Ran makeSample(const std::string &args) {
    return runShell(std::string("'") + MAKE_SAMPLE_BIN + "' " + args);
}

TEST(MakeSample, SampleRecordIsCurrent) {
    WorkDir dir;
    Ran r = makeSample("--check '" QUELT_SAMPLE "'");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// A missing file and a directory: status 1 and a line "cannot read FILE: ...".
TEST(MakeSample, SampleCheckUnreadable) {
    WorkDir dir;
    for (const fs::path &f : {dir.path() / "no-such.rec", dir.path()}) {
        SCOPED_TRACE(f.string());
        Ran r = makeSample("--check '" + f.string() + "' > /dev/null");
        EXPECT_EQ(r.status, 1);
        const std::string want = "cannot read " + f.string() + ": ";
        const std::vector<std::string> lines = linesOf(r.err);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string &l) {
            return l.rfind(want, 0) == 0;
        })) << r.err;
    }
}

TEST(MakeSample, SampleWriteFollowsNoLink) {
    WorkDir dir;
    dir.file("d/victim", "keep\n");
    fs::create_symlink("victim", dir.path() / "d/x.rec.new");
    Ran wrote = makeSample("d/x.rec > /dev/null");
    ASSERT_EQ(wrote.status, 0) << wrote.err;
    Ran checked = makeSample("--check d/x.rec > /dev/null");
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_EQ(slurp("d/victim"), "keep\n");
    for (const fs::directory_entry &e : fs::directory_iterator(dir.path() / "d")) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "victim" || name == "x.rec" || name == "x.rec.new") << name;
    }
}

} // namespace
