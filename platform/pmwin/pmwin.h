/*
 * pmwin.h - the window system the compile-options library talks to.
 *
 * A narrow C interface named after the Presentation Manager calls the kit
 * uses: anchor blocks, dialogs run from resource templates, controls, list
 * windows, string resources and message boxes. One behaviour core owns every
 * window and control; presenters (headless/scripted, Qt) only show the core's
 * state and turn a person's input into the same actions a script performs.
 *
 * All handles are 32-bit numbers on every host. Message parameters are
 * pointer-sized so that a buffer address fits into mp2.
 */
#ifndef PMWIN_H
#define PMWIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define PMAPI __attribute__((visibility("default")))
#else
#define PMAPI
#endif

typedef uint32_t ULONG;
typedef int32_t LONG;
typedef uint16_t USHORT;
typedef int16_t SHORT;
typedef uint32_t BOOL;
typedef uint32_t HWND;
typedef uint32_t HAB;
typedef uint16_t HMODULE;
typedef uintptr_t MPARAM;
typedef uintptr_t MRESULT;
typedef char *PSZ;
typedef const char *PCSZ;

typedef MRESULT (*PFNWP)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef struct _RECTL {
    LONG xLeft;
    LONG yBottom;
    LONG xRight;
    LONG yTop;
} RECTL;

/* Message parameter packing: two 16-bit halves, low first. */
#define MPVOID ((MPARAM)0)
#define MPFROMSHORT(s) ((MPARAM)(USHORT)(s))
#define MPFROM2SHORT(lo, hi) ((MPARAM)(((ULONG)(USHORT)(hi) << 16) | (ULONG)(USHORT)(lo)))
#define MPFROMLONG(l) ((MPARAM)(ULONG)(l))
#define MPFROMP(p) ((MPARAM)(p))
#define SHORT1FROMMP(mp) ((USHORT)((ULONG)(mp)&0xFFFFu))
#define SHORT2FROMMP(mp) ((USHORT)(((ULONG)(mp) >> 16) & 0xFFFFu))
#define LONGFROMMP(mp) ((ULONG)(mp))
#define PVOIDFROMMP(mp) ((void *)(mp))
#define LONGFROMMR(mr) ((LONG)(ULONG)(mr))
#define SHORT1FROMMR(mr) ((SHORT)((ULONG)(mr)&0xFFFFu))
#define MRFROMLONG(l) ((MRESULT)(ULONG)(l))

/* Special windows. */
#define HWND_DESKTOP ((HWND)1)
#define HWND_TOP ((HWND)3)
#define FID_TITLEBAR 0x8002u
#define FID_CLIENT 0x8008u /* a workbench frame's line of text */

/* Window and frame styles (template styles of the resource script). */
#define WS_VISIBLE 0x80000000u
#define WS_DISABLED 0x40000000u
#define WS_GROUP 0x00010000u /* starts a group (radio groups, tab groups) */
#define WS_TABSTOP 0x00020000u
#define FCF_TITLEBAR 0x0001u
#define FCF_SYSMENU 0x0002u
#define FCF_SIZEBORDER 0x0008u
#define FCF_MINBUTTON 0x0010u
#define FCF_DLGBORDER 0x0200u /* FS_DLGBORDER */
#define FS_DLGBORDER FCF_DLGBORDER
#define BS_DEFAULT 0x0400u /* default push button */
#define BS_HELP 0x0100u    /* push button that sends WM_HELP instead of WM_COMMAND */
#define ES_AUTOSCROLL 0x0004u
#define ES_MARGIN 0x0008u
#define MLS_WORDWRAP 0x0001u
#define MLS_BORDER 0x0002u
#define MLS_VSCROLL 0x0004u
#define MLS_HSCROLL 0x0008u
#define MLS_READONLY 0x0010u /* the program sets the text; a person only reads and selects */
/* Kit extension, control styles: the control follows its dialog's size. A
 * dialog with one of them can be made larger by a person, never smaller
 * than its template (presenters that show real windows); each such control
 * moves with the dialog's right or lower edge, or grows with its width or
 * height, by as much as the dialog grew. */
