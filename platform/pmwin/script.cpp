// script.cpp - scripts that drive dialog runs without a person
// (docs/scripts.md).
//
// A script is read whole and checked line by line when it is loaded, so a
// misspelt verb is reported before any dialog opens. While it is loaded,
// every modal run takes its input from the next lines; a line acts on the
// open dialog with the given template id through the same actions a
// presenter uses. The first failure is sticky: it dismisses every open
// dialog (each WinDlgBox returns DID_ERROR), and later runs fail at once
// until the script is ended or another is loaded.
#include "codepage.h"
#include "core.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace pmwin {
namespace {

enum class Verb { Click, Text, Escape, Help, Expect, Snapshot, Select, Enter, Wait };
enum class Property {
    Checked,
    Unchecked,
    Enabled,
    Disabled,
    Text,
    Contains,
    Line,
    Selected,
    Count,
    Item
};

// How long a wait line waits for its property before the script fails.
constexpr std::chrono::seconds kWaitLimit{120};

struct Step {
    size_t line = 0;
    Verb verb = Verb::Click;
    ULONG dlg = 0, ctl = 0;
    bool screen = false; // snapshot of the whole screen, not of dialog dlg
    Property prop = Property::Checked;
    ULONG number = 0; // select; expect line, selected, count, item
    std::string text;
};

struct Script {
    std::string name;
    std::vector<Step> steps;
    size_t next = 0;
    size_t lastLine = 0;
    std::string error;
};

std::optional<Script> &current() {
    static std::optional<Script> s;
    return s;
}

std::string &loadError() {
    static std::string e;
    return e;
}

bool envTried = false;

std::string where(const Script &s, size_t line) {
    return s.name + ":" + std::to_string(line) + ": ";
}

/* The text argument: \n a line break, \\ a backslash; nothing else. */
bool unescape(std::string_view in, std::string &out, std::string &error) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            out += in[i];
            continue;
        }
        if (i + 1 < in.size() && (in[i + 1] == 'n' || in[i + 1] == '\\')) {
            out += in[i + 1] == 'n' ? '\n' : '\\';
            ++i;
            continue;
        }
        error = "unknown escape '\\" + std::string(in.substr(i + 1, 1)) +
                "' in the text (write \\\\ for a backslash, \\n for a line break)";
        return false;
    }
    return true;
}

/* Splits off the next blank-separated word; rest keeps what follows the
 * single blank after it. */
std::string_view word(std::string_view &rest) {
    size_t b = rest.find_first_not_of(" \t");
    if (b == std::string_view::npos) return rest = {}, std::string_view{};
    rest.remove_prefix(b);
    size_t e = rest.find_first_of(" \t");
    std::string_view w = rest.substr(0, e);
    rest = e == std::string_view::npos ? std::string_view{} : rest.substr(e + 1);
    return w;
}

/* A dialog: its template id, "help" for the help window or "file" for the file dialog. */
std::optional<ULONG> dialogId(std::string_view w);

std::optional<ULONG> number(std::string_view w) {
    if (w.empty() || w.size() > 9) return std::nullopt;
    ULONG v = 0;
    for (char c : w) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        v = v * 10 + static_cast<ULONG>(c - '0');
    }
    return v;
}

std::optional<ULONG> dialogId(std::string_view w) {
    if (w == "help") return PMHELP_WINDOW;
    if (w == "file") return PMFILE_WINDOW;
    return number(w);
}

/* snapshot DLG|screen FILE: FILE is the rest of the line (same escapes). */
bool parseSnapshot(std::string_view target, std::string_view rest, Step &st, std::string &error) {
    st.screen = target == "screen";
    if (!st.screen) {
        auto dlg = dialogId(target);
        if (!dlg) return error = "snapshot: expected a dialog template id or 'screen'", false;
        st.dlg = *dlg;
    }
    if (!unescape(rest, st.text, error)) return false;
    if (st.text.empty() || st.text.find('\n') != std::string::npos)
        return error = "snapshot: expected a file name after the dialog id", false;
    return true;
}

