// qt_deferred_test.cpp - the automatic presenter starts Qt only when a
// window needs it. A call that only builds the invocation string, with a
// display there, must not load Qt; the screen rectangle read before any
// window must be the one Qt reports once it has started, because the main
// dialog and its sub-dialogs are placed from it.
//
// Each case runs in a child process of its own (the choice of presenter is
// made once per process), with the environment set there, and whatever the
// child writes on standard error is part of its answer: these calls say
// nothing. This program links no Qt, so Qt in the child's memory map came
// from the presenter. The X cases run against an Xvfb of their own and are
// skipped without it. A display named but unusable is the host's to report
// (PmDisplayError), never a reason for the process to end.
#include "pmwin.h"
#include "presenter.h"
#include "queltopt.h"
#include "state.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

bool qtLoaded() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libQt6") != std::string::npos ||
            line.find("libpmwin-qt.so") != std::string::npos)
            return true;
    return false;
}

std::string size(const RECTL &r) {
    return std::to_string(r.xRight - r.xLeft) + "x" + std::to_string(r.yTop - r.yBottom);
}

std::string desktop() {
    RECTL r{};
    WinQueryWindowRect(HWND_DESKTOP, &r);
    return size(r);
}

// Runs body in a child process, with a runtime directory of its own for Qt
// (or none, as for root in a plain shell), and returns what it wrote, and
// what it wrote on standard error as " [stderr: ...]".
std::string inChild(const std::function<std::string()> &body, bool runtimeDir = true) {
    char runtime[] = "/tmp/qt-deferred-XXXXXX";
    if (!mkdtemp(runtime)) return "no runtime directory";
    const std::string errors = std::string(runtime) + "/stderr";
    int out[2];
    if (pipe(out) != 0) return "no pipe";
    pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        if (runtimeDir)
            setenv("XDG_RUNTIME_DIR", runtime, 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err >= 0) dup2(err, STDERR_FILENO);
        std::string said = body();
        ssize_t written = write(out[1], said.data(), said.size());
        _exit(written == static_cast<ssize_t>(said.size()) ? 0 : 1);
    }
    close(out[1]);
    std::string said;
    char buf[256];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        said.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) said += " [child failed]";
    std::ifstream errorText(errors);
    std::string written((std::istreambuf_iterator<char>(errorText)), {});
    if (!written.empty()) said += " [stderr: " + written + "]";
    std::error_code ignored;
    std::filesystem::remove_all(runtime, ignored);
    return said;
}

// The environment of a person's session on display, nothing chosen by hand.
void useDisplay(const std::string &display) {
    for (const char *name :
         {"QUELT_UI", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_SCALE_FACTOR",
          "QT_SCREEN_SCALE_FACTORS", "QT_USE_PHYSICAL_DPI", "QT_FONT_DPI", "QUELT_SCRIPT"})
        unsetenv(name);
    if (display.empty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", display.c_str(), 1);
}

// GETCOMPILEOPTS asked only for the string, on the defaults.
std::string buildOnly() {
    uint8_t record[1024] = {};
    uint32_t capacity = sizeof record, action = QUELT_ACTION_DEFAULTS | QUELT_ACTION_BUILD;
    char program[16] = "", out[1024] = "", profile[] = "", file[] = "a.c";
    int32_t rc =
        GETCOMPILEOPTS(0, record, &capacity, program, out, sizeof out, 0, profile, file, &action);
    return "rc " + std::to_string(rc) + " string '" + out + "'";
}

// A build-only call (which reads no screen), then the screen rectangle as a
// call with dialog reads it before its dialog starts the presenter, what Qt
// reports once a window made it start, and whether Qt was loaded before and
// after.
std::string earlyAndLate() {
    std::string built = buildOnly();
    std::ostringstream said;
    said << built << " | placement " << desktop() << " qt " << qtLoaded();
    HWND frame = PmCreateFrameWindow("Workbench", "a.prj");
    said << " | " << pmwin::presenter().name() << " " << desktop() << " qt " << qtLoaded();
    PmDestroyWindow(frame);
    return said.str();
}

std::string findXvfb() {
    const char *path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::string candidate = dir + "/Xvfb";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// An X server of a test's own, 1152 x 864 so that no default size can pass
// for it, started with the options given. The display number is chosen
// here rather than by the server (-displayfd): a server that picks its own
// number now and then dies right after reporting it. A number whose lock
// file exists, or a server that does not come up, moves on to the next.
class XServer {
  public:
    XServer() = default;
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;
    ~XServer() { stop(); }

    // before(n) runs before the server for display n starts (an auth file).
    bool start(const std::vector<std::string> &options,
               const std::function<void(int)> &before = nullptr) {
        const std::string xvfb = findXvfb();
        if (xvfb.empty()) return false;
        const int first = 300 + static_cast<int>(getpid() % 400);
        for (int n = first; n < first + 20 && display_.empty(); ++n) {
            if (access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) == 0) continue;
            if (before) before(n);
            launch(xvfb, n, options);
        }
        return !display_.empty();
    }
    // Stopped, the server still takes connections (the kernel queues them)
    // but answers none, as a hung one.
    void pause() {
        if (pid_ > 0) kill(pid_, SIGSTOP);
    }
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGCONT);
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        display_.clear();
    }
    const std::string &display() const { return display_; }

  private:
    bool up(int n) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        for (int waited = 0; waited < 5000; waited += 10) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) return pid_ = -1, false; // it gave up
            if (access(socket.c_str(), F_OK) == 0) return true;
            usleep(10000);
        }
        return false;
    }
    void launch(const std::string &xvfb, int n, const std::vector<std::string> &options) {
        const std::string display = ":" + std::to_string(n);
        std::vector<std::string> args = {"Xvfb",        display,     "-screen", "0",
                                         "1152x864x24", "-nolisten", "tcp"};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0) dup2(quiet, STDERR_FILENO);
            execv(xvfb.c_str(), argv.data());
            _exit(127);
        }
        if (pid_ > 0 && up(n)) {
            display_ = display;
            return;
        }
        stop();
    }

    pid_t pid_ = -1;
    std::string display_;
};

