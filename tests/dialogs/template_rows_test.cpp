// template_rows_test.cpp - every row of the nine dialog templates as the
// library's resource script of the full build gives it: id, kind, text,
// position and size in tab order, the styles that change what a control is
// or how it looks, and each dialog's title, frame and size. The basic build's
// differences are checked in tests/pmwin.
#include "resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace {

using Kind = pmwin::ControlKind;

// Compares a parsed resource script with a table written out by hand, one test for each dialog.
// Dialogs builds the table from Row and Dialog entries, with small functions for the buttons that
// several dialogs share. ReadFull parses the script at QUELT_FULL_RC, and the test looks up its
// dialog by id and walks the expected and the parsed controls by index, so the order of the rows
// is part of what is checked. StatedBits decides which style bits of a control are compared, by
// its kind.
constexpr ULONG G = WS_GROUP; // the row starts a group
constexpr ULONG SCROLL_MARGIN = ES_AUTOSCROLL | ES_MARGIN;
// WS_GROUP is not among the bits StatedBits gives for an editor; the test looks at it in a step of
// its own.
constexpr ULONG EDITOR = MLS_BORDER | MLS_VSCROLL | WS_GROUP;

// The table fills this by position, so a field put in before style would shift the values of the
// rows. Labels have id 0, often several in one dialog, so a row is matched by its index and not by
// its id.
struct Row {
    ULONG id;
    Kind kind;
    const char *text;
    // Dialog units with the origin at the lower left, as Presentation Manager counts them: in the
    // Optimization dialog, 186 high, the check box at y 170 is at the top and the OK button at y
    // 10 at the foot.
    LONG x, y, cx, cy;
    // Zero is a statement too for a push button, an entry field or an editor: RESET, given no
    // style, must have neither BS_DEFAULT nor BS_HELP.
    ULONG style = 0; // BS_DEFAULT, BS_HELP, ES_*, MLS_* exactly; WS_GROUP when given
};

// Also the parameter of the test, which is why it has a PrintTo. The id must differ from those of
// the other entries, as the test's name is made from it.
struct Dialog {
    ULONG id;
    const char *title;
    LONG x, y, cx, cy;
    // Compared under a mask of the four FCF_ bits the test names: one of these that is not given
    // here must be absent from the template as well, and other bits are not looked at.
    ULONG frame; // FCF_ bits exactly
    int visible; // 1 visible at creation, 0 not, -1 not said
    // The count must match exactly, so a control added to the script needs its row here at the
    // same place in the tab order.
    std::vector<Row> rows;
};

// The common buttons at the foot of an option dialog, in the order given.
Row Ok(LONG y = 10) {
    // The Custom Storage Model dialog passes 8 for y. The main dialog, 257, has its buttons at y 7
    // and writes their rows out in full.
    return {1, Kind::PushButton, "OK", 8, y, 35, 13, BS_DEFAULT};
}
// Like Cancel, Help and Default, this has a fixed place, so a change here changes what is expected
// of each dialog that uses it.
Row Reset() {
    return {281, Kind::PushButton, "RESET", 52, 10, 37, 13};
}
Row Cancel() {
    return {2, Kind::PushButton, "CANCEL", 153, 10, 42, 13};
}
Row Help() {
    return {280, Kind::PushButton, "HELP", 201, 10, 35, 13, BS_HELP};
}
Row Default() {
    return {282, Kind::PushButton, "DEFAULT", 98, 10, 49, 13};
}

// Dialogs 257 and 400 add FCF_SYSMENU to this; 500 does not use it and has a dialog border in
// place of the sizing one.
constexpr ULONG kFrame = FCF_TITLEBAR | FCF_SIZEBORDER;

