// presenters.cpp - the headless presenter and the choice of presenter.
//
// Headless: fixed metrics (a 1280 x 1024 screen, 20-pixel title bars,
// dialog units of DejaVu Sans 9 pt), nothing drawn, message boxes written
// to standard error as "message ID: TEXT" and answered OK. Without a script
// it cannot run a dialog, so WinDlgBox fails with DID_ERROR.
//
// Choice: QUELT_UI=headless|qt; unset, Qt is taken when DISPLAY,
// WAYLAND_DISPLAY or QT_QPA_PLATFORM is set and libpmwin-qt.so (next to
// this library in the build tree, in its quelt/ folder once installed)
// loads and opens a display; else headless.
//
// The chosen presenter starts when something first needs it: a dialog, a
// frame window, a message box, a metric of its own. Starting the Qt
// presenter starts Qt, which a call that never opens a window should not
// pay for; so until then the screen's size comes from a look at the same X
// display when that tells exactly what Qt will report (xdisplay.h), and
// only otherwise from the presenter.
//
// A display named (DISPLAY) that cannot be opened, or a Qt platform named
// (QT_QPA_PLATFORM) that cannot start, is not a reason to stop: the
// headless presenter takes over, and PmDisplayError() says why, for a host
// that needs real windows.
#include "core.h"
#include "xdisplay.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace pmwin {
namespace {

class Headless final : public Presenter {
  public:
    const char *name() const override { return "headless"; }
    Size screenSize() override { return {kHeadlessScreenCx, kHeadlessScreenCy}; }
    LONG titleBarHeight() override { return kHeadlessTitleBar; }
    Size dialogSize(const DialogTemplate &t) override {
        return {t.cx * kHeadlessUnitCx / 4, t.cy * kHeadlessUnitCy / 8};
    }
    void dialogCreated(HWND, HWND, const DialogTemplate &, const std::vector<HWND> &) override {}
    void frameCreated(HWND, const std::string &, HWND) override {}
    void windowDestroyed(HWND) override {}
    void changed(HWND, ULONG) override {}
    bool canRunDialogs() override { return false; }
    void runModal(HWND dlg) override { WinDismissDlg(dlg, DID_ERROR); }
    ULONG messageBox(HWND, const std::string &text, const std::string &, ULONG id, ULONG) override {
        std::fprintf(stderr, "message %u: %s\n", static_cast<unsigned>(id), text.c_str());
        return MBID_OK;
    }
};

Presenter *installed = nullptr;

std::string libraryDir() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&headlessPresenter), &info) == 0 || !info.dli_fname)
        return "";
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

bool exists(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// The plug-in next to this library (build tree), else in the private folder
// below it (installed tree).
std::string pluginPath() {
    std::string here = libraryDir() + "libpmwin-qt.so";
    std::string installed = libraryDir() + PMWIN_PLUGIN_SUBDIR "libpmwin-qt.so";
    return exists(here) || !exists(installed) ? here : installed;
}

Presenter *loadQt(bool asked) {
    std::string path = pluginPath();
    void *lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        if (asked)
            std::fprintf(stderr, "pmwin: no Qt presenter (%s); running headless\n", dlerror());
        return nullptr;
    }
    auto entry = reinterpret_cast<PFN_PmQtPresenter>(dlsym(lib, "PmQtPresenter"));
    Presenter *p = entry ? entry() : nullptr;
    if (!p && asked)
        std::fprintf(stderr, "pmwin: the Qt presenter cannot open a display; running headless\n");
    // cppcheck-suppress resourceLeak ; kept loaded for the process: the plugin may have started Qt
    return p;
}

enum class Choice : uint8_t { Headless, Qt, QtAsked };

Choice decide() {
    const char *ui = std::getenv("QUELT_UI");
    if (ui && !*ui) ui = nullptr; // set empty: as if unset
    if (ui && std::strcmp(ui, "headless") == 0) return Choice::Headless;
    if (ui && std::strcmp(ui, "qt") == 0) return Choice::QtAsked;
    if (ui)
        std::fprintf(stderr, "pmwin: QUELT_UI=%s is neither headless nor qt; choosing by display\n",
                     ui);
    bool display =
        std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
    return display ? Choice::Qt : Choice::Headless;
}

