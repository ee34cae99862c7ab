// library.h - loading the compile-options library the way a workbench does.
#pragma once

#include "queltopt.h"

#include <string>

struct Library {
    void *handle = nullptr;
    std::string path;
    bool basic = false;
    PFN_GETCOMPILEOPTS getCompileOpts = nullptr;
    PFN_PARSEERROR parseError = nullptr;     // null in the basic build
    PFN_PARSEERROREX parseErrorEx = nullptr; // null in the basic build
};

struct HostOptions;

// Loads the build chosen by the options (next to this executable unless
// --library names a file). On failure prints a message to standard error and
// returns false.
bool load_library(const HostOptions &opts, Library &lib);

// Directory of the running executable, with a trailing slash.
std::string executable_dir();
