// resources.cpp - the resource-script reader and the module registry.
//
// The script is line-oriented text after the C preprocessor (docs/
// resources.md): STRINGTABLE, DLGTEMPLATE/DIALOG/CONTROL, HELPTABLE,
// HELPSUBTABLE and HELPPANEL blocks between BEGIN and END. Names of kinds and styles come
// from the tables below, so an unknown name is refused, never guessed.
#include "resources.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace pmwin {
namespace {

struct NamedKind {
    const char *name;
    ControlKind kind;
};
// Script names are matched exactly, case included, and the parser's control() refuses a kind that
// has no row here. A new control kind can be used in scripts once it has its row.
constexpr NamedKind kKinds[] = {
    {"PUSHBUTTON", ControlKind::PushButton},
    {"CHECKBOX", ControlKind::CheckBox},
    {"AUTOCHECKBOX", ControlKind::AutoCheckBox},
    {"RADIOBUTTON", ControlKind::RadioButton},
    {"AUTORADIOBUTTON", ControlKind::AutoRadioButton},
    {"GROUPBOX", ControlKind::GroupBox},
    {"LTEXT", ControlKind::Label},
    {"ENTRYFIELD", ControlKind::EntryField},
    {"MLE", ControlKind::Editor},
    {"LISTBOX", ControlKind::ListBox},
};

struct NamedStyle {
    const char *name;
    ULONG bits;
};
// One table serves both dialogs and controls, so Line::styles() does not check whether a style
// suits the item it is written on. Bits without a name here can still be given as a number.
constexpr NamedStyle kStyles[] = {
    {"WS_VISIBLE", WS_VISIBLE},
    {"WS_DISABLED", WS_DISABLED},
    {"WS_GROUP", WS_GROUP},
    {"WS_TABSTOP", WS_TABSTOP},
    {"FCF_TITLEBAR", FCF_TITLEBAR},
    {"FCF_SYSMENU", FCF_SYSMENU},
    {"FCF_SIZEBORDER", FCF_SIZEBORDER},
    {"FCF_MINBUTTON", FCF_MINBUTTON},
    {"FCF_DLGBORDER", FCF_DLGBORDER},
    {"FS_DLGBORDER", FS_DLGBORDER},
    {"BS_DEFAULT", BS_DEFAULT},
    {"BS_HELP", BS_HELP},
    {"ES_AUTOSCROLL", ES_AUTOSCROLL},
    {"ES_MARGIN", ES_MARGIN},
    {"MLS_WORDWRAP", MLS_WORDWRAP},
    {"MLS_BORDER", MLS_BORDER},
    {"MLS_VSCROLL", MLS_VSCROLL},
    {"MLS_HSCROLL", MLS_HSCROLL},
    {"MLS_READONLY", MLS_READONLY},
    {"PMS_FOLLOWRIGHT", PMS_FOLLOWRIGHT},
    {"PMS_FOLLOWBOTTOM", PMS_FOLLOWBOTTOM},
    {"PMS_GROWWIDTH", PMS_GROWWIDTH},
    {"PMS_GROWHEIGHT", PMS_GROWHEIGHT},
};

// End is not stored in a line's token list. It is the kind of the placeholder that peek() returns
// past the last token.
enum class Tok { Word, Number, String, Comma, Bar, End };
// For a number, text keeps the spelling from the script, so an error can quote 0x1F as it was
// written. The other kinds leave number at 0.
struct Token {
    Tok kind = Tok::End;
    std::string text;
    LONG number = 0;
};

// One line's tokens; a reader that reports what it expected.
class Line {
  public:
    // The whole line is split here, so a bad character is already recorded before anyone asks for
    // a token. Callers test ok() first, because a broken line still holds the tokens read before
    // the error.
    Line(std::string_view s, size_t lineNo) : lineNo_(lineNo) { tokenize(s); }
    bool ok() const { return error_.empty(); }
    const std::string &error() const { return error_; }
    bool atEnd() const { return pos_ >= toks_.size(); }
    bool empty() const { return toks_.empty(); }
    // Past the end this gives a shared End token instead of indexing the vector. The readers below
    // can therefore test the kind without a bounds check, and advance pos_ only after a real token
    // matched.
    const Token &peek() const {
        static const Token end;
        return atEnd() ? end : toks_[pos_];
    }
    // A mismatch records no error and consumes nothing, so a caller can try one keyword after
    // another on the same token. The readers that return an optional do record what they expected.
    bool word(const char *w) {
        if (peek().kind == Tok::Word && peek().text == w) return ++pos_, true;
        return false;
    }
    std::optional<std::string> anyWord() {
        if (peek().kind != Tok::Word) return fail("a name"), std::nullopt;
        return toks_[pos_++].text;
    }
    std::optional<LONG> number() {
        if (peek().kind != Tok::Number) return fail("a number"), std::nullopt;
        return toks_[pos_++].number;
    }
    std::optional<std::string> string() {
        if (peek().kind != Tok::String) return fail("a quoted text"), std::nullopt;
        return toks_[pos_++].text;
    }
    std::optional<LONG> commaNumber() {
        if (!comma()) return std::nullopt;
        return number();
    }
    bool comma() {
        if (peek().kind == Tok::Comma) return ++pos_, true;
        return fail("','"), false;
    }
    bool optionalComma() {
        if (peek().kind == Tok::Comma) return ++pos_, true;
        return false;
    }
    // NAME | NAME | ... (or 0)
    std::optional<ULONG> styles() {
        ULONG bits = 0;
        do {
            if (peek().kind == Tok::Number) {
                // A number stands for raw style bits and is ORed in like a name. The continue
                // jumps to the bar() test in the loop condition, so "WS_VISIBLE | 0x4" and "0x4 |
                // WS_VISIBLE" give the same result.
                bits |= static_cast<ULONG>(toks_[pos_++].number);
                continue;
            }
            auto w = anyWord();
            if (!w) return std::nullopt;
            const NamedStyle *found = nullptr;
            for (const auto &s : kStyles)
                if (*w == s.name) found = &s;
            // The word is passed along because anyWord() has already stepped over it. Without it
            // the message would show the token after the unknown name.
            if (!found) return fail("a style name", *w), std::nullopt;
            bits |= found->bits;
        } while (bar());
        return bits;
    }
    bool end() {
        if (atEnd()) return true;
        return fail("the end of the line"), false;
    }
    void fail(const char *what, const std::string &got = {}) {
        if (!error_.empty()) return;
        std::string seen = !got.empty() ? got : atEnd() ? "the end of the line" : describe(peek());
        error_ = "line " + std::to_string(lineNo_) + ": expected " + what + ", found " + seen;
    }