#define PMS_FOLLOWRIGHT 0x00200000u
#define PMS_FOLLOWBOTTOM 0x00400000u
#define PMS_GROWWIDTH 0x00800000u
#define PMS_GROWHEIGHT 0x01000000u

/* Dialog results and command ids. */
#define DID_OK 1u
#define DID_CANCEL 2u
#define DID_ERROR 0xFFFFu

/* Window messages. */
#define WM_COMMAND 0x0020u
#define WM_CONTROL 0x0030u
#define WM_INITDLG 0x003Bu
#define WM_HELP 0x0022u
#define WM_TIMER 0x0024u /* mp1: the timer's id (WinStartTimer) */

/* Command sources (high word of WM_COMMAND's mp2). */
#define CMDSRC_PUSHBUTTON 1u
#define CMDSRC_ACCELERATOR 3u /* a key: F1 for WM_HELP */
#define CMDSRC_OTHER 0u

/* Button notification codes (high word of WM_CONTROL's mp1). */
#define BN_CLICKED 1u
/* List-box notification codes (high word of WM_CONTROL's mp1; mp2 the list). */
#define LN_SELECT 1u /* a person selected an item */
#define LN_ENTER 5u  /* Enter or a double click on the selected item */

/* Button messages. */
#define BM_QUERYCHECKINDEX                                                                         \
    0x0123u /* 1-based index of the checked button, counted from the group's head */
#define BM_QUERYCHECK 0x0124u
#define BM_SETCHECK 0x0125u

/* Entry-field messages. */
#define EM_SETTEXTLIMIT 0x0143u

/* Multi-line editor messages. Positions are character offsets into the text. */
#define MLM_SETSEL 0x01B5u /* mp1 anchor, mp2 cursor */
#define MLM_INSERT 0x01BBu /* mp1 text; replaces the selection, returns characters inserted */
#define MLM_QUERYLINECOUNT 0x01C0u
#define MLM_CHARFROMLINE                                                                           \
    0x01C1u /* mp1 line (-1: cursor line); line == count gives the text length */
#define MLM_QUERYSELTEXT                                                                           \
    0x01C6u               /* mp1 buffer; copies the selection, NUL-terminated; returns its length */
#define MLM_CLEAR 0x01C8u /* deletes the selection */
/* MLM_QUERYSELTEXT: line breaks are copied as CR LF; a nonzero mp2 is the
 * buffer's size with the NUL, and the copy is cut to fit (kit extension). */
#define MLM_QUERYTEXTLENGTH 0x01D0u
#define MLM_SETTEXTLIMIT 0x01D1u

/* List-window messages. */
#define LM_QUERYITEMCOUNT 0x0160u
#define LM_INSERTITEM 0x0161u      /* mp1 position or LIT_END, mp2 text; returns the position */
#define LM_SELECTITEM 0x0164u      /* mp1 index, mp2 TRUE/FALSE */
#define LM_QUERYSELECTION 0x0165u  /* returns the selected index or LIT_NONE */
#define LM_QUERYITEMTEXT 0x0167u   /* mp1 index (low 16) and buffer size (high 16), mp2 buffer */
#define LM_SETITEMHANDLE 0x0169u   /* mp1 index, mp2 handle */
#define LM_QUERYITEMHANDLE 0x016Au /* mp1 index; returns the handle */
#define LM_SEARCHSTRING 0x016Bu    /* mp1 flags (low 16) and start (high 16), mp2 text */
#define LM_DELETEALL 0x016Eu
#define LM_DELETEITEM 0x0163u          /* mp1 index; returns the items left */
#define LM_SETITEMTEXT 0x0166u         /* mp1 index, mp2 text */
#define LM_QUERYITEMTEXTLENGTH 0x0168u /* mp1 index; LIT_ERROR when out of range */
#define LSS_SUBSTRING 1u
#define LSS_PREFIX 2u

#define LIT_END (-1)
#define LIT_FIRST (-1)
#define LIT_NONE (-1)
#define LIT_ERROR (-3)
#define LIT_MEMERROR (-2)
#define LSS_CASESENSITIVE 4u

