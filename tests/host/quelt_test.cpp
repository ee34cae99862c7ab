// quelt_test.cpp - quelt run as a program, as a user meets it: one message
// and one exit status per mistake in every command, --help and --version,
// and quelt edit storing real project files.
#include "named_script.h"
#include "program_run.h"
#include "quelt_version.h"
#include "work_dir.h"

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs `prefix quelt args` in the current directory through the shell.
Ran run(const std::string &args, const std::string &prefix = "") {
    return runShell(prefix + " '" + QUELT_BIN + "' " + args);
}

const std::string kSample = QUELT_SAMPLES "/sample.rec";
const std::string kSession = QUELT_SAMPLES "/edit-session.txt";
// What samples/edit-session.txt makes of the sample record: a title, no optimization.
const char *const kSessionResult = "/StHello";

struct Case {
    const char *args;
    int status;
    const char *out; // a part of standard output ("" : nothing printed)
    const char *err; // a part of standard error ("" : nothing printed)
};

class Quelt : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.file("sample.rec", slurp(kSample));
        dir.dir("adir");
        dir.file("garbage.bin", std::string(1000, 'x'));
        dir.file("short.rec", "too short");
        dir.file("huge.rec", slurp(kSample) + std::string(size_t(1) << 20, '\0'));
        // A record file far longer than any the library writes, yet a record.
        dir.file("long.rec", slurp(kSample) + std::string(40000, '\0'));
        dir.file("ok.txt", Numbered("click DLG_MAIN BTN_OK\n"));
        dir.file("nul.txt", std::string("# a script\nclick 257\0 1\n", 25));
    }
    void check(const Case &c) {
        Ran r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        if (*c.out)
            EXPECT_NE(r.out.find(c.out), std::string::npos) << c.args << ": " << r.out;
        else
            EXPECT_EQ(r.out, "") << c.args;
        if (*c.err)
            EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << ": " << r.err;
        else
            EXPECT_EQ(r.err, "") << c.args;
        // A message is one line.
        EXPECT_LE(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
    }
    WorkDir dir;
};