  private:
    bool bar() {
        if (peek().kind == Tok::Bar) return ++pos_, true;
        return false;
    }
    static std::string describe(const Token &t) {
        switch (t.kind) {
        case Tok::String:
            return "\"" + t.text + "\"";
        case Tok::Comma:
            return "','";
        case Tok::Bar:
            return "'|'";
        default:
            return t.text;
        }
    }
    // Splits the line from left to right and stops at the first error, leaving error_ set.
    // Comments are recognized only between tokens, so "a//b" inside quotes stays text, while a
    // single slash outside quotes is an unexpected character.
    void tokenize(std::string_view s) {
        size_t i = 0;
        while (i < s.size()) {
            char c = s[i];
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++i;
            } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
                break;
            } else if (c == ',' || c == '|') {
                toks_.push_back({c == ',' ? Tok::Comma : Tok::Bar, std::string(1, c), 0});
                ++i;
            } else if (c == '"') {
                std::string text;
                ++i;
                bool closed = false;
                while (i < s.size()) {
                    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '"' || s[i + 1] == '\\')) {
                        text += s[i + 1];
                        i += 2;
                    } else if (s[i] == '"') {
                        closed = true;
                        ++i;
                        break;
                    } else {
                        text += s[i++];
                    }
                }
                if (!closed) {
                    error_ = "line " + std::to_string(lineNo_) + ": unterminated text";
                    return;
                }
                toks_.push_back({Tok::String, text, 0});
            } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                       (c == '-' && i + 1 < s.size() &&
                        std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
                // The scan takes letters too, which lets 0x1F through as one token and makes 12ab
                // one bad number instead of a number followed by a word.
                size_t j = i + 1;
                while (j < s.size() && std::isalnum(static_cast<unsigned char>(s[j])))
                    ++j;
                std::string t(s.substr(i, j - i));
                char *endp = nullptr;
                errno = 0;
                // Base 0 lets the prefix choose the base: 0x10 is 16, 010 is 8 and 10 is ten.
                // errno is cleared beforehand because strtol sets it on overflow but does not
                // reset it on success.
                long v = std::strtol(t.c_str(), &endp, 0);
                // A LONG holds it, or a ULONG (style bits); wider would wrap into another value.
                if (*endp != '\0' || errno == ERANGE || v < INT32_MIN ||
                    v > static_cast<long>(UINT32_MAX)) {
                    error_ = "line " + std::to_string(lineNo_) + ": bad number " + t;
                    return;
                }
                // A value such as 0xFFFFFFFF passes the check above, and the casts to ULONG in
                // styles() and in the id readers give its bits back unchanged.
                toks_.push_back({Tok::Number, t, static_cast<LONG>(v)});
                i = j;
            } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
                size_t j = i + 1;
                while (j < s.size() &&
                       (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_'))
                    ++j;
                toks_.push_back({Tok::Word, std::string(s.substr(i, j - i)), 0});
                i = j;
            } else {
                error_ = "line " + std::to_string(lineNo_) + ": unexpected character '" +
                         std::string(1, c) + "'";
                return;
            }
        }
    }

    size_t lineNo_;
    std::vector<Token> toks_;
    size_t pos_ = 0;
    std::string error_;
};

