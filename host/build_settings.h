// build_settings.h - a project's build settings in its OS/2 profile (application
// "Build"; docs/build.md): read and written with the kit's profile manager.
#pragma once

#include <string>
#include <vector>

struct BuildSettings {
    std::vector<std::string> sources; // relative to the project's directory
    std::string compiler;
    std::string session; // dos or posix; empty as posix, as quelt build takes it
    std::string drives;
    std::string dosPath;
    std::string switchesVariable; // long DOS lines (docs/build.md)
    std::string responseFiles;    // yes or no
};

// The profile beside a project: its name with ".ini" added.
std::string default_settings_path(const std::string &project);

// Reads the settings; a profile that does not exist gives the defaults.
// False with error when the profile cannot be read.
bool read_settings(const std::string &path, BuildSettings &out, std::string &error);
// Writes every key; false with error when the profile cannot be written.
bool write_settings(const std::string &path, const BuildSettings &s, std::string &error);

// "a;b;c" <-> {"a", "b", "c"}; empty entries are dropped.
std::vector<std::string> split_sources(const std::string &list);
std::string join_sources(const std::vector<std::string> &sources);
