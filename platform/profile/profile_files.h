/*
 * profile_files.h - the files the profile manager keeps beside a profile
 * DIR/NAME: the writers' lock DIR/.NAME.lock and the new files of a rewrite
 * DIR/.NAME.tmp-XXXXXX.
 *
 * A writer holds an exclusive flock(2) on the lock file from the read of the
 * old profile to the rename of the new one, so writers of one profile take
 * turns and each reads the result of the one before. The lock file is never
 * removed (removing it would let two writers hold locks on two different
 * files); it is empty and readable by all, so that every user who may write
 * the profile can take the lock. Under the lock no other writer has a new
 * file in progress: any new file of the profile found then was left by a
 * writer that was killed, and is removed.
 */
#ifndef PROFILE_FILES_H
#define PROFILE_FILES_H

#include <string>
#include <string_view>

namespace prf {

// Seconds a writer waits for the lock before it gives up; QUELT_PROFILE_WAIT overrides.
constexpr double kDefaultLockWait = 30;
// The longest wait QUELT_PROFILE_WAIT may ask for; a value that is no number of seconds from 0
// to this is refused.
constexpr double kMaxLockWait = 3600;

std::string dirOf(const std::string &path);
std::string baseOf(const std::string &path);

std::string lockPathOf(const std::string &profile);
// mkostemp template of a new file beside the profile.
std::string tempTemplateOf(const std::string &profile);
// Why the profile's file name leaves no room for the names of the files beside it (the lock,
// the new file of a rewrite) in its directory, or "" when they fit.
std::string besideNamesError(const std::string &profile);
// Whether a directory entry is a new file of the profile whose file name is base.
bool isTempOf(std::string_view entry, std::string_view base);

// The lock of one profile, held until destroyed.
class WriterLock {
  public:
    WriterLock() = default;
    WriterLock(const WriterLock &) = delete;
    WriterLock &operator=(const WriterLock &) = delete;
    ~WriterLock();

    // Takes the lock, waiting at most the configured time. Returns "" when it is held, or
    // when it cannot be held because the directory takes no new file (then no rewrite can
    // replace the profile either, and the close reports that); otherwise the reason.
    std::string acquire(const std::string &profile);
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// Removes the new files that killed writers left beside the profile. Call with the lock held.
void removeStaleTemps(const std::string &profile);

} // namespace prf

#endif
