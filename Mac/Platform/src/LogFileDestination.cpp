/*
 * Appends log lines to a file that is opened only when first needed. IsOpen makes the single
 * opening attempt under the mutex, and WriteLine asks it before each line, dropping the line when
 * there is no file.
 */
#include "Platform/LogFileDestination.h"

#include <fcntl.h>
#include <unistd.h>

namespace Vantrell::Debugging {

LogFileDestination::LogFileDestination(DebugMessageTypes mask, const std::filesystem::path& path)
    : DebugDestination(mask)
    , mPath(path) {
    List();
}

// A null path becomes an empty one, because a filesystem path must not be built from a null
// pointer.
LogFileDestination::LogFileDestination(DebugMessageTypes mask, const char* path)
    : LogFileDestination(mask, std::filesystem::path(path ? path : "")) {}

LogFileDestination::~LogFileDestination() {
    // Unlisting comes before the close, while mFile is still usable.
    Unlist();
    if (mFile) {
        std::fclose(mFile);
    }
}

bool LogFileDestination::IsOpen() {
    std::lock_guard lock(GetMutex());
    if (!mOpeningTried) {
        // Set before the attempt, so that a failure counts as tried too.
        mOpeningTried = true;
        // Not through a symbolic link planted at the path, readable by the
        // user alone, and not inherited by child processes.
        const int fd =
            ::open(mPath.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            mFile = ::fdopen(fd, "a+");
            // A failed fdopen leaves the descriptor open, so it is closed by hand.
            if (mFile == nullptr) {
                ::close(fd);
            }
        }
    }
    return mFile != nullptr;
}

void LogFileDestination::WriteLine(DebugMessageTypes, const std::string& line) {
    if (!IsOpen()) {
        return;
    }
    std::fprintf(mFile, "%s\n", line.c_str());
    // Flushing each line keeps it even if the program crashes right after.
    std::fflush(mFile);
}

} // namespace Vantrell::Debugging