// Cuts the script into tokenized lines up front and hands them out in order. A line's error comes
// to light only when next() returns that line, so errors are reported in script order.
class Reader {
  public:
    explicit Reader(std::string_view text) {
        size_t start = 0, n = 1;
        // The test is <= so that an empty script, or the empty rest after a final newline, still
        // makes one pass. That pass finds no newline and leaves the loop.
        while (start <= text.size()) {
            size_t nl = text.find('\n', start);
            std::string_view l = text.substr(start, nl == std::string_view::npos ? nl : nl - start);
            // Preprocessor line markers and directives left in the text.
            size_t first = l.find_first_not_of(" \t\r");
            if (first == std::string_view::npos || l[first] != '#') lines_.emplace_back(l, n);
            if (nl == std::string_view::npos) break;
            start = nl + 1;
            // Skipped # lines are counted as well, so line numbers in messages are positions in
            // the text passed in, whatever the line markers say.
            ++n;
        }
    }
    // Next non-empty line, or null at the end.
    Line *next() {
        while (at_ < lines_.size()) {
            Line &l = lines_[at_++];
            // A line whose first character is bad has no tokens but must still be returned, or its
            // error would be lost. The pointer stays good while later lines are read, since lines_
            // does not grow after construction.
            if (!l.ok() || !l.empty()) return &l;
        }
        return nullptr;
    }

  private:
    std::vector<Line> lines_;
    size_t at_ = 0;
};

// Recursive descent over the lines: run() picks a handler by the first word, the handler reads the
// rest of that header line, and block() feeds the lines between BEGIN and END to a callback.
// Errors start in a Line and are copied here by failLine(). Each step returns false on failure,
// which ends the whole parse. Results go straight into out, so after a failure it may be partly
// filled until parseResources() clears it.
struct Parser {
    Reader reader;
    Resources &out;
    std::string error;

    // Returns false so that callers can report and leave in one statement. The first message wins.
    bool fail(const std::string &e) {
        if (error.empty()) error = e;
        return false;
    }
    bool failLine(Line &l) { return fail(l.error()); }

