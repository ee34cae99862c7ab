// library.cpp - dlopen of the compile-options library.
#include "library.h"

#include "host_options.h"

#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>

std::string executable_dir() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "./";
    std::string path(buf, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
}

// A build of the library next to quelt (build tree), else in the library
// folder relative to quelt (installed tree).
static std::string library_beside(const char *name) {
    std::string here = executable_dir() + name;
    std::string installed = executable_dir() + QUELT_BIN_TO_LIB + name;
    return access(here.c_str(), F_OK) == 0 || access(installed.c_str(), F_OK) != 0 ? here
                                                                                   : installed;
}

// --library names a file: a name without a directory is the file of that name
// here, never one that the loader would look for in the library path.
std::string given_library_path(const std::string &given) {
    return given.find('/') == std::string::npos ? "./" + given : given;
}

bool load_library(const HostOptions &opts, Library &lib) {
    lib.path = !opts.library.empty()
                   ? given_library_path(opts.library)
                   : library_beside(opts.basic ? "libqueltopt-basic.so" : "libqueltopt.so");
    lib.handle = dlopen(lib.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib.handle) {
        std::fprintf(stderr, "%s: cannot load %s: %s\n", opts.program, lib.path.c_str(), dlerror());
        return false;
    }
    lib.getCompileOpts = reinterpret_cast<PFN_GETCOMPILEOPTS>(dlsym(lib.handle, "GETCOMPILEOPTS"));
    lib.parseError = reinterpret_cast<PFN_PARSEERROR>(dlsym(lib.handle, "PARSEERROR"));
    lib.parseErrorEx = reinterpret_cast<PFN_PARSEERROREX>(dlsym(lib.handle, "PARSEERROREX"));
    lib.basic = dlsym(lib.handle, "MAINPROC") != nullptr;
    if (!lib.getCompileOpts) {
        std::fprintf(stderr, "%s: %s exports no GETCOMPILEOPTS\n", opts.program, lib.path.c_str());
        return false;
    }
    return true;
}
