// dos_names.cpp - DOS spellings of file names resolved to host files (see
// dos_names.h).
#include "dos_names.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace dosnames {

namespace {

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool sameIgnoringCase(const char *a, std::string_view b) {
    size_t i = 0;
    for (; a[i] && i < b.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return a[i] == 0 && i == b.size();
}

// The entries of a directory in the order the host gives them, read with
// getdents64 into a buffer of this object's own ("." and ".." left out).
class DirReader {
  public:
    explicit DirReader(const char *path) : fd_(open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~DirReader() {
        if (fd_ >= 0) close(fd_);
    }
    DirReader(const DirReader &) = delete;
    DirReader &operator=(const DirReader &) = delete;

    bool ok() const { return fd_ >= 0 && !failed_; }

    // The next entry's name; null at the end (or on a read error: ok()
    // then says so).
    const char *next() {
        for (;;) {
            if (at_ >= filled_) {
                if (fd_ < 0) return nullptr;
                long n = syscall(SYS_getdents64, fd_, buf_, sizeof buf_);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    failed_ = n < 0;
                    return nullptr;
                }
                filled_ = static_cast<size_t>(n);
                at_ = 0;
            }
            // linux_dirent64: ino (8), off (8), reclen (2), type (1), name
            unsigned short reclen;
            std::memcpy(&reclen, buf_ + at_ + 16, sizeof reclen);
            const char *name = buf_ + at_ + 19;
            at_ += reclen;
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) return name;
        }
    }

  private:
    int fd_;
    bool failed_ = false;
    alignas(8) char buf_[8192];
    size_t filled_ = 0, at_ = 0;
};

// The short names DOSBox gives the entries of one directory, worked out as
// DOSBox does while it reads the directory: each name in upper case with
// its blanks removed; a name that is no 8.3 name (more than 8 characters
// before its first dot, more than 3 after it, or blanks removed), or whose
// 8.3 form another entry already has, becomes the first letters, "~", a
// number and the last extension (LONGFI~1.C, COLLI~10.C). The number is one
// more than that of an alias found by a binary search, over the aliases so
// far in strcmp order, for one whose letters before "~" begin the name
// (DOSBox's own search, whose answer depends on that order: which long name
// gets ~1 follows the order in which the directory is read).
class ShortNames {
  public:
    // The short name of the next entry into shortName; false when the
    // tables are full.
    bool add(const char *name, char (&shortName)[SHORT_NAME_MAX + 1]) {
        if (count_ == ALIAS_DIR_MAX) return false;
        char buffer[NAME_MAX + 1];
        bool createShort = false;
        size_t n = 0;
        for (const char *p = name; *p && n < NAME_MAX; ++p) {
            if (*p == ' ') {
                createShort = true;
                continue;
            }
            buffer[n++] = upper(*p);
        }
        buffer[n] = 0;
        const char *base = buffer;
        const char *dot = std::strchr(base, '.');
        size_t length = std::strlen(base);
        if (dot) {
            if (std::strlen(dot) > 4) { // an extension of more than 3: leading dots go
                while (*base == '.')
                    ++base;
                createShort = true;
            }
            dot = std::strchr(base, '.');
            length = dot ? static_cast<size_t>(dot - base) : std::strlen(base);
        }
        createShort = createShort || length > 8;
        if (!createShort) {
            copyShort(shortName, base, std::strlen(base));
            createShort = isTaken(shortName);
        }
        uint32_t number = 0;
        if (createShort) {
            number = nextNumber(base);
            char digits[12];
            int d = std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(number));
            size_t keep =
                length + static_cast<size_t>(d) + 1 > 8 ? 8 - static_cast<size_t>(d) - 1 : length;
            char made[SHORT_NAME_MAX + 8];
            std::memcpy(made, base, keep);
            made[keep] = '~';
            std::memcpy(made + keep + 1, digits, static_cast<size_t>(d) + 1);
            if (dot) std::strncat(made, std::strrchr(base, '.'), 4);
            copyShort(shortName, made, std::strlen(made));
            insertAlias(shortName, number);
        }
        std::memcpy(shorts_[count_++], shortName, SHORT_NAME_MAX + 1);
        return true;
    }

  private:
    struct Alias {
        char name[SHORT_NAME_MAX + 1];
        uint32_t number;
    };