/* The property of an expect or wait line, from rest. */
bool parseProperty(std::string_view verb, std::string_view rest, Step &st, std::string &error) {
    std::string_view prop = word(rest);
    struct Row {
        std::string_view name;
        Property prop;
        bool number; // takes a number
        bool text;   // takes a text (after the number, if any)
    };
    static const Row props[] = {
        {"checked", Property::Checked, false, false},
        {"unchecked", Property::Unchecked, false, false},
        {"enabled", Property::Enabled, false, false},
        {"disabled", Property::Disabled, false, false},
        {"text", Property::Text, false, true},
        {"contains", Property::Contains, false, true},
        {"line", Property::Line, true, false},
        {"selected", Property::Selected, true, false},
        {"count", Property::Count, true, false},
        {"item", Property::Item, true, true},
    };
    auto p = std::find_if(std::begin(props), std::end(props),
                          [prop](const Row &row) { return row.name == prop; });
    if (p == std::end(props))
        return error = std::string(verb) +
                       ": expected checked, unchecked, enabled, disabled, text TEXT, contains "
                       "TEXT, line N, selected N, count N or item N TEXT",
               false;
    st.prop = p->prop;
    if (p->number) {
        auto n = number(word(rest));
        if (!n)
            return error =
                       std::string(verb) + ": expected a number after '" + std::string(prop) + "'",
                   false;
        st.number = *n;
    }
    if (p->text) return unescape(rest, st.text, error);
    if (!word(rest).empty())
        return error = std::string(verb) + ": expected nothing after '" + std::string(prop) +
                       (p->number ? " N'" : "'"),
               false;
    return true;
}

/* One line into a step; error names what is wrong. */
bool parseLine(std::string_view rest, Step &st, std::string &error) {
    static const std::pair<std::string_view, Verb> verbs[] = {
        {"click", Verb::Click},   {"text", Verb::Text},         {"escape", Verb::Escape},
        {"expect", Verb::Expect}, {"snapshot", Verb::Snapshot}, {"select", Verb::Select},
        {"enter", Verb::Enter},   {"wait", Verb::Wait},         {"help", Verb::Help},
    };
    std::string_view verb = word(rest);
    auto v = std::find_if(std::begin(verbs), std::end(verbs),
                          [verb](const auto &row) { return row.first == verb; });
    if (v == std::end(verbs))
        return error = "unknown action '" + std::string(verb) +
                       "' (click, text, escape, help, expect, snapshot, select, enter, wait)",
               false;
    st.verb = v->second;

    std::string_view target = word(rest);
    if (st.verb == Verb::Snapshot) return parseSnapshot(target, rest, st, error);
    auto dlg = dialogId(target);
    if (!dlg) return error = std::string(verb) + ": expected a dialog template id", false;
    st.dlg = *dlg;
    if (st.verb == Verb::Escape) {
        if (!word(rest).empty())
            return error = "escape: expected nothing after the dialog id", false;
        return true;
    }
    if (st.verb == Verb::Help) { // F1, with the focus on control CTL when one is named
        std::string_view focus = word(rest);
        if (focus.empty()) return true;
        auto ctl = number(focus);
        if (!ctl || !word(rest).empty())
            return error = "help: expected at most a control id after the dialog id", false;
        st.ctl = *ctl;
        return true;
    }
    auto ctl = number(word(rest));
    if (!ctl)
        return error = std::string(verb) + ": expected a control id after the dialog id", false;
    st.ctl = *ctl;
    if (st.verb == Verb::Click || st.verb == Verb::Enter) {
        if (!word(rest).empty())
            return error = std::string(verb) + ": expected nothing after the control id", false;
        return true;
    }
    if (st.verb == Verb::Text) return unescape(rest, st.text, error);
    if (st.verb == Verb::Select) {
        auto n = number(word(rest));
        if (!n || *n == 0 || !word(rest).empty())
            return error = "select: expected the item's number (1 for the first) after the "
                           "control id",
                   false;
        st.number = *n;
        return true;
    }
    return parseProperty(verb, rest, st, error);
}

