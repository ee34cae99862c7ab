// templates_test.cpp - the library's resource scripts of both builds, as
// the build preprocesses them: the nine templates exist, the basic build
// differs from the full one only where it must (code page, dialog border on
// every frame but 500's, no control 613), every option dialog carries the
// common buttons, every radio group is headed by a group box, the help
// and string tables are there, and every help panel's lines (the workbench's
// own too) fit the help window.
#include "resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

pmwin::Resources read(const char *path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    pmwin::Resources r;
    std::string error;
    EXPECT_TRUE(pmwin::parseResources(text.str(), r, error)) << path << ": " << error;
    return r;
}

const ULONG kTemplates[] = {257, 356, 400, 500, 600, 700, 800, 900, 1000};

bool same(const pmwin::ControlTemplate &a, const pmwin::ControlTemplate &b) {
    return a.id == b.id && a.kind == b.kind && a.text == b.text && a.x == b.x && a.y == b.y &&
           a.cx == b.cx && a.cy == b.cy && a.style == b.style;
}

const pmwin::ControlTemplate *find(const pmwin::DialogTemplate &d, ULONG id) {
    for (const auto &c : d.controls)
        if (c.id == id) return &c;
    return nullptr;
}

struct Templates : ::testing::Test {
    pmwin::Resources full = read(QUELT_FULL_RC);
    pmwin::Resources basic = read(QUELT_BASIC_RC);
};

TEST_F(Templates, TheBasicBuildDiffersOnlyWhereItMust) {
    for (ULONG id : kTemplates) {
        ASSERT_TRUE(full.dialogs.count(id) && basic.dialogs.count(id)) << id;
        const auto &f = full.dialogs.at(id), &b = basic.dialogs.at(id);
        EXPECT_EQ(f.codepage, 437) << id;
        EXPECT_EQ(b.codepage, 850) << id;
        EXPECT_EQ(b.style, id == 500 ? f.style : f.style | FCF_DLGBORDER) << id;
        EXPECT_EQ(f.title, b.title);
        EXPECT_TRUE(f.x == b.x && f.y == b.y && f.cx == b.cx && f.cy == b.cy) << id;
        std::vector<pmwin::ControlTemplate> expected;
        for (const auto &c : f.controls)
            if (!(id == 600 && c.id == 613)) expected.push_back(c);
        ASSERT_EQ(b.controls.size(), expected.size()) << id;
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(same(b.controls[i], expected[i])) << id << " control " << expected[i].id;
    }
    ASSERT_NE(find(full.dialogs.at(600), 613), nullptr);
    EXPECT_EQ(find(full.dialogs.at(600), 613)->text, "Use C1L for Pass 1");
}

TEST_F(Templates, OptionDialogsCarryTheCommonButtons) {
    struct Button {
        ULONG id;
        const char *text;
        ULONG style;
    };
    const Button common[] = {{1, "OK", BS_DEFAULT},
                             {2, "CANCEL", 0},
                             {280, "HELP", BS_HELP},
                             {281, "RESET", 0},
                             {282, "DEFAULT", 0}};
    for (ULONG id : kTemplates) {
        const auto &d = full.dialogs.at(id);
        for (const auto &b : common) {
            const auto *c = find(d, b.id);
            if (id == 500 && b.id != 1) {
                EXPECT_EQ(c, nullptr) << "500 has OK only";
                continue;
            }
            ASSERT_NE(c, nullptr) << id << " " << b.text;
            EXPECT_EQ(c->kind, pmwin::ControlKind::PushButton);
            EXPECT_EQ(c->text, b.text);
            EXPECT_EQ(c->style & (BS_DEFAULT | BS_HELP), b.style) << id << " " << b.text;
        }
    }
}

TEST_F(Templates, EveryRadioGroupIsHeadedByAGroupBox) {
    for (ULONG id : kTemplates) {
        const auto &cs = full.dialogs.at(id).controls;
        for (size_t i = 0; i < cs.size(); ++i) {
            if (cs[i].kind != pmwin::ControlKind::AutoRadioButton) continue;
            size_t head = i;
            while (head > 0 && !(cs[head].style & WS_GROUP) &&
                   cs[head].kind != pmwin::ControlKind::GroupBox)
                --head;
            EXPECT_EQ(cs[head].kind, pmwin::ControlKind::GroupBox) << id << " " << cs[i].id;
        }
    }
}

TEST_F(Templates, MainDialogAndTables) {
    const auto &m = full.dialogs.at(257);
    EXPECT_EQ(m.title, "Quelt  Compiler Options");
    EXPECT_EQ(m.cx, 243);
    EXPECT_EQ(m.cy, 186);
    EXPECT_FALSE(m.style & WS_VISIBLE); // shown once placed
    ASSERT_EQ(m.controls.size(), 13u);
    EXPECT_EQ(m.controls[11].id, 266u);
    EXPECT_EQ(m.controls[11].kind, pmwin::ControlKind::AutoCheckBox);
    EXPECT_EQ(m.controls.back().id, 282u);
    for (const auto *r : {&full, &basic}) {
        ASSERT_EQ(r->helpTables.count(400), 1u);
        const auto &items = r->helpTables.at(400);
        // The main dialog, Output Files and Listing Options keep their
        // extended panels; every dialog has an item, and its panel is there.
        std::map<ULONG, ULONG> panelOf;
        for (const auto &item : items) {
            EXPECT_EQ(item.subtable, 401u) << item.window;
            EXPECT_TRUE(panelOf.emplace(item.window, item.panel).second) << item.window;
            EXPECT_EQ(r->helpPanels.count(item.panel), 1u) << item.panel;
        }
        EXPECT_EQ(panelOf[257], 255u);
        EXPECT_EQ(panelOf[800], 270u);
        EXPECT_EQ(panelOf[900], 271u);
        for (ULONG id : kTemplates) {
            ASSERT_EQ(panelOf.count(id), 1u) << id;
            EXPECT_EQ(r->helpPanels.at(panelOf[id]).title, r->dialogs.at(id).title) << id;
        }
        ASSERT_EQ(r->helpSubtables.count(401), 1u);
        EXPECT_TRUE(r->helpSubtables.at(401).empty());
    }
    EXPECT_EQ(full.strings.size(), 2u);
    EXPECT_TRUE(basic.strings.empty());
}

// The help window shows a panel's lines in a fixed font, wrapping what is
// wider than it: 64 columns (the width the generated panels are cut to) fit
// whole, so a written panel breaks its lines where its author did.
TEST(HelpPanels, EveryLineFitsTheHelpWindow) {
    constexpr size_t kColumns = 64;
    for (const char *path : {QUELT_FULL_RC, QUELT_BASIC_RC, QUELT_WORKBENCH_RC}) {
        const pmwin::Resources r = read(path);
        EXPECT_FALSE(r.helpPanels.empty()) << path;
        for (const auto &[id, panel] : r.helpPanels) {
            std::istringstream lines(panel.text);
            for (std::string line; std::getline(lines, line);)
                EXPECT_LE(line.size(), kColumns) << path << " panel " << id << ": " << line;
        }
    }
}

} // namespace