    // At most SHORT_NAME_MAX characters, a trailing dot dropped.
    static void copyShort(char (&to)[SHORT_NAME_MAX + 1], const char *from, size_t n) {
        if (n > SHORT_NAME_MAX) n = SHORT_NAME_MAX;
        std::memcpy(to, from, n);
        to[n] = 0;
        if (n > 0 && to[n - 1] == '.') to[n - 1] = 0;
    }

    bool isTaken(const char *shortName) const {
        for (size_t i = 0; i < count_; ++i)
            if (std::strcmp(shorts_[i], shortName) == 0) return true;
        return false;
    }

    // DOSBox's comparison of a name with an alias: the letters before "~",
    // or as many as the name has before its dot (at most 8) less the
    // number's, whichever is more.
    static int compare(const char *name, const char *alias) {
        const char *tilde = std::strchr(alias, '~');
        if (!tilde) return std::strcmp(name, alias);
        size_t count = std::strcspn(alias, "~");
        size_t numberSize = std::strcspn(tilde, ".");
        size_t nameCount = std::strcspn(name, ".");
        if (nameCount > 8) nameCount = 8;
        if (nameCount > count + numberSize) count = nameCount - numberSize;
        return std::strncmp(name, alias, count);
    }

    uint32_t nextNumber(const char *name) const {
        uint32_t found = 0;
        long low = 0, high = static_cast<long>(aliasCount_) - 1;
        while (low <= high) {
            long mid = (low + high) / 2;
            int res = compare(name, aliases_[mid].name);
            if (res > 0) {
                low = mid + 1;
            } else if (res < 0) {
                high = mid - 1;
            } else {
                do
                    found = aliases_[mid++].number;
                while (static_cast<size_t>(mid) < aliasCount_ &&
                       compare(name, aliases_[mid].name) == 0);
                break;
            }
        }
        return found + 1;
    }

    // Kept in strcmp order, a new alias behind those equal to it.
    void insertAlias(const char *name, uint32_t number) {
        size_t at = aliasCount_;
        while (at > 0 && std::strcmp(name, aliases_[at - 1].name) < 0)
            --at;
        std::memmove(aliases_ + at + 1, aliases_ + at, (aliasCount_ - at) * sizeof(Alias));
        std::memcpy(aliases_[at].name, name, SHORT_NAME_MAX + 1);
        aliases_[at].number = number;
        ++aliasCount_;
    }

    Alias aliases_[ALIAS_DIR_MAX];
    size_t aliasCount_ = 0;
    char shorts_[ALIAS_DIR_MAX][SHORT_NAME_MAX + 1];
    size_t count_ = 0;
};

// A host path built part by part in a buffer of the caller's.
struct PathBuilder {
    char *out;
    size_t size;
    size_t length = 0;
    size_t root = 0; // where the drive's directory ends: ".." stops here

    bool append(std::string_view part) {
        bool slash = length > 0 && out[length - 1] != '/';
        if (length + slash + part.size() + 1 > size) return false;
        if (slash) out[length++] = '/';
        std::memcpy(out + length, part.data(), part.size());
        length += part.size();
        out[length] = 0;
        return true;
    }

    void up() {
        size_t at = length;
        while (at > root && out[at - 1] != '/')
            --at;
        if (at > root) --at; // the separator
        length = at < root ? root : at;
        out[length] = 0;
    }

    // The directory for reading: "." while nothing is there.
    const char *dir() const { return length == 0 ? "." : out; }
};

enum class Kind { Missing, File, Directory, Other };

Kind kindOf(const char *path) {
    struct stat st;
    if (stat(path, &st) != 0) return Kind::Missing;
    return S_ISREG(st.st_mode) ? Kind::File : S_ISDIR(st.st_mode) ? Kind::Directory : Kind::Other;
}

// Reads `dir` without a cache: the same interface as DirCache::each.
struct NoCache {
    template <class See> bool each(const char *dir, See see) {
        DirReader reader(dir);
        while (const char *name = reader.next())
            if (see(name)) return true;
        return reader.ok();
    }
};

