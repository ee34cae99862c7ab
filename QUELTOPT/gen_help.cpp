// gen_help.cpp - writes the help panels of one build (help_panels.rc) from
// the table of options (options.h), the texts of help_texts.h and the
// build's dialog templates, so that a panel cannot drift from the options:
//   - an option's name is its control's text in the template (a radio
//     group's: its group box's), or help_texts.h's name for a field;
//   - its switches are what the builder itself emits: the generator sets
//     the option in a working state of defaults, runs the builder, and
//     compares the string with the one the defaults give;
//   - its default is the table's.
// One panel per dialog, the main dialog's listing the dialogs behind it.
//   quelt-help-gen TEMPLATES OUTPUT    (TEMPLATES: the preprocessed templates)
#include "dialogs.h"
#include "help_texts.h"
#include "ids.h"
#include "options.h"
#include "queltopt.h"
#include "state.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ---- The dialog templates, as far as the panels need them ----

struct Control {
    unsigned id = 0;
    std::string kind, text;
};
struct Template {
    std::string title;
    std::vector<Control> controls;
};

// The quoted text that starts at s[at] (its escapes undone); at moves past it.
std::string Quoted(const std::string &s, size_t &at) {
    std::string out;
    for (++at; at < s.size() && s[at] != '"'; ++at) {
        if (s[at] == '\\' && at + 1 < s.size()) ++at;
        out += s[at];
    }
    ++at;
    return out;
}

std::map<unsigned, Template> ReadTemplates(const char *path) {
    std::map<unsigned, Template> out;
    std::ifstream in(path);
    std::string line;
    Template *t = nullptr;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "DLGTEMPLATE") {
            unsigned id = 0;
            words >> id;
            t = &out[id];
        } else if (word == "DIALOG" && t) {
            size_t at = line.find('"');
            t->title = Quoted(line, at);
        } else if (word == "CONTROL" && t) {
            Control c;
            words >> c.id;
            size_t comma = line.find(',');
            size_t quote = line.find('"', comma);
            std::string kind = line.substr(comma + 1, quote - comma - 1);
            for (char ch : kind)
                if (ch != ' ' && ch != ',') c.kind += ch;
            c.text = Quoted(line, quote);
            t->controls.push_back(c);
        }
    }
    return out;
}

// ---- The rows of the table of options ----

void Assign(USHORT &flag, const char *, int value) {
    flag = static_cast<USHORT>(value);
}
void Assign(SHORT &index, const char *, int value) {
    index = static_cast<SHORT>(value);
}
template <size_t N> void Assign(char (&text)[N], const char *value, int) {
    std::snprintf(text, N, "%s", value);
}
template <size_t S, size_t N> void Assign(char (&list)[S][N], const char *value, int) {
    std::snprintf(list[0], N, "%s\r\n", value);
}

struct Row {
    std::string variable, type, binding, kind, def;
    quelt::Dialog dialog;
    unsigned control;
    std::vector<std::string> meanings;
    void (*set)(const char *text, int value);
};

#define QUELT_HELP_ROW(var, type, def, dialog, control, binding, field, byte, bit, width, kind,    \
                       step, sw, meanings)                                                         \
    Row{#var,                                                                                      \
        #type,                                                                                     \
        #binding,                                                                                  \
        #kind,                                                                                     \
        #def,                                                                                      \
        quelt::Dialog::dialog,                                                                     \
        control,                                                                                   \
        {QUELT_EXPAND meanings},                                                                   \
        [](const char *text, int value) { Assign(var, text, value); }},
#ifdef QUELT_BASIC
#define QUELT_HELP_FULL(...)
#else
#define QUELT_HELP_FULL QUELT_HELP_ROW
#endif

const std::vector<Row> kRows = {QUELT_OPTIONS(QUELT_HELP_ROW, QUELT_HELP_FULL)};

struct Text {
    std::string variable, name, text;
};
#define QUELT_HELP_TEXT(var, name, text) Text{#var, name, text},
const std::vector<Text> kTexts = {QUELT_HELP_TEXTS(QUELT_HELP_TEXT)};

