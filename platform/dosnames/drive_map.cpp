// drive_map.cpp - a DOS session's drive map (see drive_map.h).
#include "drive_map.h"

namespace dosnames {

namespace {

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isLetter(char c) {
    c = upper(c);
    return c >= 'A' && c <= 'Z';
}

// Returns false so that a caller can report and leave in one statement. `problem` may be null, and
// the stored entry is a view into the parsed text.
bool fail(MapProblem *problem, MapFault fault, char drive, std::string_view entry) {
    if (problem) *problem = MapProblem{fault, drive, entry};
    return false;
}

// The next ';'-separated entry of `list`, which loses it.
std::string_view nextEntry(std::string_view &list) {
    // Without a ';' the position is npos: substr then takes the whole rest and the list becomes
    // empty, which ends the caller's loop.
    size_t semi = list.find(';');
    std::string_view entry = list.substr(0, semi);
    list = semi == std::string_view::npos ? std::string_view() : list.substr(semi + 1);
    return entry;
}

} // namespace

bool parse_drive_map(std::string_view text, DriveMap &map, MapProblem *problem) {
    map = DriveMap{};
    while (!text.empty()) {
        std::string_view entry = nextEntry(text);
        if (entry.empty()) continue;
        // The size test comes first, so the two index reads stay in range. It also refuses "C=",
        // because an empty directory means "no such drive" in the map and would slip past the
        // duplicate test below.
        if (entry.size() < 3 || !isLetter(entry[0]) || entry[1] != '=')
            return fail(problem, MapFault::NotAnEntry, 0, entry);
        char drive = upper(entry[0]);
        if (drive == SESSION_DRIVE || drive == EMULATOR_DRIVE)
            return fail(problem, MapFault::Reserved, drive, entry);
        std::string_view &dir = map.dir[drive - 'A'];
        if (!dir.empty()) return fail(problem, MapFault::Twice, drive, entry);
        // A view, not a copy: the text must outlive the map.
        dir = entry.substr(2);
    }
    return true;
}

std::string describe(const MapProblem &problem, std::string_view label) {
    std::string line(label);
    line += ": ";
    // For NotAnEntry the letter is 0, and that case leaves this string out of its message.
    std::string drive = std::string(1, problem.drive) + ":";
    switch (problem.fault) {
    case MapFault::None:
        return line + "a usable drive map";
    case MapFault::NotAnEntry:
        return line + "\"" + std::string(problem.entry) +
               "\" is not a drive LETTER=DIRECTORY (as in C=.;E=/opt/c600)";
    case MapFault::Reserved:
        return line + "drive " + drive +
               (problem.drive == SESSION_DRIVE ? " is the session's own" : " is DOSBox's own") +
               " and cannot be named";
    case MapFault::Twice:
        return line + "drive " + drive + " is named twice";
    }
    return line;
}

std::string SessionDrives::text() const {
    std::string t;
    for (int i = 0; i < DRIVES; ++i) {
        if (dir[i].empty()) continue;
        if (!t.empty()) t += ';';
        t += static_cast<char>('A' + i);
        t += '=';
        t += dir[i];
    }
    return t;
}

bool session_drive_map(const char *drives, std::string_view drives_label, const char *dos_path,
                       SessionDrives &out, std::string &error) {
    out = SessionDrives{};
    DriveMap named;
    MapProblem problem;
    // A null pointer becomes "" here because a string_view cannot be built from null.
    if (!parse_drive_map(drives ? drives : "", named, &problem)) {
        error = describe(problem, drives_label);
        return false;
    }
    // Named drives are entered before any PATH directory gets a letter, so the search below sees
    // which letters are taken.
    for (int i = 0; i < DRIVES; ++i) {
        if (named.dir[i].empty()) continue;
        out.dir[i] = named.dir[i];
        out.origin[i] =
            std::string(drives_label) + ": " + static_cast<char>('A' + i) + "=" + out.dir[i];
    }
    if (out.dir['C' - 'A'].empty()) {
        out.dir['C' - 'A'] = ".";
        out.origin['C' - 'A'] = "the current directory";
    }

    std::string_view list = dos_path ? dos_path : "";
    char next = 'D';
    while (!list.empty()) {
        std::string entry(nextEntry(list));
        if (entry.empty()) continue;
        if (entry.find_first_of("%<>|\"\r\n") != std::string::npos) {
            error = "VMGATE_DOS_PATH: " + entry + " cannot stand on a DOS PATH";
            return false;
        }
        // Only an absolute host path needs a drive letter; other entries, such as "E:\BIN", go
        // onto the PATH as written.
        if (entry[0] == '/') {
            // With E: named, "/a;/b" gets D: and then F:. The bound is tested first, which keeps
            // the index inside the array.
            while (next < EMULATOR_DRIVE && (next == SESSION_DRIVE || !out.dir[next - 'A'].empty()))
                ++next;
            if (next >= EMULATOR_DRIVE) {
                error = "VMGATE_DOS_PATH: " + entry + ": no drive letter left";
                return false;
            }
            out.dir[next - 'A'] = entry;
            out.origin[next - 'A'] = "VMGATE_DOS_PATH: " + entry;
            // The letter moves on after use, so a directory listed twice takes two letters.
            entry = std::string(1, next++) + ":\\";
        }
        out.path += entry + ";";
    }
    // DOS searches its PATH from left to right, so the listed entries come before DOSBox's own
    // tools.
    out.path += "Z:\\";
    if (out.path.size() <= DOS_PATH_MAX) return true;
    error = "VMGATE_DOS_PATH: the DOS PATH would be " + std::to_string(out.path.size()) +
            " characters long; DOSBox holds at most " + std::to_string(DOS_PATH_MAX);
    return false;
}

} // namespace dosnames