// The name of the entry of `dir` that `part` names (see resolve_dos_name)
// into `found`; false when none does.
template <class Entries>
bool findEntry(Entries &entries, const char *dir, std::string_view part,
               char (&found)[NAME_MAX + 1]) {
    // Letter case: the one entry matching ignoring case.
    int matches = 0;
    bool read = entries.each(dir, [&](const char *name) {
        if (sameIgnoringCase(name, part) && ++matches == 1) std::strcpy(found, name);
        return false;
    });
    if (!read) return false;
    if (matches == 1) return true;
    if (matches > 1 || part.size() > SHORT_NAME_MAX || part.find('~') == std::string_view::npos)
        return false;
    // A DOSBox alias.
    char wanted[SHORT_NAME_MAX + 1];
    for (size_t i = 0; i < part.size(); ++i)
        wanted[i] = upper(part[i]);
    wanted[part.size()] = 0;
    ShortNames shorts;
    bool full = false, hit = false;
    entries.each(dir, [&](const char *name) {
        char shortName[SHORT_NAME_MAX + 1];
        if (!shorts.add(name, shortName)) return full = true;
        if (std::strcmp(shortName, wanted) != 0 || std::strlen(name) > NAME_MAX) return false;
        std::strcpy(found, name);
        return hit = true;
    });
    return hit && !full;
}

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

} // namespace

bool dosbox_short_names(const char *dir,
                        void (*see)(void *context, const char *name, const char *shortName),
                        void *context) {
    ShortNames shorts;
    DirReader reader(dir);
    while (const char *name = reader.next()) {
        char shortName[SHORT_NAME_MAX + 1];
        if (!shorts.add(name, shortName)) return false;
        see(context, name, shortName);
    }
    return reader.ok();
}

const DirCache::Dir *DirCache::load(const char *dir) {
    for (const Dir &d : dirs_)
        if (d.valid && std::strcmp(dir, d.path) == 0) return &d;
    size_t length = std::strlen(dir);
    if (length >= sizeof dirs_[0].path) return nullptr;
    Dir &d = dirs_[next_];
    next_ = (next_ + 1) % kDirs;
    d.valid = false;
    d.used = 0;
    DirReader reader(dir);
    while (const char *name = reader.next()) {
        size_t n = std::strlen(name) + 1;
        if (n > kBytes - d.used) return nullptr; // too many: not kept
        std::memcpy(d.names + d.used, name, n);
        d.used += n;
    }
    if (!reader.ok()) return nullptr;
    std::memcpy(d.path, dir, length + 1);
    d.valid = true;
    return &d;
}

bool resolve_dos_name(std::string_view name, const DriveMap &map, char *out, size_t outSize,
                      DirCache *cache) {
    if (outSize == 0) return false;
    out[0] = 0;
    char drive = 'C';
    if (name.size() >= 2 && name[1] == ':' && upper(name[0]) >= 'A' && upper(name[0]) <= 'Z') {
        drive = upper(name[0]);
        name.remove_prefix(2);
    }
    std::string_view root = map.dir[drive - 'A'];
    if (root.empty() && drive == 'C') root = ".";
    if (root.empty() || name.empty()) return false;

    PathBuilder path{out, outSize};
    if (root != "." && !path.append(root)) return false;
    path.root = path.length;
    while (!name.empty()) {
        size_t end = 0;
        while (end < name.size() && !isSeparator(name[end]))
            ++end;
        std::string_view part = name.substr(0, end);
        name.remove_prefix(end < name.size() ? end + 1 : end);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            path.up();
            continue;
        }
        size_t before = path.length;
        if (!path.append(part)) return false;
        Kind kind = kindOf(out);
        bool last = name.find_first_not_of("\\/") == std::string_view::npos;
        if (kind == (last ? Kind::File : Kind::Directory)) continue;
        if (kind != Kind::Missing) return false;
        path.length = before;
        out[before] = 0;
        char found[NAME_MAX + 1];
        NoCache direct;
        bool entry = cache && cache->each(path.dir(), [](const char *) { return false; })
                         ? findEntry(*cache, path.dir(), part, found)
                         : findEntry(direct, path.dir(), part, found);
        if (!entry || !path.append(found)) return false;
        if (kindOf(out) != (last ? Kind::File : Kind::Directory)) return false;
        if (last) break;
    }
    return path.length > path.root && kindOf(out) == Kind::File;
}

} // namespace dosnames