struct DialogHelp {
    unsigned dialog, panel;
    std::string intro;
};
#define QUELT_HELP_DIALOG(dialog, panel, intro) DialogHelp{dialog, panel, intro},
const std::vector<DialogHelp> kDialogs = {QUELT_HELP_DIALOGS(QUELT_HELP_DIALOG)};

constexpr struct {
    quelt::Dialog dialog;
    unsigned id;
} kTemplateOf[] = {
    {quelt::Dialog::Opt, DLG_OPT},         {quelt::Dialog::Gen, DLG_GEN},
    {quelt::Dialog::GenCust, DLG_GENCUST}, {quelt::Dialog::Ctl, DLG_CTL},
    {quelt::Dialog::Prep, DLG_PREP},       {quelt::Dialog::Outf, DLG_OUTF},
    {quelt::Dialog::List, DLG_LIST},       {quelt::Dialog::Sctl, DLG_SCTL},
};

unsigned TemplateOf(quelt::Dialog d) {
    for (const auto &t : kTemplateOf)
        if (t.dialog == d) return t.id;
    return 0;
}

// The main dialog's buttons and the dialogs they open.
constexpr struct {
    unsigned button, dialog;
} kOpens[] = {
    {ID_OPEN_CTL, DLG_CTL},   {ID_OPEN_LIST, DLG_LIST}, {ID_OPEN_PREP, DLG_PREP},
    {ID_OPEN_GEN, DLG_GEN},   {ID_OPEN_OPT, DLG_OPT},   {ID_OPEN_OUTF, DLG_OUTF},
    {ID_OPEN_SCTL, DLG_SCTL},
};

bool IsFlag(const Row &r) {
    return r.type == "Flag" || r.type == "Elem";
}
bool IsIndex(const Row &r) {
    return r.type == "Index";
}
bool IsList(const Row &r) {
    return r.type.rfind("List<", 0) == 0;
}
int DefaultValue(const Row &r) {
    return std::atoi(r.def.c_str());
}
// The row's count row for a list ("List(PrepInclCount)").
const Row *CountOf(const Row &r) {
    size_t open = r.kind.find('(');
    std::string name = r.kind.substr(open + 1, r.kind.size() - open - 2);
    for (const Row &c : kRows)
        if (c.variable == name) return &c;
    return nullptr;
}

// ---- Running the builder ----

// One change of the working state: a row set to a value or a text.
struct Setting {
    const Row *row = nullptr;
    int value = 0;
    const char *text = "";
};

void Apply(const Setting &s) {
    s.row->set(s.text, s.value);
    if (IsList(*s.row))
        if (const Row *count = CountOf(*s.row)) count->set("", 1);
}