/* WinSetWindowPos flags. */
#define SWP_SIZE 0x0001u
#define SWP_MOVE 0x0002u
#define SWP_ZORDER 0x0004u /* with HWND_TOP: in front of the other windows */
#define SWP_SHOW 0x0008u
#define SWP_HIDE 0x0010u

/* Message-box styles and results. */
#define MB_OK 0x0000u
#define MB_ICONHAND 0x0040u
#define MB_MOVEABLE 0x4000u
#define MBID_OK 1u
#define MBID_ERROR 0xFFFFu

/* Anchor block: call WinInitialize(0) once before the first window a host
 * program creates, WinTerminate at its end. */
PMAPI HAB WinInitialize(ULONG flOptions);
PMAPI BOOL WinTerminate(HAB hab);

/* Dialogs. WinDlgBox runs template idDlg of module hmod modally and returns
 * the value given to WinDismissDlg, or DID_ERROR when the dialog cannot be
 * created or shown. */
PMAPI ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                      void *pCreateParams);
/* Ends the modal run of dialog hwndDlg; WinDlgBox returns usResult. */
PMAPI BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult);
/* What a dialog procedure passes on for the messages it does not handle. */
PMAPI MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);

/* Windows and controls. */
/* The child of hwndParent with this id (FID_TITLEBAR: its title bar); 0 if none. */
PMAPI HWND WinWindowFromID(HWND hwndParent, ULONG id);
/* Sets a window's or control's text (a title bar's: its frame's title). */
PMAPI BOOL WinSetWindowText(HWND hwnd, PCSZ pszText);
/* Copies the text, cut to cchBufferMax - 1 characters and terminated;
 * returns the characters copied. */
PMAPI LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PSZ pchBuffer);
/* Enables or disables a window for input; WinIsWindowEnabled asks. */
PMAPI BOOL WinEnableWindow(HWND hwnd, BOOL fEnable);
PMAPI BOOL WinIsWindowEnabled(HWND hwnd);
/* TRUE while the window is shown (WS_VISIBLE, SWP_SHOW). */
PMAPI BOOL WinIsWindowVisible(HWND hwnd);
/* The window's rectangle in its own coordinates. HWND_DESKTOP: the part of
 * the screen a window manager leaves free (taskbars and panels left out), its
 * lower-left corner in xLeft, yBottom, its upper-right in xRight, yTop. */
PMAPI BOOL WinQueryWindowRect(HWND hwnd, RECTL *prcl);
/* Moves, sizes, shows or hides a window as the SWP_ flags say. */
PMAPI BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy,
                           ULONG fl);
/* Sends a message (WM_, BM_, EM_, MLM_, LM_) and returns its answer. */
PMAPI MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

/* Timers. Every dtTimeout milliseconds, while the window exists and a
 * dialog run or a script's wait lets input in, the window gets WM_TIMER with
 * idTimer in mp1. Starting a timer that runs already restarts it. */
PMAPI ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout); /* idTimer, 0 */
PMAPI BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer);

/* Resources. */
/* Copies string id of module hmod, cut to cchMax - 1 characters and
 * terminated; returns its length, 0 when there is no such string. */
PMAPI LONG WinLoadString(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer);
/* Shows a message box (MB_ styles) and returns the button pressed (MBID_). */
PMAPI ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption,
                          ULONG idWindow, ULONG flStyle);

/* Help. The window system keeps a module's help tables and panels as data
 * (docs/resources.md); a host program makes them work by creating a help
 * instance and associating it with its windows. A dialog procedure passes
 * the help request (WM_HELP: a help button, or F1 with the focused
 * control's id in mp1) on to WinDefDlgProc, which asks the help instance
 * associated with the dialog, its owner, its owner's owner ..., or with
 * HWND_DESKTOP, in that order. The instance looks the dialog's template id
 * up in its help table: a control of the item's subtable shows its own
 * panel, any other request the item's panel. The help window is a dialog
 * of the window system (template PMHELP_WINDOW) that stays open beside the
 * dialogs until it is closed; a new request shows its panel in the same
 * window. */
