// placement_test.cpp - where a whole session puts its dialogs on a screen
// whose window manager reserves part of it: the main dialog 5 pixels inside
// the lower-left corner of the free area, the option dialogs right-aligned
// and stacked one title bar apart from its top, and every dialog inside the
// free area, also on a screen at scale 2 and where the area is smaller
// than the dialogs.
#include "harness.h"
#include "headless_watch.h"
#include "named_script.h"
#include "presenter.h"
#include "queltopt.h"

#include <map>
#include <vector>

namespace {

// Headless metrics on a screen with a free area of its own; records where
// each dialog was put, by template, and in which order they opened.
struct Desk : HeadlessWatch {
    RECTL area{};
    std::map<ULONG, RECTL> placed;
    std::vector<ULONG> order;
    const char *name() const override { return "desk"; }
    RECTL workArea() override { return area; }
    void dialogCreated(HWND, HWND, const pmwin::DialogTemplate &t,
                       const std::vector<HWND> &) override {
        order.push_back(t.id);
    }
    void changed(HWND w, ULONG what) override {
        const pmwin::WindowState s = pmwin::state(w);
        if ((what & pmwin::CHG_POSITION) && s.kind == pmwin::WindowKind::Dialog)
            placed[s.templateId] = s.rect;
    }
    bool canRunDialogs() override { return false; }
};

// Every option dialog open at once, then all closed.
const char kAllOpen[] = "click DLG_MAIN ID_OPEN_CTL\n"
                        "click DLG_MAIN ID_OPEN_LIST\n"
                        "click DLG_MAIN ID_OPEN_PREP\n"
                        "click DLG_MAIN ID_OPEN_GEN\n"
                        "click DLG_MAIN ID_OPEN_OPT\n"
                        "click DLG_MAIN ID_OPEN_OUTF\n"
                        "click DLG_MAIN ID_OPEN_SCTL\n"
                        "escape DLG_SCTL\n"
                        "escape DLG_OUTF\n"
                        "escape DLG_OPT\n"
                        "escape DLG_GEN\n"
                        "escape DLG_PREP\n"
                        "escape DLG_LIST\nescape DLG_CTL\nescape DLG_MAIN\n";

struct AreaCase {
    const char *name;
    RECTL area;
    bool stackFits; // the nominal stack lies inside the area
    bool ordered;   // each later title bar below the earlier ones
};

const AreaCase kAreas[] = {
    {"WholeScreen", {0, 0, 1280, 1024}, true, true},
    {"PanelAtTheFoot", {0, 30, 1280, 1024}, true, true},
    {"PanelsAtTheTopAndLeft", {48, 0, 1280, 996}, true, true},
    {"HalfSizeWithAPanel", {0, 13, 640, 512}, true, true},
    // Narrower and lower than the largest dialogs: each is moved inside.
    {"SmallerThanTheDialogs", {0, 13, 480, 384}, false, false},
};

class Placement : public DialogTest, public ::testing::WithParamInterface<AreaCase> {
  protected:
    void SetUp() override {
        desk.area = GetParam().area;
        pmwin::setPresenter(&desk);
        DialogTest::SetUp();
    }
    void TearDown() override { pmwin::setPresenter(nullptr); }
    Desk desk;
};

void PrintTo(const AreaCase &c, std::ostream *os) {
    *os << c.name;
}

TEST_P(Placement, InsideTheFreeAreaInStackOrder) {
    const RECTL a = GetParam().area;
    std::vector<uint8_t> record(2048);
    uint32_t length = static_cast<uint32_t>(record.size()), action = QUELT_ACTION_DEFAULTS;
    char out[1024] = "", file[] = "f.c";
    ASSERT_TRUE(PmLoadScriptText("all", Numbered(kAllOpen).c_str()));
    GETCOMPILEOPTS(handleTorvex, record.data(), &length, nullptr, out, sizeof out, 0, nullptr, file,
                   &action);
    ASSERT_TRUE(PmEndScript()) << PmScriptError();
    ASSERT_EQ(desk.order.size(), 8u);

    const RECTL main = desk.placed.at(257);
    EXPECT_EQ(main.xLeft, a.xLeft + 5);
    EXPECT_EQ(main.yBottom, a.yBottom + 5);
    const LONG bar = pmwin::headlessPresenter().titleBarHeight();
    LONG above = a.yTop;
    for (size_t k = 1; k < desk.order.size(); ++k) {
        const ULONG id = desk.order[k];
        const RECTL r = desk.placed.at(id);
        // Inside; one larger than the area keeps its title bar's corner in it.
        EXPECT_GE(r.xLeft, a.xLeft) << id;
        EXPECT_LE(r.yTop, a.yTop) << id;
        if (r.xRight - r.xLeft <= a.xRight - a.xLeft) {
            EXPECT_LE(r.xRight, a.xRight) << id;
        }
        if (r.yTop - r.yBottom <= a.yTop - a.yBottom) {
            EXPECT_GE(r.yBottom, a.yBottom) << id;
        }
        if (GetParam().stackFits) {
            EXPECT_EQ(r.xRight, a.xRight - 1) << id;
            EXPECT_EQ(r.yTop, a.yTop - bar * static_cast<LONG>(k)) << id;
        }
        if (GetParam().ordered) {
            EXPECT_LT(r.yTop, above) << id << ": a later dialog's title bar above an earlier one";
        }
        above = r.yTop;
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, Placement, ::testing::ValuesIn(kAreas),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