TEST_F(Quelt, NamesEachMistakeWithItsOwnStatus) {
    const Case cases[] = {
        // Unknown commands and options are named; the help to read is the right one.
        {"foo", 2, "",
         "quelt: unknown command 'foo'; the commands are cmdline, show, edit, errors, build"},
        {"'?'", 2, "", "unknown command '?'"},
        {"", 2, "",
         "quelt: a command is needed: cmdline, show, edit, errors, build (see quelt --help)"},
        {"--bogus cmdline --defaults x.c", 2, "",
         "quelt: unknown option --bogus (see quelt --help)"},
        {"cmdline --bogus", 2, "", "(see quelt cmdline --help)"},
        {"--library", 2, "", "--library needs a value"},
        {"--library garbage.bin --basic cmdline --defaults x.c", 2, "",
         "quelt: --basic and --library each name the library to load; give one (see quelt "
         "--help)"},
        // The same cause, the same status, in every command.
        {"cmdline adir", 3, "", "cannot read record adir: Is a directory"},
        {"show adir", 3, "", "cannot read record adir: Is a directory"},
        {"edit adir --script ok.txt", 3, "", "cannot read record adir: Is a directory"},
        {"errors adir", 3, "", "cannot read adir: Is a directory"},
        // A device is not a record, and is not opened.
        {"cmdline /dev/null x.c", 3, "",
         "quelt: cannot read record /dev/null: a character device, not an ordinary file"},
        {"show /dev/zero", 3, "", "cannot read record /dev/zero: a character device, not an"},
        {"edit /dev/null --script ok.txt", 3, "", "/dev/null: a character device, not an"},
        {"show short.rec", 3, "", "holds 9 bytes; an options record has at least 49"},
        {"edit short.rec --script ok.txt", 3, "", "holds 9 bytes"},
        {"cmdline huge.rec", 3, "", "not an options record"},
        {"edit huge.rec --script ok.txt", 3, "", "not an options record"},
        {"edit new.prj --script adir", 3, "", "adir: cannot read the script: Is a directory"},
        {"edit new.prj --script /dev/zero", 3, "",
         "/dev/zero: cannot read the script: longer than 16 MiB"},
        {"edit new.prj --script nul.txt", 3, "",
         "quelt: nul.txt:2: a NUL byte at column 10 (a script is text)\n"},
        {"edit new.prj --script none.txt", 3, "",
         "none.txt: cannot read the script: No such file or directory"},
        // An empty file name is no file: refused, never taken as not given
        // (an empty PROJECT would fail only at the save, after the dialog).
        {"edit '' x.c --script ok.txt", 2, "",
         "quelt: PROJECT: an empty name names no file (see quelt edit --help)"},
        {"edit new.prj --script ''", 2, "",
         "quelt: --script: an empty name names no file (see quelt edit --help)"},
        {"errors sample.rec --files ''", 2, "",
         "quelt: --files: an empty name names no file (see quelt errors --help)"},
        {"--library '' cmdline --defaults", 2, "",
         "quelt: --library: an empty name names no file (see quelt --help)"},
        {"--library= cmdline --defaults", 2, "", "quelt: --library: an empty name"},
        // A record longer than any the library writes is taken by every command.
        {"cmdline long.rec x.c", 0, "/Ox /Gw", ""},
        {"edit long.rec x.c --script ok.txt", 0, "/Ox /Gw", ""},
        // --library names a file: a bare name is one here, never one found
        // on the library path (libc.so.6 is there, but not here).
        {"--library garbage.bin cmdline --defaults x.c", 5, "",
         "quelt: cannot load ./garbage.bin: ./garbage.bin: "},
        {"--library libc.so.6 show sample.rec", 5, "",
         "cannot load ./libc.so.6: ./libc.so.6: cannot open shared object file"},
        {"--basic errors sample.rec", 5, "", "has no error-line parser (PARSEERROR)"},
        // --defaults wins over a record, and says so once.
        {"cmdline --defaults none.rec x.c", 0, "/Ot /G2 x.c\n",
         "quelt cmdline: --defaults given: none.rec is not read"},
    };
    for (const Case &c : cases)
        check(c);
}

// A writer waiting at a FIFO for a reader, to give it text and leave. At the
// end it is let go if no one came, so that it never outlives the test.
class FifoWriter {
  public:
    FifoWriter(const std::string &path, const std::string &text) : path_(path) {
        if (mkfifo(path.c_str(), 0600) != 0) return;
        pid_ = fork();
        if (pid_ != 0) return;
        int fd = open(path.c_str(), O_WRONLY);
        for (size_t at = 0; fd >= 0 && at < text.size();) {
            ssize_t n = write(fd, text.data() + at, text.size() - at);
            if (n <= 0) break;
            at += size_t(n);
        }
        _exit(0);
    }
    ~FifoWriter() {
        if (pid_ <= 0) return;
        int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK); // lets the writer in
        waitpid(pid_, nullptr, 0);
        if (fd >= 0) close(fd);
    }
    FifoWriter(const FifoWriter &) = delete;
    FifoWriter &operator=(const FifoWriter &) = delete;

  private:
    std::string path_;
    pid_t pid_ = -1;
};

