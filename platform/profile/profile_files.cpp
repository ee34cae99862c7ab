/*
 * profile_files.cpp - the writers' lock beside a profile, and the removal of
 * new files that killed writers left behind.
 */
#include "profile_files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace prf {
namespace {

// Lets the writers of one profile take turns and clears away what interrupted ones left. The names
// beside the profile are built by hiddenBeside, and isTempOf recognizes new files by the same
// constants. acquire opens or creates the lock file and polls flock until it gets the lock or the
// wait runs out. removeStaleTemps relies on that lock, as a matching file could otherwise belong
// to a writer still at work.
constexpr std::string_view kLockSuffix = ".lock";
constexpr std::string_view kTempInfix = ".tmp-";
constexpr size_t kTempRandom = 6; // the XXXXXX of mkostemp

std::string sysError(const std::string &what, int err) {
    return what + ": " + std::strerror(err);
}

// Seconds to wait for the lock: QUELT_PROFILE_WAIT, a number from 0 to
// kMaxLockWait, or the default when it is unset. Anything else is refused:
// error names it.
bool lockWait(double &wait, std::string &error) {
    wait = kDefaultLockWait;
    const char *s = std::getenv("QUELT_PROFILE_WAIT");
    if (!s) return true;
    char *end = nullptr;
    errno = 0;
    double v = std::strtod(s, &end);
    bool number = end != s && *end == '\0' && errno == 0 && std::isfinite(v) &&
                  !std::isspace(static_cast<unsigned char>(*s));
    if (!number || v < 0 || v > kMaxLockWait) {
        char max[32];
        std::snprintf(max, sizeof max, "%g", kMaxLockWait);
        error =
            "QUELT_PROFILE_WAIT=" + std::string(s) + ": not a number of seconds from 0 to " + max;
        return false;
    }
    wait = v;
    return true;
}

// The monotonic clock keeps a change of the system time from stretching or cutting the wait.
double now() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void pause(long micros) {
    timespec ts{micros / 1000000, (micros % 1000000) * 1000};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// Opens the lock file, creating it readable by all when it is missing. Never follows a
// symbolic link and never blocks on a FIFO planted under its name.
int openLockFile(const std::string &lock) {
    // flock works on a read-only descriptor, so read permission on the lock file is enough.
    // O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor and with it the
    // lock.
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    for (;;) {
        int fd = ::open(lock.c_str(), flags);
        if (fd >= 0 || errno != ENOENT) return fd;
        fd = ::open(lock.c_str(), flags | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            ::fchmod(fd, 0644); // past the umask: other writers of the profile open it too
            return fd;
        }
        if (errno != EEXIST) return -1;
        // Another writer created it first: open theirs.
    }
}

bool exists(const std::string &path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

std::string dirOf(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseOf(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {
// DIR/.NAME followed by the tail.
std::string hiddenBeside(const std::string &profile, std::string_view tail) {
    std::string dir = dirOf(profile);
    if (dir != "/") dir += '/';
    return dir + "." + baseOf(profile) + std::string(tail);
}
} // namespace

std::string lockPathOf(const std::string &profile) {
    return hiddenBeside(profile, kLockSuffix);
}

std::string tempTemplateOf(const std::string &profile) {
    return hiddenBeside(profile, std::string(kTempInfix) + std::string(kTempRandom, 'X'));
}

std::string besideNamesError(const std::string &profile) {
    const std::string base = baseOf(profile);
    // Measuring the new file's name is enough: it is 12 bytes longer than the profile's, the
    // lock's only 6. Where names may have 255 bytes, a profile name of 243 still fits.
    const size_t longest = baseOf(tempTemplateOf(profile)).size();
    const long max = ::pathconf(dirOf(profile).c_str(), _PC_NAME_MAX);
    if (max <= 0 || longest <= size_t(max)) return {}; // fits, or the open finds what is wrong
    const size_t extra = longest - base.size();
    const size_t room = size_t(max) > extra ? size_t(max) - extra : 0;
    return profile + ": the file name is too long for a profile to be written (" +
           std::to_string(base.size()) + " bytes; at most " + std::to_string(room) +
           " here, since a rewrite creates .NAME.tmp-XXXXXX beside it)";
}

bool isTempOf(std::string_view entry, std::string_view base) {
    const size_t head = 1 + base.size() + kTempInfix.size();
    // The length test comes first and keeps the substr calls in range. For base A.INI head is 11,
    // so .A.INI.tmp-ab12CD with its 17 bytes matches.
    if (entry.size() != head + kTempRandom || entry[0] != '.') return false;
    if (entry.substr(1, base.size()) != base) return false;
    if (entry.substr(1 + base.size(), kTempInfix.size()) != kTempInfix) return false;
    for (char c : entry.substr(head)) {
        bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!alnum) return false;
    }
    return true;
}

WriterLock::~WriterLock() {
    if (fd_ >= 0) ::close(fd_);
}

std::string WriterLock::acquire(const std::string &profile) {
    double wait = 0;
    if (std::string error; !lockWait(wait, error)) return error; // before a lock file is made
    const std::string lock = lockPathOf(profile);
    int fd = openLockFile(lock);
    if (fd < 0) {
        int err = errno;
        bool noNewFile = err == EACCES || err == EPERM || err == EROFS;
        const bool profileExists = exists(profile);
        if (noNewFile && profileExists) return {}; // the close reports what stops the write
        if (exists(lock)) return sysError("cannot open the lock file " + lock, err);
        // No space or inodes left, too many open files: the profile is there, the lock not.
        if (profileExists) return sysError("cannot create the lock file " + lock, err);
        return sysError("cannot create " + profile, err);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return lock + ": the lock file is not a regular file";
    }

    const double deadline = now() + wait;
    long sleep = 500;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        if (err == EINTR) continue;
        if (err != EWOULDBLOCK) {
            ::close(fd);
            return sysError("cannot lock " + lock, err);
        }
        if (now() >= deadline) {
            ::close(fd);
            char secs[32];
            std::snprintf(secs, sizeof secs, "%g", wait);
            return profile + ": another program is writing this profile; gave up after " + secs +
                   " s waiting for " + lock;
        }
        pause(sleep);
        sleep = std::min(sleep * 2, 2000L);
    }
    fd_ = fd;
    return {};
}

void removeStaleTemps(const std::string &profile) {
    const std::string dir = dirOf(profile), base = baseOf(profile);
    DIR *d = ::opendir(dir.c_str());
    if (!d) return;
    const int dfd = ::dirfd(d);
    while (dirent *e = ::readdir(d)) {
        if (!isTempOf(e->d_name, base)) continue;
        struct stat st {};
        // Links and directories with a matching name are left alone. A file that cannot be removed
        // is passed over without a report.
        if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(dfd, e->d_name, 0);
    }
    ::closedir(d);
}

} // namespace prf