typedef struct _HELPINIT {
    ULONG cb;                    /* sizeof(HELPINIT) */
    ULONG ulReturnCode;          /* 0, or why WinCreateHelpInstance failed */
    HMODULE hmodHelpTableModule; /* 0: the module of the dialog that asks */
    ULONG idHelpTable;           /* the help table in that module */
    PCSZ pszHelpWindowTitle;     /* the help window's title (NULL: "Help") */
} HELPINIT;

#define HMERR_BAD_INIT 1u /* no HELPINIT, or its cb is too small */
#define HMERR_NO_TABLE 2u /* the module has no such help table */
#define HMERR_NO_PANEL 3u /* the module has no such help panel */
/* To a help instance: shows panel mp1 (of the table's module; with module
 * 0, of the newest dialog's) in the help window; returns 0 once shown, else
 * HMERR_NO_PANEL (the window then says there is no help). */
#define HM_DISPLAY_HELP 0x0222u
#define PMHELP_WINDOW 60000u /* template id of the help window */
#define PMHELP_TITLE 101u    /* its controls: the panel's title, */
#define PMHELP_TEXT 100u     /* the panel's text (a read-only editor), */
#define PMHELP_CLOSE 2u      /* and Close (Escape closes it too) */

/* A help instance (a handle of its own), or 0 with phinit->ulReturnCode set. */
PMAPI HWND WinCreateHelpInstance(HAB hab, HELPINIT *phinit);
/* Closes its help window; the windows associated with it lose it. */
PMAPI BOOL WinDestroyHelpInstance(HWND hwndHelpInstance);
/* Help requests of hwndApp and the windows it owns go to hwndHelpInstance
 * (0: none any more); HWND_DESKTOP: those that find no other instance. */
PMAPI BOOL WinAssociateHelpInstance(HWND hwndHelpInstance, HWND hwndApp);

/* The file dialog: the window system's own dialog (template PMFILE_WINDOW)
 * for choosing a file to open. It lists a directory, its subdirectories
 * first (each ending in "/", ".." on top) and then its files, names
 * beginning with "." left out; selecting an item puts its name in the
 * entry field, Enter or a double click on a directory goes into it and on
 * a file chooses it. OK chooses the file the field names (relative to the
 * directory listed, or absolute), goes into it when it is a directory, and
 * says so in the status line when there is no such file. Scripts drive it
 * like any dialog. */
#define PMFILE_MAXPATH 4096 /* longest path, its NUL included */
typedef struct _FILEDLG {
    ULONG cbSize;                    /* sizeof(FILEDLG) */
    ULONG lReturn;                   /* DID_OK: chosen; DID_CANCEL: not */
    PCSZ pszTitle;                   /* the dialog's title (NULL: "Open") */
    char szFullFile[PMFILE_MAXPATH]; /* in: a directory to list, or a file in
                                        the one to list ("": the current
                                        directory); out: the file chosen,
                                        an absolute path */
} FILEDLG;
#define PMFILE_WINDOW 60100u  /* template id of the file dialog */
#define PMFILE_DIRECTORY 101u /* its controls: the directory listed, */
#define PMFILE_LIST 102u      /* the list of its entries, */
#define PMFILE_NAME 103u      /* the entry field of the name, */
#define PMFILE_STATUS 104u    /* the status line, */
#define PMFILE_OK 1u          /* OK */
#define PMFILE_CANCEL 2u      /* and Cancel (Escape too) */
/* Runs the file dialog, owned by hwndOwner (hwndParent: HWND_DESKTOP).
 * TRUE once it ran, the outcome in pfild->lReturn and pfild->szFullFile;
 * FALSE when pfild is NULL or its cbSize too small, or the dialog could not
 * run (no presenter can show it, a script failed). */
PMAPI BOOL WinFileDlg(HWND hwndParent, HWND hwndOwner, FILEDLG *pfild);

/* ---- Extensions of this kit (no Presentation Manager counterpart). ---- */