    // The word must stand alone on the next non-empty line, so BEGIN cannot share a line with the
    // header before it or the first item after it.
    bool expectWord(const char *w) {
        Line *l = reader.next();
        if (!l) return fail(std::string("expected ") + w + " before the end of the script");
        if (!l->ok()) return failLine(*l);
        if (!l->word(w)) return l->fail(w), failLine(*l);
        return l->end() || failLine(*l);
    }

    // Lines up to END; body(line) reads one.
    template <class F> bool block(F body) {
        if (!expectWord("BEGIN")) return false;
        for (;;) {
            Line *l = reader.next();
            if (!l) return fail("expected END before the end of the script");
            if (!l->ok()) return failLine(*l);
            if (l->word("END")) return l->end() || failLine(*l);
            if (!body(*l)) return failLine(*l);
        }
    }

    bool stringTable() {
        return block([&](Line &l) {
            auto id = l.number();
            if (!id || !l.comma()) return false;
            auto text = l.string();
            if (!text || !l.end()) return false;
            // The strings of all STRINGTABLE blocks share one map, so an id may not repeat in
            // another block either.
            if (!out.strings.emplace(static_cast<ULONG>(*id), *text).second)
                return l.fail("a string id not used before", std::to_string(*id)), false;
            return true;
        });
    }

    // Reads a line such as: CONTROL 101, PUSHBUTTON, "OK", 10, 5, 40, 14, WS_TABSTOP | BS_DEFAULT.
    // The styles with their comma may be left out. The control joins the dialog only after the
    // whole line was accepted.
    bool control(Line &l, DialogTemplate &d) {
        if (!l.word("CONTROL")) return l.fail("CONTROL or END"), false;
        ControlTemplate c;
        auto id = l.number();
        if (!id || !l.comma()) return false;
        c.id = static_cast<ULONG>(*id);
        auto kind = l.anyWord();
        if (!kind) return false;
        const NamedKind *found = nullptr;
        for (const auto &k : kKinds)
            if (*kind == k.name) found = &k;
        if (!found) return l.fail("a control kind", *kind), false;
        c.kind = found->kind;
        if (!l.comma()) return false;
        auto text = l.string();
        if (!text) return false;
        c.text = *text;
        LONG *pos[] = {&c.x, &c.y, &c.cx, &c.cy};
        for (LONG *p : pos) {
            auto v = l.commaNumber();
            if (!v) return false;
            *p = *v;
        }
        if (l.optionalComma()) {
            auto st = l.styles();
            if (!st) return false;
            c.style = *st;
        }
        if (!l.end()) return false;
        // Id 0 may be used by several controls in a dialog; every other id must be unique there.
        // Different dialogs may use the same ids.
        if (c.id != 0)
            for (const auto &other : d.controls)
                if (other.id == c.id)
                    return l.fail("a control id not used before in this dialog",
                                  std::to_string(c.id)),
                           false;
        d.controls.push_back(std::move(c));
        return true;
    }

    // Two header lines come before the block: DLGTEMPLATE id, with an optional CODEPAGE number and
    // no comma, then DIALOG with the title, four numbers and optional styles. run() has already
    // consumed the word DLGTEMPLATE.
    bool dialog(Line &head) {
        DialogTemplate d;
        auto id = head.number();
        if (!id) return failLine(head);
        d.id = static_cast<ULONG>(*id);
        if (head.word("CODEPAGE")) {
            auto cp = head.number();
            if (!cp) return failLine(head);
            d.codepage = static_cast<USHORT>(*cp);
        }
        if (!head.end()) return failLine(head);
        Line *l = reader.next();
        if (!l) return fail("expected DIALOG before the end of the script");
        if (!l->ok()) return failLine(*l);
        if (!l->word("DIALOG")) return l->fail("DIALOG"), failLine(*l);
        auto title = l->string();
        if (!title) return failLine(*l);
        d.title = *title;
        LONG *pos[] = {&d.x, &d.y, &d.cx, &d.cy};
        for (LONG *p : pos) {
            auto v = l->commaNumber();
            if (!v) return failLine(*l);
            *p = *v;
        }
        if (l->optionalComma()) {
            auto st = l->styles();
            if (!st) return failLine(*l);
            d.style = *st;
        }
        if (!l->end()) return failLine(*l);
        if (!block([&](Line &c) { return control(c, d); })) return false;
        // The template is stored only when complete. The message below uses *id because d has been
        // moved from by then.
        if (!out.dialogs.emplace(d.id, std::move(d)).second)
            return fail("dialog template " + std::to_string(*id) + " is defined twice");
        return true;
    }