// A record or project that is a FIFO is refused without waiting for a
// writer (here one waits, holding a record, so that a quelt that opened
// the FIFO would take it). A log, a file-name list or a script may be a
// FIFO, as from a shell's <(...): it is read as standard input is.
TEST_F(Quelt, FifosAreRecordsNeverAndStreamsAlways) {
    dir.file("a.c", "int main(void) { return 0; }\n");
    dir.file("log.txt", "a.c(3) : error C2065: x\n");
    struct Row {
        const char *args;
        std::string fifoText; // what the writer at in.fifo holds
        int status;
        const char *out; // a part of standard output ("" : nothing printed)
        const char *err;
    };
    const std::string record = slurp(kSample);
    const char *const refused = "quelt: cannot read record in.fifo: a FIFO, not an ordinary file";
    const Row rows[] = {
        {"cmdline in.fifo x.c", record, 3, "", refused},
        {"show in.fifo", record, 3, "", refused},
        {"edit in.fifo x.c --script ok.txt", record, 3, "", refused},
        {"errors in.fifo", "a.c(3) : error C2065: x\n", 0, "a.c:3: error C2065: x\n", ""},
        {"errors --json --files in.fifo log.txt", "b.c\n", 0, "\"files\":[\"b.c\",\"a.c\"]", ""},
        {"edit new.prj x.c --script in.fifo", Numbered("click DLG_MAIN BTN_OK\n"), 0,
         "/Ot /G2 x.c\n", ""},
    };
    for (const Row &row : rows) {
        Ran r;
        {
            FifoWriter writer("in.fifo", row.fifoText);
            r = run(row.args);
        }
        fs::remove("in.fifo");
        EXPECT_EQ(r.status, row.status) << row.args << "\n" << r.err;
        if (*row.out)
            EXPECT_NE(r.out.find(row.out), std::string::npos) << row.args << ": " << r.out;
        else
            EXPECT_EQ(r.out, "") << row.args;
        EXPECT_EQ(r.err, *row.err ? std::string(row.err) + "\n" : "") << row.args;
    }
}

// A display named that cannot be opened (nothing listens there): commands
// that open no window say nothing of it, nor of an empty QUELT_UI; edit
// says so, with a status of its own, unless a script drives the dialogs.
TEST_F(Quelt, ADisplayThatCannotBeOpened) {
    std::string absent;
    for (int n = 800; n < 900 && absent.empty(); ++n)
        if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) absent = ":" + std::to_string(n);
    const std::string display =
        "env -u QUELT_UI -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u QUELT_SCRIPT DISPLAY=" + absent;
    struct Row {
        std::string prefix;
        const char *args;
        int status;
        const char *out;
        std::string err;
    };
    const Row rows[] = {
        {display, "cmdline --defaults x.c", 0, "/Ot /G2 x.c\n", ""},
        {"env QUELT_UI= DISPLAY=", "cmdline --defaults x.c", 0, "/Ot /G2 x.c\n", ""},
        {display, "edit new.prj x.c", 4, "",
         "quelt: the display " + absent +
             " cannot be opened; a dialog needs a display or --script\n"},
        {display, "edit new.prj x.c --script ok.txt", 0, "/Ot /G2 x.c\n", ""},
        {display + " QUELT_SCRIPT=ok.txt", "edit new.prj x.c", 0, "/Ot /G2 x.c\n", ""},
        {display + " QUELT_SCRIPT=missing.txt", "edit new.prj x.c", 3, "",
         "quelt: missing.txt: cannot read the script: No such file or directory\n"},
    };
    for (const Row &row : rows) {
        Ran r = run(row.args, row.prefix);
        EXPECT_EQ(r.status, row.status) << row.prefix << " " << row.args;
        EXPECT_EQ(r.out, row.out) << row.prefix << " " << row.args;
        EXPECT_EQ(r.err, row.err) << row.prefix << " " << row.args;
    }
}

TEST_F(Quelt, AnswersHelpAndVersion) {
    const Case cases[] = {
        {"--version", 0, "quelt (quelt) " QUELT_VERSION "\n" QUELT_VERSION_NOTICE, ""},
        {"--version", 0, "vmgate, vmexec", ""},
        {"--help", 0, "Exit status:\n  0  done", ""},
        {"--help", 0, "  4  edit: the display cannot be opened", ""},
        {"cmdline --help", 0, "  3  RECORD is missing", ""},
        {"show --help", 0, "  5  the library cannot be loaded", ""},
        {"edit --help", 0, "  1  not confirmed", ""},
        {"errors --help", 0, "  1  the parser's result is 1", ""},
        {"errors --help", 0, "  2  --select past the last line", ""},
        // The text asked for is the output: lost, it is not done.
        {"--help > /dev/full", 3, "", "quelt: cannot write the output: No space left on device"},
        {"show --version > /dev/full", 3, "", "quelt: cannot write the output: No space"},
    };
    for (const Case &c : cases)
        check(c);
    EXPECT_EQ(run("cmdline --help").out.find("  4  "), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.path() / "--help"));
}

