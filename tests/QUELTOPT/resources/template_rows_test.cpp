// template_rows_test.cpp - every row of the nine dialog templates as the
// library's resource script of the full build gives it: id, kind, text,
// position and size in tab order, the styles that change what a control is
// or how it looks, and each dialog's title, frame and size; and every
// control the table of options names, in its dialog's template, of the kind
// its binding needs. The basic build's differences are checked in
// tests/QUELTOPT/resources/templates_test.cpp.
#include "dialog_table.h"
#include "ids.h"
#include "options.h"
#include "resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Kind = pmwin::ControlKind;

constexpr ULONG G = WS_GROUP; // the row starts a group
constexpr ULONG SCROLL_MARGIN = ES_AUTOSCROLL | ES_MARGIN;
constexpr ULONG EDITOR = MLS_BORDER | MLS_VSCROLL | WS_GROUP;

struct Row {
    ULONG id;
    Kind kind;
    const char *text;
    LONG x, y, cx, cy;
    ULONG style = 0; // BS_DEFAULT, BS_HELP, ES_*, MLS_* exactly; WS_GROUP when given
};

struct Dialog {
    ULONG id;
    const char *title;
    LONG x, y, cx, cy;
    ULONG frame; // FCF_ bits exactly
    int visible; // 1 visible at creation, 0 not, -1 not said
    std::vector<Row> rows;
};

// The common buttons at the foot of an option dialog, in the order given.
Row Ok(LONG y = 10) {
    return {BTN_OK, Kind::PushButton, "OK", 8, y, 35, 13, BS_DEFAULT};
}
Row Reset() {
    return {BTN_RESET, Kind::PushButton, "RESET", 52, 10, 37, 13};
}
Row Cancel() {
    return {BTN_CANCEL, Kind::PushButton, "CANCEL", 153, 10, 42, 13};
}
Row Help() {
    return {BTN_HELP, Kind::PushButton, "HELP", 201, 10, 35, 13, BS_HELP};
}
Row Default() {
    return {BTN_DEFAULT, Kind::PushButton, "DEFAULT", 98, 10, 49, 13};
}

constexpr ULONG kFrame = FCF_TITLEBAR | FCF_SIZEBORDER;

