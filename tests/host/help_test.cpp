// help_test.cpp - HELP and F1 in every dialog of quelt edit, in both
// builds: the help window opens with the dialog's panel, and the panel
// names the switches of the dialog's options as the builder emits them.
// The switches are written here as the invocation strings have them, not
// taken from the generator, so a panel that drifts from the builder fails.
#include "program_run.h"
#include "work_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct DialogHelp {
    const char *name;
    const char *open;  // script lines from the main dialog to the dialog
    unsigned dialog;   // its template id
    unsigned control;  // a control F1 is pressed on
    const char *close; // script lines back to the main dialog
    const char *title; // the panel's title
    std::vector<std::string> switches;
    bool fullOnly = false; // the last switch is the full build's only
    bool noButton = false; // the dialog has no HELP button, only F1
};

const DialogHelp kDialogs[] = {
    {"main", "", 257, 266, "", "Quelt  Compiler Options", {"it is /Ot /G2."}},
    {"optimization",
     "click 257 356",
     356,
     359,
     "click 356 1",
     "Optimization",
     {"/Od in place of /Ot", "/Ox in place of /Ot", "/O in place of /Ot", "/Otl", "/Otp", "/Otw",
      "/Ots", "/Ota", "/Oti", "/Otn", "/Otr"}},
    {"code generation",
     "click 257 400",
     400,
     414,
     "click 400 1",
     "Code Generation Options",
     {"Medium Model: /AM", "Compact Model: /AC", "Large Model: /AL", "Huge Model: /AH",
      "Custom Model: /Asnd", "/FPa", "/FPc", "/FPc87", "/FPi87", "Checked: /Gc.", "Checked: /Gw.",
      "/G2s in place of /G2", "Checked: /Gm.", "Checked: /Gt.", "/Gt12"}},
    {"custom storage model",
     "click 257 400\nclick 400 406",
     500,
     502,
     "click 500 1\nclick 400 1",
     "Custom Storage Model",
     {"Short: /Asnd", "Long: /Alnd", "Far: /Asfd", "Huge: /Ashd", "/Asnu", "/Asnw"},
     false,
     true},
    {"general control",
     "click 257 600",
     600,
     607,
     "click 600 1",
     "General Control Information",
     {"DLL: /DDLL", "Checked: /Zl.", "Checked: /Zd.", "Checked: /Zi.", "/H12", "/VTEXT", "/NDTEXT",
      "/NTTEXT", "Checked: /B1 C1L.EXE."},
     true},
    {"preprocessor",
     "click 257 263",
     700,
     708,
     "click 700 1",
     "Preprocessor Options",
     {"Checked: /P.", "Checked: /E.", "Checked: /EP.", "Checked: /C.", "Checked: /X.",
      "Checked: /x.", "/ITEXT", "/DTEXT", "/UTEXT"}},
    {"output files",
     "click 257 258",
     800,
     801,
     "click 800 1",
     "Output Files",
     {"Checked: /Fs.", "Checked: /Fm.", "Checked: /Fl.", "Checked: /Fa.", "Checked: /Fc.",
      "/FsTEXT", "/FmTEXT", "/FlTEXT", "/FoTEXT", "/FeTEXT"}},
    {"listing",
     "click 257 259",
     900,
     906,
     "click 900 1",
     "Listing Options",
     {"0: /W0", "1: /W1", "2: no switch (the default)", "3: /W3", "/Sl12", "/Sp12", "/StTEXT",
      "/SsTEXT"}},
    {"source code control",
     "click 257 261",
     1000,
     1008,
     "click 1000 1",
     "Source Code Control",
     {"Checked: /c.", "Checked: /Zs.", "Checked: /Zg.", "Checked: /Za.", "Checked: /J.",
      "Checked: /Zc.", "Byte: /Zp1", "Word: /Zp2"}},
};

// HELP, then F1 on a control, in the dialog; each shows its panel.
std::string Script(const DialogHelp &d, bool basic) {
    const std::string id = std::to_string(d.dialog);
    std::string s = std::string(d.open) + "\n";
    std::vector<std::string> asks{"help " + id + " " + std::to_string(d.control)};
    if (!d.noButton) asks.insert(asks.begin(), "click " + id + " 280");
    for (const std::string &ask : asks) {
        s += ask + "\nexpect help 101 text " + d.title + "\n";
        size_t n = d.switches.size() - (basic && d.fullOnly ? 1 : 0);
        for (size_t i = 0; i < n; ++i)
            s += "expect help 100 contains " + d.switches[i] + "\n";
        s += "click help 2\n";
    }
    return s + d.close + "\nclick 257 1\n";
}

TEST(HelpInQueltEdit, EveryDialogShowsItsPanelWithItsSwitches) {
    WorkDir dir;
    for (bool basic : {false, true})
        for (const DialogHelp &d : kDialogs) {
            dir.file("help.txt", Script(d, basic));
            Ran r = runShell(std::string("'") + QUELT_BIN + "' " + (basic ? "--basic " : "") +
                             "edit new.prj f.c --script help.txt");
            EXPECT_EQ(r.status, 0) << d.name << (basic ? " (basic)" : "") << ": " << r.err;
        }
}

// The basic build has no "Use C1L for Pass 1", and its panel does not name it.
TEST(HelpInQueltEdit, TheBasicBuildsPanelsHaveOnlyItsOptions) {
    WorkDir dir;
    dir.file("help.txt", "click 257 600\nclick 600 280\nexpect help 100 contains C1L\n"
                         "click help 2\nclick 600 1\nclick 257 1\n");
    Ran r = runShell(std::string("'") + QUELT_BIN + "' --basic edit new.prj f.c --script help.txt");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("does not contain \"C1L\""), std::string::npos) << r.err;
}

} // namespace
