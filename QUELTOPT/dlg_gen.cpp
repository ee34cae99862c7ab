// dlg_gen.cpp - the Code Generation Options dialog (template 400, GENPROC)
// and the Custom Storage Model dialog it opens (template 500, GENCUSTPROC).
//
// GENPROC reads its controls back only at OK. The Custom Storage Model dialog
// stores its three choices at its own OK, whatever the Code Generation dialog
// does afterwards. The Optimization dialog may turn "No stack checking" on
// through hwndGenNstack while CGenActive is 1.
#include "common.h"
#include "dialogs.h"
#include "state.h"

namespace {

constexpr ULONG ID_CUSTOM_MODEL = 406;
constexpr ULONG ID_NSTACK = 416;
constexpr ULONG ID_THRESHOLD = 419;

const RadioBinding kModel = {401, 6, &GenModelix};
const RadioBinding kFloat = {408, 5, &GenFloatix};

const CheckBinding kChecks[] = {
    {414, &GenPascal}, {415, &GenPm}, {ID_NSTACK, &GenNstack}, {417, &GenConst}, {418, &Genthresh},
};

// The field takes 8 characters; OK reads it into the whole 10-byte buffer.
const TextBinding kThresholdShown = {ID_THRESHOLD, Genthreshamount, 9};
const TextBinding kThresholdRead = {ID_THRESHOLD, Genthreshamount, GEN_THRESH_SIZE};

void ShowAll(HWND hwndDlg) {
    ShowRadio(hwndDlg, kFloat);
    ShowRadio(hwndDlg, kModel);
    ShowChecks(hwndDlg, kChecks);
    ShowText(hwndDlg, kThresholdShown);
}

void InitDialog(HWND hwndDlg) {
    PlaceSubDialog(hwndDlg);
    ShowAll(hwndDlg);
    hwndGenNstack = WinWindowFromID(hwndDlg, ID_NSTACK);
    CGenActive = 1;
}

void Store(HWND hwndDlg) {
    StoreRadio(hwndDlg, kFloat);
    StoreRadio(hwndDlg, kModel);
    StoreChecks(hwndDlg, kChecks);
    if (Genthresh == 1)
        StoreText(hwndDlg, kThresholdRead);
    else
        Genthreshamount[0] = '\0';
}

void Defaults(HWND hwndDlg) {
    DefaultCodeGeneration(); // the custom model stays as it is
    // Selecting a button of an auto radio group unchecks the others.
    ShowAll(hwndDlg);
}

const SubDialog kButtons = {&CGenActive, Store, Defaults};

const RadioBinding kCustom[] = {
    {502, 2, &GenCustCodeix},
    {505, 3, &GenCustDataix},
    {509, 3, &GenCustSegmix},
};

} // namespace

MRESULT GENPROC(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        InitDialog(hwndDlg);
        return 0;
    case WM_CONTROL:
        // Every click opens it, also on the button already selected.
        if (IsClick(mp1) && ControlId(mp1) == ID_CUSTOM_MODEL)
            WinDlgBox(HWND_DESKTOP, hwndDlg, GENCUSTPROC, ResourceModule(), DLG_GENCUST, nullptr);
        return 0;
    case WM_COMMAND:
        return SubDialogCommand(hwndDlg, mp1, kButtons);
    }
    return WinDefDlgProc(hwndDlg, msg, mp1, mp2);
}

MRESULT GENCUSTPROC(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITDLG) {
        PlaceSubDialog(hwndDlg);
        for (const RadioBinding &group : kCustom)
            ShowRadio(hwndDlg, group);
        return 0;
    }
    // The default procedure closes the dialog on OK and on the Escape key's
    // cancel; only OK stores the choices.
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == BTN_OK)
        for (const RadioBinding &group : kCustom)
            StoreRadio(hwndDlg, group);
    return WinDefDlgProc(hwndDlg, msg, mp1, mp2);
}