// Built on the first call and kept in a local static. The texts are compared letter for letter, so
// the spelling of "optimizatiions", the two blanks in the title of 257 and the blank that ends
// "Generate PM entry " are part of the expectation and must not be tidied up.
const std::vector<Dialog> &Dialogs() {
    static const std::vector<Dialog> d = {
        {257,
         "Quelt  Compiler Options",
         0,
         0,
         243,
         186,
         kFrame | FCF_SYSMENU,
         0,
         {{1, Kind::PushButton, "OK", 8, 7, 35, 13, BS_DEFAULT},
          {281, Kind::PushButton, "RESET", 52, 7, 37, 13},
          {2, Kind::PushButton, "CANCEL", 153, 7, 42, 13},
          {280, Kind::PushButton, "HELP", 201, 7, 35, 13, BS_HELP},
          {600, Kind::PushButton, "Compile Control Dialog", 43, 166, 158, 14},
          {259, Kind::PushButton, "Listing Options...", 43, 147, 158, 14},
          {263, Kind::PushButton, "Preprocessor Options...", 43, 127, 158, 14},
          {400, Kind::PushButton, "Code Generation Options...", 43, 107, 158, 14},
          {356, Kind::PushButton, "Optimization Options...", 43, 89, 158, 14},
          {258, Kind::PushButton, "Output Files ...", 43, 69, 158, 14},
          {261, Kind::PushButton, "Source Code Control..", 43, 52, 158, 14},
          {266, Kind::AutoCheckBox, "Save with Project", 51, 29, 100, 10},
          {282, Kind::PushButton, "DEFAULT", 98, 7, 49, 13}}},
        {356,
         "Optimization",
         0,
         0,
         243,
         186,
         kFrame,
         -1,
         {{357, Kind::CheckBox, "Disable Optimization", 29, 170, 166, 10},
          {358, Kind::CheckBox, "Maximum Optimization", 29, 159, 166, 10},
          {368, Kind::GroupBox, "Optimization Levels", 17, 45, 187, 111},
          {359, Kind::CheckBox, "Optimize for Speed", 29, 138, 149, 10},
          {360, Kind::CheckBox, "Enable Loop Optimization", 29, 127, 165, 10},
          {361, Kind::CheckBox, "Enable Precision Optimizations", 29, 116, 150, 10},
          {362, Kind::CheckBox, "Assume aliasing in function calls", 29, 105, 167, 10},
          {363, Kind::CheckBox, "Optimize for Space", 29, 94, 159, 10},
          {364, Kind::CheckBox, "Ignore Aliasing", 29, 83, 147, 10},
          {365, Kind::CheckBox, "Enable Intrinsic Functions", 29, 72, 138, 10},
          {366, Kind::CheckBox, "Disable unsafe optimizatiions", 29, 61, 149, 10},
          {367, Kind::CheckBox, "Disable in-line return", 29, 50, 149, 10},
          Ok(),
          Reset(),
          Cancel(),
          Help(),
          Default()}},
        {400,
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
          {999, Kind::GroupBox, "Memory Model", 17, 100, 118, 98},
          {401, Kind::AutoRadioButton, "Small Model", 25, 173, 85, 10},
          {402, Kind::AutoRadioButton, "Medium Model", 25, 159, 85, 10},
          {403, Kind::AutoRadioButton, "Compact Model", 25, 145, 85, 10},
          {404, Kind::AutoRadioButton, "Large Model", 25, 131, 85, 10},
          {405, Kind::AutoRadioButton, "Huge Model", 25, 117, 85, 10},
          {406, Kind::AutoRadioButton, "Custom Model", 25, 103, 85, 10},
          {407, Kind::GroupBox, "Floating Point Generation", 153, 105, 133, 93},
          {408, Kind::AutoRadioButton, "Calls with AltMath", 165, 173, 96, 10},
          {409, Kind::AutoRadioButton, "Calls with Emulator", 165, 159, 104, 10},
          {410, Kind::AutoRadioButton, "Calls with 80x87 Lib", 165, 145, 111, 10},
          {411, Kind::AutoRadioButton, "Inline with Emulator", 165, 131, 104, 10},
          {412, Kind::AutoRadioButton, "Inline with 80x87 Lib", 165, 117, 102, 10},
          {413, Kind::GroupBox, "Miscellaneous", 17, 33, 269, 60},
          {414, Kind::AutoCheckBox, "Pascal style function calls", 25, 73, 130, 10},
          {415, Kind::AutoCheckBox, "Generate PM entry ", 165, 73, 120, 10},
          {416, Kind::AutoCheckBox, "No stack checking", 25, 58, 120, 10},
          {417, Kind::AutoCheckBox, "Strings in const segm", 165, 58, 120, 10},
          {418, Kind::AutoCheckBox, "Set data size threshold", 25, 43, 130, 10},
          {419, Kind::EntryField, "", 165, 43, 85, 10, SCROLL_MARGIN}}},
        {500,
         "Custom Storage Model",
         0,
         0,
         175,
         166,
         FCF_TITLEBAR | FCF_DLGBORDER,
         -1,
         {Ok(8),
          {501, Kind::GroupBox, "Code Pointers", 4, 130, 167, 32},
          {502, Kind::AutoRadioButton, "Short", 11, 138, 57, 10},
          {503, Kind::AutoRadioButton, "Long", 67, 138, 41, 10},
          {504, Kind::GroupBox, "Data Pointers", 4, 93, 167, 32},
          {505, Kind::AutoRadioButton, "Near", 11, 102, 40, 10},
          {506, Kind::AutoRadioButton, "Far", 67, 102, 32, 10},
          {507, Kind::AutoRadioButton, "Huge", 123, 102, 43, 10},
          {508, Kind::GroupBox, "Segment Setup", 35, 28, 107, 60},
          {509, Kind::AutoRadioButton, "SS=DS", 41, 62, 74, 10},
          {510, Kind::AutoRadioButton, "SS!=DS, SAVE DS", 41, 47, 91, 10},
          {511, Kind::AutoRadioButton, "SS!=DS, !SAVE DS", 41, 32, 93, 10}}},
        {600,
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
          {601, Kind::GroupBox, "Object Type", 10, 130, 96, 48},
          {602, Kind::AutoRadioButton, "EXE", 27, 156, 61, 10},
          {603, Kind::AutoRadioButton, "DLL", 27, 136, 44, 10},
          {612, Kind::AutoCheckBox, "Suppress Default Lib", 8, 116, 105, 10},
          {613, Kind::AutoCheckBox, "Use C1L for Pass 1", 8, 102, 105, 10},
          {604, Kind::GroupBox, "Debugger Control", 119, 108, 108, 70},
          {605, Kind::CheckBox, "None", 130, 156, 79, 10},
          {606, Kind::CheckBox, "Emit Line No. Info", 130, 136, 89, 10},
          {607, Kind::CheckBox, "Emit SYMDEB Info", 130, 116, 92, 10},
          {0, Kind::Label, "External Name Length:", 5, 90, 104, 8},
          {608, Kind::EntryField, "", 123, 90, 38, 8, SCROLL_MARGIN},
          {0, Kind::Label, "Version String:", 5, 70, 97, 8},
          {609, Kind::EntryField, "", 123, 70, 109, 8, SCROLL_MARGIN},
          {0, Kind::Label, "Data Segment Name:", 5, 50, 98, 8},
          {610, Kind::EntryField, "", 123, 50, 109, 8, SCROLL_MARGIN},
          {0, Kind::Label, "Code Segment Name:", 5, 30, 100, 8},
          {611, Kind::EntryField, "", 123, 30, 109, 8, SCROLL_MARGIN}}},
        {700,
         "Preprocessor Options",
         0,
         0,
         303,
         208,
         kFrame,
         -1,
         {{701, Kind::GroupBox, "Preprocessor Listing Control", 7, 142, 145, 62},
          {702, Kind::AutoCheckBox, "Listing to File", 9, 180, 114, 10},
          {703, Kind::AutoCheckBox, "Listing to STDOUT with #LINE", 9, 166, 141, 10},
          {704, Kind::AutoCheckBox, "Listing to STDOUT w/o #LINE", 9, 152, 141, 10},
          {705, Kind::AutoCheckBox, "Preserve Comments", 160, 184, 113, 10},
          {706, Kind::AutoCheckBox, "Do not search STD places", 160, 171, 135, 10},
          {707, Kind::AutoCheckBox, "UNDEF all predefined macros", 160, 158, 139, 10},
          {708, Kind::Editor, "", 3, 46, 96, 76, EDITOR},
          {710, Kind::Editor, "", 206, 46, 96, 76, EDITOR},
          {709, Kind::Editor, "", 104, 46, 96, 76, EDITOR},
          {0, Kind::Label, "Include Directories", 5, 126, 87, 8},
          {0, Kind::Label, "Define Macro", 106, 126, 77, 8},
          {0, Kind::Label, "Undefine Macro", 208, 126, 83, 8},
          Ok(),
          Reset(),
          Cancel(),
          Help(),
          Default()}},
        {800,
         "Output Files",
         8,
         -12,
         278,
         183,
         kFrame,
         1,
         {{801, Kind::AutoCheckBox, "Source Listing", 5, 162, 78, 10},
          {803, Kind::AutoCheckBox, "Map File", 5, 146, 74, 10},
          {806, Kind::GroupBox, "Object Listing Type", 6, 85, 96, 54},
          {807, Kind::AutoCheckBox, "Object Listing", 11, 114, 86, 10},
          {808, Kind::AutoCheckBox, "Assembly Listing", 11, 102, 86, 10},
          {809, Kind::AutoCheckBox, "Combined Listing", 11, 90, 86, 10},
          {802, Kind::EntryField, "", 114, 164, 158, 8, SCROLL_MARGIN},
          {804, Kind::EntryField, "", 114, 148, 158, 8},
          {805, Kind::EntryField, "", 114, 122, 158, 8},
          {810, Kind::EntryField, "", 114, 63, 158, 8},
          {0, Kind::Label, "Object Name :", 7, 63, 85, 8},
          {811, Kind::EntryField, "", 114, 38, 158, 8},
          {0, Kind::Label, "Executable Name :", 7, 38, 85, 8},
          Ok(),
          Reset(),
          Cancel(),
          Help(),
          Default()}},
        {900,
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
          {901, Kind::GroupBox, "Warning Level", 5, 66, 75, 58, G},
          {902, Kind::AutoRadioButton, "0", 29, 105, 32, 10},
          {903, Kind::AutoRadioButton, "1", 29, 93, 32, 10},
          {904, Kind::AutoRadioButton, "2", 29, 81, 32, 10},
          {905, Kind::AutoRadioButton, "3", 29, 70, 32, 10},
          {906, Kind::EntryField, "", 126, 98, 30, 8, ES_MARGIN},
          {0, Kind::Label, "Set Line Width", 116, 110, 70, 8, G},
          {907, Kind::EntryField, "", 207, 98, 29, 8, ES_MARGIN},
          {0, Kind::Label, "Set Page Length", 193, 110, 72, 8, G},
          {908, Kind::EntryField, "", 119, 67, 148, 8, SCROLL_MARGIN},
          {0, Kind::Label, "Set Title String", 118, 80, 124, 8, G},
          {909, Kind::EntryField, "", 119, 36, 147, 8, SCROLL_MARGIN},
          {0, Kind::Label, "Set Subtitle String", 118, 49, 103, 8, G}}},
        {1000,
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
          {1001, Kind::AutoCheckBox, "Disable Extensions", 10, 76, 130, 10},
          {1002, Kind::AutoCheckBox, "Syntax Check Only", 10, 108, 130, 10},
          {1003, Kind::AutoCheckBox, "Generate Declarations", 10, 92, 130, 10},
          {1004, Kind::GroupBox, "Structure Packing", 152, 82, 85, 56, G},
          {1005, Kind::AutoRadioButton, "Byte", 169, 115, 51, 10},
          {1006, Kind::AutoRadioButton, "Word", 169, 102, 51, 10},
          {1007, Kind::AutoRadioButton, "DWord", 169, 89, 51, 10},
          {1008, Kind::AutoCheckBox, "Compile Only", 10, 124, 130, 10},
          {1009, Kind::AutoCheckBox, "char unsigned by Default", 10, 60, 130, 10},
          {1010, Kind::AutoCheckBox, "Case Insensitive Identifiers", 10, 44, 130, 10}}},
    };
    return d;
}