const std::vector<Dialog> &Dialogs() {
    static const std::vector<Dialog> d = {
        {DLG_MAIN,
         "Quelt  Compiler Options",
         0,
         0,
         243,
         186,
         kFrame | FCF_SYSMENU,
         0,
         {{BTN_OK, Kind::PushButton, "OK", 8, 7, 35, 13, BS_DEFAULT},
          {BTN_RESET, Kind::PushButton, "RESET", 52, 7, 37, 13},
          {BTN_CANCEL, Kind::PushButton, "CANCEL", 153, 7, 42, 13},
          {BTN_HELP, Kind::PushButton, "HELP", 201, 7, 35, 13, BS_HELP},
          {ID_OPEN_CTL, Kind::PushButton, "Compile Control Dialog", 43, 166, 158, 14},
          {ID_OPEN_LIST, Kind::PushButton, "Listing Options...", 43, 147, 158, 14},
          {ID_OPEN_PREP, Kind::PushButton, "Preprocessor Options...", 43, 127, 158, 14},
          {ID_OPEN_GEN, Kind::PushButton, "Code Generation Options...", 43, 107, 158, 14},
          {ID_OPEN_OPT, Kind::PushButton, "Optimization Options...", 43, 89, 158, 14},
          {ID_OPEN_OUTF, Kind::PushButton, "Output Files ...", 43, 69, 158, 14},
          {ID_OPEN_SCTL, Kind::PushButton, "Source Code Control..", 43, 52, 158, 14},
          {ID_SAVE_WITH_PROJECT, Kind::AutoCheckBox, "Save with Project", 51, 29, 100, 10},
          {BTN_DEFAULT, Kind::PushButton, "DEFAULT", 98, 7, 49, 13}}},
        {DLG_OPT,
         "Optimization",
         0,
         0,
         243,
         186,
         kFrame,
         -1,
         {{ID_OptNone, Kind::CheckBox, "Disable Optimization", 29, 170, 166, 10},
          {ID_Optall, Kind::CheckBox, "Maximum Optimization", 29, 159, 166, 10},
          {ID_OPT_LEVELS_BOX, Kind::GroupBox, "Optimization Levels", 17, 45, 187, 111},
          {ID_OptOptions_0, Kind::CheckBox, "Optimize for Speed", 29, 138, 149, 10},
          {ID_OptOptions_1, Kind::CheckBox, "Enable Loop Optimization", 29, 127, 165, 10},
          {ID_OptOptions_2, Kind::CheckBox, "Enable Precision Optimizations", 29, 116, 150, 10},
          {ID_OptOptions_3, Kind::CheckBox, "Assume aliasing in function calls", 29, 105, 167, 10},
          {ID_OptOptions_4, Kind::CheckBox, "Optimize for Space", 29, 94, 159, 10},
          {ID_OptOptions_5, Kind::CheckBox, "Ignore Aliasing", 29, 83, 147, 10},
          {ID_OptOptions_6, Kind::CheckBox, "Enable Intrinsic Functions", 29, 72, 138, 10},
          {ID_OptOptions_7, Kind::CheckBox, "Disable unsafe optimizatiions", 29, 61, 149, 10},
          {ID_OptOptions_8, Kind::CheckBox, "Disable in-line return", 29, 50, 149, 10},
          Ok(),
          Reset(),
          Cancel(),
          Help(),
          Default()}},
        {DLG_GEN,
         "Code Generation Options",
         0,
         0,
         301,
         211,
         kFrame | FCF_SYSMENU,
         -1,
         {Ok(),
          Cancel(),
          Help(),
          Reset(),
          Default(),
          {ID_MODEL_BOX, Kind::GroupBox, "Memory Model", 17, 100, 118, 98},
          {ID_GenModelix_0, Kind::AutoRadioButton, "Small Model", 25, 173, 85, 10},
          {ID_GenModelix_1, Kind::AutoRadioButton, "Medium Model", 25, 159, 85, 10},
          {ID_GenModelix_2, Kind::AutoRadioButton, "Compact Model", 25, 145, 85, 10},
          {ID_GenModelix_3, Kind::AutoRadioButton, "Large Model", 25, 131, 85, 10},
          {ID_GenModelix_4, Kind::AutoRadioButton, "Huge Model", 25, 117, 85, 10},
          {ID_GenModelix_5, Kind::AutoRadioButton, "Custom Model", 25, 103, 85, 10},
          {ID_FLOAT_BOX, Kind::GroupBox, "Floating Point Generation", 153, 105, 133, 93},
          {ID_GenFloatix_0, Kind::AutoRadioButton, "Calls with AltMath", 165, 173, 96, 10},
          {ID_GenFloatix_1, Kind::AutoRadioButton, "Calls with Emulator", 165, 159, 104, 10},
          {ID_GenFloatix_2, Kind::AutoRadioButton, "Calls with 80x87 Lib", 165, 145, 111, 10},
          {ID_GenFloatix_3, Kind::AutoRadioButton, "Inline with Emulator", 165, 131, 104, 10},
          {ID_GenFloatix_4, Kind::AutoRadioButton, "Inline with 80x87 Lib", 165, 117, 102, 10},
          {ID_MISC_BOX, Kind::GroupBox, "Miscellaneous", 17, 33, 269, 60},
          {ID_GenPascal, Kind::AutoCheckBox, "Pascal style function calls", 25, 73, 130, 10},
          {ID_GenPm, Kind::AutoCheckBox, "Generate PM entry ", 165, 73, 120, 10},
          {ID_GenNstack, Kind::AutoCheckBox, "No stack checking", 25, 58, 120, 10},
          {ID_GenConst, Kind::AutoCheckBox, "Strings in const segm", 165, 58, 120, 10},
          {ID_Genthresh, Kind::AutoCheckBox, "Set data size threshold", 25, 43, 130, 10},
          {ID_Genthreshamount, Kind::EntryField, "", 165, 43, 85, 10, SCROLL_MARGIN}}},
        {DLG_GENCUST,
         "Custom Storage Model",
         0,
         0,
         175,
         166,
         FCF_TITLEBAR | FCF_DLGBORDER,
         -1,
         {Ok(8),
          {ID_CODE_POINTERS_BOX, Kind::GroupBox, "Code Pointers", 4, 130, 167, 32},
          {ID_GenCustCodeix_0, Kind::AutoRadioButton, "Short", 11, 138, 57, 10},
          {ID_GenCustCodeix_1, Kind::AutoRadioButton, "Long", 67, 138, 41, 10},
          {ID_DATA_POINTERS_BOX, Kind::GroupBox, "Data Pointers", 4, 93, 167, 32},
          {ID_GenCustDataix_0, Kind::AutoRadioButton, "Near", 11, 102, 40, 10},
          {ID_GenCustDataix_1, Kind::AutoRadioButton, "Far", 67, 102, 32, 10},
          {ID_GenCustDataix_2, Kind::AutoRadioButton, "Huge", 123, 102, 43, 10},
          {ID_SEGMENT_BOX, Kind::GroupBox, "Segment Setup", 35, 28, 107, 60},
          {ID_GenCustSegmix_0, Kind::AutoRadioButton, "SS=DS", 41, 62, 74, 10},
          {ID_GenCustSegmix_1, Kind::AutoRadioButton, "SS!=DS, SAVE DS", 41, 47, 91, 10},
          {ID_GenCustSegmix_2, Kind::AutoRadioButton, "SS!=DS, !SAVE DS", 41, 32, 93, 10}}},
        {DLG_CTL,
         "General Control Information",
         0,
         0,
         237,
         183,
         kFrame,
         1,
         {Ok(),
          Cancel(),
          Help(),
          Reset(),
          Default(),
          {ID_OBJECT_TYPE_BOX, Kind::GroupBox, "Object Type", 10, 130, 96, 48},
          {ID_CtlObjTypeix_0, Kind::AutoRadioButton, "EXE", 27, 156, 61, 10},
          {ID_CtlObjTypeix_1, Kind::AutoRadioButton, "DLL", 27, 136, 44, 10},
          {ID_CtlDefLib, Kind::AutoCheckBox, "Suppress Default Lib", 8, 116, 105, 10},
          {ID_CtlUseB1, Kind::AutoCheckBox, "Use C1L for Pass 1", 8, 102, 105, 10},
          {ID_DEBUGGER_BOX, Kind::GroupBox, "Debugger Control", 119, 108, 108, 70},
          {ID_CtlDebNone, Kind::CheckBox, "None", 130, 156, 79, 10},
          {ID_CtlDebLine, Kind::CheckBox, "Emit Line No. Info", 130, 136, 89, 10},
          {ID_CtlDebSym, Kind::CheckBox, "Emit SYMDEB Info", 130, 116, 92, 10},
          {0, Kind::Label, "External Name Length:", 5, 90, 104, 8},
          {ID_CtlNameLen, Kind::EntryField, "", 123, 90, 38, 8, SCROLL_MARGIN},
          {0, Kind::Label, "Version String:", 5, 70, 97, 8},
          {ID_CtlVersion, Kind::EntryField, "", 123, 70, 109, 8, SCROLL_MARGIN},
          {0, Kind::Label, "Data Segment Name:", 5, 50, 98, 8},
          {ID_CtlDataSeg, Kind::EntryField, "", 123, 50, 109, 8, SCROLL_MARGIN},
          {0, Kind::Label, "Code Segment Name:", 5, 30, 100, 8},
          {ID_CtlCodeSeg, Kind::EntryField, "", 123, 30, 109, 8, SCROLL_MARGIN}}},
        {DLG_PREP,
         "Preprocessor Options",
         0,
         0,
         303,
         208,
         kFrame,
         -1,
         {{ID_PREP_LISTING_BOX, Kind::GroupBox, "Preprocessor Listing Control", 7, 142, 145, 62},
          {ID_boolLstFile, Kind::AutoCheckBox, "Listing to File", 9, 180, 114, 10},
          {ID_boolListSOWL, Kind::AutoCheckBox, "Listing to STDOUT with #LINE", 9, 166, 141, 10},
          {ID_boolListSONL, Kind::AutoCheckBox, "Listing to STDOUT w/o #LINE", 9, 152, 141, 10},
          {ID_boolPrepComment, Kind::AutoCheckBox, "Preserve Comments", 160, 184, 113, 10},
          {ID_boolPrepExclude, Kind::AutoCheckBox, "Do not search STD places", 160, 171, 135, 10},
          {ID_boolPrepUndAll, Kind::AutoCheckBox, "UNDEF all predefined macros", 160, 158, 139, 10},
          {ID_PrepIncludeDir, Kind::Editor, "", 3, 46, 96, 76, EDITOR},
          {ID_PrepUndefines, Kind::Editor, "", 206, 46, 96, 76, EDITOR},
          {ID_PrepDefines, Kind::Editor, "", 104, 46, 96, 76, EDITOR},
          {0, Kind::Label, "Include Directories", 5, 126, 87, 8},
          {0, Kind::Label, "Define Macro", 106, 126, 77, 8},
          {0, Kind::Label, "Undefine Macro", 208, 126, 83, 8},
          Ok(),
          Reset(),
          Cancel(),
          Help(),
          Default()}},
        {DLG_OUTF,
         "Output Files",
         8,
         -12,
         278,
         183,
         kFrame,
         1,
         {{ID_OutSrcList, Kind::AutoCheckBox, "Source Listing", 5, 162, 78, 10},
          {ID_OutMap, Kind::AutoCheckBox, "Map File", 5, 146, 74, 10},
          {ID_OBJECT_LISTING_BOX, Kind::GroupBox, "Object Listing Type", 6, 85, 96, 54},
          {ID_OutObjList, Kind::AutoCheckBox, "Object Listing", 11, 114, 86, 10},
          {ID_OutAsmList, Kind::AutoCheckBox, "Assembly Listing", 11, 102, 86, 10},
          {ID_OutComList, Kind::AutoCheckBox, "Combined Listing", 11, 90, 86, 10},
          {ID_OutSrcName, Kind::EntryField, "", 114, 164, 158, 8, SCROLL_MARGIN},
          {ID_OutMapName, Kind::EntryField, "", 114, 148, 158, 8},
          {ID_OutObjFname, Kind::EntryField, "", 114, 122, 158, 8},
          {ID_OutObjName, Kind::EntryField, "", 114, 63, 158, 8},
          {0, Kind::Label, "Object Name :", 7, 63, 85, 8},
          {ID_OutExeName, Kind::EntryField, "", 114, 38, 158, 8},
          {0, Kind::Label, "Executable Name :", 7, 38, 85, 8},
          Ok(),
          Reset(),
          Cancel(),
          Help(),
          Default()}},
        {DLG_LIST,
         "Listing Options",
         9,
         -18,
         274,
         127,
         kFrame,
         1,
         {Ok(),
          Reset(),
          Cancel(),
          Help(),
          Default(),
          {ID_WARNING_BOX, Kind::GroupBox, "Warning Level", 5, 66, 75, 58, G},
          {ID_LstWarnix_0, Kind::AutoRadioButton, "0", 29, 105, 32, 10},
          {ID_LstWarnix_1, Kind::AutoRadioButton, "1", 29, 93, 32, 10},
          {ID_LstWarnix_2, Kind::AutoRadioButton, "2", 29, 81, 32, 10},
          {ID_LstWarnix_3, Kind::AutoRadioButton, "3", 29, 70, 32, 10},
          {ID_LstLine, Kind::EntryField, "", 126, 98, 30, 8, ES_MARGIN},
          {0, Kind::Label, "Set Line Width", 116, 110, 70, 8, G},
          {ID_LstPage, Kind::EntryField, "", 207, 98, 29, 8, ES_MARGIN},
          {0, Kind::Label, "Set Page Length", 193, 110, 72, 8, G},
          {ID_LstTitle, Kind::EntryField, "", 119, 67, 148, 8, SCROLL_MARGIN},
          {0, Kind::Label, "Set Title String", 118, 80, 124, 8, G},
          {ID_LstSubTitle, Kind::EntryField, "", 119, 36, 147, 8, SCROLL_MARGIN},
          {0, Kind::Label, "Set Subtitle String", 118, 49, 103, 8, G}}},
        {DLG_SCTL,
         "Source Code Control",
         40,
         -20,
         276,
         150,
         kFrame,
         1,
         {Ok(),
          Cancel(),
          Help(),
          Reset(),
          Default(),
          {ID_SctlDext, Kind::AutoCheckBox, "Disable Extensions", 10, 76, 130, 10},
          {ID_SctlSyntax, Kind::AutoCheckBox, "Syntax Check Only", 10, 108, 130, 10},
          {ID_SctlDecl, Kind::AutoCheckBox, "Generate Declarations", 10, 92, 130, 10},
          {ID_PACKING_BOX, Kind::GroupBox, "Structure Packing", 152, 82, 85, 56, G},
          {ID_SctlPackix_0, Kind::AutoRadioButton, "Byte", 169, 115, 51, 10},
          {ID_SctlPackix_1, Kind::AutoRadioButton, "Word", 169, 102, 51, 10},
          {ID_SctlPackix_2, Kind::AutoRadioButton, "DWord", 169, 89, 51, 10},
          {ID_SctlConly, Kind::AutoCheckBox, "Compile Only", 10, 124, 130, 10},
          {ID_SctlJ, Kind::AutoCheckBox, "char unsigned by Default", 10, 60, 130, 10},
          {ID_SctlCaseI, Kind::AutoCheckBox, "Case Insensitive Identifiers", 10, 44, 130, 10}}},
    };
    return d;
}