// An X display that refused the look is not tried again through Qt: the
// headless presenter answers at once, without a word (PmDisplayError says
// why to a host that asks).
Presenter *start(Choice c) {
    if (c != Choice::Headless && !(qtWouldUseX() && !xDisplayReachable()))
        if (Presenter *p = loadQt(c == Choice::QtAsked)) return p;
    return &headlessPresenter();
}

bool qtPluginPresent() {
    return exists(pluginPath());
}

// The automatic choice, started on first need. Until then no window of the
// chosen presenter exists, so what happens to windows concerns it not.
class Deferred final : public Presenter {
  public:
    Deferred() : choice_(decide()) {}

    const char *name() const override { return chosen().name(); }
    Size screenSize() override {
        if (!started_) {
            if (!probed_) early_ = earlyScreen(), probed_ = true;
            if (early_) return *early_;
        }
        return chosen().screenSize();
    }
    RECTL workArea() override {
        if (!started_) {
            if (!probed_) early_ = earlyScreen(), probed_ = true;
            if (early_ && earlyArea()) return *earlyArea();
        }
        return chosen().workArea();
    }
    LONG titleBarHeight() override { return chosen().titleBarHeight(); }
    Size dialogSize(const DialogTemplate &t) override { return chosen().dialogSize(t); }
    void dialogCreated(HWND dlg, HWND owner, const DialogTemplate &t,
                       const std::vector<HWND> &controls) override {
        chosen().dialogCreated(dlg, owner, t, controls);
    }
    void frameCreated(HWND frame, const std::string &title, HWND client) override {
        chosen().frameCreated(frame, title, client);
    }
    void windowDestroyed(HWND hwnd) override {
        if (started_) started_->windowDestroyed(hwnd);
    }
    void changed(HWND hwnd, ULONG what) override {
        if (started_) started_->changed(hwnd, what);
    }
    bool canRunDialogs() override { return chosen().canRunDialogs(); }
    void runModal(HWND dlg) override { chosen().runModal(dlg); }
    ULONG messageBox(HWND owner, const std::string &text, const std::string &caption, ULONG id,
                     ULONG style) override {
        return chosen().messageBox(owner, text, caption, id, style);
    }
    void scriptStepDone() override { chosen().scriptStepDone(); }
    void timersChanged() override {
        if (started_) started_->timersChanged();
    }
    std::string snapshot(HWND dlg, const std::string &path) override {
        return chosen().snapshot(dlg, path);
    }

    // Why the display the Qt presenter was to use cannot be used, or null.
    // A display that refuses the look is reported without starting Qt.
    // A platform other than X that QT_QPA_PLATFORM names can only be told by
    // starting Qt on it.
    const char *displayError() {
        if (choice_ == Choice::Headless || !qtPluginPresent()) return nullptr;
        if (!qtWouldUseX()) {
            const char *platform = std::getenv("QT_QPA_PLATFORM");
            if (!platform || !*platform || &chosen() != &headlessPresenter()) return nullptr;
            displayError_ = std::string("the Qt platform ") + platform + " cannot be started";
            return displayError_.c_str();
        }
        if (xDisplayReachable() && &chosen() != &headlessPresenter()) return nullptr;
        const char *display = std::getenv("DISPLAY");
        displayError_ = std::string("the display ") + display + " cannot be opened";
        return displayError_.c_str();
    }

  private:
    Presenter &chosen() const {
        if (!started_) started_ = start(choice_);
        return *started_;
    }
    // Only when the Qt presenter would be the one to answer.
    std::optional<Size> earlyScreen() const {
        if (choice_ == Choice::Headless || !qtPluginPresent()) return std::nullopt;
        return xScreenAsQtSeesIt();
    }
    static std::optional<RECTL> earlyArea() { return xWorkAreaAsQtSeesIt(); }

    Choice choice_;
    mutable Presenter *started_ = nullptr;
    bool probed_ = false;
    std::optional<Size> early_;
    std::string displayError_;
};

Deferred &deferred() {
    static Deferred chosen;
    return chosen;
}

} // namespace

Presenter &headlessPresenter() {
    static Headless h;
    return h;
}

void setPresenter(Presenter *p) {
    installed = p;
}

Presenter &presenter() {
    if (installed) return *installed;
    return deferred();
}

} // namespace pmwin

extern "C" PCSZ PmPresenterName(void) {
    return pmwin::presenter().name();
}

extern "C" PCSZ PmDisplayError(void) {
    return pmwin::installed ? nullptr : pmwin::deferred().displayError();
}