// The style bits a row states exactly, by kind.
ULONG StatedBits(Kind kind) {
    // The same mask goes over the row and the control, so a bit named here must be stated by the
    // rows that have it and be absent from the others of that kind.
    switch (kind) {
    case Kind::PushButton:
        return BS_DEFAULT | BS_HELP;
    case Kind::EntryField:
        return ES_AUTOSCROLL | ES_MARGIN;
    case Kind::Editor:
        // No row states MLS_WORDWRAP; it is in the mask so that an editor that wraps its words
        // fails the test.
        return MLS_BORDER | MLS_VSCROLL | MLS_WORDWRAP;
    default:
        // With an empty mask both sides become 0 and are equal. Check boxes, radio buttons, group
        // boxes and labels are told apart by their kind.
        return 0;
    }
}

// Gives the resources back even when parsing fails, because gtest's fatal assertions need a
// function that returns void. A dialog that is missing for this reason is then caught by the count
// in the test.
pmwin::Resources ReadFull() {
    std::ifstream in(QUELT_FULL_RC);
    std::stringstream text;
    text << in.rdbuf();
    pmwin::Resources r;
    std::string error;
    EXPECT_TRUE(pmwin::parseResources(text.str(), r, error)) << error;
    return r;
}

// gtest finds this through the type of its argument and uses it where it shows the parameter;
// without it the bytes of the struct would be printed.
void PrintTo(const Dialog &d, std::ostream *os) {
    *os << "template " << d.id;
}

