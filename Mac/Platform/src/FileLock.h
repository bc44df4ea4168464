// Advisory locks on files a process keeps open while it works on them (a
// save's temporary, a private copy), so that a sweep by another process can
// tell which ones are still in use.
#pragma once

#include <filesystem>

namespace VantPlatform {

// Takes the flock lock (LOCK_EX, LOCK_SH, with LOCK_NB or not) on the
// descriptor, waiting while another process holds it unless LOCK_NB says
// otherwise; false when the file system has no locks or the call fails.
bool LockFile(int descriptor, int how);

// Whether the path still names the regular file open on the descriptor
// (not removed, replaced or turned into a link meanwhile).
bool PathStillNames(int descriptor, const std::filesystem::path& path);

} // namespace VantPlatform
