// project_file.cpp - storing an options record in its project file: the
// project's links followed, checked storable before any work is done, and
// written beside the old file and renamed over it, so that a failed write
// never leaves half a record in its place; the stored file keeps its mode
// and owner.
#include "project_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
bool writeAll(int fd, const uint8_t *p, size_t n) {
    while (n > 0) {
        ssize_t k = write(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

std::string directoryOf(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a project name stands for: symbolic links are followed to the
// file they name, which need not exist yet, so that the record is stored
// there and the link stays a link.
bool followLinks(const std::string &path, std::string &target, std::string &error) {
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char buf[PATH_MAX + 1];
        ssize_t n = readlink(target.c_str(), buf, sizeof buf);
        if (n <= 0 || n == static_cast<ssize_t>(sizeof buf)) {
            int why = n < 0 ? errno : n == 0 ? ENOENT : ENAMETOOLONG;
            error = target + ": cannot read the link: " + std::strerror(why);
            return false;
        }
        std::string link(buf, static_cast<size_t>(n));
        target = link[0] == '/' || target.find('/') == std::string::npos
                     ? link
                     : target.substr(0, target.rfind('/') + 1) + link;
    }
    error = path + ": " + std::strerror(ELOOP);
    return false;
}

// Whether the record can be stored at target (the project with its links
// followed): the file, when it exists, must be an ordinary file its user may
// write and that belongs to that user (storing makes a new file, which
// would otherwise change hands); its directory must take a new file.
bool checkStorable(const std::string &target, std::string &error) {
    struct stat st {};
    if (stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            error = "is not an ordinary file";
            return false;
        }
        if (access(target.c_str(), W_OK) != 0) {
            error = std::string(std::strerror(errno)) + " (the file is read-only)";
            return false;
        }
        if (geteuid() != 0 && st.st_uid != geteuid()) {
            error = "it belongs to another user, and storing it would make it yours";
            return false;
        }
    } else if (errno != ENOENT) {
        error = std::strerror(errno);
        return false;
    }
    std::string dir = directoryOf(target);
    if (access(dir.c_str(), W_OK | X_OK) != 0) {
        error = "directory " + dir + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// The mode and owner the stored file gets: those of the file it replaces,
// or those of a new file.
struct Keep {
    bool replaces = false;
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};

Keep keepOf(const std::string &target) {
    Keep k;
    struct stat st {};
    if (stat(target.c_str(), &st) == 0) {
        k.replaces = true;
        k.mode = st.st_mode & 07777;
        k.uid = st.st_uid;
        k.gid = st.st_gid;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        k.mode = 0666 & ~mask;
    }
    return k;
}

// Gives the new file the old one's owner and group. A group the user does
// not belong to cannot be given (EPERM): the file then has the user's.
bool keepOwner(int fd, const Keep &k) {
    if (!k.replaces) return true;
    return fchown(fd, k.uid, k.gid) == 0 || errno == EPERM;
}

// The new file is made beside target under a short name of its own, so
// that any name the project may have leaves room for it: ".quelt-" and six
// letters or digits (mkstemp's). Such names beside a project are the kit's.
constexpr std::string_view kTempPrefix = ".quelt-";
constexpr size_t kTempRandom = 6;

std::string temporaryTemplate(const std::string &target) {
    std::string dir = directoryOf(target);
    return (dir == "/" ? dir : dir + "/") + std::string(kTempPrefix) +
           std::string(kTempRandom, 'X');
}

bool isTemporaryName(std::string_view name) {
    if (name.size() != kTempPrefix.size() + kTempRandom ||
        name.substr(0, kTempPrefix.size()) != kTempPrefix)
        return false;
    return std::all_of(name.begin() + kTempPrefix.size(), name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

bool sameFile(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Every save holds an exclusive flock(2) on its new file from its creation
// to the rename. A new file that can be locked has no writer any more: a
// save was killed before its rename. Such files, whole or empty, are
// removed (regular files of this user only); one a running save holds is
// left alone. The lock is held until the name is gone, and a save checks
// under its own lock that its name is still its file (see createTemporary),
// so a file taken between its creation and its lock is made again.
void removeStaleTemporaries(const std::string &target) {
    DIR *d = opendir(directoryOf(target).c_str());
    if (!d) return;
    const int dfd = dirfd(d);
    while (dirent *e = readdir(d)) {
        if (!isTemporaryName(e->d_name)) continue;
        struct stat named {
        }, opened{};
        if (fstatat(dfd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
            continue;
        if (geteuid() != 0 && named.st_uid != geteuid()) continue;
        int fd = openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        if (fstat(fd, &opened) == 0 && sameFile(named, opened) &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(dfd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(named, opened))
            unlinkat(dfd, e->d_name, 0);
        close(fd);
    }
    closedir(d);
}

// Creates the new file, exclusively (mode 0600), and locks it. Returns its
// descriptor, or -1 with errno.
int createTemporary(const std::string &target, std::vector<char> &name) {
    const std::string tmpl = temporaryTemplate(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name.assign(tmpl.begin(), tmpl.end());
        name.push_back('\0');
        int fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        int locked;
        while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        struct stat named {
        }, opened{};
        if (locked == 0 && fstat(fd, &opened) == 0 && lstat(name.data(), &named) == 0 &&
            sameFile(named, opened))
            return fd;
        int err = errno;
        close(fd); // the name, if it is there, may be another save's by now
        if (locked != 0) {
            errno = err;
            return -1;
        }
    }
    errno = EAGAIN;
    return -1;
}

// Writes the record beside target and renames it over target.
bool storeProject(const std::string &target, const uint8_t *data, size_t size, std::string &error) {
    removeStaleTemporaries(target);
    std::vector<char> name;
    Keep keep = keepOf(target);
    int fd = createTemporary(target, name);
    if (fd < 0) {
        error = target + ": cannot create a temporary file: " + std::strerror(errno);
        return false;
    }
    errno = 0;
    bool ok = keepOwner(fd, keep) && fchmod(fd, keep.mode) == 0 && writeAll(fd, data, size) &&
              fsync(fd) == 0;
    int saved = errno;
    if (ok && rename(name.data(), target.c_str()) == 0) {
        close(fd);
        // Make the rename itself durable; the record is safe in either name.
        int dir = open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            fsync(dir);
            close(dir);
        }
        return true;
    }
    saved = saved ? saved : errno;
    unlink(name.data()); // while the lock still says it is this save's
    close(fd);
    error = target + ": cannot store the record: " + std::strerror(saved);
    return false;
}

} // namespace

bool follow_project_links(const std::string &path, std::string &target, std::string &error) {
    return followLinks(path, target, error);
}

bool project_storable(const std::string &target, std::string &error) {
    return checkStorable(target, error);
}

bool store_project(const std::string &target, const uint8_t *data, size_t size,
                   std::string &error) {
    return storeProject(target, data, size, error);
}
