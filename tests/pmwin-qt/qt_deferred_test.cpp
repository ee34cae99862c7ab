// qt_deferred_test.cpp - the automatic presenter starts Qt only when a
// window needs it. A call that only builds the invocation string, with a
// display there, must not load Qt; the screen rectangle it reads must be the
// one Qt reports once it has started, because the main dialog and its
// sub-dialogs are placed from it.
//
// Each case runs in a child process of its own (the choice of presenter is
// made once per process), with the environment set there. This program
// links no Qt, so Qt in the child's memory map came from the presenter.
// The X cases run against an Xvfb of their own and are skipped without it.
#include "pmwin.h"
#include "presenter.h"
#include "queltopt.h"
#include "state.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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

// Runs body in a child process, with a runtime directory of its own for Qt,
// and returns what it wrote.
std::string inChild(const std::function<std::string()> &body) {
    char runtime[] = "/tmp/qt-deferred-XXXXXX";
    if (!mkdtemp(runtime)) return "no runtime directory";
    int out[2];
    if (pipe(out) != 0) return "no pipe";
    pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        setenv("XDG_RUNTIME_DIR", runtime, 1);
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

// What the library read in step 3, what Qt reports once a window made it
// start, and whether Qt was loaded before and after.
std::string earlyAndLate() {
    std::string built = buildOnly();
    std::ostringstream said;
    said << built << " | placement " << size(parent) << " qt " << qtLoaded();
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

// An X server of this test's own, 1152 x 864 so that no default size can
// pass for it; it stays up between clients (-noreset).
class Xvfb : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const std::string xvfb = findXvfb();
        if (xvfb.empty()) return;
        // The display number is chosen here rather than by the server
        // (-displayfd): a server that picks its own number now and then dies
        // right after reporting it. A number whose lock file exists, or a
        // server that does not come up, moves on to the next number.
        const int first = 300 + static_cast<int>(getpid() % 400);
        for (int n = first; n < first + 20 && display_.empty(); ++n)
            startServer(xvfb, n);
    }
    static bool serverUp(int n) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        for (int waited = 0; waited < 5000; waited += 10) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) return false; // it gave up
            if (access(socket.c_str(), F_OK) == 0) return true;
            usleep(10000);
        }
        return false;
    }
    static void startServer(const std::string &xvfb, int n) {
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (access(lock.c_str(), F_OK) == 0) return;
        const std::string display = ":" + std::to_string(n);
        pid_ = fork();
        if (pid_ == 0) {
            execl(xvfb.c_str(), "Xvfb", display.c_str(), "-screen", "0", "1152x864x24", "-nolisten",
                  "tcp", "-noreset", static_cast<char *>(nullptr));
            _exit(127);
        }
        if (pid_ > 0 && serverUp(n)) {
            display_ = display;
            return;
        }
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    static void TearDownTestSuite() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        display_.clear();
    }
    void SetUp() override {
        if (findXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
    }

    static inline pid_t pid_ = -1;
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
