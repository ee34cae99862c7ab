// headless_watch.h - a presenter for tests that watch what the core reports:
// every call goes to the headless presenter, and a test overrides the ones
// it keeps (changed, dialogCreated, workArea ...).
#pragma once

#include "presenter.h"

#include <string>
#include <vector>

struct HeadlessWatch : pmwin::Presenter {
    pmwin::Presenter &h = pmwin::headlessPresenter();
    const char *name() const override { return "watch"; }
    pmwin::Size screenSize() override { return h.screenSize(); }
    RECTL workArea() override { return h.workArea(); }
    LONG titleBarHeight() override { return h.titleBarHeight(); }
    pmwin::Size dialogSize(const pmwin::DialogTemplate &t) override { return h.dialogSize(t); }
    void dialogCreated(HWND d, HWND o, const pmwin::DialogTemplate &t,
                       const std::vector<HWND> &c) override {
        h.dialogCreated(d, o, t, c);
    }
    void frameCreated(HWND f, const std::string &t, HWND c) override { h.frameCreated(f, t, c); }
    void windowDestroyed(HWND w) override { h.windowDestroyed(w); }
    void changed(HWND w, ULONG what) override { h.changed(w, what); }
    bool canRunDialogs() override { return h.canRunDialogs(); }
    void runModal(HWND d) override { h.runModal(d); }
    ULONG messageBox(HWND o, const std::string &t, const std::string &c, ULONG id,
                     ULONG st) override {
        return h.messageBox(o, t, c, id, st);
    }
};
