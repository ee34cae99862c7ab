/*
 * core.h - the behaviour core's window table (internal to libpmwin).
 *
 * Every window the system knows is one Window in one table, found by its
 * handle; handles are never reused within a process, so a stale handle finds
 * nothing instead of a stranger's window. The table holds the windows that
 * exist, no more (a destroyed window leaves no slot), and the dialogs that
 * exist are listed apart, so a dialog run costs the same however many came
 * before it in the process: bench/pmwin/dialog_runs_bench.cpp times a
 * scripted run of the main dialog with two option dialogs at 14.5-15 us
 * after 0, 1000, 10000 and 30000 runs (when every window ever made kept a
 * slot that was scanned for the open dialogs: 66 us, 0.17 ms, 1.1 ms and
 * 4.1 ms). The table is the window system's whole state; presenters read it
 * only through state() (presenter.h).
 */
#ifndef PMWIN_CORE_H
#define PMWIN_CORE_H

#include "presenter.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pmwin {

/* Item texts, each NUL-terminated, in chunks that never move: an item is a
 * pointer and a length, and adding one allocates only when a chunk is full.
 * A replaced or deleted text stays until the list compacts its store. */
class TextStore {
  public:
    /* A copy of text[0, n) with its terminator; nullptr without memory. */
    const char *add(const char *text, size_t n) noexcept;
    /* Room for texts of `bytes` bytes in all, their terminators included,
     * about to be added (a hint: without memory nothing changes). */
    void reserve(size_t bytes) noexcept;
    void clear() noexcept;
    size_t bytes() const { return bytes_; }

  private:
    /* Frees a chunk as chunkFor allocated it (largepages::allocateLarge of size bytes). */
    struct ChunkFree {
        size_t size;
        void operator()(char *chunk) const noexcept;
    };
    using Chunk = std::unique_ptr<char, ChunkFree>;
    static Chunk chunkFor(size_t size) noexcept;
    bool newChunk(size_t need) noexcept;
    std::vector<Chunk> chunks_;
    char *free_ = nullptr;
    size_t room_ = 0;  // bytes left at free_
    size_t bytes_ = 0; // bytes handed out
    size_t nextChunk_ = 256;
};

struct ListItem {
    const char *text; // in the list's TextStore
    uint32_t length;
    ULONG handle;
};

/* A list window's items. index finds the first position of a text: open
 * addressing, each slot the text's 32-bit hash above its position + 1 (0 is
 * an empty slot). It is rebuilt lazily after an insertion, deletion or text
 * change that shifts or alters items, and appended items join it at the
 * next exact search. */
struct ListData {
    std::vector<ListItem> items;
    TextStore texts;
    size_t deadBytes = 0; // store bytes no item refers to any more
    LONG selected = LIT_NONE;
    // Counts every change but an append at the end, so that a presenter
    // showing the items knows when appending the new ones is not enough.
    ULONG generation = 0;
    std::vector<uint64_t> index; // size 0 or a power of two, at most half full
    bool indexStale = false;
    size_t indexed = 0; // items [0, indexed) are in index
    ULONG faultMsg = 0;
    ULONG faultOkCalls = 0;
    LONG faultResult = 0;
};

/* A help instance's settings and its help window (0 while none is open). */
struct HelpData {
    HMODULE module = 0; // 0: the module of the dialog that asks
    ULONG table = 0;
    std::string title;
    HWND window = 0;
};

struct Window {
    HWND hwnd = 0;
    WindowKind kind = WindowKind::Control;
    ControlKind control = ControlKind::Label;
    ULONG id = 0;
    HWND parent = 0;
    HWND owner = 0;
    ULONG style = 0;
    std::string text; // editors: '\n' line breaks
    bool enabled = true;
    bool visible = false;
    bool checked = false;
    LONG textLimit = -1;
    LONG selAnchor = 0, selCursor = 0;
    RECTL rect{}; // frames and dialogs: screen pixels (lower-left origin)

    HWND helpInstance = 0; // where this window's help requests go (0: ask its owner)

    // Dialogs.
    PFNWP proc = nullptr;
    HMODULE module = 0; // of the template
    const DialogTemplate *tmpl = nullptr;
    std::vector<HWND> children; // tab order; the title bar is not among them
    HWND titleBar = 0;
    bool dismissed = false;
    ULONG result = 0;
    void *runData = nullptr; // the window system's own dialogs: their run's state

    std::unique_ptr<ListData> list; // ListBox controls and list windows
    std::unique_ptr<HelpData> help; // help instances
};

Window *findWindow(HWND hwnd);
/* The entries of the window table and of the list of dialogs: what a
 * handle's lookup searches and a scan for the open dialogs visits. */
size_t windowTableSlots();
Window &createWindow(WindowKind kind);
/* Removes the window and its children from the table (no notification). */
void eraseWindow(HWND hwnd);

/* Sets a field and tells the presenter when it changed. */
void notify(Window &w, ULONG what);

MRESULT listMessage(Window &w, ULONG msg, MPARAM mp1, MPARAM mp2);

/* A list's text store and index (liststore.cpp), as listwin.cpp uses them. */
/* A copy of text's first length characters (none of them a NUL) in the
 * list's store, terminated; nullptr without memory. */
const char *storeText(ListData &l, const char *text, uint32_t length);
/* Texts of about `bytes` bytes in all are about to be stored (a hint). */
void reserveTexts(ListData &l, size_t bytes);
/* item's text is no longer used (deleted, replaced, or never inserted). */
void releaseText(ListData &l, const ListItem &item);
/* Items moved to other positions (an insertion before the end). */
void positionsChanged(ListData &l);
/* Items were deleted or their texts replaced (after releaseText). */
void textsChanged(ListData &l);
/* Every item is gone. */
void clearTexts(ListData &l);
/* The first position of text, or LIT_NONE; nothing without memory for the
 * index (the caller then scans). */
std::optional<LONG> findExact(ListData &l, std::string_view text);
MRESULT controlMessage(Window &w, ULONG msg, MPARAM mp1, MPARAM mp2);

/* Editors keep '\n'; text crossing the interface has CR LF. */
std::string editorImport(std::string_view text);
std::string editorExport(std::string_view text);

/* Creates dialog idDlg of module hmod, sends WM_INITDLG and shows it
 * (unless the procedure dismissed it); 0 when there is no such template.
 * WinDlgBox runs it; a modeless one stays until destroyDialog. */
HWND createDialog(HWND owner, PFNWP proc, HMODULE hmod, ULONG idDlg, void *params);
void destroyDialog(HWND dlg);

/* Help (help.cpp). */
/* What WinDefDlgProc does with WM_HELP: asks the help instance of dlg. */
void helpRequest(HWND dlg, MPARAM mp1);
/* Messages to a help instance (HM_DISPLAY_HELP). */
MRESULT helpInstanceMessage(Window &w, ULONG msg, MPARAM mp1, MPARAM mp2);

/* The script engine (script.cpp). */
bool scriptLoaded();
/* Runs script lines until dlg is dismissed (or the script fails). */
void scriptRun(HWND dlg);
/* Dismisses every open dialog with DID_ERROR (a failed run unwinds). */
void dismissAllDialogs();

} // namespace pmwin

#endif
