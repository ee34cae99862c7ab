// dlg_outf.cpp - the Output Files dialog (template 800, OUTFPROC).
//
// Five listing and output flags and five file names, read back only at OK.
// The three object listing kinds share one file name and exclude each other
// (the record keeps the choice as one value); all three may be off.
#include "common.h"
#include "dialogs.h"
#include "state.h"

namespace {

constexpr ULONG ID_OBJLIST = 807;
constexpr ULONG ID_COMLIST = 809;

const CheckBinding kChecks[] = {
    {801, &OutSrcList}, {803, &OutMap}, {807, &OutObjList}, {808, &OutAsmList}, {809, &OutComList},
};

const TextBinding kNames[] = {
    {802, OutSrcName, OUT_NAME_SIZE},  {804, OutMapName, OUT_NAME_SIZE},
    {805, OutObjFname, OUT_NAME_SIZE}, {810, OutObjName, OUT_NAME_SIZE},
    {811, OutExeName, OUT_NAME_SIZE},
};

void ShowAll(HWND hwndDlg) {
    ShowChecks(hwndDlg, kChecks);
    ShowTexts(hwndDlg, kNames);
}

void InitDialog(HWND hwndDlg) {
    PlaceSubDialog(hwndDlg);
    ShowAll(hwndDlg);
    OutfActive = 1;
}

void ClickListing(HWND hwndDlg, ULONG id) {
    if (QueryDlgCheck(hwndDlg, id) != 1) return;
    for (ULONG other = ID_OBJLIST; other <= ID_COMLIST; ++other)
        if (other != id) SetDlgCheck(hwndDlg, other, 0);
}

void Store(HWND hwndDlg) {
    StoreChecks(hwndDlg, kChecks);
    StoreTexts(hwndDlg, kNames);
}

void Defaults(HWND hwndDlg) {
    DefaultOutputFiles();
    ShowAll(hwndDlg);
}

const SubDialog kButtons = {&OutfActive, Store, Defaults};

} // namespace

MRESULT OUTFPROC(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        InitDialog(hwndDlg);
        return 0;
    case WM_CONTROL:
        if (IsClick(mp1) && ControlId(mp1) >= ID_OBJLIST && ControlId(mp1) <= ID_COMLIST)
            ClickListing(hwndDlg, ControlId(mp1));
        return 0;
    case WM_COMMAND:
        return SubDialogCommand(hwndDlg, mp1, kButtons);
    }
    return WinDefDlgProc(hwndDlg, msg, mp1, mp2);
}