// The style bits a row states exactly, by kind.
ULONG StatedBits(Kind kind) {
    switch (kind) {
    case Kind::PushButton:
        return BS_DEFAULT | BS_HELP;
    case Kind::EntryField:
        return ES_AUTOSCROLL | ES_MARGIN;
    case Kind::Editor:
        return MLS_BORDER | MLS_VSCROLL | MLS_WORDWRAP;
    default:
        return 0;
    }
}

pmwin::Resources ReadFull() {
    std::ifstream in(QUELT_FULL_RC);
    std::stringstream text;
    text << in.rdbuf();
    pmwin::Resources r;
    std::string error;
    EXPECT_TRUE(pmwin::parseResources(text.str(), r, error)) << error;
    return r;
}

void PrintTo(const Dialog &d, std::ostream *os) {
    *os << "template " << d.id;
}

class TemplateRows : public ::testing::TestWithParam<Dialog> {};

TEST_P(TemplateRows, MatchTheTable) {
    static const pmwin::Resources full = ReadFull();
    const Dialog &want = GetParam();
    ASSERT_EQ(full.dialogs.count(want.id), 1u);
    const pmwin::DialogTemplate &got = full.dialogs.at(want.id);
    EXPECT_EQ(got.title, want.title);
    EXPECT_TRUE(got.x == want.x && got.y == want.y && got.cx == want.cx && got.cy == want.cy)
        << got.x << ", " << got.y << ", " << got.cx << ", " << got.cy;
    EXPECT_EQ(got.style & (FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_DLGBORDER),
              want.frame);
    if (want.visible >= 0) {
        EXPECT_EQ((got.style & WS_VISIBLE) != 0, want.visible == 1);
    }
    ASSERT_EQ(got.controls.size(), want.rows.size());
    for (size_t i = 0; i < want.rows.size(); ++i) {
        const Row &w = want.rows[i];
        const pmwin::ControlTemplate &c = got.controls[i];
        SCOPED_TRACE("row " + std::to_string(i) + ", control " + std::to_string(w.id) + " \"" +
                     w.text + "\"");
        EXPECT_EQ(c.id, w.id);
        EXPECT_EQ(c.kind, w.kind);
        EXPECT_EQ(c.text, w.text);
        EXPECT_TRUE(c.x == w.x && c.y == w.y && c.cx == w.cx && c.cy == w.cy)
            << c.x << ", " << c.y << ", " << c.cx << ", " << c.cy;
        EXPECT_EQ(c.style & StatedBits(w.kind), w.style & StatedBits(w.kind));
        if (w.style & WS_GROUP) {
            EXPECT_TRUE(c.style & WS_GROUP) << "starts a group";
        }
    }
}

