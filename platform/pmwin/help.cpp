// help.cpp - help instances and the help window.
//
// A help instance is a window of its own kind that is never shown: it names
// the help table (module and id) and owns at most one help window. A help
// request (WM_HELP passed on to WinDefDlgProc) finds the instance through
// the dialog, its owner chain and last the desktop's association, looks the
// dialog's template id up in the table and shows the panel in the help
// window: a dialog of the window system's own resource script, modeless,
// placed beside the dialog that asked, so presenters, scripts and snapshots
// treat it like any other dialog.
#include "core.h"
#include "resources.h"

#include <algorithm>

namespace pmwin {
namespace {

// The help window: the panel's title, its text, and Close (DID_CANCEL, so
// that Escape closes it as well). The ids are PMHELP_TITLE, PMHELP_TEXT and
// PMHELP_CLOSE of pmwin.h.
const char kHelpScript[] = R"(
DLGTEMPLATE 60000
DIALOG "Help", 0, 0, 310, 220, FCF_TITLEBAR | FCF_SYSMENU
BEGIN
    CONTROL 101, LTEXT, "", 6, 204, 298, 10
    CONTROL 100, MLE, "", 6, 28, 298, 172, MLS_BORDER | MLS_VSCROLL | MLS_WORDWRAP | MLS_READONLY | WS_GROUP | WS_TABSTOP
    CONTROL 2, PUSHBUTTON, "Close", 6, 7, 40, 13, BS_DEFAULT | WS_GROUP | WS_TABSTOP
END
)";
static_assert(PMHELP_WINDOW == 60000 && PMHELP_TITLE == 101 && PMHELP_TEXT == 100 &&
              PMHELP_CLOSE == DID_CANCEL);

constexpr LONG kGap = 4;     // pixels between the help window and the dialog
constexpr int kMaxHops = 64; // owner chains longer than this are taken as loops
constexpr const char *kNoHelp = "There is no help for this window.";

// The instance associated with HWND_DESKTOP.
constinit HWND desktopHelp = 0;

HMODULE ownModule() {
    static const HMODULE m = PmRegisterResources(kHelpScript, sizeof kHelpScript - 1);
    return m;
}

Window *instance(HWND h) {
    Window *w = findWindow(h);
    return w && w->kind == WindowKind::HelpInstance ? w : nullptr;
}

bool isHelpWindow(const Window &w) {
    return w.kind == WindowKind::Dialog && w.module == ownModule() && w.tmpl &&
           w.tmpl->id == PMHELP_WINDOW;
}

// The instance that takes w's help requests: w's own, its owner's (a
// control's: its dialog's) and so on, else the desktop's.
Window *instanceFor(const Window &w) {
    const Window *at = &w;
    for (int hop = 0; at && hop < kMaxHops; ++hop) {
        if (Window *i = instance(at->helpInstance)) return i;
        HWND next = at->kind == WindowKind::Control ? at->parent : at->owner;
        at = next == HWND_DESKTOP ? nullptr : findWindow(next);
    }
    return instance(desktopHelp);
}

// The panel a help table gives for a request from dialog template dlgId
// with control ctl, or 0 when the table has nothing for it.
ULONG panelFor(const Resources &res, ULONG table, ULONG dlgId, ULONG ctl) {
    auto t = res.helpTables.find(table);
    if (t == res.helpTables.end()) return 0;
    for (const HelpItem &item : t->second) {
        if (item.window != dlgId) continue;
        auto sub = res.helpSubtables.find(item.subtable);
        if (ctl != 0 && sub != res.helpSubtables.end())
            for (const auto &[control, panel] : sub->second)
                if (control == ctl) return panel;
        return item.panel;
    }
    return 0;
}

// A new help window goes beside the dialog that asked: to its left where
// there is room, else to its right, its top level with the dialog's top;
// always on the screen, in front of the other windows.
void placeBeside(HWND help, HWND nearby) {
    RECTL screen{}, own{};
    WinQueryWindowRect(HWND_DESKTOP, &screen);
    WinQueryWindowRect(help, &own);
    const LONG cx = own.xRight, cy = own.yTop;
    LONG x = 0, y = screen.yTop - cy;
    if (const Window *d = findWindow(nearby)) {
        x = d->rect.xLeft - cx - kGap >= 0 ? d->rect.xLeft - cx - kGap : d->rect.xRight + kGap;
        y = d->rect.yTop - cy;
    }
    // Frames drawn around the window need a little room at the screen's edges.
    x = std::clamp<LONG>(x, 0, std::max<LONG>(0, screen.xRight - cx));
    y = std::clamp<LONG>(y, kGap, std::max<LONG>(kGap, screen.yTop - cy));
    WinSetWindowPos(help, HWND_TOP, x, y, 0, 0, SWP_MOVE | SWP_ZORDER);
}

bool overlap(const RECTL &a, const RECTL &b) {
    return a.xLeft < b.xRight && b.xLeft < a.xRight && a.yBottom < b.yTop && b.yBottom < a.yTop;
}

// A help window already open shows the next panel where it is, in front of
// the other windows; it moves beside the dialog that asked only when it
// would cover it (another dialog may open where the first one was not).
void bringForward(const Window &help, HWND nearby) {
    const Window *d = findWindow(nearby);
    if (d && d->visible && overlap(help.rect, d->rect))
        placeBeside(help.hwnd, nearby);
    else
        WinSetWindowPos(help.hwnd, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
}

void closeHelpWindow(HWND hwnd) {
    Window *w = findWindow(hwnd);
    if (!w) return;
    if (Window *i = instance(w->helpInstance); i && i->help->window == hwnd) i->help->window = 0;
    destroyDialog(hwnd);
}

MRESULT HelpWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        placeBeside(hwnd, *static_cast<const HWND *>(PVOIDFROMMP(mp2)));
        return 0;
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == PMHELP_CLOSE) closeHelpWindow(hwnd);
        return 0;
    case WM_HELP: // help on the help window: nothing more to show
        return 0;
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

// Shows panel id of module mod in the instance's help window, opening one
// beside dialog nearby when none is open, with the line where the panel
// speaks of control ctl selected (and so in view), if it does. Returns
// false when the module has no such panel (the window then says there is
// no help).
bool showPanel(Window &inst, HMODULE mod, ULONG id, HWND nearby, ULONG ctl = 0) {
    HelpData &h = *inst.help;
    const HelpPanel *panel = nullptr;
    if (const Resources *res = moduleResources(mod)) {
        auto found = res->helpPanels.find(id);
        if (found != res->helpPanels.end()) panel = &found->second;
    }
    Window *win = findWindow(h.window);
    if (win && win->dismissed) { // closed with every dialog by a failed script
        destroyDialog(h.window);
        win = nullptr;
    }
    if (win) {
        bringForward(*win, nearby);
    } else {
        h.window = createDialog(HWND_DESKTOP, HelpWindowProc, ownModule(), PMHELP_WINDOW, &nearby);
        win = findWindow(h.window);
        if (!win) return false;
        win->helpInstance = inst.hwnd;
    }
    WinSetWindowText(h.window, h.title.c_str());
    WinSetWindowText(WinWindowFromID(h.window, PMHELP_TITLE),
                     panel ? panel->title.c_str() : "Help");
    const HWND text = WinWindowFromID(h.window, PMHELP_TEXT);
    WinSetWindowText(text, panel ? panel->text.c_str() : kNoHelp);
    if (!panel) return false;
    for (const auto &[control, at] : panel->anchors)
        if (ctl != 0 && control == ctl) {
            const size_t end = panel->text.find('\n', static_cast<size_t>(at));
            const LONG to = end == std::string::npos ? static_cast<LONG>(panel->text.size())
                                                     : static_cast<LONG>(end);
            WinSendMsg(text, MLM_SETSEL, MPFROMLONG(at), MPFROMLONG(to));
            break;
        }
    return true;
}

// The newest open dialog that is not a help window, or 0.
HWND newestDialog() {
    std::vector<HWND> open = openDialogs();
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if (!isHelpWindow(*findWindow(*it))) return *it;
    return 0;
}

} // namespace