// quelt edit tells OK from CANCEL in both builds (the basic build's result is
// 0 for both), and hints at --script only when no script ran: neither
// --script nor QUELT_SCRIPT, and no display.
TEST_F(Quelt, EditTellsOkFromCancelInBothBuilds) {
    dir.file("cancel.txt", Numbered("click DLG_MAIN BTN_CANCEL\n"));
    struct Run {
        const char *prefix;
        const char *args;
        int status;
        const char *out;
        const char *err;
    };
    const char *const cancelled = "quelt: not confirmed, nothing changed\n";
    const Run runs[] = {
        {"", "edit new.prj x.c --script cancel.txt", 1, "", cancelled},
        {"", "--basic edit new.prj x.c --script cancel.txt", 1, "", cancelled},
        {"QUELT_SCRIPT=cancel.txt", "edit new.prj x.c", 1, "", cancelled},
        {"QUELT_SCRIPT=cancel.txt", "--basic edit new.prj x.c", 1, "", cancelled},
        {"", "--basic edit new.prj x.c --script ok.txt", 0, "/Ot /G2  x.c\n", ""},
        {"QUELT_UI=headless", "edit new.prj x.c", 1, "",
         "quelt: not confirmed, nothing changed (without a display a dialog needs --script)\n"},
    };
    for (const Run &c : runs) {
        Ran r = run(c.args, c.prefix);
        EXPECT_EQ(r.status, c.status) << c.prefix << " " << c.args;
        EXPECT_EQ(r.out, c.out) << c.prefix << " " << c.args;
        EXPECT_EQ(r.err, c.err) << c.prefix << " " << c.args;
        EXPECT_FALSE(fs::exists(dir.path() / "new.prj")) << c.prefix << " " << c.args;
    }
}

// Record strings are 8-bit text: show --json writes well-formed UTF-8 as it
// is and every other byte as the character of its number, so that a JSON
// parser (one that insists on UTF-8) reads every byte back.
// A log line without a line break for hundreds of megabytes (a binary file,
// a device) is kept only as far as it can ever be shown, within a small
// address space, and the messages behind it are still found.
TEST_F(Quelt, ErrorsKeepsAnEndlessLineWithinBounds) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit stops the sanitizer runtime itself";
#endif
    dir.file("a.c", "int main(void) { return 0; }\n");
    Ran r =
        run("errors -",
            "(head -c 400000000 /dev/zero | tr '\\0' x; printf '\\na.c(3) : error C2065: x\\n') |"
            " prlimit --as=300000000");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "a.c:3: error C2065: x\n");
}

TEST_F(Quelt, ShowJsonIsUtf8ThatKeepsEveryByte) {
    std::string record = slurp(kSample);
    size_t at = record.find("Quelt demo 1.2");
    ASSERT_NE(at, std::string::npos);
    // é in Latin-1, é in UTF-8, a surrogate's bytes (not UTF-8), 0xFF, DEL.
    const std::string odd = "Q\xE9\xC3\xA9\xED\xA0\x80\xFF\x7F"
                            "abcde";
    record.replace(at, odd.size(), odd);
    dir.file("odd.rec", record);
    Ran r = run("show --json odd.rec | python3 -c 'import json, sys; d = "
                "json.loads(sys.stdin.buffer.read()); "
                "print(ascii([f[\"string\"] for f in d[\"fields\"] if f[\"name\"] == "
                "\"VersionStringoff\"]))'");
    if (r.status == 127) GTEST_SKIP() << "no python3 to read the JSON";
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "['Q\\xe9\\xe9\\xed\\xa0\\x80\\xff\\x7fabcde']\n") << r.err;
}

