// dos_names.h - a Linux file as a DOS session shows it.
//
// DOSBox shows a host name that is no DOS 8.3 name through an alias: the
// first six letters of the part before the first dot (blanks dropped, upper
// case), "~N", and the first three letters after the last dot, N counting
// the names of the directory that share those six letters, in the
// directory's own order (readdir). An 8.3 name is shown in upper case.
#pragma once

#include <string>

namespace quelt {

// The DOS spelling of `path` (relative to `dir`, '/' separators): each part
// as DOSBox shows it, joined by '\'. A part that cannot be looked up (it
// does not exist) is taken in upper case as it stands.
std::string dos_path_of(const std::string &dir, const std::string &path);

// The name DOSBox shows for the entry `name` of the directory `dir`.
std::string dos_name_in(const std::string &dir, const std::string &name);

} // namespace quelt
