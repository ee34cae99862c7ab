// dlg_list.cpp - the Listing Options dialog (template 900, LISTPROC) and the
// Source Code Control dialog (template 1000, SCTLPROC).
//
// Both read their controls back only at OK; DEFAULT changes the working
// state at once. A structure packing of 3 (only a record can carry it) has
// no button: no packing button is checked and OK keeps the 3 unless the user
// picks a button.
#include "common.h"
#include "dialogs.h"
#include "state.h"

namespace {

const RadioBinding kWarn = {902, 4, &LstWarnix};

const TextBinding kListTexts[] = {
    {906, LstLine, LST_NUM_SIZE},
    {907, LstPage, LST_NUM_SIZE},
    {908, LstTitle, LST_TITLE_SIZE},
    {909, LstSubTitle, LST_TITLE_SIZE},
};

void ShowList(HWND hwndDlg) {
    ShowRadio(hwndDlg, kWarn);
    ShowTexts(hwndDlg, kListTexts);
}

void StoreList(HWND hwndDlg) {
    StoreRadio(hwndDlg, kWarn);
    StoreTexts(hwndDlg, kListTexts);
}

void ListDefaults(HWND hwndDlg) {
    DefaultListing();
    ShowList(hwndDlg);
}

const SubDialog kListButtons = {&ListActive, StoreList, ListDefaults};

const RadioBinding kPack = {1005, 3, &SctlPackix};

const CheckBinding kSctlChecks[] = {
    {1001, &SctlDext},  {1002, &SctlSyntax}, {1003, &SctlDecl},
    {1008, &SctlConly}, {1009, &SctlJ},      {1010, &SctlCaseI},
};

void ShowSctl(HWND hwndDlg) {
    ShowRadio(hwndDlg, kPack);
    ShowChecks(hwndDlg, kSctlChecks);
}

void StoreSctl(HWND hwndDlg) {
    StoreRadio(hwndDlg, kPack);
    StoreChecks(hwndDlg, kSctlChecks);
}

void SctlDefaults(HWND hwndDlg) {
    DefaultSourceControl();
    ShowSctl(hwndDlg);
}

const SubDialog kSctlButtons = {&SctlActive, StoreSctl, SctlDefaults};

} // namespace

MRESULT LISTPROC(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        PlaceSubDialog(hwndDlg);
        ShowList(hwndDlg);
        ListActive = 1;
        return 0;
    case WM_COMMAND:
        return SubDialogCommand(hwndDlg, mp1, kListButtons);
    }
    return WinDefDlgProc(hwndDlg, msg, mp1, mp2);
}

MRESULT SCTLPROC(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        PlaceSubDialog(hwndDlg);
        ShowSctl(hwndDlg);
        SctlActive = 1;
        return 0;
    case WM_COMMAND:
        return SubDialogCommand(hwndDlg, mp1, kSctlButtons);
    }
    return WinDefDlgProc(hwndDlg, msg, mp1, mp2);
}