class TemplateRows : public ::testing::TestWithParam<Dialog> {};

TEST_P(TemplateRows, MatchTheTable) {
    static const pmwin::Resources full = ReadFull();
    const Dialog &want = GetParam();
    // Fatal, because at() on the next line throws when the id is not there.
    ASSERT_EQ(full.dialogs.count(want.id), 1u);
    const pmwin::DialogTemplate &got = full.dialogs.at(want.id);
    EXPECT_EQ(got.title, want.title);
    EXPECT_TRUE(got.x == want.x && got.y == want.y && got.cx == want.cx && got.cy == want.cy)
        << got.x << ", " << got.y << ", " << got.cx << ", " << got.cy;
    // Dialog 356 wants the title bar and the sizing border, so a system menu in its template makes
    // this fail: FCF_SYSMENU is in the mask and not in the row.
    EXPECT_EQ(got.style & (FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_DLGBORDER),
              want.frame);
    // Dialogs 356, 400, 500 and 700 have -1 and skip this; 257 has 0 and must be created hidden.
    if (want.visible >= 0) {
        EXPECT_EQ((got.style & WS_VISIBLE) != 0, want.visible == 1);
    }
    // Fatal, because the loop uses one index for both lists and would run past the end of a
    // shorter list of controls.
    ASSERT_EQ(got.controls.size(), want.rows.size());
    for (size_t i = 0; i < want.rows.size(); ++i) {
        const Row &w = want.rows[i];
        const pmwin::ControlTemplate &c = got.controls[i];
        // Names the row in each failure below. The index stands beside the id because the labels
        // of a dialog share id 0.
        SCOPED_TRACE("row " + std::to_string(i) + ", control " + std::to_string(w.id) + " \"" +
                     w.text + "\"");
        EXPECT_EQ(c.id, w.id);
        EXPECT_EQ(c.kind, w.kind);
        EXPECT_EQ(c.text, w.text);
        EXPECT_TRUE(c.x == w.x && c.y == w.y && c.cx == w.cx && c.cy == w.cy)
            << c.x << ", " << c.y << ", " << c.cx << ", " << c.cy;
        // For the OK row both BS_DEFAULT and BS_HELP are looked at, so the control must have the
        // first and must not have the second.
        EXPECT_EQ(c.style & StatedBits(w.kind), w.style & StatedBits(w.kind));
        // Works in one direction: a row with WS_GROUP demands the bit, and a row without it says
        // nothing about groups.
        if (w.style & WS_GROUP) {
            EXPECT_TRUE(c.style & WS_GROUP) << "starts a group";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Full, TemplateRows, ::testing::ValuesIn(Dialogs()),
                         [](const ::testing::TestParamInfo<Dialog> &info) {
                             // Gives names such as Full/TemplateRows.MatchTheTable/Template257.
                             // gtest takes letters, digits and underscores here and needs each
                             // name to be unique.
                             return "Template" + std::to_string(info.param.id);
                         });

} // namespace
