// template_dump.cpp - writes the dialog templates of a preprocessed resource
// script as the window system reads them, one line a dialog and one a
// control in tab order: id, kind, text, position and size, and the style
// bits that change what a control is or how it looks; for a dialog its
// title, frame and whether it is visible at creation.
//   template-dump RC OUT
// The build runs it over the full build's script (from dialogs.rc); the
// template test compares its output with templates.dump beside it.
#include "resources.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

using Kind = pmwin::ControlKind;

struct NamedKind {
    Kind kind;
    const char *name;
};

// The kinds as dialogs.rc names them.
constexpr NamedKind kKinds[] = {
    {Kind::PushButton, "PUSHBUTTON"},
    {Kind::CheckBox, "CHECKBOX"},
    {Kind::AutoCheckBox, "AUTOCHECKBOX"},
    {Kind::RadioButton, "RADIOBUTTON"},
    {Kind::AutoRadioButton, "AUTORADIOBUTTON"},
    {Kind::GroupBox, "GROUPBOX"},
    {Kind::Label, "LTEXT"},
    {Kind::EntryField, "ENTRYFIELD"},
    {Kind::Editor, "MLE"},
    {Kind::ListBox, "LISTBOX"},
};

struct NamedBit {
    ULONG bit;
    const char *name;
};

// The bits a control's line states, by kind (the others are the same for
// every control of a kind, or only move the focus).
struct KindBits {
    Kind kind;
    NamedBit bits[3];
};

constexpr KindBits kStated[] = {
    {Kind::PushButton, {{BS_DEFAULT, "BS_DEFAULT"}, {BS_HELP, "BS_HELP"}}},
    {Kind::EntryField, {{ES_AUTOSCROLL, "ES_AUTOSCROLL"}, {ES_MARGIN, "ES_MARGIN"}}},
    {Kind::Editor,
     {{MLS_BORDER, "MLS_BORDER"}, {MLS_VSCROLL, "MLS_VSCROLL"}, {MLS_WORDWRAP, "MLS_WORDWRAP"}}},
};

// The frame bits a dialog's line states.
constexpr NamedBit kFrame[] = {
    {FCF_TITLEBAR, "FCF_TITLEBAR"},
    {FCF_SYSMENU, "FCF_SYSMENU"},
    {FCF_SIZEBORDER, "FCF_SIZEBORDER"},
    {FCF_DLGBORDER, "FCF_DLGBORDER"},
};

const char *KindName(Kind kind) {
    for (const NamedKind &k : kKinds)
        if (k.kind == kind) return k.name;
    return "?";
}

void Bits(std::ostream &out, ULONG style, const NamedBit *bits, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (bits[i].name && (style & bits[i].bit)) out << " " << bits[i].name;
}

void Place(std::ostream &out, LONG x, LONG y, LONG cx, LONG cy) {
    out << " " << x << " " << y << " " << cx << " " << cy;
}

void Control(std::ostream &out, const pmwin::ControlTemplate &c) {
    out << "  " << c.id << " " << KindName(c.kind) << " \"" << c.text << "\"";
    Place(out, c.x, c.y, c.cx, c.cy);
    for (const KindBits &k : kStated)
        if (k.kind == c.kind) Bits(out, c.style, k.bits, std::size(k.bits));
    if (c.style & WS_GROUP) out << " WS_GROUP";
    out << "\n";
}

void Dialog(std::ostream &out, const pmwin::DialogTemplate &d) {
    out << "template " << d.id << " \"" << d.title << "\"";
    Place(out, d.x, d.y, d.cx, d.cy);
    Bits(out, d.style, kFrame, std::size(kFrame));
    if (d.style & WS_VISIBLE) out << " WS_VISIBLE";
    out << "\n";
    for (const pmwin::ControlTemplate &c : d.controls)
        Control(out, c);
}

// What the dump is, at its head.
constexpr const char *kHead =
    "# The full build's dialog templates as the window system reads them: a line\n"
    "# per template (id, title, position and size, frame, WS_VISIBLE) and per\n"
    "# control in tab order (id, kind, text, position and size, the bits that\n"
    "# change what it is or how it looks, WS_GROUP). The build dumps full.rc\n"
    "# (made from QUELTOPT/resources/dialogs.rc) with template-dump, and the\n"
    "# template test compares that dump with this file; after a deliberate change\n"
    "# of a template, copy the build's dump here (CMakeLists.txt says how).\n";

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: template-dump RC OUT\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream text;
    text << in.rdbuf();
    pmwin::Resources r;
    std::string error;
    if (!in || !pmwin::parseResources(text.str(), r, error)) {
        std::fprintf(stderr, "template-dump: %s: %s\n", argv[1],
                     error.empty() ? "cannot be read" : error.c_str());
        return 1;
    }
    std::ostringstream dump;
    dump << kHead;
    for (const auto &[id, dialog] : r.dialogs)
        Dialog(dump, dialog);
    std::ofstream out(argv[2], std::ios::binary);
    out << dump.str();
    out.close();
    if (!out) {
        std::fprintf(stderr, "template-dump: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
