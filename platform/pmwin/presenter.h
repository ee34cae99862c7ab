/*
 * presenter.h - the boundary between the window system's behaviour core and
 * a presenter (headless, Qt).
 *
 * The core owns every window, every control's state, the templates, the
 * dialog procedures and the routing of messages. It decides what a person's
 * input does. A presenter only
 *   - shows what the core tells it (the notifications below), and
 *   - turns a person's input into the core's actions (click, type, escape,
 *     selectText), the very same functions a script calls.
 * A presenter never changes a control's state on its own: a check box that
 * a person clicks must not toggle itself; the presenter calls click(ctl) and
 * shows the state the core then reports.
 *
 * Threads: one. Every call in both directions happens on the thread that
 * calls WinDlgBox.
 *
 * Modal runs. WinDlgBox creates the dialog (dialogCreated), sends WM_INITDLG,
 * shows it, then calls runModal(dlg). runModal processes a person's input
 * until isDismissed(dlg) is true, and returns. Input may open further dialogs
 * (a procedure calls WinDlgBox from inside an action): their runModal calls
 * nest inside the outer one. A dialog dismissed while a later run is still
 * going is hidden at once by the core (changed(dlg, CHG_VISIBLE)); its own
 * runModal returns only after the later runs have returned, because they are
 * on the stack above it. So a presenter's loop is just "until dismissed, wait
 * for input and dispatch it" and must also end when the loop's dialog was
 * dismissed from a nested run (check after every dispatched event). When
 * WinDlgBox returns, the core destroys the dialog (windowDestroyed).
 *
 * Owner disabling. A dialog whose owner is a window (not the desktop)
 * disables that owner for the length of its run, and only that owner: the
 * core reports it with changed(owner, CHG_ENABLED). A dialog owned by the
 * workbench frame therefore leaves the main dialog usable. A presenter must
 * not use application-wide modality for it.
 *
 * Scripts. While a script is loaded (PmLoadScript / QUELT_SCRIPT), the core
 * drives every modal run from the script itself and does not call runModal;
 * after each script line it calls scriptStepDone() so that a presenter with
 * real windows can repaint (a scripted session can be watched).
 *
 * Coordinates. Template positions and sizes are dialog units measured from
 * the dialog's lower-left corner (x_px = x * cx / 4, y_px = y * cy / 8 with
 * the presenter's dialog-unit base cx, cy). Window positions the core reports
 * are screen pixels of the window's lower-left corner, y counted upwards from
 * the bottom of the screen.
 *
 * The Qt presenter lives in libpmwin-qt.so, next to libpmwin.so, so that the
 * core never needs Qt. The core loads it with dlopen when it is chosen
 * (QUELT_UI=qt, or QUELT_UI unset and DISPLAY, WAYLAND_DISPLAY or
 * QT_QPA_PLATFORM set) and calls its C entry PmQtPresenter() (type
 * PFN_PmQtPresenter below), which returns a presenter that lives until the
 * process ends, or null when no display can be opened (the core then falls
 * back to the headless presenter). Tests may install any presenter with
 * setPresenter().
 */
#ifndef PMWIN_PRESENTER_H
#define PMWIN_PRESENTER_H

#include "pmwin.h"

#include <string>
#include <string_view>
#include <vector>

