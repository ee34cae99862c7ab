/*
 * prfapi.cpp - the profile manager's calls: the handle table, opening a profile
 * file, the write and query calls, and the safe rewrite at close.
 *
 * A close writes the whole profile into a new file beside the old one
 * (created exclusively, given the old file's owner and permissions where the
 * process may), forces it to disk and renames it over the old file: at any
 * moment the path holds either the old profile or the complete new one, and a
 * new profile appears only when it is complete. A handle open for writing
 * holds the writers' lock of its profile (profile_files.h) from the read of
 * the old contents to that rename; handles of one process on one profile
 * share it.
 */
#include "pmprofile.h"
#include "profile_data.h"
#include "profile_files.h"
#include "profile_list.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

struct OpenProfile {
    std::string path; // the file itself, symbolic links resolved
    std::string name; // as the caller gave it: what messages say
    bool nameIsLink = false;
    prf::Profile data;
    std::shared_ptr<prf::WriterLock> lock; // writers only
    bool readOnly = false;
    bool dirty = false;
    bool isNew = false; // no file yet: the close creates it
    mode_t mode = 0644;
    uid_t uid = uid_t(-1);
    gid_t gid = gid_t(-1);
};

// The profile manager's table of open profiles: handles are numbers, never addresses.
struct HandleTable {
    std::unordered_map<HINI, std::unique_ptr<OpenProfile>> open;
    // Writers' locks by profile path, so that a second handle on a profile does not wait
    // for the process itself.
    std::unordered_map<std::string, std::weak_ptr<prf::WriterLock>> locks;
    HINI next = 1;
    HINI lastHandle = 0; // lookup's last, 0 when none
    OpenProfile *last = nullptr;
};

HandleTable &handles() {
    static HandleTable table;
    return table;
}

// 0 is no handle; the top values are the system's names for its own profiles.
constexpr HINI kLastHandle = 0xFFFFFFF0u;

HINI addHandle(std::unique_ptr<OpenProfile> p) {
    HandleTable &t = handles();
    for (;;) {
        HINI h = t.next;
        t.next = h >= kLastHandle ? 1 : h + 1;
        if (!t.open.count(h)) {
            t.open.emplace(h, std::move(p));
            return h;
        }
    }
}

// The last handle found is kept: a program writes many entries through one handle.
OpenProfile *lookup(HINI hini) {
    HandleTable &t = handles();
    if (hini != 0 && hini == t.lastHandle) return t.last;
    auto it = t.open.find(hini);
    if (it == t.open.end()) return nullptr;
    t.lastHandle = hini;
    return t.last = it->second.get();
}

void report(char *buf, size_t cap, const std::string &msg) {
    if (!buf || cap == 0) return;
    size_t n = std::min(msg.size(), cap - 1);
    std::memcpy(buf, msg.data(), n);
    buf[n] = '\0';
}

std::string sysError(const std::string &what, int err) {
    return what + ": " + std::strerror(err);
}

