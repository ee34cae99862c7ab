// project_file.h - storing an options record in its project file (quelt
// edit, quelt-workbench).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The file a project name stands for: symbolic links are followed to the
// file they name, which need not exist yet. False, with error, when a link
// cannot be read or they loop.
bool follow_project_links(const std::string &path, std::string &target, std::string &error);

// Whether the record can be stored at target (a project with its links
// followed): an ordinary file its user may write and owns, in a directory
// that takes a new file. False with the reason in error.
bool project_storable(const std::string &target, std::string &error);

// Writes the record beside target and renames it over target; error names
// the file and the reason when it cannot.
bool store_project(const std::string &target, const uint8_t *data, size_t size, std::string &error);