namespace pmwin {

/* What a control is; the core's per-kind behaviour table is indexed by it. */
enum class ControlKind : uint8_t {
    PushButton,      // WM_COMMAND with its id (BS_HELP: WM_HELP instead)
    CheckBox,        // plain: a click only sends WM_CONTROL/BN_CLICKED
    AutoCheckBox,    // toggles itself, then sends BN_CLICKED
    RadioButton,     // plain: a click only sends BN_CLICKED
    AutoRadioButton, // selects itself (unchecks its group), then BN_CLICKED
    GroupBox,        // frame with a caption; heads a group
    Label,           // static text
    EntryField,      // one-line text, text limit (32 until EM_SETTEXTLIMIT)
    Editor,          // multi-line editor (MLM_ messages), no limit by default
    ListBox,         // list window (LM_ messages)
};

/* One control of a dialog template, as the resource script gives it. */
struct ControlTemplate {
    ULONG id = 0; // 0 for controls without id (labels)
    ControlKind kind = ControlKind::Label;
    std::string text;
    LONG x = 0, y = 0, cx = 0, cy = 0; // dialog units, lower-left origin
    ULONG style = 0;                   // WS_, BS_, ES_, MLS_ bits of pmwin.h
};

/* A dialog template. controls are in tab order. */
struct DialogTemplate {
    ULONG id = 0;
    std::string title;
    LONG x = 0, y = 0, cx = 0, cy = 0; // dialog units; cx, cy the whole frame
    ULONG style = 0;                   // FCF_ bits and WS_VISIBLE of pmwin.h
    USHORT codepage = 437;
    std::vector<ControlTemplate> controls;
};

struct Size {
    LONG cx = 0, cy = 0;
};

/* HelpInstance: a help instance (WinCreateHelpInstance), never shown. */
enum class WindowKind : uint8_t { Frame, Dialog, Control, TitleBar, HelpInstance };

/* A snapshot of one window as the core holds it. */
struct WindowState {
    HWND hwnd = 0;
    WindowKind kind = WindowKind::Control;
    ControlKind control = ControlKind::Label; // for kind Control
    ULONG id = 0;
    HWND parent = 0;  // a control's dialog or frame
    HWND owner = 0;   // a dialog's owner
    std::string text; // title of a frame/dialog; an editor's text with '\n' line breaks
    bool enabled = true;
    bool visible = false;
    bool checked = false;
    bool dismissed = false;
    LONG textLimit = 0;                // entry fields and editors; -1 none
    LONG selAnchor = 0, selCursor = 0; // editors
    RECTL rect{};                      // frames/dialogs: screen pixels
    ULONG templateId = 0;              // dialogs
    // What text's bytes are in (codepage.h): its dialog's code page; 0 for
    // frames and their client lines, whose texts are the host's UTF-8.
    USHORT codepage = 0;
};

/* Bits of changed(): what of a window's state changed. */
enum : ULONG {
    CHG_TEXT = 0x01,
    CHG_CHECK = 0x02,
    CHG_ENABLED = 0x04,
    CHG_VISIBLE = 0x08,
    CHG_POSITION = 0x10,
    CHG_LIMIT = 0x20,
    CHG_SELECTION = 0x40, // editors: the selection; list boxes: the selected item
    CHG_ITEMS = 0x80,     // list boxes: items added, removed or changed
    CHG_RAISED = 0x100,   // dialogs and frames: brought in front of the other windows
};

class Presenter {
  public:
    virtual ~Presenter() = default;
    virtual const char *name() const = 0;

    /* Metrics, in pixels. dialogSize is the whole frame of a template. */
    virtual Size screenSize() = 0;
    /* The part of the screen a window manager leaves free (its taskbars
     * and panels left out), in screen pixels from the lower-left corner:
     * what the desktop rectangle is, and where dialogs are kept. */
    virtual RECTL workArea() {
        const Size s = screenSize();
        return RECTL{0, 0, s.cx, s.cy};
    }
    virtual LONG titleBarHeight() = 0;
    virtual Size dialogSize(const DialogTemplate &tmpl) = 0;

    /* Windows. controls[i] is the handle of tmpl.controls[i]. A dialog is
     * created hidden at the position the core reports later. */
    virtual void dialogCreated(HWND dlg, HWND owner, const DialogTemplate &tmpl,
                               const std::vector<HWND> &controls) = 0;
    /* A workbench frame with a title and one line of text (its client
     * control FID_CLIENT, a label). */
    virtual void frameCreated(HWND frame, const std::string &title, HWND client) = 0;
    virtual void windowDestroyed(HWND hwnd) = 0;
    /* Any window's state changed; what: CHG_ bits. Read it with state(). */
    virtual void changed(HWND hwnd, ULONG what) = 0;