// A row of the table of options as the templates see it.
struct OptionControl {
    const char *variable;
    quelt::Dialog dialog;
    ULONG id;
    std::string binding;
    size_t buttons; // a radio group: one button per meaning
};

std::string BindingName(quelt::Show show) {
    switch (show) {
    case quelt::Show::Check:
        return "Check";
    case quelt::Show::Radio:
        return "Radio";
    case quelt::Show::Entry:
        return "Entry";
    case quelt::Show::Live:
        return "Live";
    case quelt::Show::Hooks:
        return "Hooks";
    case quelt::Show::None:
        break;
    }
    return "None";
}

const std::vector<OptionControl> kOptionControls = [] {
    std::vector<OptionControl> out;
    for (const quelt::Option &o : quelt::kOptions)
        out.push_back({o.var, o.dialog, o.control, BindingName(o.show), quelt::MeaningCount(o)});
    return out;
}();

ULONG TemplateOf(quelt::Dialog d) {
    return quelt::DialogOf(d).templateId;
}

const pmwin::ControlTemplate *FindControl(const pmwin::DialogTemplate &t, ULONG id) {
    for (const pmwin::ControlTemplate &c : t.controls)
        if (c.id == id) return &c;
    return nullptr;
}

TEST(TemplateRows, EveryOptionControlHasTheKindOfItsBinding) {
    static const pmwin::Resources full = ReadFull();
    for (const OptionControl &o : kOptionControls) {
        SCOPED_TRACE(o.variable);
        if (o.binding == "None") {
            EXPECT_EQ(o.id, 0u);
            continue;
        }
        ASSERT_EQ(full.dialogs.count(TemplateOf(o.dialog)), 1u);
        const pmwin::DialogTemplate &t = full.dialogs.at(TemplateOf(o.dialog));
        Kind want = o.binding == "Check"  ? Kind::AutoCheckBox
                    : o.binding == "Live" ? Kind::CheckBox
                    : o.binding == "Radio"
                        ? Kind::AutoRadioButton
                        : (o.binding == "Hooks" ? Kind::Editor : Kind::EntryField); // Entry
        size_t buttons = o.binding == "Radio" ? o.buttons : 1;
        ASSERT_GE(buttons, 1u);
        for (size_t k = 0; k < buttons; ++k) {
            const pmwin::ControlTemplate *c = FindControl(t, o.id + static_cast<ULONG>(k));
            ASSERT_NE(c, nullptr) << "control " << o.id + k;
            EXPECT_EQ(c->kind, want) << "control " << o.id + k;
        }
        if (o.binding == "Radio") { // and the group ends there
            const pmwin::ControlTemplate *next = FindControl(t, o.id + static_cast<ULONG>(buttons));
            EXPECT_TRUE(next == nullptr || next->kind != Kind::AutoRadioButton);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Full, TemplateRows, ::testing::ValuesIn(Dialogs()),
                         [](const ::testing::TestParamInfo<Dialog> &info) {
                             return "Template" + std::to_string(info.param.id);
                         });

} // namespace