// "Save with Project", then OK.
const std::string kSave = Numbered("click DLG_MAIN ID_SAVE_WITH_PROJECT\nclick DLG_MAIN BTN_OK\n");

// quelt edit stores a project that is a link in the file the link names.
TEST_F(Quelt, EditStoresThroughLinks) {
    struct LinkCase {
        const char *link, *target;
        bool targetExists;
    };
    const LinkCase cases[] = {
        {"link.prj", "real.prj", true},
        {"sub/link.prj", "../real2.prj", true},
        {"dangling.prj", "new.prj", false},
    };
    dir.dir("sub");
    dir.file("save.txt", kSave);
    for (const LinkCase &c : cases) {
        fs::path link = dir.path() / c.link;
        fs::path target = link.parent_path() / c.target;
        if (c.targetExists) dir.file(fs::relative(target, dir.path()).string(), slurp(kSample));
        fs::create_symlink(c.target, link);
        Ran r = run(std::string("edit ") + c.link + " x.c --script " +
                    (c.targetExists ? kSession : "save.txt"));
        EXPECT_EQ(r.status, 0) << c.link << ": " << r.err;
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link))) << c.link;
        EXPECT_EQ(fs::read_symlink(link), c.target);
        Ran stored = run("cmdline " + target.string() + " x.c");
        EXPECT_EQ(stored.status, 0) << c.link;
        if (c.targetExists) {
            EXPECT_NE(stored.out.find(kSessionResult), std::string::npos) << stored.out;
        }
    }
}