// A server that stays up between clients (-noreset), shared by a suite.
class Xvfb : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<XServer>();
        server_->start({"-noreset"});
    }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override {
        if (findXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
        display_ = server_->display();
    }

    static inline std::unique_ptr<XServer> server_;
    static inline std::string display_;
};

TEST_F(Xvfb, BuildOnlyCallWithADisplayLoadsNoQt) {
    const std::string said = inChild([] {
        useDisplay(display_);
        std::string built = buildOnly();
        return built + " | qt " + std::to_string(qtLoaded());
    });
    EXPECT_EQ(said, "rc 0 string '/Ot /G2 a.c' | qt 0");
}

TEST_F(Xvfb, EarlyScreenRectangleIsTheOneQtReports) {
    const std::string said = inChild([] {
        useDisplay(display_);
        return earlyAndLate();
    });
    EXPECT_EQ(said, "rc 0 string '/Ot /G2 a.c' | placement 1152x864 qt 0 | qt 1152x864 qt 1");
}

// A scale factor makes Qt's screen smaller than the X screen: the query
// then starts Qt at once and reads its answer.
TEST_F(Xvfb, ScaledQtAnswersTheQueryItself) {
    const std::string said = inChild([] {
        useDisplay(display_);
        setenv("QT_SCALE_FACTOR", "2", 1);
        return earlyAndLate();
    });
    EXPECT_EQ(said, "rc 0 string '/Ot /G2 a.c' | placement 576x432 qt 1 | qt 576x432 qt 1");
}

TEST_F(Xvfb, HeadlessByChoiceStaysHeadless) {
    const std::string said = inChild([] {
        useDisplay(display_);
        setenv("QUELT_UI", "headless", 1);
        return earlyAndLate();
    });
    EXPECT_EQ(said,
              "rc 0 string '/Ot /G2 a.c' | placement 1280x1024 qt 0 | headless 1280x1024 qt 0");
}

std::string corners(const RECTL &r) {
    return std::to_string(r.xLeft) + "," + std::to_string(r.yBottom) + " " + size(r);
}

bool xpropThere() {
    return std::system("command -v xprop >/dev/null 2>&1") == 0;
}

// A window manager's panel at the foot of the screen, as _NET_WORKAREA on
// the root window says (30 pixels here): the desktop rectangle, from which
// the dialogs are placed, is the free area, before Qt starts (the look at
// the display) and once it has, at scale 1 and 2.
TEST(XvfbWithAPanel, DesktopRectangleIsTheFreeArea) {
    if (findXvfb().empty() || !xpropThere()) GTEST_SKIP() << "Xvfb or xprop is not installed";
    XServer server;
    ASSERT_TRUE(server.start({"-noreset"})) << "Xvfb did not start";
    const std::string display = server.display();
    ASSERT_EQ(std::system(("xprop -display " + display +
                           " -root -f _NET_WORKAREA 32c -set _NET_WORKAREA '0, 0, 1152, 834'")
                              .c_str()),
              0);
    const auto desktopBeforeAndAfterQt = [&display](const char *scale) {
        return inChild([&display, scale] {
            useDisplay(display);
            if (*scale) setenv("QT_SCALE_FACTOR", scale, 1);
            RECTL r{}; // as a call with dialog reads it, before the dialog
            WinQueryWindowRect(HWND_DESKTOP, &r);
            std::string said = "placement " + corners(r);
            HWND frame = PmCreateFrameWindow("Workbench", "a.prj");
            WinQueryWindowRect(HWND_DESKTOP, &r);
            said += std::string(" | ") + pmwin::presenter().name() + " " + corners(r);
            PmDestroyWindow(frame);
            return said;
        });
    };
    EXPECT_EQ(desktopBeforeAndAfterQt(""), "placement 0,30 1152x834 | qt 0,30 1152x834");
    EXPECT_EQ(desktopBeforeAndAfterQt("2"), "placement 0,15 576x417 | qt 0,15 576x417");
}

