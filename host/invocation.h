// invocation.h - what quelt cmdline and quelt show share: reading a record
// file and asking the library for the invocation string without a dialog.
// Errors are printed to standard error; the functions then return false.
#pragma once

#include "library.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Room the library gets for the record it writes back: far more than the
// longest record it can write, so that only a broken library runs out.
inline constexpr size_t kRecordRoom = 65536;
inline constexpr size_t kStringRoom = 65536;
// Largest record file any command takes: far beyond the longest record the
// library writes (its strings are reached through 16-bit offsets), small
// enough that a wrong file named by mistake is refused, not read whole.
inline constexpr size_t kRecordFileMax = size_t(1) << 20;

enum class RecordFile { Read, Missing, Refused };

// What a file that is not an ordinary one is, for messages; null for an
// ordinary file.
inline const char *unusual_file(mode_t mode) {
    if (S_ISREG(mode)) return nullptr;
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "an unknown kind of file";
}

// 0 for an ordinary file; -1 with errno EISDIR for a directory; -2 for
// another kind of file, which kind names.
inline int file_kind(const struct stat &st, const char *&kind) {
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    kind = unusual_file(st.st_mode);
    return kind ? -2 : 0;
}

// Opens a record file for reading: the descriptor, or -1 with errno set, or
// -2 for a file that is not an ordinary one (kind says what it is). A FIFO
// or a device is refused before it is opened, so that a FIFO without a
// writer cannot block and a device is not touched; the file found open is
// looked at again, in case another took its name in between (O_NONBLOCK
// keeps that open from blocking too).
inline int open_record(const std::string &path, const char *&kind) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return -1;
    if (int refused = file_kind(st, kind)) return refused;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    int refused = fstat(fd, &st) != 0 ? -1 : file_kind(st, kind);
    if (refused == 0) {
        int flags = fcntl(fd, F_GETFL);
        if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) return fd;
        refused = -1;
    }
    int err = errno;
    close(fd);
    errno = err;
    return refused;
}

// Reads a record file whole. A file that cannot be read, is not an ordinary
// file, or holds fewer bytes than a record, is refused with a message; a
// file that does not exist is Missing when missingIsNew (a new project),
// else refused too.
inline RecordFile read_record(const std::string &path, std::vector<uint8_t> &bytes,
                              bool missingIsNew) {
    auto refuse = [&path](const std::string &why) {
        std::fprintf(stderr, "quelt: cannot read record %s: %s\n", path.c_str(), why.c_str());
        return RecordFile::Refused;
    };
    const char *kind = nullptr;
    int fd = open_record(path, kind);
    if (fd == -2) return refuse(std::string(kind) + ", not an ordinary file");
    if (fd < 0 && errno == ENOENT && missingIsNew) return RecordFile::Missing;
    if (fd < 0) return refuse(std::strerror(errno));
    bytes.clear();
    uint8_t chunk[65536];
    for (;;) {
        if (bytes.size() > kRecordFileMax) break;
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) { // an I/O error
            int err = errno;
            close(fd);
            return refuse(std::strerror(err));
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    close(fd);
    if (bytes.size() < QUELT_RECORD_MIN) {
        std::fprintf(stderr, "quelt: %s holds %zu bytes; an options record has at least %u bytes\n",
                     path.c_str(), bytes.size(), QUELT_RECORD_MIN);
        return RecordFile::Refused;
    }
    if (bytes.size() > kRecordFileMax) {
        std::fprintf(stderr, "quelt: %s holds more than %zu bytes: not an options record\n",
                     path.c_str(), kRecordFileMax);
        return RecordFile::Refused;
    }
    return RecordFile::Read;
}

inline bool read_record_file(const std::string &path, std::vector<uint8_t> &bytes) {
    return read_record(path, bytes, false) == RecordFile::Read;
}

struct Invocation {
    int32_t result = 0;
    std::string text;
    std::vector<uint8_t> record; // the record the library wrote back, at its reported length
};

// Runs GETCOMPILEOPTS with bit 1 (and bit 2 when defaults), on a copy of
// record (may be empty with defaults) and with the source file name or none.
inline bool build_invocation(const Library &lib, const std::vector<uint8_t> &record, bool defaults,
                             const std::string *source, Invocation &out) {
    std::vector<uint8_t> buffer(record.size() > kRecordRoom ? record.size() : kRecordRoom, 0);
    std::copy(record.begin(), record.end(), buffer.begin());
    std::vector<char> text(kStringRoom, '\0');
    std::string file = source ? *source : std::string();
    char program[QUELT_PROGRAM_NAME_SIZE] = {};
    uint32_t length = static_cast<uint32_t>(buffer.size());
    uint32_t action = QUELT_ACTION_BUILD | (defaults ? QUELT_ACTION_DEFAULTS : 0u);
    out.result = lib.getCompileOpts(0, buffer.data(), &length, program, text.data(),
                                    static_cast<uint32_t>(text.size()), 0, nullptr,
                                    source ? file.data() : nullptr, &action);
    if (out.result != QUELT_DONE) {
        std::fprintf(stderr,
                     "quelt: the library could not build the invocation string (result %d%s)\n",
                     out.result, out.result == QUELT_NO_SPACE ? ": no space" : "");
        return false;
    }
    text.back() = '\0';
    out.text = text.data();
    if (length > buffer.size()) length = static_cast<uint32_t>(buffer.size());
    out.record.assign(buffer.begin(), buffer.begin() + length);
    return true;
}

// Flushes standard output; false, with a message, when what was printed could
// not all be written (a full disk, a closed pipe): the output is the result.
inline bool output_written() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    std::fprintf(stderr, "quelt: cannot write the output: %s\n", std::strerror(errno));
    return false;
}
