// template_rows_test.cpp - every row of the nine dialog templates as the
// library's resource script of the full build gives it, against
// templates.dump: id, kind, text, position and size in tab order, the styles
// that change what a control is or how it looks, and each dialog's title,
// frame, size and visibility (the build dumps full.rc, made from dialogs.rc,
// with template-dump); and every control the table of options names, in its
// dialog's template, of the kind its binding needs. The basic build's
// differences are checked in tests/QUELTOPT/resources/templates_test.cpp.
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

pmwin::Resources ReadFull() {
    std::ifstream in(QUELT_FULL_RC);
    std::stringstream text;
    text << in.rdbuf();
    pmwin::Resources r;
    std::string error;
    EXPECT_TRUE(pmwin::parseResources(text.str(), r, error)) << error;
    return r;
}

// The lines of template id in a dump: its "template ID ..." line and its
// controls' lines, up to the next template; "#" lines are comments.
std::string Section(const char *path, ULONG id) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << "cannot read " << path;
    const std::string head = "template " + std::to_string(id) + " ";
    std::string section;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("#", 0) == 0) continue;
        if (line.rfind("template ", 0) == 0) inside = line.rfind(head, 0) == 0;
        if (inside) section += line + "\n";
    }
    return section;
}

// The main dialog's template and each option dialog's.
std::vector<ULONG> TemplateIds() {
    std::vector<ULONG> ids = {DLG_MAIN};
    for (const quelt::DialogRow &d : quelt::kDialogs)
        ids.push_back(d.templateId);
    return ids;
}

class TemplateRows : public ::testing::TestWithParam<ULONG> {};

TEST_P(TemplateRows, MatchTheTable) {
    const std::string want = Section(QUELT_TEMPLATES_EXPECTED, GetParam());
    ASSERT_NE(want, "") << "templates.dump has no template " << GetParam();
    EXPECT_EQ(Section(QUELT_TEMPLATES_DUMP, GetParam()), want);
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

INSTANTIATE_TEST_SUITE_P(Full, TemplateRows, ::testing::ValuesIn(TemplateIds()),
                         [](const ::testing::TestParamInfo<ULONG> &info) {
                             return "Template" + std::to_string(info.param);
                         });

} // namespace