// The invocation string of the defaults with the settings made.
std::vector<std::string> Switches(std::initializer_list<Setting> settings) {
    static uint8_t record[QUELT_RECORD_MAX];
    static char out[QUELT_STRING_MAX + 2];
    ULONG capacity = sizeof record;
    LoadDefaults();
    for (const Setting &s : settings)
        if (s.row) Apply(s);
    ivs = record;
    complen = &capacity;
    outstring = out;
    outlen = sizeof out;
    saveFilename = nullptr;
#ifndef QUELT_BASIC
    returncode = QUELT_DONE;
#endif
    out[0] = '\0';
    ReturnOutputString();
    std::vector<std::string> words;
    std::istringstream in(out);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// The switches of after that before lacks (added), and the reverse.
struct Difference {
    std::vector<std::string> added, removed;
    bool none() const { return added.empty() && removed.empty(); }
};

std::vector<std::string> Without(std::vector<std::string> from, std::vector<std::string> take) {
    std::vector<std::string> out;
    for (const std::string &w : from) {
        auto it = std::find(take.begin(), take.end(), w);
        if (it != take.end())
            take.erase(it);
        else
            out.push_back(w);
    }
    return out;
}

Difference Compare(const std::vector<std::string> &before, const std::vector<std::string> &after) {
    return {Without(after, before), Without(before, after)};
}

std::string Join(const std::vector<std::string> &words) {
    std::string out;
    for (const std::string &w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

// ---- Names ----

const std::map<unsigned, Template> *allTemplates = nullptr; // of the build, set by main

const Control *ControlOf(const Row &r, unsigned offset = 0) {
    auto t = allTemplates->find(TemplateOf(r.dialog));
    if (t == allTemplates->end()) return nullptr;
    for (const Control &c : t->second.controls)
        if (c.id == r.control + offset) return &c;
    return nullptr;
}

// A radio group's name: the group box that heads it.
std::string GroupName(const Row &r) {
    auto t = allTemplates->find(TemplateOf(r.dialog));
    const std::vector<Control> &cs = t->second.controls;
    for (size_t i = 0; i < cs.size(); ++i)
        if (cs[i].id == r.control)
            for (size_t j = i; j-- > 0;)
                if (cs[j].kind == "GROUPBOX") return cs[j].text;
    return r.variable;
}

const Text *TextOf(const Row &r) {
    for (const Text &t : kTexts)
        if (t.variable == r.variable) return &t;
    return nullptr;
}

std::string NameOf(const Row &r) {
    const Text *t = TextOf(r);
    if (t && !t->name.empty()) return t->name;
    if (IsIndex(r)) return GroupName(r);
    const Control *c = ControlOf(r);
    std::string name = c ? c->text : r.variable;
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

std::string ButtonName(const Row &r, int k) {
    const Control *c = ControlOf(r, static_cast<unsigned>(k));
    return c ? c->text : r.meanings[static_cast<size_t>(k)];
}

// Whether a row has a control the panels describe.
bool Described(const Row &r) {
    return r.control != 0 && r.binding != "None";
}

// ---- What a row's settings emit ----

constexpr const char *kSampleText = "TEXT";
constexpr const char *kSampleNumber = "12";

bool IsNumber(const Row &r) {
    return r.kind == "Number";
}

// The setting that shows what a row does: the other state of a flag, a
// sample text, a button of a radio group.
Setting Showing(const Row &r, int button = 0) {
    if (IsFlag(r)) return {&r, DefaultValue(r) ? 0 : 1, ""};
    if (IsIndex(r)) return {&r, button, ""};
    return {&r, 0, IsNumber(r) ? kSampleNumber : kSampleText};
}

// What setting s changes in the string, with enabler set too.
Difference Effect(const Setting &s, const Setting &enabler) {
    return Compare(Switches({enabler}), Switches({enabler, s}));
}

// Whether a row changes the string at all under enabler.
bool Acts(const Row &r, const Setting &enabler) {
    if (!IsIndex(r)) return !Effect(Showing(r), enabler).none();
    for (size_t k = 0; k < r.meanings.size(); ++k)
        if (!Effect(Showing(r, static_cast<int>(k)), enabler).none()) return true;
    return false;
}

// Another option that must be set before this one shows in the string
// (the Custom Model for the custom pointers, a listing for its name), or
// none when the row acts on its own or never does.
std::optional<Setting> EnablerOf(const Row &r) {
    if (Acts(r, {})) return Setting{};
    for (const Row &o : kRows) {
        if (&o == &r || !Described(o)) continue;
        std::vector<Setting> tries;
        if (IsFlag(o)) tries.push_back({&o, DefaultValue(o) ? 0 : 1, ""});
        if (IsIndex(o))
            for (size_t k = 0; k < o.meanings.size(); ++k)
                if (static_cast<int>(k) != DefaultValue(o)) tries.push_back({&o, int(k), ""});
        for (const Setting &t : tries)
            if (Acts(r, t)) return t;
    }
    return std::nullopt;
}

// The condition an enabler stands for: "Custom Model chosen".
std::string EnablerText(const Setting &e) {
    if (!e.row) return "";
    if (IsIndex(*e.row)) return ButtonName(*e.row, e.value) + " chosen";
    return NameOf(*e.row) + (e.value ? " checked" : " unchecked");
}

std::string Describe(const Difference &d) {
    if (d.none()) return "no switch";
    if (d.removed.empty()) return Join(d.added);
    if (d.added.empty()) return "no " + Join(d.removed);
    return Join(d.added) + " in place of " + Join(d.removed);
}

// The lines about a row's switches and its default.
std::vector<std::string> SwitchLines(const Row &r) {
    std::vector<std::string> lines;
    std::optional<Setting> enabler = EnablerOf(r);
    Setting e = enabler.value_or(Setting{});
    const std::string condition = EnablerText(e);
    const std::string with = condition.empty() ? "" : ", with " + condition;
    if (IsIndex(r)) {
        for (size_t k = 0; k < r.meanings.size(); ++k) {
            const int v = static_cast<int>(k);
            // A button's own switches: what the string has beyond the defaults.
            Difference d = Compare(Switches({}), Switches({e, Showing(r, v)}));
            lines.push_back(ButtonName(r, v) + ": " + Describe(d) +
                            (v == DefaultValue(r) ? " (the default)" : ""));
        }
        if (!condition.empty()) lines.push_back("Only with " + condition + ".");
        return lines;
    }
    if (IsFlag(r)) {
        const bool on = DefaultValue(r) != 0;
        std::string state = on ? "Unchecked: " : "Checked: ";
        if (!enabler)
            lines.push_back(state + "no switch of its own.");
        else
            lines.push_back(state + Describe(Effect(Showing(r), e)) + with + ".");
        lines.push_back(std::string("Default: ") + (on ? "checked." : "unchecked."));
        return lines;
    }
    // Texts, numbers and lists: the switch is a prefix before what is typed.
    const char *sample = IsNumber(r) ? kSampleNumber : kSampleText;
    Difference d = Effect(Showing(r), e);
    std::string what = IsNumber(r) ? "the number" : IsList(r) ? "each line" : "the text";
    std::string prefix;
    for (const std::string &w : d.added)
        if (w.size() >= std::strlen(sample) &&
            w.compare(w.size() - std::strlen(sample), std::string::npos, sample) == 0)
            prefix = w.substr(0, w.size() - std::strlen(sample));
    // A text default gives no switch of its own (the defaults' string has it).
    std::string def = r.def == "Kept" ? "" : r.def.substr(1, r.def.size() - 2);
    std::string none = def.empty() ? "empty" : "empty or " + def;
    if (!enabler || prefix.empty())
        lines.push_back("Switch: " + Describe(d) + with + ".");
    else
        lines.push_back("Switch: " + prefix + " followed by " + what + " (" + sample + " gives " +
                        prefix + sample + ")" + with + "; none while it is " + none + ".");
    if (r.def == "Kept")
        lines.push_back("Default: empty; DEFAULT leaves the lines as they are.");
    else
        lines.push_back("Default: " + (def.empty() ? std::string("empty") : def) + ".");
    return lines;
}

// ---- Panels ----

// Lines cut at word boundaries to width, later lines indented.
std::vector<std::string> Wrap(const std::string &text, size_t indent, size_t width = 64) {
    std::vector<std::string> out;
    std::string line(indent, ' ');
    std::istringstream in(text);
    bool empty = true;
    for (std::string w; in >> w;) {
        if (!empty && line.size() + 1 + w.size() > width) {
            out.push_back(line);
            line = std::string(indent, ' ');
            empty = true;
        }
        line += (empty ? "" : " ") + w;
        empty = false;
    }
    if (!empty) out.push_back(line);
    return out;
}

void Add(std::vector<std::string> &to, const std::vector<std::string> &lines) {
    to.insert(to.end(), lines.begin(), lines.end());
}

std::string Escaped(const std::string &s) {
    std::string out;
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// A line of a panel that is no text: the ids of the controls whose part
// begins at the next line (written as an ANCHOR line).
constexpr char kAnchor = '\x01';

std::string Panel(unsigned id, const std::string &title, const std::vector<std::string> &lines) {
    std::string out = "HELPPANEL " + std::to_string(id) + ", \"" + Escaped(title) + "\"\nBEGIN\n";
    for (const std::string &l : lines)
        out += !l.empty() && l[0] == kAnchor ? "    ANCHOR " + l.substr(1) + "\n"
                                             : "    \"" + Escaped(l) + "\"\n";
    return out + "END\n\n";
}

// F1 on a row's control (any button of a radio group) shows its part.
std::string AnchorOf(const Row &r) {
    std::string ids;
    const size_t n = IsIndex(r) ? r.meanings.size() : 1;
    for (size_t k = 0; k < n; ++k)
        ids += (k ? ", " : "") + std::to_string(r.control + k);
    return kAnchor + ids;
}

std::vector<std::string> OptionLines(const Row &r) {
    std::vector<std::string> lines{AnchorOf(r), NameOf(r)};
    Add(lines, Wrap(TextOf(r)->text, 4));
    for (const std::string &l : SwitchLines(r))
        Add(lines, Wrap(l, 4));
    lines.push_back("");
    return lines;
}

std::vector<std::string> ButtonLines(unsigned dialog) {
    if (dialog == DLG_GENCUST) return {"OK keeps what the dialog shows and closes it."};
    return Wrap("OK keeps what the dialog shows and closes it. CANCEL closes it without reading "
                "it (what clicks and DEFAULT changed stays). DEFAULT shows every option of the "
                "dialog at its default. RESET changes nothing. HELP shows this panel.",
                0);
}

std::string MainPanel(const DialogHelp &h) {
    const Template &t = allTemplates->at(DLG_MAIN);
    std::vector<std::string> lines = Wrap(h.intro, 0);
    lines.push_back("");
    for (const auto &o : kOpens) {
        for (const Control &c : t.controls)
            if (c.id == o.button)
                Add(lines, Wrap(c.text + ": opens " + allTemplates->at(o.dialog).title + ".", 0));
    }
    lines.push_back("");
    for (const Control &c : t.controls)
        if (c.id == ID_SAVE_WITH_PROJECT)
            Add(lines, Wrap(c.text + ": OK also stores the options with the project.", 0));
    lines.push_back("");
    Add(lines, Wrap("OK builds the command line from every option and closes the dialog; with "
                    "every option at its default it is " +
                        Join(Switches({})) +
                        ". CANCEL closes it and keeps nothing. RESET and DEFAULT change nothing "
                        "here (each option dialog has a DEFAULT of its own). HELP shows this "
                        "panel.",
                    0));
    return Panel(h.panel, t.title, lines);
}

std::string DialogPanel(const DialogHelp &h) {
    std::vector<std::string> lines = Wrap(h.intro, 0);
    lines.push_back("");
    for (const Row &r : kRows)
        if (Described(r) && TemplateOf(r.dialog) == h.dialog) Add(lines, OptionLines(r));
    Add(lines, ButtonLines(h.dialog));
    return Panel(h.panel, allTemplates->at(h.dialog).title, lines);
}

// Every described row has a text, and every text a row.
bool TextsMatchRows() {
    bool ok = true;
    for (const Row &r : kRows)
        if (Described(r) && !TextOf(r)) {
            std::fprintf(stderr, "help_texts.h: no text for %s\n", r.variable.c_str());
            ok = false;
        }
    for (const Text &t : kTexts) {
        bool found = false;
        for (const Row &r : kRows)
            found = found || (r.variable == t.variable && Described(r));
#ifdef QUELT_BASIC
        found = found || t.variable == "CtlUseB1"; // a row of the full build only
#endif
        if (!found) {
            std::fprintf(stderr, "help_texts.h: %s is no option control\n", t.variable.c_str());
            ok = false;
        }
    }
    return ok;
}

} // namespace

// The builder reports an overflow here; the generator's buffers hold the
// longest string and record.
void ShowLibraryMessage(ULONG) {}
HMODULE ResourceModule(void) {
    return 0;
}

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quelt-help-gen TEMPLATES OUTPUT\n");
        return 2;
    }
    const std::map<unsigned, Template> read = ReadTemplates(argv[1]);
    allTemplates = &read;
    for (const DialogHelp &h : kDialogs)
        if (!read.count(h.dialog)) {
            std::fprintf(stderr, "%s: no dialog template %u\n", argv[1], h.dialog);
            return 1;
        }
    if (!TextsMatchRows()) return 1;
    std::string out = "/* Generated by quelt-help-gen from the table of options, help_texts.h\n"
                      " * and the dialog templates; do not edit. */\n";
    for (const DialogHelp &h : kDialogs)
        out += h.dialog == DLG_MAIN ? MainPanel(h) : DialogPanel(h);
    FILE *f = std::fopen(argv[2], "w");
    if (!f) {
        std::perror(argv[2]);
        return 1;
    }
    bool ok = std::fputs(out.c_str(), f) >= 0;
    return std::fclose(f) == 0 && ok ? 0 : 1;
}