// UTF-8 names of the project and the source, a path typed in characters of
// code page 437: the string carries the source's name as given and the
// path's code-page bytes, as they are, and both stay so once stored.
TEST_F(Quelt, EditKeepsUtf8NamesAndCodePageText) {
    dir.file("umlauts.txt", Numbered("click DLG_MAIN ID_OPEN_PREP\n"
                                     "text DLG_PREP ID_PrepIncludeDir C:\\\\INCLUDE\\\\ÄÖÜ\n"
                                     "click DLG_PREP BTN_OK\n"
                                     "click DLG_MAIN ID_SAVE_WITH_PROJECT\n"
                                     "click DLG_MAIN BTN_OK\n"));
    const std::string expected = "/Ot /G2 /IC:\\INCLUDE\\\x8E\x99\x9A grüße.c\n";
    Ran r = run("edit 'résumé.prj' grüße.c --script umlauts.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(run("cmdline 'résumé.prj' grüße.c").out, expected);
}

// A project of the longest name a file may have is stored, and the new
// file it is written to first leaves no trace.
TEST_F(Quelt, EditStoresAProjectOfTheLongestName) {
    dir.file("save.txt", kSave);
    const std::string name = std::string(NAME_MAX - 4, 'p') + ".prj";
    Ran r = run("edit " + name + " x.c --script save.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "/Ot /G2 x.c\n");
    EXPECT_EQ(run("cmdline " + name + " x.c").out, "/Ot /G2 x.c\n");
    for (const fs::directory_entry &e : fs::directory_iterator(dir.path()))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

// Under a file size limit the save fails as on a full disk: status 3 with
// the reason, the project as it was, no new file left beside it.
TEST_F(Quelt, EditUnderAFileSizeLimit) {
    dir.file("save.txt", kSave);
    dir.file("p.prj", slurp(kSample));
    // Standard error joins the output pipe: a file would take no byte either.
    Ran r = runShell(std::string("(ulimit -f 0; exec '") + QUELT_BIN +
                     "' edit p.prj x.c --script save.txt 2>&1)");
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("quelt: p.prj: cannot store the record: File too large"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(slurp("p.prj"), slurp(kSample));
    for (const fs::directory_entry &e : fs::directory_iterator(dir.path()))
        EXPECT_NE(e.path().filename().string().rfind(".quelt-", 0), 0u) << e.path();
}

// A save removes the new files that killed saves left beside the project,
// empty or whole, but not one a running save holds (it is locked), nor
// anything else.
TEST_F(Quelt, EditRemovesTheNewFilesOfKilledSaves) {
    dir.file("save.txt", kSave);
    dir.file(".quelt-Ab12cd", "");
    dir.file(".quelt-XYZ789", slurp(kSample));
    dir.file(".quelt-held01", slurp(kSample));
    dir.file(".quelt-toolong", "");
    dir.file(".quelt-ab.def", "");
    dir.dir(".quelt-dir012");
    fs::create_symlink("save.txt", dir.path() / ".quelt-link01");
    int held = open(".quelt-held01", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0); // a save still writing it
    Ran r = run("edit p.prj x.c --script save.txt");
    close(held);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(run("cmdline p.prj x.c").out, "/Ot /G2 x.c\n");
    std::vector<std::string> left;
    for (const fs::directory_entry &e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind(".quelt-", 0) == 0)
            left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    const std::vector<std::string> kept = {".quelt-ab.def", ".quelt-dir012", ".quelt-held01",
                                           ".quelt-link01", ".quelt-toolong"};
    EXPECT_EQ(left, kept);
}

TEST_F(Quelt, EditKeepsModeAndOwner) {
    dir.file("p.prj", slurp(kSample));
    fs::path p = dir.path() / "p.prj";
    ASSERT_EQ(chmod(p.c_str(), 0640), 0);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0);
    }
    Ran r = run("edit p.prj x.c --script " + kSession);
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_NE(slurp(p), slurp(kSample)); // stored: the session saves
    if (!root) GTEST_SKIP() << "giving a file to another owner needs root";
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
}

// A project that cannot be stored is refused before any dialog opens, with
// the reason, and stays as it was.
TEST_F(Quelt, EditRefusesAProjectItCannotStore) {
    dir.file("save.txt", kSave);
    dir.file("ro/ro.prj", slurp(kSample));
    dir.dir("rodir");
    const bool root = geteuid() == 0;
    // The permissions bind only an ordinary user: as root run as nobody.
    const std::string as = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    if (root) {
        for (const char *f : {"ro", "ro/ro.prj", "rodir", "save.txt"})
            ASSERT_EQ(chown((dir.path() / f).c_str(), 65534, 65534), 0);
        if (run("--version", as).status != 0)
            GTEST_SKIP()
                << "cannot run quelt as nobody (setpriv, or the build directory is closed)";
    }
    ASSERT_EQ(chmod((dir.path() / "ro/ro.prj").c_str(), 0444), 0);
    ASSERT_EQ(chmod((dir.path() / "rodir").c_str(), 0555), 0);
    struct Refused {
        const char *project, *reason;
    };
    const Refused cases[] = {
        {"ro/ro.prj", "ro/ro.prj cannot be stored: Permission denied (the file is read-only)"},
        {"rodir/new.prj", "rodir/new.prj cannot be stored: directory rodir: Permission denied"},
        {"nodir/new.prj",
         "nodir/new.prj cannot be stored: directory nodir: No such file or directory"},
    };
    for (const Refused &c : cases) {
        // The script would save: it is never started.
        Ran r = run(std::string("edit ") + c.project + " x.c --script save.txt", as);
        EXPECT_EQ(r.status, 3) << c.project;
        EXPECT_EQ(r.out, "") << c.project;
        EXPECT_EQ(r.err, std::string("quelt: ") + c.reason + "; no dialog was opened\n");
    }
    EXPECT_EQ(slurp((dir.path() / "ro/ro.prj").string()), slurp(kSample));
    EXPECT_FALSE(fs::exists(dir.path() / "rodir/new.prj"));
}

} // namespace
