/*
 * drive_map.h - the drive map of a DOS session: which host directory each
 * drive letter stands for.
 *
 * Its text form, as VMGATE_DOS_DRIVES and `quelt errors --drives` take it
 * and as the error-line parser receives it:
 *
 *     LETTER=DIRECTORY;LETTER=DIRECTORY;...      e.g. C=.;E=/opt/c600
 *
 * A letter A to Y other than R (either case); the directory is the rest of
 * the entry up to the next ';' (blanks included; a relative one counts from
 * the current directory). Empty entries are skipped. R: is the session's own
 * drive and Z: DOSBox's, so neither can be named; a letter named twice is
 * refused.
 *
 * A session's whole map (session_drive_map): the drives named, C: the
 * current directory unless named, then each host directory (an absolute
 * path) of VMGATE_DOS_PATH on the next free letter from D:, skipping R:.
 *
 * parse_drive_map allocates nothing (the map points into the text), so the
 * library's parser can use it; the rest is for the programs.
 */
#pragma once

#include <string>
#include <string_view>

namespace dosnames {

constexpr int DRIVES = 26;
constexpr char SESSION_DRIVE = 'R';  // the session's own: VMEXEC.COM, the relay file
constexpr char EMULATOR_DRIVE = 'Z'; // DOSBox's own: COMMAND.COM and its tools

// Drive 'A' + i stands for dir[i]; empty: no such drive.
struct DriveMap {
    std::string_view dir[DRIVES];
};

enum class MapFault { None, NotAnEntry, Reserved, Twice };

// What is wrong with a map's text: the fault, the drive letter (upper case)
// or the entry it is about.
struct MapProblem {
    MapFault fault = MapFault::None;
    char drive = 0;
    std::string_view entry;
};

// Reads a map's text into `map` (cleared first); false and `problem` filled
// in when the text is not a map. `map` then holds nothing usable.
bool parse_drive_map(std::string_view text, DriveMap &map, MapProblem *problem);

// One line saying what is wrong, behind `label` (the variable or option
// that held the text): "VMGATE_DOS_DRIVES: drive E: is named twice".
std::string describe(const MapProblem &problem, std::string_view label);

// A session's drives and its DOS PATH, owning their text.
struct SessionDrives {
    std::string dir[DRIVES];
    std::string origin[DRIVES]; // what named it: "VMGATE_DOS_DRIVES: E=/opt/c600", ...
    std::string path;           // the DOS PATH: the entries of VMGATE_DOS_PATH, then Z:\ .

    // The map's text form, drives in letter order ("C=.;D=/opt/tools").
    std::string text() const;
};

// The DOS PATH DOSBox can hold: its environment has about 1 KiB.
constexpr size_t DOS_PATH_MAX = 1000;

// The whole map of a session from the texts of VMGATE_DOS_DRIVES (`drives`,
// its message label `drives_label`) and VMGATE_DOS_PATH (`dos_path`); null
// or empty texts name nothing. False with one line in `error` when either
// cannot be used: a map that is not one, a PATH entry that cannot stand on a
// DOS PATH (% < > | " or a line break), no drive letter left, a DOS PATH
// longer than DOS_PATH_MAX. Whether the directories can be opened is the
// caller's to find out (vmgate opens them; a parser of old logs need not).
bool session_drive_map(const char *drives, std::string_view drives_label, const char *dos_path,
                       SessionDrives &out, std::string &error);

} // namespace dosnames
