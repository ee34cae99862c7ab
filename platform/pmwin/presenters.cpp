// presenters.cpp - the headless presenter and the choice of presenter.
//
// Headless: fixed metrics (a 1280 x 1024 screen, 20-pixel title bars,
// dialog units of DejaVu Sans 9 pt), nothing drawn, message boxes written
// to standard error as "message ID: TEXT" and answered OK. Without a script
// it cannot run a dialog, so WinDlgBox fails with DID_ERROR.
//
// Choice: QUELT_UI=headless|qt; unset, Qt is taken when DISPLAY,
// WAYLAND_DISPLAY or QT_QPA_PLATFORM is set and libpmwin-qt.so (next to
// this library) loads and opens a display; else headless.
#include "core.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>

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

Presenter *loadQt(bool asked) {
    std::string path = libraryDir() + "libpmwin-qt.so";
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
    return p;
}

Presenter *choose() {
    const char *ui = std::getenv("QUELT_UI");
    if (ui && std::strcmp(ui, "headless") == 0) return &headlessPresenter();
    bool asked = ui && std::strcmp(ui, "qt") == 0;
    if (ui && !asked)
        std::fprintf(stderr, "pmwin: QUELT_UI=%s is neither headless nor qt; choosing by display\n",
                     ui);
    bool display =
        std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
    if (asked || display)
        if (Presenter *p = loadQt(asked)) return p;
    return &headlessPresenter();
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
    static Presenter *chosen = choose();
    return *chosen;
}

} // namespace pmwin