/* A script that does not load: every run fails with error at line. */
bool refuse(Script s, size_t line, const std::string &error) {
    loadError() = where(s, line) + error;
    s.error = loadError();
    s.steps.clear();
    current() = std::move(s);
    return false;
}

/* Scripts are UTF-8 text: a text that is not is refused when it loads. */
bool isUtf8(const Step &st, std::string &error) {
    std::string ignored;
    if (textFromUtf8(st.text, kHostText, ignored, &error)) return true;
    error = "the text has " + error;
    return false;
}

bool load(const std::string &name, std::string_view text) {
    current().reset();
    loadError().clear();
    Script s;
    s.name = name;
    // Editors on Windows may begin a UTF-8 file with a byte order mark:
    // it is no part of the first line's verb.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    size_t lineNo = 0, start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        std::string_view l = text.substr(start, nl == std::string_view::npos ? nl : nl - start);
        start = nl == std::string_view::npos ? text.size() : nl + 1;
        ++lineNo;
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        if (size_t nul = l.find('\0'); nul != std::string_view::npos)
            return refuse(std::move(s), lineNo,
                          "a NUL byte at column " + std::to_string(nul + 1) +
                              " (a script is text)");
        size_t first = l.find_first_not_of(" \t");
        if (first == std::string_view::npos || l[first] == '#') continue;
        Step st;
        st.line = lineNo;
        std::string error;
        if (!parseLine(l, st, error) || !isUtf8(st, error))
            return refuse(std::move(s), lineNo, error);
        s.steps.push_back(std::move(st));
    }
    s.lastLine = lineNo;
    current() = std::move(s);
    return true;
}

HWND dialogById(ULONG tmplId) {
    auto open = openDialogs();
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if (state(*it).templateId == tmplId) return *it;
    return 0;
}

const char *checkName(bool on) {
    return on ? "checked" : "unchecked";
}

std::string quoted(const std::string &t) {
    std::string out = "\"";
    for (char c : t)
        out += c == '\n' ? std::string("\\n") : c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out + "\"";
}

/* The 1-based line of an editor's selection start. */
ULONG editorLine(const WindowState &s) {
    const size_t at = static_cast<size_t>(
        std::clamp<LONG>(std::min(s.selAnchor, s.selCursor), 0, static_cast<LONG>(s.text.size())));
    return static_cast<ULONG>(std::count(s.text.begin(), s.text.begin() + at, '\n')) + 1;
}

bool listContains(HWND ctl, const std::string &text) {
    for (size_t i = 0, n = listCount(ctl); i < n; ++i)
        if (listItemText(ctl, i).find(text) != std::string::npos) return true;
    return false;
}