    bool helpTable(Line &head) {
        auto id = head.number();
        if (!id || !head.end()) return failLine(head);
        // The entry is created on first use and filled in place, so a second HELPTABLE with the
        // same id adds to the first. Dialogs and help panels refuse a repeated id instead.
        auto &items = out.helpTables[static_cast<ULONG>(*id)];
        return block([&](Line &l) {
            if (!l.word("HELPITEM")) return l.fail("HELPITEM or END"), false;
            auto w = l.number();
            // Each read is skipped once an earlier one failed, so testing p alone covers all three
            // numbers.
            auto s = w ? l.commaNumber() : std::nullopt;
            auto p = s ? l.commaNumber() : std::nullopt;
            if (!p || !l.end()) return false;
            items.push_back(
                {static_cast<ULONG>(*w), static_cast<ULONG>(*s), static_cast<ULONG>(*p)});
            return true;
        });
    }

    bool helpSubtable(Line &head) {
        auto id = head.number();
        if (!id || !head.end()) return failLine(head);
        // As with help tables, a repeated id extends the existing list.
        auto &items = out.helpSubtables[static_cast<ULONG>(*id)];
        return block([&](Line &l) {
            if (!l.word("HELPSUBITEM")) return l.fail("HELPSUBITEM or END"), false;
            auto a = l.number();
            auto b = a ? l.commaNumber() : std::nullopt;
            if (!b || !l.end()) return false;
            items.emplace_back(static_cast<ULONG>(*a), static_cast<ULONG>(*b));
            return true;
        });
    }

    bool helpPanel(Line &head) {
        auto id = head.number();
        auto title = id && head.comma() ? head.string() : std::nullopt;
        if (!title || !head.end()) return failLine(head);
        HelpPanel panel{*title, {}, {}};
        // Tells whether a text line was read yet. An empty panel.text cannot tell, since the first
        // line may be "" and the second still needs its newline.
        bool first = true;
        if (!block([&](Line &l) {
                // ANCHOR id, id ...: the next line is where those controls' part begins.
                if (l.word("ANCHOR")) {
                    // The offset at which the next text line will begin, counting the newline put
                    // before it. After the one line "ab" the size is 2 and the next line starts at
                    // 3; before any line it is 0.
                    const LONG at = first ? 0 : static_cast<LONG>(panel.text.size()) + 1;
                    // Every id on the line gets the same offset, so several controls can share one
                    // part of the panel.
                    do {
                        auto ctl = l.number();
                        if (!ctl) return false;
                        panel.anchors.emplace_back(static_cast<ULONG>(*ctl), at);
                    } while (l.optionalComma());
                    return l.end();
                }
                auto text = l.string();
                if (!text || !l.end()) return false;
                panel.text += (first ? "" : "\n") + *text;
                first = false;
                return true;
            }))
            return false;
        if (!out.helpPanels.emplace(static_cast<ULONG>(*id), std::move(panel)).second)
            return fail("help panel " + std::to_string(*id) + " is defined twice");
        return true;
    }