/* Hands a module's resource script (dialog templates, string table, help
 * tables; see docs/resources.md) to the window system. Returns the module
 * handle that WinDlgBox and WinLoadString take, 0 on a malformed script.
 * Registering the same text pointer again returns the same handle. */
PMAPI HMODULE PmRegisterResources(const char *script, size_t length);

/* A top-level window of a host program (the workbench): owner of dialogs
 * and message boxes, showing a title and a line of text. */
PMAPI HWND PmCreateFrameWindow(PCSZ pszTitle, PCSZ pszText);
/* Destroys a frame window or list window made by the calls here. */
PMAPI BOOL PmDestroyWindow(HWND hwnd);

/* The presenter the window system runs: "headless" or "qt" (starts it). */
PMAPI PCSZ PmPresenterName(void);
/* Why the display the window system was to show real windows on cannot be
 * used ("the display :1 cannot be opened"), or NULL: a display is named and
 * the Qt presenter would use it, but the display refuses or is not there;
 * or the Qt platform QT_QPA_PLATFORM names other than X cannot start ("the
 * Qt platform wayland cannot be started"; this one is known only by
 * starting Qt). The presenter then runs headless. */
PMAPI PCSZ PmDisplayError(void);

/* Many items in one message (kit extensions of list windows and list
 * boxes): a host that fills or reads a long list pays one message for
 * many items, and reads texts where they lie instead of copies. A window
 * that does not know these messages answers 0; a caller then goes item by
 * item. Indexes are full 32-bit numbers. */
typedef struct _PMLISTITEM {
    const char *pchText; /* the text: cchText characters, up to a NUL within them */
    ULONG cchText;
    ULONG ulHandle; /* the item handle */
} PMLISTITEM;
typedef struct _PMLISTITEMS {
    ULONG cItems;
    PMLISTITEM *pItems;
} PMLISTITEMS;
/* mp1 PMLISTITEMS*: appends the items in order, each with its text and
 * handle; returns the first one's position, or LIT_MEMERROR (nothing added)
 * when they do not all fit; LIT_ERROR for no items. */
#define LM_INSERTITEMS 0x0F10u
/* mp1 first index, mp2 PMLISTITEMS*: describes up to cItems items from the
 * first on, their texts not copied (not NUL-terminated; valid until the
 * list changes) and their handles; returns how many. */
#define LM_QUERYITEMS 0x0F11u
/* mp1 first index, mp2 PMLISTITEMS*: sets the handles of up to cItems items
 * from the first on to the entries' ulHandle (texts not read); returns how
 * many. */
#define LM_SETITEMHANDLES 0x0F12u

/* A list window owned by hwndOwner (may be 0), driven by the LM_ messages.
 * An exact case-sensitive LM_SEARCHSTRING from LIT_FIRST is answered from an
 * index, not by a scan. Destroy it with PmDestroyWindow. */
PMAPI HWND PmCreateListWindow(HWND hwndOwner, ULONG id);

/* Scripts (docs/scripts.md): drive dialog runs without a person. While a
 * script is loaded, every modal run takes its input from it. A failure (a
 * failed expectation, an action on a dialog that is not open, the script's
 * end with dialogs open) dismisses every open dialog with DID_ERROR and is
 * kept for PmScriptError. QUELT_SCRIPT names a script loaded at the first
 * WinDlgBox when none was loaded. */
PMAPI BOOL PmLoadScript(PCSZ pszPath);                   /* FALSE: unreadable or malformed */
PMAPI BOOL PmLoadScriptText(PCSZ pszName, PCSZ pszText); /* name used in messages */
PMAPI PCSZ PmScriptError(void);                          /* NULL while nothing failed */
/* Ends the script: FALSE (and PmScriptError set) when it failed or lines
 * are left over that no dialog took. Unloads it either way. */
PMAPI BOOL PmEndScript(void);
/* The name of the script that drives dialog runs (first loading the one
 * QUELT_SCRIPT names, as the first WinDlgBox would), NULL when none does:
 * runs then take a person's input. */
PMAPI PCSZ PmScriptName(void);

#ifdef __cplusplus
}
#endif

#endif
