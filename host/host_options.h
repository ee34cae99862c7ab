// host_options.h - what quelt's global options say, for every command.
#pragma once

#include <string>

struct HostOptions {
    std::string library; // --library PATH
    bool basic = false;  // --basic
    int exitCode = 0;
    const char *program = "quelt"; // the name that begins its messages
};