std::string expectation(HWND ctl, const Step &st) {
    WindowState s = state(ctl);
    const bool list = s.kind == WindowKind::Control && s.control == ControlKind::ListBox;
    std::string who = "control " + std::to_string(st.ctl) + " of dialog " + std::to_string(st.dlg);
    // The script's UTF-8 in the bytes of the control's code page, and back.
    std::string want, why;
    if (!textFromUtf8(st.text, s.codepage, want, &why)) return "the text has " + why;
    const auto shown = [&s](const std::string &bytes) {
        return quoted(textToUtf8(bytes, s.codepage));
    };
    switch (st.prop) {
    case Property::Checked:
    case Property::Unchecked: {
        bool want = st.prop == Property::Checked;
        if (s.checked == want) return {};
        return who + " is " + checkName(s.checked) + ", expected " + checkName(want);
    }
    case Property::Enabled:
    case Property::Disabled: {
        bool want = st.prop == Property::Enabled;
        if (s.enabled == want) return {};
        return who + " is " + (s.enabled ? "enabled" : "disabled") + ", expected " +
               (want ? "enabled" : "disabled");
    }
    case Property::Text:
        if (s.text == want) return {};
        return who + " has text " + shown(s.text) + ", expected " + quoted(st.text);
    case Property::Contains:
        if (list ? listContains(ctl, want) : s.text.find(want) != std::string::npos) return {};
        return who +
               (list ? " has no item containing "
                     : " has text " + shown(s.text) + ", which does not contain ") +
               quoted(st.text);
    case Property::Line: {
        if (s.control != ControlKind::Editor) return who + " is not an editor";
        const ULONG line = editorLine(s);
        if (line == st.number) return {};
        return who + " has its selection on line " + std::to_string(line) + ", expected line " +
               std::to_string(st.number);
    }
    case Property::Selected: {
        if (!list) return who + " is not a list";
        const ULONG sel = static_cast<ULONG>(listSelection(ctl) + 1); // LIT_NONE: 0
        if (sel == st.number) return {};
        return who +
               (sel ? " has item " + std::to_string(sel) + " selected"
                    : std::string(" has no item selected")) +
               ", expected " +
               (st.number ? "item " + std::to_string(st.number) : std::string("none"));
    }
    case Property::Count: {
        if (!list) return who + " is not a list";
        const size_t n = listCount(ctl);
        if (n == st.number) return {};
        return who + " has " + std::to_string(n) + " items, expected " + std::to_string(st.number);
    }
    case Property::Item: {
        if (!list) return who + " is not a list";
        const size_t n = listCount(ctl);
        if (st.number == 0 || st.number > n)
            return who + " has " + std::to_string(n) + " items, no item " +
                   std::to_string(st.number);
        const std::string item = listItemText(ctl, st.number - 1);
        if (item == want) return {};
        return who + " has item " + std::to_string(st.number) + " " + shown(item) + ", expected " +
               quoted(st.text);
    }
    }
    return {};
}

/* A wait line: timers run (and the screen is repainted) until the property
 * holds. It fails when the limit passes, or at once when no timer runs that
 * could still change anything. */
std::string waitFor(HWND dlg, const Step &st) {
    const auto until = std::chrono::steady_clock::now() + kWaitLimit;
    for (;;) {
        if (isDismissed(dlg)) return "dialog " + std::to_string(st.dlg) + " closed while waiting";
        HWND ctl = WinWindowFromID(dlg, st.ctl);
        if (!ctl)
            return "dialog " + std::to_string(st.dlg) + " has no control " + std::to_string(st.ctl);
        std::string why = expectation(ctl, st);
        if (why.empty()) return {};
        const LONG next = nextTimerDue();
        if (next < 0) return why + " (no timer runs that could change it)";
        if (std::chrono::steady_clock::now() >= until)
            return why + " after waiting " + std::to_string(kWaitLimit.count()) + " s";
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<LONG>(next, 20)));
        runDueTimers();
        presenter().scriptStepDone();
    }
}

/* Runs one step; returns why it failed, or empty. */
std::string perform(const Step &st) {
    if (st.verb == Verb::Snapshot && st.screen) return presenter().snapshot(0, st.text);
    HWND dlg = dialogById(st.dlg);
    if (!dlg) return "dialog " + std::to_string(st.dlg) + " is not open";
    if (st.verb == Verb::Escape) return escape(dlg);
    if (st.verb == Verb::Help) {
        HWND focus = st.ctl ? WinWindowFromID(dlg, st.ctl) : 0;
        if (st.ctl && (!focus || st.ctl == FID_TITLEBAR))
            return "dialog " + std::to_string(st.dlg) + " has no control " + std::to_string(st.ctl);
        return help(dlg, focus);
    }
    if (st.verb == Verb::Snapshot) return presenter().snapshot(dlg, st.text);
    HWND ctl = WinWindowFromID(dlg, st.ctl);
    if (!ctl || st.ctl == FID_TITLEBAR)
        return "dialog " + std::to_string(st.dlg) + " has no control " + std::to_string(st.ctl);
    switch (st.verb) {
    case Verb::Click:
        return click(ctl);
    case Verb::Text: {
        // Typed as a person types: a character the dialog's code page
        // cannot hold is refused, never stored as something else.
        std::string bytes, why;
        if (!textFromUtf8(st.text, state(ctl).codepage, bytes, &why)) return "the text has " + why;
        return type(ctl, bytes);
    }
    case Verb::Expect:
        return expectation(ctl, st);
    case Verb::Select:
        return selectItem(ctl, static_cast<LONG>(st.number) - 1);
    case Verb::Enter:
        return enterItem(ctl);
    case Verb::Wait:
        return waitFor(dlg, st);
    default:
        return {};
    }
}

