// window_messages.h - a window message's answer as the signed number that the
// list-window (LM_) messages give, for the host's commands.
#pragma once

#include "pmwin.h"

inline LONG send(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return LONGFROMMR(WinSendMsg(hwnd, msg, mp1, mp2));
}
