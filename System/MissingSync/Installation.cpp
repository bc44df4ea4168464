/*
 * Picks the framework's folder, where a non-empty environment variable wins over the fixed
 * default, and tells whether a directory really exists there.
 */
#include <MissingSync/Installation.h>

#include <sys/stat.h>

#include <cstdlib>

namespace MissingSync {

std::string InstallFolder() {
    if (const char* chosen = std::getenv("MERROW_MISSING_SYNC_FOLDER"); chosen && *chosen) {
        return chosen;
    }
    return "/usr/local/lib/MissingSync.framework";
}

bool IsInstalled() {
    struct stat status {};
    return ::stat(InstallFolder().c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace MissingSync