// The directory part of a path with its last slash; empty for a bare name.
std::string dirPrefix(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string replaceAll(const std::string &text, const std::string &from, const std::string &to) {
    std::string out;
    size_t pos = 0;
    for (size_t hit; !from.empty() && (hit = text.find(from, pos)) != std::string::npos;
         pos = hit + from.size())
        out.append(text, pos, hit - pos).append(to);
    return out.append(text, pos);
}

// A message about the profile, its lock file or its new file, with every file named the way
// the caller named the profile: a relative name stays relative. The files beside a link's
// target are named by their resolved path, since they are not beside the link.
std::string asNamed(const std::string &msg, const OpenProfile &p) {
    if (p.nameIsLink || prf::baseOf(p.path) != prf::baseOf(p.name))
        return replaceAll(msg, p.path, p.name);
    return replaceAll(msg, dirPrefix(p.path), dirPrefix(p.name));
}

using prf::dirOf;

bool writeAll(int fd, const uint8_t *p, size_t n) {
    while (n) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

// Writes a new file and has the system start putting what is written on disk as it
// goes, so that the fsync before the rename waits for the last piece only, not for all
// of a large profile.
class DiskWriter {
  public:
    explicit DiskWriter(int fd) : fd_(fd) {}
    bool write(const uint8_t *p, size_t n) {
        if (!writeAll(fd_, p, n)) return false;
        written_ += n;
#ifdef SYNC_FILE_RANGE_WRITE
        constexpr off_t kPiece = off_t(4) << 20;
        if (written_ - started_ >= kPiece) {
            // Only a request: where it is refused the fsync does all the work.
            ::sync_file_range(fd_, started_, written_ - started_, SYNC_FILE_RANGE_WRITE);
            started_ = written_;
        }
#endif
        return true;
    }

  private:
    int fd_;
    off_t written_ = 0, started_ = 0;
};

// What the name holds before anything is locked or created: "" for a regular file or
// nothing, else why it can hold no profile (a reader's words for a reader).
std::string checkName(const std::string &path, bool readOnly) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return S_ISREG(st.st_mode) ? std::string() : path + ": not a regular file";
    if (errno != ENOENT) return sysError("cannot open " + path, errno);
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return (readOnly ? "cannot open " : "cannot create ") + path +
               ": it is a symbolic link to a missing file";
    return {};
}

// Opens the existing file. For writing, a missing file is a new profile: -1 without error.
int openFile(const std::string &path, bool readOnly, bool &isNew, std::string &err) {
    isNew = false;
    int fd = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd >= 0) return fd;
    if (errno == ENOENT && !readOnly)
        isNew = true;
    else
        err = sysError("cannot open " + path, errno);
    return -1;
}

// Permissions a new file gets from the process: 0666 less the umask.
mode_t newFileMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Checks the open file and keeps its owner and mode; size receives its size.
bool examineFile(int fd, OpenProfile &p, size_t &size, std::string &err) {
    const std::string &path = p.path;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        err = sysError("cannot examine " + path, errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        err = path + ": not a regular file";
        return false;
    }
    if (uint64_t(st.st_size) > 0xFFFFFFFFu) {
        err = path + ": too large for a profile";
        return false;
    }
    // An empty file is an empty profile; a file of the system's own (in /proc, /sys) says it
    // is empty and yet has bytes to read, and is none.
    char first;
    if (st.st_size == 0 && ::pread(fd, &first, 1, 0) == 1) {
        err = path + ": not a profile (its size is unknown: a file the system makes as it is read)";
        return false;
    }
    p.mode = st.st_mode & 07777;
    p.uid = st.st_uid;
    p.gid = st.st_gid;
    size = size_t(st.st_size);
    return true;
}