// What a command prints on its standard output.
std::string output(const std::string &command) {
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
        char buf[256];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The stacking step is the title bar of the window manager in use, frame
// edge included, as it framed the first window: icewm's metal2 theme draws
// 27 pixels above a window's client, not the 24 taken where none is known.
TEST(XvfbWithAWindowManager, TitleBarIsTheOneTheManagerDraws) {
    if (findXvfb().empty() || !xpropThere() || output("command -v icewm").empty())
        GTEST_SKIP() << "Xvfb, xprop or icewm is not installed";
    XServer server;
    ASSERT_TRUE(server.start({"-noreset"})) << "Xvfb did not start";
    const std::string display = server.display();
    char config[] = "/tmp/qt-wm-XXXXXX";
    ASSERT_NE(mkdtemp(config), nullptr);
    const pid_t wm = fork();
    if (wm == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        setenv("ICEWM_PRIVCFG", config, 1);
        int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, STDOUT_FILENO), dup2(quiet, STDERR_FILENO);
        execlp("icewm", "icewm", "-t", "metal2", nullptr);
        _exit(127);
    }
    const std::string managed = "xprop -display " + display + " -root _NET_SUPPORTING_WM_CHECK";
    for (int i = 0; i < 100 && output(managed).find("window id") == std::string::npos; ++i)
        usleep(50000);
    const std::string said = inChild([&display] {
        useDisplay(display);
        HWND frame = PmCreateFrameWindow("Workbench", "a.prj");
        const LONG bar = pmwin::presenter().titleBarHeight();
        std::string extents =
            output("xprop -display " + display + " -name Workbench _NET_FRAME_EXTENTS");
        PmDestroyWindow(frame);
        // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
        int left = 0, right = 0, top = 0;
        const size_t at = extents.find('=');
        if (at == std::string::npos ||
            std::sscanf(extents.c_str() + at + 1, "%d, %d, %d", &left, &right, &top) != 3)
            return "no frame extents: " + extents;
        return "bar " + std::to_string(bar) + " frame top " + std::to_string(top);
    });
    kill(wm, SIGTERM);
    waitpid(wm, nullptr, 0);
    std::error_code ignored;
    std::filesystem::remove_all(config, ignored);
    EXPECT_EQ(said, "bar 27 frame top 27");
}

// What a host learns before it opens a window.
std::string displayAnswer() {
    const char *why = PmDisplayError();
    return std::string("display error ") + (why ? why : "none");
}

// The workbench's road: its frame first, which starts the presenter.
std::string frameFirst() {
    HWND frame = PmCreateFrameWindow("Workbench", "a.prj");
    std::ostringstream said;
    said << pmwin::presenter().name() << " " << desktop() << " qt " << qtLoaded();
    PmDestroyWindow(frame);
    return said.str();
}

// The main dialog shown in a real window and confirmed by a script.
std::string dialogShown() {
    PmLoadScriptText("ok", "click 257 1\n");
    uint8_t record[1024] = {};
    uint32_t capacity = sizeof record, action = QUELT_ACTION_DEFAULTS;
    char program[16] = "", out[1024] = "", profile[] = "", file[] = "a.c";
    HWND frame = PmCreateFrameWindow("Workbench", "a.prj");
    int32_t rc = GETCOMPILEOPTS(frame, record, &capacity, program, out, sizeof out, 0, profile,
                                file, &action);
    PmDestroyWindow(frame);
    return std::string(pmwin::presenter().name()) + " rc " + std::to_string(rc) + " string '" +
           out + "' script " + (PmEndScript() ? "done" : PmScriptError());
}

// Qt's runtime directory is made for it when none is set (root in a plain
// shell), so Qt has nothing to say about it.
TEST_F(Xvfb, WithoutARuntimeDirectoryQtShowsADialogSilently) {
    const std::string said = inChild(
        [] {
            useDisplay(display_);
            return dialogShown();
        },
        false);
    EXPECT_EQ(said, "qt rc 0 string '/Ot /G2 a.c' script done");
}

