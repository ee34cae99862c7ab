/*
 * dos_names.h - DOS spellings of file names resolved to the files they name.
 *
 * A DOS session shows host files under other names than their own: either
 * separator ("SRC\MAIN.C", "src/main.c"), a drive letter ("C:\SRC\MAIN.C",
 * through the session's drive map), any letter case, and DOSBox's aliases
 * for names that are no 8.3 names ("LONGFI~1.C" for "longfilename.c"). A
 * DOS program names each file the way it opened it; these routines find the
 * host file such a name opens, as the DOS session did.
 *
 * Nothing here allocates: directories are read into buffers on the stack,
 * so the library's parser can use them.
 */
#pragma once

#include "drive_map.h"

#include <cstddef>
#include <cstring>
#include <string_view>

namespace dosnames {

// Longest DOSBox short name: 8 + '.' + 3.
constexpr size_t SHORT_NAME_MAX = 12;

// Entries of one directory whose short names DOSBox works out; a directory
// with more entries than this resolves no alias (exact and letter-case
// matches still work).
constexpr size_t ALIAS_DIR_MAX = 4096;

// DOSBox's short names for the entries of the directory `dir`, in the order
// the host gives them (DOSBox reads a directory once, in that order, and the
// order decides which long name gets ~1): calls see(name, shortName) for
// each entry, "." and ".." left out. False when the directory cannot be
// read or holds more than ALIAS_DIR_MAX entries.
bool dosbox_short_names(const char *dir,
                        void (*see)(void *context, const char *name, const char *shortName),
                        void *context);

// The entries of the directories read last, kept for the next lookups of
// one caller that takes the file system not to change meanwhile (the
// parser, within one call): a log names the same few directories again and
// again. Fixed buffers; a directory whose names do not fit is read each
// time.
class DirCache {
  public:
    // Calls see(name) for each entry of `dir` ("." and ".." left out), in
    // the order the host gives them, until it returns true; false when the
    // directory cannot be read or does not fit.
    template <class See> bool each(const char *dir, See see);

  private:
    static constexpr size_t kDirs = 4;
    static constexpr size_t kBytes = 32768;
    struct Dir {
        char path[4096];
        char names[kBytes]; // NUL-terminated names, one after the other
        size_t used = 0;
        bool valid = false;
    };
    const Dir *load(const char *dir);
    Dir dirs_[kDirs];
    size_t next_ = 0; // the one replaced next
};

// Resolves `name` as a DOS session opens it, for a file (not a directory):
//   - "\" and "/" both separate; "." and ".." as in DOS (".." stops at a
//     drive's root);
//   - "X:" in front goes through `map`; C: is the current directory unless
//     the map names it; a drive the map does not name resolves nothing. A
//     name without a drive counts from C: (the session runs there), one that
//     starts with a separator from C:'s root, which is the same;
//   - each part: the entry of exactly that name; else the one entry whose
//     name matches ignoring (ASCII) letter case, none when two or more do;
//     else the entry DOSBox gives that name as its alias (NAME~N.EXT).
// Writes the host path that opens the file to `out` (`outSize` bytes, NUL
// included): relative to the current directory when the drive's directory
// is, "/" between parts. False when the name resolves to no regular file
// or the path does not fit.
bool resolve_dos_name(std::string_view name, const DriveMap &map, char *out, size_t outSize,
                      DirCache *cache = nullptr);

template <class See> bool DirCache::each(const char *dir, See see) {
    const Dir *d = load(dir);
    if (!d) return false;
    for (size_t at = 0; at < d->used;) {
        const char *name = d->names + at;
        if (see(name)) return true;
        at += std::strlen(name) + 1;
    }
    return true;
}

} // namespace dosnames
