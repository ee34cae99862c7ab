/*
 * resources.h - resource scripts (docs/resources.md) read into plain data:
 * dialog templates, the string table, help tables and help panels. Reading is apart from
 * window creation: a malformed script is refused as a whole, with the line
 * and what was expected, before any window exists.
 */
#ifndef PMWIN_RESOURCES_H
#define PMWIN_RESOURCES_H

#include "presenter.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pmwin {

struct HelpItem {
    ULONG window = 0, subtable = 0, panel = 0;
};

/* A help panel: its title, its text (lines joined by '\n'), and where the
 * parts about single controls begin (control id, offset of the line). */
struct HelpPanel {
    std::string title;
    std::string text;
    std::vector<std::pair<ULONG, LONG>> anchors;
};

struct Resources {
    std::map<ULONG, DialogTemplate> dialogs;
    std::map<ULONG, std::string> strings;
    std::map<ULONG, std::vector<HelpItem>> helpTables;
    std::map<ULONG, std::vector<std::pair<ULONG, ULONG>>> helpSubtables;
    std::map<ULONG, HelpPanel> helpPanels;
};

/* false, and error "line N: what", when the script is malformed. */
bool parseResources(std::string_view text, Resources &out, std::string &error);

/* The resources of a registered module, or null. */
const Resources *moduleResources(HMODULE hmod);

} // namespace pmwin

#endif