// A plain Xvfb :N resets when its last client leaves; one started with
// -terminate ends then, and so shows every time what the other shows now
// and then: a look at the display that lets go before Qt has connected
// leaves Qt no server. The look holds on until Qt is there, on both roads
// to Qt, each on a fresh server.
TEST(XvfbThatResets, QtConnectsBeforeTheLookLetsGo) {
    if (findXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
    const std::pair<std::function<std::string()>, std::string> roads[] = {
        {earlyAndLate, "rc 0 string '/Ot /G2 a.c' | placement 1152x864 qt 0 | qt 1152x864 qt 1"},
        {frameFirst, "qt 1152x864 qt 1"},
    };
    for (const std::vector<std::string> &options :
         {std::vector<std::string>{}, std::vector<std::string>{"-terminate"}})
        for (const auto &[road, expected] : roads) {
            XServer server;
            ASSERT_TRUE(server.start(options)) << "Xvfb did not start";
            const std::string display = server.display();
            EXPECT_EQ(inChild([&] {
                          useDisplay(display);
                          return road();
                      }),
                      expected)
                << (options.empty() ? "resets" : "ends");
        }
}

// A display named but not usable, refused (the server wants an
// authorization this client does not have), not there, or not answering (a
// stopped server: the look gives up after its wait): a build-only call
// says nothing and loads no Qt, the host learns why no window can come,
// and windows go to the headless presenter; nothing ends the process or
// holds it for good.
TEST(UnusableDisplay, BuildOnlyIsSilentAndTheHostLearnsWhy) {
    if (findXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
    char dir[] = "/tmp/qt-refused-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string auth = std::string(dir) + "/auth";
    // One MIT-MAGIC-COOKIE-1 entry: family, address, display, name, data,
    // each after its 16-bit big-endian length.
    auto cookieFile = [&](int) {
        std::ofstream f(auth, std::ios::binary);
        auto field = [&f](const std::string &v) {
            f.put(static_cast<char>(v.size() >> 8)).put(static_cast<char>(v.size() & 0xFF)) << v;
        };
        f.put(1).put(0); // FamilyLocal
        for (const std::string &v : {std::string("localhost"), std::string("0"),
                                     std::string("MIT-MAGIC-COOKIE-1"), std::string(16, '\x5a')})
            field(v);
    };
    XServer refusing;
    ASSERT_TRUE(refusing.start({"-auth", auth, "-noreset"}, cookieFile)) << "Xvfb did not start";
    std::string absent;
    for (int n = 700; n < 800 && absent.empty(); ++n)
        if (access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) != 0)
            absent = ":" + std::to_string(n);

    XServer stopped;
    ASSERT_TRUE(stopped.start({"-noreset"})) << "Xvfb did not start";
    stopped.pause();

    for (const std::string &display : {refusing.display(), absent, stopped.display()}) {
        SCOPED_TRACE(display);
        const std::string said = inChild([&] {
            useDisplay(display);
            setenv("XAUTHORITY", "/nonexistent", 1);
            std::string built = buildOnly() + " | qt " + std::to_string(qtLoaded());
            return built + " | " + displayAnswer() + " | " + frameFirst();
        });
        EXPECT_EQ(said, "rc 0 string '/Ot /G2 a.c' | qt 0 | display error the display " + display +
                            " cannot be opened | headless 1280x1024 qt 0");
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

// A platform other than X named in QT_QPA_PLATFORM that cannot start (no
// Wayland compositor in the child's fresh runtime directory, a name Qt does
// not know) is found only by starting Qt on it: the call still builds, the
// host learns why no window can come, and windows go to the headless
// presenter; Qt's giving up never ends the process.
TEST(UnusablePlatform, BuildStillAnswersAndTheHostLearnsWhy) {
    for (const char *platform : {"wayland", "no-such-platform"}) {
        SCOPED_TRACE(platform);
        const std::string said = inChild([platform] {
            useDisplay("");
            setenv("QT_QPA_PLATFORM", platform, 1);
            return buildOnly() + " | " + displayAnswer() + " | " + frameFirst();
        });
        EXPECT_EQ(said, std::string("rc 0 string '/Ot /G2 a.c' | display error the Qt platform ") +
                            platform + " cannot be started | headless 1280x1024 qt 1");
    }
}

// QUELT_UI set but empty is no choice: no word about it, display or none.
TEST(Offscreen, AnEmptyChoiceOfPresenterIsNoChoice) {
    const std::string said = inChild([] {
        useDisplay("");
        setenv("QUELT_UI", "", 1);
        return buildOnly() + " | " + displayAnswer() + " | " + pmwin::presenter().name();
    });
    EXPECT_EQ(said, "rc 0 string '/Ot /G2 a.c' | display error none | headless");
}

// Offscreen there is no X display to look at: Qt starts at the query.
TEST(Offscreen, ScreenRectangleComesFromQt) {
    const std::string said = inChild([] {
        useDisplay("");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return earlyAndLate();
    });
    EXPECT_EQ(said, "rc 0 string '/Ot /G2 a.c' | placement 800x800 qt 1 | qt 800x800 qt 1");
}

} // namespace