    /* False when this presenter cannot show a dialog at all (headless
     * without a script): WinDlgBox then returns DID_ERROR. */
    virtual bool canRunDialogs() = 0;
    /* See "Modal runs" above. */
    virtual void runModal(HWND dlg) = 0;
    /* A message box; returns MBID_ value. */
    virtual ULONG messageBox(HWND owner, const std::string &text, const std::string &caption,
                             ULONG id, ULONG style) = 0;
    /* Called after every script line while a script drives the dialogs,
     * and while a script's wait line waits. */
    virtual void scriptStepDone() {}
    /* A timer was started or stopped (WinStartTimer): a presenter that runs
     * modal loops calls runDueTimers() when nextTimerDue() says. */
    virtual void timersChanged() {}
    /* Writes a PNG picture of dialog dlg, title bar included, to path; dlg 0
     * pictures the whole screen with every visible window at its place
     * (where a window manager draws the frames, the screen as it is).
     * Returns why it could not, or an empty string. */
    virtual std::string snapshot(HWND dlg, const std::string &path) {
        (void)dlg;
        (void)path;
        return "snapshots need the Qt presenter";
    }
};

/* ---- The core's side: what a presenter reads and the actions of input. ---- */

/* Installs a presenter (not owned; nullptr: back to the automatic choice). */
void setPresenter(Presenter *p);
Presenter &presenter();

WindowState state(HWND hwnd);
bool isWindow(HWND hwnd);
bool isDismissed(HWND dlg);
/* Dialogs not yet dismissed, oldest first. */
std::vector<HWND> openDialogs();
/* Timers: sends WM_TIMER for those due; the milliseconds until the next is
 * due, -1 when none runs. */
LONG runDueTimers();
LONG nextTimerDue();

/* Whether a person can reach this control now (it, its dialog, enabled). */
bool canInteract(HWND ctl);

/* Actions. Each returns an empty string when done, else why it was refused
 * (disabled control, wrong kind, dialog not open). */
std::string click(HWND ctl);                       // per-kind behaviour table
std::string type(HWND ctl, std::string_view text); // replaces the text, cut at the limit;
                                                   // editors: '\n' line breaks
std::string escape(HWND dlg);                      // WM_COMMAND DID_CANCEL
std::string selectText(HWND editor, LONG anchor, LONG cursor);
std::string selectItem(HWND list, LONG index); // selects, then LN_SELECT to the dialog
std::string enterItem(HWND list);              // LN_ENTER on the selected item
/* The F1 key in dialog dlg with the focus on control focus (0: none): the
 * dialog gets the help request (WM_HELP, the control's id in mp1). */
std::string help(HWND dlg, HWND focus);
/* A person made the dialog's frame cx by cy pixels (its top-left corner
 * stays): the core's rectangle follows, for what is placed beside it. */
std::string resized(HWND dlg, LONG cx, LONG cy);

/* A list box's items as the core holds them. listGeneration changes with
 * every change to the items but an append at the end. */
size_t listCount(HWND list);
std::string listItemText(HWND list, size_t index);
LONG listSelection(HWND list);
ULONG listGeneration(HWND list);

/* The keyboard of a dialog. The presenter keeps the focus and asks the core
 * where it goes; a group starts at a control with WS_GROUP or at a group
 * box and runs to the next such control.
 *
 * tabStop: where Tab (forward) or Shift+Tab goes from control from (0, or
 * a window that is none of dlg's controls: from before the first control,
 * as when the dialog opens): the next WS_TABSTOP control in tab order that
 * a person can reach, round the dialog; a radio group is entered on its
 * checked button and left past its own tab stop. 0 when there is none.
 *
 * arrow: an arrow key on button from moves to the next button of its group
 * that a person can reach, round in a ring; a radio button it reaches is
 * clicked (click() above). Returns where the focus goes, from itself when
 * nowhere; 0 when from is not a button of an open dialog (the key is not
 * the core's). */
HWND tabStop(HWND dlg, HWND from, bool forward);
HWND arrow(HWND from, bool forward);

/* The headless presenter's fixed metrics. */
constexpr LONG kHeadlessScreenCx = 1280;
constexpr LONG kHeadlessScreenCy = 1024;
constexpr LONG kHeadlessTitleBar = 20;
constexpr LONG kHeadlessUnitCx = 7; // DejaVu Sans 9 pt at 96 dpi
constexpr LONG kHeadlessUnitCy = 14;
Presenter &headlessPresenter();

} // namespace pmwin

extern "C" {
/* Entry of libpmwin-qt.so. */
typedef pmwin::Presenter *(*PFN_PmQtPresenter)(void);
PMAPI pmwin::Presenter *PmQtPresenter(void);
}

#endif