    bool run() {
        // A script without any blocks is accepted and gives empty resources. word() consumes the
        // keyword it matches, so each handler starts at what follows it.
        while (Line *l = reader.next()) {
            if (!l->ok()) return failLine(*l);
            bool ok;
            if (l->word("STRINGTABLE"))
                ok = (l->end() || failLine(*l)) && stringTable();
            else if (l->word("DLGTEMPLATE"))
                ok = dialog(*l);
            else if (l->word("HELPTABLE"))
                ok = helpTable(*l);
            else if (l->word("HELPSUBTABLE"))
                ok = helpSubtable(*l);
            else if (l->word("HELPPANEL"))
                ok = helpPanel(*l);
            else {
                l->fail("STRINGTABLE, DLGTEMPLATE, HELPTABLE, HELPSUBTABLE or HELPPANEL");
                ok = failLine(*l);
            }
            if (!ok) return false;
        }
        return true;
    }
};

struct Module {
    const char *pointer;
    std::string text;
    Resources res;
};

// Handles are positions in this list plus one, so entries must not be removed or reordered.
// Holding each module by pointer keeps its Resources at a fixed address while the list grows,
// which the pointers given out by moduleResources() rely on.
std::vector<std::unique_ptr<Module>> &modules() {
    static std::vector<std::unique_ptr<Module>> m;
    return m;
}

} // namespace

// Whatever out held is dropped first, and on failure it is left empty, not half filled. error is
// written only on failure. The tokens are copies, so the result of the split does not refer back
// to text.
bool parseResources(std::string_view text, Resources &out, std::string &error) {
    out = Resources{};
    Parser p{Reader(text), out, {}};
    if (p.run()) return true;
    error = p.error;
    out = Resources{};
    return false;
}

const Resources *moduleResources(HMODULE hmod) {
    auto &m = modules();
    // Handle 1 is the first entry. Zero is refused before 1 is subtracted for the index.
    if (hmod == 0 || hmod > m.size()) return nullptr;
    return &m[hmod - 1]->res;
}

} // namespace pmwin

extern "C" {

// Returns the script's handle, or 0 for a null script, a full registry or a script that does not
// parse.
HMODULE PmRegisterResources(const char *script, size_t length) {
    using namespace pmwin;
    if (!script) return 0;
    auto &m = modules();
    std::string_view text(script, length);
    // Registering the same script again gives its existing handle without parsing. A match on the
    // pointer alone settles it; otherwise equal text does. This comes before the limit test, so
    // known scripts are still found when the registry is full.
    for (size_t i = 0; i < m.size(); ++i)
        if (m[i]->pointer == script || m[i]->text == text) return static_cast<HMODULE>(i + 1);
    if (m.size() >= 0xFFFF) return 0;
    auto mod = std::make_unique<Module>();
    mod->pointer = script;
    mod->text = std::string(text);
    std::string error;
    // Parsing comes before the push, so a script with an error takes no handle, and registering it
    // again repeats the parse and the message.
    if (!parseResources(mod->text, mod->res, error)) {
        std::fprintf(stderr, "pmwin: resource script, %s\n", error.c_str());
        return 0;
    }
    m.push_back(std::move(mod));
    return static_cast<HMODULE>(m.size());
}

LONG WinLoadString(HAB, HMODULE hmod, ULONG id, LONG cchMax, PSZ buf) {
    if (!buf || cchMax <= 0) return 0;
    // The buffer is made an empty string before the lookups, so callers can use it even when the
    // module or the id is unknown.
    buf[0] = '\0';
    const pmwin::Resources *r = pmwin::moduleResources(hmod);
    if (!r) return 0;
    auto it = r->strings.find(id);
    if (it == r->strings.end()) return 0;
    // One place is kept for the terminator: with cchMax 5, "Cancel" is cut to "Canc" and 4 is
    // returned. The test for cchMax above keeps the subtraction from going negative before the
    // cast. A return of 0 can also mean a stored empty string or a cchMax of 1.
    size_t n = std::min(it->second.size(), static_cast<size_t>(cchMax - 1));
    std::memcpy(buf, it->second.data(), n);
    buf[n] = '\0';
    return static_cast<LONG>(n);
}
}
