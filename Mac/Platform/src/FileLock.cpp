/*
 * Wraps flock and a file identity check, both of which report failure as false.
 */
#include "Platform/FileLock.h"

#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>

namespace VantPlatform {

bool LockFile(int descriptor, int how) {
    while (::flock(descriptor, how) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool PathStillNames(int descriptor, const std::filesystem::path& path) {
    struct stat open {};
    struct stat named {};
    // lstat looks at a link itself, so a link to the same file has another inode and fails.
    return ::fstat(descriptor, &open) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino && S_ISREG(named.st_mode);
}

} // namespace VantPlatform
