/*
 * prfapi.cpp - the profile manager's calls: the handle table, opening a profile
 * file, the write and query calls, and the safe rewrite at close.
 *
 * A close writes the whole profile into a new file beside the old one
 * (created exclusively, given the old file's permissions), forces it to disk
 * and renames it over the old file: at any moment the path holds either the
 * old profile or the complete new one.
 */
#include "pmprofile.h"
#include "profile_data.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

struct OpenProfile {
    std::string path; // the file itself, symbolic links resolved
    prf::Profile data;
    bool readOnly = false;
    bool dirty = false;
    mode_t mode = 0644;
};

// The profile manager's table of open profiles: handles are numbers, never addresses.
struct HandleTable {
    std::unordered_map<HINI, std::unique_ptr<OpenProfile>> open;
    HINI next = 1;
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

OpenProfile *lookup(HINI hini) {
    auto &open = handles().open;
    auto it = open.find(hini);
    return it == open.end() ? nullptr : it->second.get();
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

const uint8_t kEmptyProfile[20] = {0xFF, 0xFF, 0xFF, 0xFF, 0x14, 0, 0, 0, 0x14, 0,
                                   0,    0,    0,    0,    0,    0, 0, 0, 0,    0};

// Opens the existing file, or creates it holding an empty profile when writing.
int openFile(const std::string &path, bool readOnly, bool &created, std::string &err) {
    created = false;
    int fd = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT || readOnly) {
        if (fd < 0) err = sysError("cannot open " + path, errno);
        return fd;
    }
    // Exclusive: a name that turned out to be a link to a missing file is not followed.
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        struct stat st {};
        if (errno == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            err = "cannot create " + path + ": it is a symbolic link to a missing file";
        else
            err = sysError("cannot create " + path, errno);
        return -1;
    }
    created = true;
    if (!writeAll(fd, kEmptyProfile, sizeof kEmptyProfile) || ::fsync(fd) != 0) {
        err = sysError("cannot write " + path, errno);
        ::close(fd);
        ::unlink(path.c_str());
        return -1;
    }
    return fd;
}

bool readFile(int fd, const std::string &path, std::string &bytes, mode_t &mode, std::string &err) {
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
    mode = st.st_mode & 07777;
    bytes.resize(size_t(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
        ssize_t r = ::pread(fd, bytes.data() + got, bytes.size() - got, off_t(got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            err = sysError("cannot read " + path, errno);
            return false;
        }
        if (r == 0) break; // shrank while being read: what is there is checked below
        got += size_t(r);
    }
    bytes.resize(got);
    return true;
}

std::string resolvePath(const char *name) {
    char real[PATH_MAX];
    if (::realpath(name, real)) return real;
    return name; // not there yet (or a dangling link): created under its own name
}

std::string writeProfileFile(const OpenProfile &p) {
    std::string tmp = dirOf(p.path) + "/." + baseOf(p.path) + ".XXXXXX";
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return sysError("cannot create a new file in " + dirOf(p.path), errno);
    int sinkErr = 0;
    std::string err;
    if (::fchmod(fd, p.mode) != 0) err = sysError("cannot set permissions of " + tmp, errno);
    if (err.empty()) {
        err = prf::encodeProfile(p.data, [&](const uint8_t *b, size_t n) {
            if (writeAll(fd, b, n)) return true;
            sinkErr = errno;
            return false;
        });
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
    } else if (!p->data.put(app, key, std::string_view(static_cast<const char *>(data), size))) {
        return FALSE;
    }
    p->dirty = true;
    return TRUE;
}

// Names of applications, or of one application's keys, each with its NUL, then one more NUL.
bool nameList(const OpenProfile &p, PCSZ app, std::string &out) {
    out.clear();
    if (!app) {
        for (const prf::App &a : p.data.apps())
            if (a.live) out.append(a.name).push_back('\0');
    } else {
        const prf::App *a = p.data.findApp(app);
        if (!a) return false;
        for (const prf::Key &k : a->keys)
            if (k.live) out.append(k.name).push_back('\0');
    }
    out.push_back('\0');
    return true;
}

// Points at the bytes a query returns: a stored value or a name list.
bool queryBytes(const OpenProfile &p, PCSZ app, PCSZ key, std::string &list,
                std::string_view &bytes) {
    if (!app || !key) {
        if (!nameList(p, app, list)) return false;
        bytes = list;
        return true;
    }
    const prf::Key *k = p.data.findKey(app, key);
    if (!k) return false;
    bytes = k->value;
    return true;
}

} // namespace

extern "C" {

HINI PmOpenProfile(HAB, PCSZ pszFileName, ULONG flOptions, char *pszError, size_t cchError) {
    if (!pszFileName || !*pszFileName) {
        report(pszError, cchError, "no profile file name");
        return NULLHANDLE;
    }
    auto p = std::make_unique<OpenProfile>();
    p->path = resolvePath(pszFileName);
    p->readOnly = (flOptions & PRF_OPEN_READONLY) != 0;
    std::string err;
    bool created = false;
    int fd = openFile(p->path, p->readOnly, created, err);
    if (fd < 0) {
        report(pszError, cchError, err);
        return NULLHANDLE;
    }
    std::string bytes;
    bool ok = readFile(fd, p->path, bytes, p->mode, err);
    ::close(fd);
    if (ok) {
        err = prf::decodeProfile(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(),
                                 p->data);
        if (!err.empty()) err = p->path + ": damaged profile: " + err;
    }
    if (!err.empty()) {
        if (created) ::unlink(p->path.c_str());
        report(pszError, cchError, err);
        return NULLHANDLE;
    }
    return addHandle(std::move(p));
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
    if (!p->dirty || p->readOnly) return TRUE;
    std::string err = writeProfileFile(*p);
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
