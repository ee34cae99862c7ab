// filedlg.cpp - the file dialog (WinFileDlg).
//
// A dialog of the window system's own resource script, run with WinDlgBox,
// so that presenters, scripts and snapshots treat it like any other dialog.
// Its run keeps the directory listed and the caller's FILEDLG in a FileRun
// that the dialog window points to (runData) while it runs. Its texts are
// the host's file names: code page 1208, UTF-8. The name field comes first
// in tab order, so that it has the keyboard as the dialog opens. Its help
// panel is in help table 400 of its own module, where a help instance that
// asks each dialog's module (module 0, as the workbench's) finds it.
#include "core.h"
#include "resources.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace pmwin {
namespace {

namespace fs = std::filesystem;

const char kFileScript[] = R"(
DLGTEMPLATE 60100 CODEPAGE 1208
DIALOG "Open", 0, 0, 260, 210, FCF_TITLEBAR | FCF_SYSMENU
BEGIN
    CONTROL 0, LTEXT, "File name:", 6, 42, 44, 8
    CONTROL 103, ENTRYFIELD, "", 54, 42, 198, 9, ES_AUTOSCROLL | ES_MARGIN | WS_GROUP | WS_TABSTOP
    CONTROL 0, LTEXT, "Directory:", 6, 196, 44, 8
    CONTROL 101, LTEXT, "", 52, 196, 202, 8
    CONTROL 102, LISTBOX, "", 6, 58, 248, 134, WS_GROUP | WS_TABSTOP
    CONTROL 104, LTEXT, "", 6, 26, 248, 8
    CONTROL 1, PUSHBUTTON, "OK", 6, 7, 40, 13, BS_DEFAULT | WS_GROUP | WS_TABSTOP
    CONTROL 2, PUSHBUTTON, "Cancel", 52, 7, 40, 13, WS_TABSTOP
END
HELPTABLE 400
BEGIN
    HELPITEM 60100, 401, 60100
END
HELPSUBTABLE 401
BEGIN
END
HELPPANEL 60100, "Choosing a file"
BEGIN
    "The directory above, its entries in the list: \"..\" (the"
    "directory it is in), its subdirectories, each ending in \"/\","
    "then its files. Names beginning with \".\" are left out."
    ""
    "Selecting an entry puts its name in File name. Enter or a double"
    "click on a directory goes into it, on a file chooses it."
    ""
    "File name: a name in the directory listed, or a path from \"/\"."
    "OK chooses that file, or goes into it when it is a directory;"
    "the line above OK says when there is no such file. Cancel (or"
    "Escape) chooses nothing."
END
)";
static_assert(PMFILE_WINDOW == 60100 && PMFILE_DIRECTORY == 101 && PMFILE_LIST == 102 &&
              PMFILE_NAME == 103 && PMFILE_STATUS == 104 && PMFILE_OK == DID_OK &&
              PMFILE_CANCEL == DID_CANCEL);

HMODULE ownModule() {
    static const HMODULE m = PmRegisterResources(kFileScript, sizeof kFileScript - 1);
    return m;
}

struct FileRun {
    FILEDLG *out;
    fs::path dir;          // the directory listed, absolute
    std::string firstName; // the entry field's text as the dialog opens
};

FileRun &runOf(HWND dlg) {
    return *static_cast<FileRun *>(findWindow(dlg)->runData);
}

void setText(HWND dlg, ULONG id, const std::string &text) {
    WinSetWindowText(WinWindowFromID(dlg, id), text.c_str());
}

std::string textOf(HWND dlg, ULONG id) {
    return state(WinWindowFromID(dlg, id)).text;
}

// The directory's entries as the list shows them: ".." (but at the root),
// the subdirectories with a "/" after them, then the files; each group in
// byte order, names beginning with "." left out. False when it cannot be read.
bool entries(const fs::path &dir, std::vector<std::string> &out) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return false;
    std::vector<std::string> dirs, files;
    for (const fs::directory_entry &e : it) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::error_code kind;
        (e.is_directory(kind) ? dirs : files).push_back(name);
    }
    std::sort(dirs.begin(), dirs.end());
    std::sort(files.begin(), files.end());
    out.clear();
    if (dir != dir.root_path()) out.push_back("../");
    for (const std::string &d : dirs)
        out.push_back(d + "/");
    out.insert(out.end(), files.begin(), files.end());
    return true;
}

// Lists directory dir (absolute, normal) in the dialog; false, with the
// reason in the status line, when it cannot be read (the list stays).
bool list(HWND dlg, const fs::path &dir) {
    std::vector<std::string> names;
    if (!entries(dir, names)) {
        setText(dlg, PMFILE_STATUS, dir.string() + " cannot be read");
        return false;
    }
    runOf(dlg).dir = dir;
    const HWND box = WinWindowFromID(dlg, PMFILE_LIST);
    WinSendMsg(box, LM_DELETEALL, 0, 0);
    for (const std::string &name : names)
        WinSendMsg(box, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(name.c_str()));
    setText(dlg, PMFILE_DIRECTORY, dir.string());
    setText(dlg, PMFILE_NAME, "");
    setText(dlg, PMFILE_STATUS, "");
    return true;
}