void fail(Script &s, std::string message) {
    if (s.error.empty()) s.error = std::move(message);
    dismissAllDialogs();
}

} // namespace

bool scriptLoaded() {
    if (!current() && !envTried) {
        envTried = true;
        if (const char *path = std::getenv("QUELT_SCRIPT"); path && *path) PmLoadScript(path);
    }
    return current().has_value();
}

void scriptRun(HWND dlg) {
    Script &s = *current();
    while (!isDismissed(dlg)) {
        if (!s.error.empty()) return fail(s, s.error);
        if (s.next >= s.steps.size()) {
            std::string open;
            for (HWND d : openDialogs()) {
                open += ' ';
                open += std::to_string(state(d).templateId);
            }
            return fail(s, where(s, s.lastLine) +
                               "the script ends while dialogs are still open:" + open);
        }
        // The step may open a nested run that takes later lines.
        size_t i = s.next++;
        std::string why = perform(s.steps[i]);
        presenter().scriptStepDone();
        if (!why.empty()) return fail(s, where(s, s.steps[i].line) + why);
    }
}

} // namespace pmwin

using namespace pmwin;

// The longest script file read.
constexpr size_t kScriptMax = size_t(16) << 20;

extern "C" {

BOOL PmLoadScript(PCSZ path) {
    envTried = true;
    if (!path) return FALSE;
    std::ifstream in(path, std::ios::binary);
    std::string text;
    // A directory opens as a stream but reads as nothing: say what it is.
    struct stat st {};
    int why = stat(path, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    // Scripts are short texts: a device or a huge file is refused once it
    // passes kScriptMax instead of being read into memory without end.
    bool tooLong = false;
    if (in && why == 0) {
        char buf[65536];
        while (in.read(buf, sizeof buf) || in.gcount() > 0) {
            text.append(buf, size_t(in.gcount()));
            if (text.size() > kScriptMax) {
                tooLong = true;
                break;
            }
        }
        if (in.bad())
            why = EIO;
        else
            in.clear();
    }
    if (!in || why != 0 || tooLong) {
        current().reset();
        Script s;
        s.name = path;
        s.error =
            std::string(path) + ": cannot read the script" +
            (why != 0  ? std::string(": ") + std::strerror(why)
             : tooLong ? std::string(": longer than ") + std::to_string(kScriptMax >> 20) + " MiB"
                       : std::string());
        loadError() = s.error;
        current() = std::move(s);
        return FALSE;
    }
    return load(path, text);
}

BOOL PmLoadScriptText(PCSZ name, PCSZ text) {
    envTried = true;
    return load(name ? name : "script", text ? text : "");
}

PCSZ PmScriptError(void) {
    if (!current()) return loadError().empty() ? nullptr : loadError().c_str();
    return current()->error.empty() ? nullptr : current()->error.c_str();
}

PCSZ PmScriptName(void) {
    return scriptLoaded() ? current()->name.c_str() : nullptr;
}

BOOL PmEndScript(void) {
    if (!current()) return loadError().empty();
    Script &s = *current();
    if (s.error.empty() && s.next < s.steps.size())
        s.error = where(s, s.steps[s.next].line) + "no dialog took this line (dialog " +
                  std::to_string(s.steps[s.next].dlg) + " is not open)";
    bool ok = s.error.empty();
    loadError() = s.error;
    current().reset();
    return ok;
}
}