void helpRequest(HWND dlg, MPARAM mp1) {
    Window *d = findWindow(dlg);
    if (!d || d->kind != WindowKind::Dialog || !d->tmpl || isHelpWindow(*d)) return;
    Window *inst = instanceFor(*d);
    if (!inst) return; // nobody made help work: the request goes nowhere
    const HMODULE mod = inst->help->module ? inst->help->module : d->module;
    const Resources *res = moduleResources(mod);
    const ULONG panel = res ? panelFor(*res, inst->help->table, d->tmpl->id, SHORT1FROMMP(mp1)) : 0;
    showPanel(*inst, mod, panel, dlg, SHORT1FROMMP(mp1));
}

MRESULT helpInstanceMessage(Window &w, ULONG msg, MPARAM mp1, MPARAM) {
    if (msg != HM_DISPLAY_HELP) return 0;
    const HWND nearby = newestDialog();
    Window *d = findWindow(nearby);
    const HMODULE mod = w.help->module ? w.help->module : d ? d->module : 0;
    return showPanel(w, mod, SHORT1FROMMP(mp1), nearby) ? 0 : HMERR_NO_PANEL;
}

} // namespace pmwin

using namespace pmwin;

extern "C" {

HWND WinCreateHelpInstance(HAB, HELPINIT *init) {
    if (!init) return 0;
    if (init->cb < sizeof(HELPINIT)) {
        init->ulReturnCode = HMERR_BAD_INIT;
        return 0;
    }
    if (init->hmodHelpTableModule != 0) {
        const Resources *res = moduleResources(init->hmodHelpTableModule);
        if (!res || !res->helpTables.count(init->idHelpTable)) {
            init->ulReturnCode = HMERR_NO_TABLE;
            return 0;
        }
    }
    Window &w = createWindow(WindowKind::HelpInstance);
    w.help = std::make_unique<HelpData>();
    w.help->module = init->hmodHelpTableModule;
    w.help->table = init->idHelpTable;
    w.help->title = init->pszHelpWindowTitle ? init->pszHelpWindowTitle : "Help";
    init->ulReturnCode = 0;
    return w.hwnd;
}

BOOL WinDestroyHelpInstance(HWND hwnd) {
    Window *w = instance(hwnd);
    if (!w) return FALSE;
    if (findWindow(w->help->window)) destroyDialog(w->help->window);
    if (desktopHelp == hwnd) desktopHelp = 0;
    eraseWindow(hwnd);
    return TRUE;
}

BOOL WinAssociateHelpInstance(HWND help, HWND app) {
    if (help != 0 && !instance(help)) return FALSE;
    if (app == HWND_DESKTOP) {
        desktopHelp = help;
        return TRUE;
    }
    Window *a = findWindow(app);
    if (!a || a->kind == WindowKind::HelpInstance) return FALSE;
    a->helpInstance = help;
    return TRUE;
}
}
