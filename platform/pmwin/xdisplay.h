/*
 * xdisplay.h - a look at the X display DISPLAY names, without Qt.
 *
 * libxcb is loaded at run time, so neither the core nor the Qt presenter
 * needs it to build or to run without X. The Qt presenter uses the check
 * before it starts Qt (Qt gives up on the process when it cannot reach the
 * display it was told to use); the core uses it to tell that the display
 * named cannot be opened, and the screen size to answer a desktop-rectangle
 * query without starting the Qt presenter (see xdisplay.cpp for why).
 */
#ifndef PMWIN_XDISPLAY_H
#define PMWIN_XDISPLAY_H

#include "presenter.h"

#include <optional>

namespace pmwin {

/* Whether Qt would show its windows on the X display DISPLAY names:
 * QT_QPA_PLATFORM unset or xcb, no Wayland session, DISPLAY set. */
bool qtWouldUseX();

/* Whether the X display DISPLAY names accepts a connection. The first look
 * connects, silently (libxcb's own words on a refusal are muted), and the
 * connection stays open until xDisplayRelease(), so that a server which
 * resets when its last client leaves cannot reset before Qt connects. */
bool xDisplayReachable();

/* The size in pixels Qt's xcb platform will report for its primary screen,
 * when that can be told without Qt: Qt would use xcb (qtWouldUseX()), no
 * scale factor is asked for (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS,
 * QT_USE_PHYSICAL_DPI, QT_FONT_DPI unset), the server's Xft.dpi resource is
 * unset or 96, and the screen is one monitor covering the root window.
 * Otherwise nothing: then only Qt can tell. Looked at once, on the same
 * connection as xDisplayReachable(). */
std::optional<Size> xScreenAsQtSeesIt();

/* The area of that screen a window manager leaves free (_NET_WORKAREA of
 * the first desktop, as Qt takes it), in pixels with the origin at the
 * screen's lower-left corner; the whole screen when none is set. Known
 * exactly when xScreenAsQtSeesIt() is. */
std::optional<RECTL> xWorkAreaAsQtSeesIt();

/* Whether a window manager runs on the display (_NET_SUPPORTING_WM_CHECK
 * on the root window), looked at now; false without a look. */
bool xWindowManagerRunning();

/* Closes the look's connection: Qt has one of its own now (or never will). */
void xDisplayRelease();

} // namespace pmwin

#endif