// Reads the want bytes examineFile found into bytes; size receives the bytes read.
bool readFile(int fd, const OpenProfile &p, size_t want, prf::Block &bytes, size_t &size,
              std::string &err) {
    bytes = prf::Block(want);
    size_t got = 0;
    while (got < want) {
        ssize_t r = ::pread(fd, bytes.data() + got, want - got, off_t(got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            err = sysError("cannot read " + p.path, errno);
            return false;
        }
        if (r == 0) break; // shrank while being read: what is there is checked below
        got += size_t(r);
    }
    size = got;
    return true;
}

// The file a name stands for, symbolic links resolved. A file that is not there yet is named
// by its resolved directory, so that every spelling of a new profile is one path (one lock in
// this process) and the name stays right when the process changes its directory.
std::string resolvePath(const char *name) {
    char real[PATH_MAX];
    if (::realpath(name, real)) return real;
    const bool missing = errno == ENOENT;
    std::string path = name;
    std::string base = prf::baseOf(path);
    if (!missing || base.empty() || base == "." || base == "..") return path;
    if (!::realpath(dirOf(path).c_str(), real)) return path; // no such directory: the open says so
    std::string dir = real;
    if (dir != "/") dir += '/';
    return dir + base; // a dangling link stays a link, which the open refuses
}

// Gives the new file the old one's owner and group, as far as the process may: root keeps
// both; another user keeps the group when a member of it, else the file becomes theirs.
void keepOwner(int fd, const OpenProfile &p) {
    if (p.isNew || ::fchown(fd, p.uid, p.gid) == 0) return;
    if (::fchown(fd, uid_t(-1), p.gid) != 0)
        return; // not permitted: the new file is the writer's own
}

std::string writeProfileFile(OpenProfile &p) {
    std::string tmp = prf::tempTemplateOf(p.path);
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return sysError("cannot create a new file beside " + p.path, errno);
    int sinkErr = 0;
    std::string err;
    keepOwner(fd, p); // before the mode: a change of owner clears set-id bits
    if (::fchmod(fd, p.mode) != 0) err = sysError("cannot set permissions of " + tmp, errno);
    if (err.empty()) {
        DiskWriter out(fd);
        try { // the grouping of the keys and the merge of repeats take memory
            err = prf::encodeProfile(p.data, [&](const uint8_t *b, size_t n) {
                if (out.write(b, n)) return true;
                sinkErr = errno;
                return false;
            });
        } catch (const std::bad_alloc &) {
            err = p.path + ": not enough memory to write this profile";
        }
        if (sinkErr) err = sysError("cannot write " + tmp, sinkErr);
    }
    if (err.empty() && ::fsync(fd) != 0) err = sysError("cannot write " + tmp, errno);
    if (::close(fd) != 0 && err.empty()) err = sysError("cannot write " + tmp, errno);
    if (err.empty() && ::rename(tmp.c_str(), p.path.c_str()) != 0)
        err = sysError("cannot replace " + p.path, errno);
    if (!err.empty()) {
        ::unlink(tmp.c_str());
        return err;
    }
    // Make the rename itself durable; the data is already safe in either name.
    int dfd = ::open(dirOf(p.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

BOOL write(HINI hini, PCSZ app, PCSZ key, const void *data, size_t size, bool remove) {
    OpenProfile *p = lookup(hini);
    if (!p || p->readOnly || !app) return FALSE;
    if (!key) {
        if (!remove) return FALSE; // a value needs a key
        p->data.eraseApp(app);
    } else if (remove) {
        p->data.eraseKey(app, key);
    } else {
        try {
            if (!p->data.put(app, key, std::string_view(static_cast<const char *>(data), size)))
                return FALSE;
        } catch (const std::bad_alloc &) {
            return FALSE; // no memory for the entry: the profile stays as it was
        }
    }
    p->dirty = true;
    return TRUE;
}

// Names of applications, or of one application's keys, each with its NUL, then one more NUL.
bool nameList(OpenProfile &p, PCSZ app, std::string &out) {
    out.clear();
    prf::Profile &d = p.data;
    if (!app) {
        for (const prf::AppRecord &a : d.apps())
            if (a.live) out.append(a.name, a.nameLength).push_back('\0');
    } else {
        uint32_t a = d.findApp(app);
        if (a == prf::kNone) return false;
        auto [first, last] = d.keysOf(a);
        for (const uint32_t *k = first; k != last; ++k)
            if (d.keys()[*k].live()) out.append(d.keys()[*k].nameView()).push_back('\0');
    }
    out.push_back('\0');
    return true;
}

// Points at the bytes a query returns: a stored value or a name list.
// Without memory for a name list (or for merging keys written twice) the query fails.
bool queryBytes(OpenProfile &p, PCSZ app, PCSZ key, std::string &list, std::string_view &bytes) {
    if (!app || !key) {
        try {
            if (!nameList(p, app, list)) return false;
        } catch (const std::bad_alloc &) {
            return false;
        }
        bytes = list;
        return true;
    }
    const prf::KeyRecord *k = p.data.findKey(app, key);
    if (!k) return false;
    bytes = k->valueView();
    return true;
}

// The writers' lock of a profile: the one this process holds already, or a new one.
std::string lockFor(OpenProfile &p) {
    auto &locks = handles().locks;
    auto it = locks.find(p.path);
    if (it != locks.end()) {
        p.lock = it->second.lock();
        if (p.lock) return {};
        locks.erase(it);
    }
    auto lock = std::make_shared<prf::WriterLock>();
    std::string err = lock->acquire(p.path);
    if (!err.empty()) return err;
    if (lock->held()) {
        locks.emplace(p.path, lock);
        prf::removeStaleTemps(p.path);
    }
    p.lock = std::move(lock);
    return {};
}

// Ends a handle; the lock goes with the profile's last handle in this process.
void dropLock(std::unique_ptr<OpenProfile> p) {
    if (!p->lock) return;
    std::string path = p->path;
    p.reset();
    auto &locks = handles().locks;
    auto it = locks.find(path);
    if (it != locks.end() && it->second.expired()) locks.erase(it);
}

// Takes the lock (writers) and reads the profile, or starts a new one.
std::string load(OpenProfile &p) {
    std::string err = checkName(p.path, p.readOnly); // no lock file beside what can be no profile
    if (!err.empty()) return err;
    if (!p.readOnly) {
        err = prf::besideNamesError(p.path); // before a lock file is made beside it
        if (err.empty()) err = lockFor(p);
        if (!err.empty()) return err;
    }
    int fd = openFile(p.path, p.readOnly, p.isNew, err);
    if (p.isNew) {
        p.mode = newFileMode();
        p.dirty = true; // closing writes the empty profile
        return {};
    }
    if (fd < 0) return err;
    prf::Block bytes;
    size_t size = 0;
    bool ok = examineFile(fd, p, size, err) && readFile(fd, p, size, bytes, size, err);
    ::close(fd);
    if (!ok) return err;
    // The names and values read stay in the bytes of the file, which the profile keeps.
    const uint8_t *data = reinterpret_cast<const uint8_t *>(bytes.data());
    p.data.arena().adopt(std::move(bytes));
    err = prf::decodeProfile(data, size, p.data);
    if (!err.empty()) err = p.path + ": damaged profile: " + err;
    return err;
}

// The name a profile is opened by, the file it reaches and whether it is only read.
void nameProfile(OpenProfile &p, const char *name, bool readOnly) {
    p.path = resolvePath(name);
    p.name = name;
    struct stat st {};
    p.nameIsLink = ::lstat(name, &st) == 0 && S_ISLNK(st.st_mode);
    p.readOnly = readOnly;
}

// Lists the file read-only. A mapping of the file, not a copy: the listing reads each
// byte once where the page cache holds it, and a large profile takes no memory of its own.
std::string listFile(OpenProfile &p, prf::ListingSink &sink) {
    std::string err = checkName(p.path, true);
    if (!err.empty()) return err;
    int fd = openFile(p.path, true, p.isNew, err);
    if (fd < 0) return err;
    size_t size = 0;
    bool ok = examineFile(fd, p, size, err);
    void *map = MAP_FAILED;
    if (ok && size > 0) {
        map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map == MAP_FAILED && errno == ENOMEM) {
            ::close(fd);
            throw std::bad_alloc();
        }
    }
    prf::Block bytes;
    const uint8_t *data = static_cast<const uint8_t *>(map);
    if (ok && size > 0 && map == MAP_FAILED) { // a file the system cannot map: read it
        ok = readFile(fd, p, size, bytes, size, err);
        data = reinterpret_cast<const uint8_t *>(bytes.data());
    }
    ::close(fd);
    if (ok) {
        err = prf::listProfile(data, size, sink);
        if (!err.empty()) err = p.path + ": damaged profile: " + err;
    }
    if (map != MAP_FAILED) ::munmap(map, size);
    return err;
}

} // namespace

namespace prf {

std::string listProfileFile(const char *name, ListingSink &sink) {
    if (!name || !*name) return "no profile file name";
    try {
        OpenProfile p;
        nameProfile(p, name, true);
        std::string err = listFile(p, sink);
        return err.empty() ? err : asNamed(err, p);
    } catch (const std::bad_alloc &) {
        return std::string(name) + ": not enough memory to read this profile";
    }
}

} // namespace prf

extern "C" {

HINI PmOpenProfile(HAB, PCSZ pszFileName, ULONG flOptions, char *pszError, size_t cchError) {
    if (!pszFileName || !*pszFileName) {
        report(pszError, cchError, "no profile file name");
        return NULLHANDLE;
    }
    // A profile larger than the memory the process may take is refused, not a throw through
    // the caller's C code.
    try {
        auto p = std::make_unique<OpenProfile>();
        nameProfile(*p, pszFileName, (flOptions & PRF_OPEN_READONLY) != 0);
        std::string err = load(*p);
        if (!err.empty()) {
            report(pszError, cchError, asNamed(err, *p));
            return NULLHANDLE;
        }
        return addHandle(std::move(p));
    } catch (const std::bad_alloc &) {
        if (pszError && cchError)
            std::snprintf(pszError, cchError, "%s: not enough memory to read this profile",
                          pszFileName);
        return NULLHANDLE;
    }
}

HINI PrfOpenProfile(HAB hab, PCSZ pszFileName) {
    return PmOpenProfile(hab, pszFileName, PRF_OPEN_WRITE, nullptr, 0);
}

BOOL PmCloseProfile(HINI hini, char *pszError, size_t cchError) {
    auto &open = handles().open;
    auto it = open.find(hini);
    if (it == open.end()) {
        report(pszError, cchError, "not an open profile");
        return FALSE;
    }
    std::unique_ptr<OpenProfile> p = std::move(it->second);
    open.erase(it);
    if (handles().lastHandle == hini) handles().lastHandle = 0;
    std::string err;
    if (p->dirty && !p->readOnly) err = asNamed(writeProfileFile(*p), *p);
    dropLock(std::move(p));
    if (!err.empty()) {
        report(pszError, cchError, err);
        return FALSE;
    }
    return TRUE;
}

BOOL PrfCloseProfile(HINI hini) {
    return PmCloseProfile(hini, nullptr, 0);
}

BOOL PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData) {
    // A string value is stored with its NUL, so the empty string is one byte.
    return write(hini, pszApp, pszKey, pszData, pszData ? std::strlen(pszData) + 1 : 0, !pszData);
}

BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, const void *pData, ULONG cbData) {
    return write(hini, pszApp, pszKey, pData ? pData : "", pData ? cbData : 0, !pData);
}

ULONG PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault, PVOID pBuffer,
                            ULONG cchBufferMax) {
    OpenProfile *p = lookup(hini);
    if (!p || !pBuffer || cchBufferMax == 0) return 0;
    std::string list;
    std::string_view bytes;
    if (!queryBytes(*p, pszApp, pszKey, list, bytes)) {
        if (!pszDefault) return 0;
        bytes = std::string_view(pszDefault, std::strlen(pszDefault) + 1);
    }
    char *out = static_cast<char *>(pBuffer);
    size_t n = std::min<size_t>(bytes.size(), cchBufferMax);
    std::memcpy(out, bytes.data(), n);
    // The caller gets a string whatever was stored; a cut string keeps its NUL.
    if (n == 0 || out[n - 1] != '\0') {
        if (n == cchBufferMax) --n;
        out[n++] = '\0';
    }
    return ULONG(n);
}

BOOL PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pulReqLen) {
    OpenProfile *p = lookup(hini);
    if (!p || !pulReqLen) return FALSE;
    std::string list;
    std::string_view bytes;
    if (!queryBytes(*p, pszApp, pszKey, list, bytes)) return FALSE;
    if (bytes.size() > 0xFFFFFFFFu) return FALSE;
    *pulReqLen = ULONG(bytes.size());
    return TRUE;
}

BOOL PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer, PULONG pulBufLen) {
    OpenProfile *p = lookup(hini);
    if (!p || !pulBufLen || (!pBuffer && *pulBufLen)) return FALSE;
    std::string list;
    std::string_view bytes;
    if (!queryBytes(*p, pszApp, pszKey, list, bytes)) return FALSE;
    size_t n = std::min<size_t>(bytes.size(), *pulBufLen);
    if (n) std::memcpy(pBuffer, bytes.data(), n);
    *pulBufLen = ULONG(n);
    return n == bytes.size();
}

} // extern "C"
