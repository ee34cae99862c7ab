// dos_spelling.h - a Linux file as a DOS session shows it: each part of its
// path under the name DOSBox gives it (an 8.3 name in upper case, else
// DOSBox's NAME~N.EXT alias, worked out by platform/dosnames as DOSBox
// works it out), joined by '\'.
#pragma once

#include <string>

namespace quelt {

// The DOS spelling of `path` (relative to `dir`, '/' separators). A part
// that cannot be looked up (it does not exist) is taken in upper case as it
// stands.
std::string dos_path_of(const std::string &dir, const std::string &path);

// The name DOSBox shows for the entry `name` of the directory `dir`.
std::string dos_name_in(const std::string &dir, const std::string &name);

} // namespace quelt
