// help_test.cpp - HELP and F1 in every dialog of quelt edit, in both
// builds: the help window opens with the dialog's panel, and the panel
// names the switches of the dialog's options as the builder emits them.
// The switches are written here as the invocation strings have them, not
// taken from the generator, so a panel that drifts from the builder fails.
// The scripts name dialogs and controls as dialogs.rc does (named_script.h).
#include "named_script.h"
#include "program_run.h"
#include "work_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct DialogHelp {
    const char *name;
    const char *open;    // script lines from the main dialog to the dialog
    const char *dialog;  // its template's name
    const char *control; // a control F1 is pressed on
    const char *close;   // script lines back to the main dialog
    const char *title;   // the panel's title
    std::vector<std::string> switches;
    bool fullOnly = false; // the last switch is the full build's only
    bool noButton = false; // the dialog has no HELP button, only F1
};

const DialogHelp kDialogs[] = {
    {"main",
     "",
     "DLG_MAIN",
     "ID_SAVE_WITH_PROJECT",
     "",
     "Quelt  Compiler Options",
     {"it is /Ot /G2."}},
    {"optimization",
     "click DLG_MAIN ID_OPEN_OPT",
     "DLG_OPT",
     "ID_OptOptions_0",
     "click DLG_OPT BTN_OK",
     "Optimization",
     {"/Od in place of /Ot", "/Ox in place of /Ot", "/O in place of /Ot", "/Otl", "/Otp", "/Otw",
      "/Ots", "/Ota", "/Oti", "/Otn", "/Otr"}},
    {"code generation",
     "click DLG_MAIN ID_OPEN_GEN",
     "DLG_GEN",
     "ID_GenPascal",
     "click DLG_GEN BTN_OK",
     "Code Generation Options",
     {"Medium Model: /AM", "Compact Model: /AC", "Large Model: /AL", "Huge Model: /AH",
      "Custom Model: /Asnd", "/FPa", "/FPc", "/FPc87", "/FPi87", "Checked: /Gc.", "Checked: /Gw.",
      "/G2s in place of /G2", "Checked: /Gm.", "Checked: /Gt.", "/Gt12"}},
    {"custom storage model",
     "click DLG_MAIN ID_OPEN_GEN\nclick DLG_GEN ID_GenModelix_5",
     "DLG_GENCUST",
     "ID_GenCustCodeix_0",
     "click DLG_GENCUST BTN_OK\nclick DLG_GEN BTN_OK",
     "Custom Storage Model",
     {"Short: /Asnd", "Long: /Alnd", "Far: /Asfd", "Huge: /Ashd", "/Asnu", "/Asnw"},
     false,
     true},
    {"general control",
     "click DLG_MAIN ID_OPEN_CTL",
     "DLG_CTL",
     "ID_CtlDebSym",
     "click DLG_CTL BTN_OK",
     "General Control Information",
     {"DLL: /DDLL", "Checked: /Zl.", "Checked: /Zd.", "Checked: /Zi.", "/H12", "/VTEXT", "/NDTEXT",
      "/NTTEXT", "Checked: /B1 C1L.EXE."},
     true},
    {"preprocessor",
     "click DLG_MAIN ID_OPEN_PREP",
     "DLG_PREP",
     "ID_PrepIncludeDir",
     "click DLG_PREP BTN_OK",
     "Preprocessor Options",
     {"Checked: /P.", "Checked: /E.", "Checked: /EP.", "Checked: /C.", "Checked: /X.",
      "Checked: /x.", "/ITEXT", "/DTEXT", "/UTEXT"}},
    {"output files",
     "click DLG_MAIN ID_OPEN_OUTF",
     "DLG_OUTF",
     "ID_OutSrcList",
     "click DLG_OUTF BTN_OK",
     "Output Files",
     {"Checked: /Fs.", "Checked: /Fm.", "Checked: /Fl.", "Checked: /Fa.", "Checked: /Fc.",
      "/FsTEXT", "/FmTEXT", "/FlTEXT", "/FoTEXT", "/FeTEXT"}},
    {"listing",
     "click DLG_MAIN ID_OPEN_LIST",
     "DLG_LIST",
     "ID_LstLine",
     "click DLG_LIST BTN_OK",
     "Listing Options",
     {"0: /W0", "1: /W1", "2: no switch (the default)", "3: /W3", "/Sl12", "/Sp12", "/StTEXT",
      "/SsTEXT"}},
    {"source code control",
     "click DLG_MAIN ID_OPEN_SCTL",
     "DLG_SCTL",
     "ID_SctlConly",
     "click DLG_SCTL BTN_OK",
     "Source Code Control",
     {"Checked: /c.", "Checked: /Zs.", "Checked: /Zg.", "Checked: /Za.", "Checked: /J.",
      "Checked: /Zc.", "Byte: /Zp1", "Word: /Zp2"}},
};

// HELP, then F1 on a control, in the dialog; each shows its panel.
std::string Script(const DialogHelp &d, bool basic) {
    const std::string dialog = d.dialog;
    std::string s = std::string(d.open) + "\n";
    std::vector<std::string> asks{"help " + dialog + " " + d.control};
    if (!d.noButton) asks.insert(asks.begin(), "click " + dialog + " BTN_HELP");
    for (const std::string &ask : asks) {
        s += ask + "\nexpect help 101 text " + d.title + "\n";
        size_t n = d.switches.size() - (basic && d.fullOnly ? 1 : 0);
        for (size_t i = 0; i < n; ++i)
            s += "expect help 100 contains " + d.switches[i] + "\n";
        s += "click help 2\n";
    }
    return s + d.close + "\nclick DLG_MAIN BTN_OK\n";
}

TEST(HelpInQueltEdit, EveryDialogShowsItsPanelWithItsSwitches) {
    WorkDir dir;
    for (bool basic : {false, true})
        for (const DialogHelp &d : kDialogs) {
            dir.file("help.txt", Numbered(Script(d, basic)));
            Ran r = runShell(std::string("'") + QUELT_BIN + "' " + (basic ? "--basic " : "") +
                             "edit new.prj f.c --script help.txt");
            EXPECT_EQ(r.status, 0) << d.name << (basic ? " (basic)" : "") << ": " << r.err;
        }
}

// The basic build has no "Use C1L for Pass 1", and its panel does not name it.
TEST(HelpInQueltEdit, TheBasicBuildsPanelsHaveOnlyItsOptions) {
    WorkDir dir;
    dir.file("help.txt", Numbered("click DLG_MAIN ID_OPEN_CTL\n"
                                  "click DLG_CTL BTN_HELP\n"
                                  "expect help 100 contains C1L\n"
                                  "click help 2\n"
                                  "click DLG_CTL BTN_OK\n"
                                  "click DLG_MAIN BTN_OK\n"));
    Ran r = runShell(std::string("'") + QUELT_BIN + "' --basic edit new.prj f.c --script help.txt");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("does not contain \"C1L\""), std::string::npos) << r.err;
}

} // namespace
