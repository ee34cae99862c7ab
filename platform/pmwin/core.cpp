// core.cpp - first cut of the window system: anchor blocks, string
// resources and message boxes without a display. Dialogs cannot be shown yet.
#include "pmwin.h"

#include <cstdio>
#include <cctype>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

namespace {
// A module's handle is its position here plus one, so entries must never be removed or reordered
// while a handle is in use.
std::vector<std::string> &modules() {
    static std::vector<std::string> m;
    return m;
}
} // namespace

extern "C" {

HAB WinInitialize(ULONG) { return 1; }
BOOL WinTerminate(HAB) { return TRUE; }

HMODULE PmRegisterResources(const char *script, size_t length) {
    auto &m = modules();
    std::string text(script, length);
    // Compares contents, not pointers: registering equal text again yields the earlier handle.
    // Handles start at 1, which leaves 0 to mean no module.
    for (size_t i = 0; i < m.size(); ++i)
        if (m[i] == text) return static_cast<HMODULE>(i + 1);
    m.push_back(text);
    return static_cast<HMODULE>(m.size());
}

LONG WinLoadString(HAB, HMODULE hmod, ULONG id, LONG cchMax, PSZ buf) {
    if (!buf || cchMax <= 0) return 0;
    buf[0] = '\0';
    auto &m = modules();
    if (hmod == 0 || hmod > m.size()) return 0;
    const std::string &s = m[hmod - 1];
    // The script is searched as plain text for the id followed by a comma.
    std::string key = std::to_string(id) + ",";
    size_t at = s.find(key);
    // A digit just before the hit means the tail of a longer number: looking for "12," inside
    // "112," matches at the second digit and is skipped.
    while (at != std::string::npos && at > 0 && std::isdigit((unsigned char)s[at - 1]))
        at = s.find(key, at + 1);
    if (at == std::string::npos) return 0;
    size_t q1 = s.find('"', at), q2 = q1 == std::string::npos ? q1 : s.find('"', q1 + 1);
    if (q2 == std::string::npos) return 0;
    std::string text = s.substr(q1 + 1, q2 - q1 - 1);
    // One byte is kept for the terminator: with cchMax 5, "Hello" becomes "Hell" and 4 is
    // returned. A cchMax of 1 gives an empty string.
    size_t n = std::min(text.size(), static_cast<size_t>(cchMax - 1));
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
    return static_cast<LONG>(n);
}

ULONG WinMessageBox(HWND, HWND, PCSZ text, PCSZ, ULONG id, ULONG) {
    std::fprintf(stderr, "message %u: %s\n", id, text ? text : "");
    return MBID_OK;
}

// Fails at once without calling the dialog procedure, so callers take their error path.
ULONG WinDlgBox(HWND, HWND, PFNWP, HMODULE, ULONG, void *) { return DID_ERROR; }
BOOL WinDismissDlg(HWND, ULONG) { return FALSE; }
MRESULT WinDefDlgProc(HWND, ULONG, MPARAM, MPARAM) { return 0; }
HWND WinWindowFromID(HWND, ULONG) { return 0; }
BOOL WinSetWindowText(HWND, PCSZ) { return FALSE; }
LONG WinQueryWindowText(HWND, LONG cch, PSZ buf) {
    // Terminates the buffer even though there is no text, so a caller that ignores the result
    // still reads a valid string.
    if (buf && cch > 0) buf[0] = '\0';
    return 0;
}
BOOL WinEnableWindow(HWND, BOOL) { return FALSE; }
BOOL WinIsWindowEnabled(HWND) { return FALSE; }
BOOL WinIsWindowVisible(HWND) { return FALSE; }
BOOL WinQueryWindowRect(HWND hwnd, RECTL *r) {
    if (!r) return FALSE;
    *r = RECTL{0, 0, 0, 0};
    // Only the desktop has a size; for other handles the rectangle is zeroed and FALSE returned.
    if (hwnd == HWND_DESKTOP) *r = RECTL{0, 0, 1280, 1024};
    return hwnd == HWND_DESKTOP;
}
BOOL WinSetWindowPos(HWND, HWND, LONG, LONG, LONG, LONG, ULONG) { return FALSE; }
MRESULT WinSendMsg(HWND, ULONG, MPARAM, MPARAM) { return 0; }
HWND PmCreateFrameWindow(PCSZ, PCSZ) { return 0; }
BOOL PmDestroyWindow(HWND) { return FALSE; }
HWND PmCreateListWindow(HWND, ULONG) { return 0; }
}