std::string selectedItem(HWND dlg) {
    const HWND box = WinWindowFromID(dlg, PMFILE_LIST);
    const LONG i = listSelection(box);
    return i < 0 ? std::string() : listItemText(box, static_cast<size_t>(i));
}

// OK on name (relative to the directory listed, or absolute): a directory is
// listed, a file ends the run with its path, anything else is said.
void choose(HWND dlg, std::string name) {
    FileRun &run = runOf(dlg);
    if (name.empty()) name = selectedItem(dlg);
    if (name.empty()) return setText(dlg, PMFILE_STATUS, "Type or select a file's name");
    const fs::path path = (run.dir / name).lexically_normal();
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (fs::is_directory(st)) {
        fs::path dir = fs::canonical(path, ec);
        list(dlg, ec ? path : dir);
        return;
    }
    if (!fs::exists(st)) return setText(dlg, PMFILE_STATUS, "There is no file " + name);
    std::string chosen = path.string();
    if (!chosen.empty() && chosen.back() == '/') chosen.pop_back();
    if (chosen.size() + 1 > sizeof run.out->szFullFile)
        return setText(dlg, PMFILE_STATUS, "The path is too long");
    std::memcpy(run.out->szFullFile, chosen.c_str(), chosen.size() + 1);
    run.out->lReturn = DID_OK;
    WinDismissDlg(dlg, DID_OK);
}

// Over the middle of the window that owns it (without one, of the screen);
// WinSetWindowPos keeps a dialog on the screen.
void placeOverOwner(Window &dlg) {
    RECTL over{};
    const Window *owner = dlg.owner != HWND_DESKTOP ? findWindow(dlg.owner) : nullptr;
    if (owner)
        over = owner->rect;
    else
        WinQueryWindowRect(HWND_DESKTOP, &over);
    const LONG cx = dlg.rect.xRight - dlg.rect.xLeft, cy = dlg.rect.yTop - dlg.rect.yBottom;
    WinSetWindowPos(dlg.hwnd, HWND_TOP, over.xLeft + (over.xRight - over.xLeft - cx) / 2,
                    over.yBottom + (over.yTop - over.yBottom - cy) / 2, 0, 0, SWP_MOVE);
}

MRESULT FileDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG: {
        FileRun *run = static_cast<FileRun *>(PVOIDFROMMP(mp2));
        findWindow(hwnd)->runData = run;
        placeOverOwner(*findWindow(hwnd));
        if (run->out->pszTitle) WinSetWindowText(hwnd, run->out->pszTitle);
        list(hwnd, run->dir);
        setText(hwnd, PMFILE_NAME, run->firstName);
        return 0;
    }
    case WM_CONTROL:
        if (SHORT1FROMMP(mp1) == PMFILE_LIST) {
            const std::string item = selectedItem(hwnd);
            if (SHORT2FROMMP(mp1) == LN_SELECT) setText(hwnd, PMFILE_NAME, item);
            if (SHORT2FROMMP(mp1) == LN_ENTER && !item.empty()) choose(hwnd, item);
        }
        return 0;
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == PMFILE_OK) {
            choose(hwnd, textOf(hwnd, PMFILE_NAME));
            return 0;
        }
        runOf(hwnd).out->lReturn = DID_CANCEL;
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

// Where the run starts: the directory the caller names, or the one of the
// file it names (the file's name then in the field); else the current one.
FileRun startOf(FILEDLG &f) {
    FileRun run{&f, {}, {}};
    const size_t length = strnlen(f.szFullFile, sizeof f.szFullFile);
    std::error_code ec;
    fs::path start = length ? fs::path(std::string(f.szFullFile, length)) : fs::path(".");
    start = fs::absolute(start, ec).lexically_normal();
    if (!fs::is_directory(start, ec)) {
        run.firstName = start.filename().string();
        start = start.parent_path();
    }
    const fs::path dir = fs::canonical(start, ec);
    run.dir = ec ? start : dir;
    return run;
}

} // namespace
} // namespace pmwin

using namespace pmwin;

extern "C" BOOL WinFileDlg(HWND, HWND hwndOwner, FILEDLG *pfild) {
    if (!pfild || pfild->cbSize < sizeof(FILEDLG)) return FALSE;
    FileRun run = startOf(*pfild);
    pfild->lReturn = DID_CANCEL;
    const ULONG result =
        WinDlgBox(HWND_DESKTOP, hwndOwner, FileDlgProc, ownModule(), PMFILE_WINDOW, &run);
    if (result == DID_ERROR) {
        pfild->lReturn = DID_ERROR;
        return FALSE;
    }
    return TRUE;
}
