/*
 * named_script.h - dialog scripts written with the names of dialogs.rc: a
 * line's dialog and control may be named as the resource script names them
 * (click DLG_CTL ID_CtlDebLine, click DLG_CTL BTN_OK). The script language
 * takes numbers; Numbered() gives the script with each name's number, from
 * ids.h and the generated option_ids.h (script_ids.inc, made by the build).
 */
#ifndef TESTS_NAMED_SCRIPT_H
#define TESTS_NAMED_SCRIPT_H

#include "ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>
#include <string_view>

namespace named_script {

struct Id {
    std::string_view name;
    unsigned long number;
};

inline constexpr Id kIds[] = {
#include "script_ids.inc"
};

/* A word where a dialog or control id stands: a name becomes its number; a
 * number or a word of the language ("help", "screen") stays. */
inline std::string Number(std::string_view word) {
    auto id = std::find_if(std::begin(kIds), std::end(kIds),
                           [word](const Id &i) { return i.name == word; });
    if (id != std::end(kIds)) return std::to_string(id->number);
    if (!word.empty() && std::isupper(static_cast<unsigned char>(word[0])))
        ADD_FAILURE() << "no id is named " << word;
    return std::string(word);
}

/* One line: the verb, the dialog, and the control for the verbs that take
 * one; the rest of the line (a text, a property, a file) as it is. */
inline std::string NumberedLine(std::string_view line) {
    static constexpr std::string_view kVerbs[] = {"click", "text", "expect", "select",  "enter",
                                                  "wait",  "help", "escape", "snapshot"};
    std::string out;
    size_t at = 0;
    // Copies the blanks and the word at `at`; an id becomes its number.
    auto next = [&](bool id) {
        size_t b = line.find_first_not_of(" \t", at);
        if (b == std::string_view::npos) b = line.size();
        size_t e = std::min(line.find_first_of(" \t", b), line.size());
        std::string_view word = line.substr(b, e - b);
        out += line.substr(at, b - at);
        out += id ? Number(word) : std::string(word);
        at = e;
        return word;
    };
    std::string_view verb = next(false);
    if (std::find(std::begin(kVerbs), std::end(kVerbs), verb) == std::end(kVerbs))
        return std::string(line); // a comment, a blank line, or a line the language refuses
    next(true);                   // the dialog
    if (verb != "snapshot" && verb != "escape") next(true); // the control
    out += line.substr(at);
    return out;
}

} // namespace named_script

/* The script with every named dialog and control as its number. */
inline std::string Numbered(std::string_view script) {
    std::string out;
    for (size_t start = 0;;) {
        size_t end = script.find('\n', start);
        out += named_script::NumberedLine(script.substr(start, end - start));
        if (end == std::string_view::npos) return out;
        out += '\n';
        start = end + 1;
    }
}

#endif
