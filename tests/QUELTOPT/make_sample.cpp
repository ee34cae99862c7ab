// make_sample.cpp - writes samples/sample.rec: the record the full build
// writes for the realistic state of SampleState() (state_util.h).
//   make-sample FILE          writes the record to FILE
//   make-sample --check FILE  exits 1 when FILE differs from what the
//                             library writes today (the record format moved),
//                             or cannot be read
//   make-sample --help | --version
// An argument beginning with "-" is an option, never the FILE (name a file
// of such a name ./-x).
#include "quelt_version.h"
#include "state_util.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const kUsage = "usage: make-sample [--check] FILE\n"
                           "  writes the sample record the library writes today to FILE;\n"
                           "  with --check, exits 1 when FILE differs from it or cannot be read\n";

// The bytes of the file at path; false, with errno, when it cannot be read
// (missing, a directory).
bool readFile(const char *path, std::vector<uint8_t> &bytes) {
    std::FILE *f = std::fopen(path, "rb");
    if (!f) return false;
    uint8_t buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        bytes.insert(bytes.end(), buf, buf + n);
    const bool ok = !std::ferror(f);
    const int err = errno;
    std::fclose(f);
    errno = err;
    return ok;
}

// Writes bytes to path through a temporary beside it; false, with errno, when
// that fails (the old file stays). The new file gets the mode a plain create
// would give.
bool writeAtomically(const char *path, const std::vector<uint8_t> &bytes) {
    std::string tmp = std::string(path) + ".XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) return false;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    bool ok = ::fchmod(fd, 0666 & ~mask) == 0;
    for (size_t done = 0; ok && done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(tmp.c_str(), path) == 0;
    if (!ok) {
        const int err = errno;
        ::unlink(tmp.c_str());
        errno = err;
    }
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && (first == "--help" || first == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && first == "--version") {
        std::fputs(QUELT_VERSION_TEXT("make-sample"), stdout);
        return 0;
    }
    bool check = argc == 3 && first == "--check";
    bool optionAsFile = argv[argc - 1][0] == '-' || (!check && first[0] == '-');
    if ((argc != 2 && !check) || optionAsFile) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const char *path = argv[argc - 1];
    wbox::SampleState();
    wbox::BuildRun r = wbox::RunBuilder(4096, 4096, "demo.c");
    if (r.rc != 0) return 1;
    std::vector<uint8_t> bytes(r.record.begin(), r.record.begin() + r.reported);
    std::printf("%s\n", r.text.c_str());
    if (check) {
        std::vector<uint8_t> old;
        if (!readFile(path, old)) {
            std::fprintf(stderr, "cannot read %s: %s\n", path, std::strerror(errno));
            return 1;
        }
        if (old != bytes) {
            std::fprintf(stderr, "%s differs from the record the library writes\n", path);
            return 1;
        }
        return 0;
    }
    // Written to a new file of its own beside the target (created exclusively,
    // so no file or link already under that name is followed) and renamed, so a
    // failed write leaves the old file.
    if (!writeAtomically(path, bytes)) {
        std::fprintf(stderr, "cannot write %s: %s\n", path, std::strerror(errno));
        return 1;
    }
    return 0;
}
