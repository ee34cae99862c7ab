/*
 * profile_list.h - a profile file listed without a handle: every entry in
 * file order, straight from the file's bytes (ini2rc).
 */
#ifndef PROFILE_LIST_H
#define PROFILE_LIST_H

#include "profile_data.h"

namespace prf {

// Hands every entry of the profile file NAME to sink once the whole file is checked as
// PmOpenProfile checks it read-only; returns "" or the reason PmOpenProfile would give
// (nothing was handed out then). The file is mapped while it is listed: a file cut short
// by someone else meanwhile raises SIGBUS in the caller.
std::string listProfileFile(const char *name, ListingSink &sink);

} // namespace prf

#endif
