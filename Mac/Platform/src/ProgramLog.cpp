#include "Platform/ProgramLog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace VantPlatform {

namespace {

namespace fs = std::filesystem;

// Past this size the log is moved aside, at the next opening or before the
// next line.
constexpr std::uintmax_t kLogSizeLimit = 1024 * 1024;

struct Log {
    fs::path mPath;
    std::mutex mMutex;
    bool mOpeningTried = false;
    int mFile = -1;
    std::FILE* mOriginal = nullptr;
    std::FILE* mTee = nullptr;
};

Log* sLog = nullptr;

void WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

// Opens the log file for appending: not through a symbolic link planted at
// the path, readable by the user alone, and not inherited by the programs
// this one starts.
int OpenLogFileQuietly(const fs::path& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// Writes the line where this process's lines begin.
void WriteHeader(int file, const char* how) {
    char stamp[64] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr) {
        std::strftime(stamp, sizeof stamp, "%F %T", &local);
    }
    const std::string header = "---- " + std::string(stamp) + ", process " +
                               std::to_string(static_cast<long>(::getpid())) + how + " ----\n";
    WriteAll(file, header.data(), header.size());
}

int OpenLogFile(const fs::path& path, const char* how) {
    const int file = OpenLogFileQuietly(path);
    if (file >= 0) {
        WriteHeader(file, how);
    }
    return file;
}

// Holds the log's folder locked while a process decides whether to move the
// log aside and does it: every program writing the same log (Merrow and the
// reminder monitor) takes this lock first, so that two never both move
// the log aside, the second moving the first one's new log over the older
// lines kept aside.
class FolderLock {
public:
    explicit FolderLock(const fs::path& folder)
        : mFolder(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (mFolder >= 0) {
            while (::flock(mFolder, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FolderLock() {
        if (mFolder >= 0) {
            ::close(mFolder);
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int mFolder;
};

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Moves the long log open as `file` aside to "<name>.old", with the folder
// locked, unless another process did so first. Where "<name>.old" cannot be
// replaced (a folder of that name, say), the log's older lines are dropped
// instead, with a line saying why: the log never grows without bound.
// Returns whether a new log must begin at the path.
bool MoveAsideLocked(const fs::path& path, int file) {
    struct stat open {};
    struct stat named {};
    if (::fstat(file, &open) != 0 || ::lstat(path.c_str(), &named) != 0 || !SameFile(open, named) ||
        static_cast<std::uintmax_t>(named.st_size) <= kLogSizeLimit) {
        // Moved aside by another process already, or not long after all.
        return false;
    }
    fs::path old = path;
    old += ".old";
    if (::rename(path.c_str(), old.c_str()) == 0) {
        return true;
    }
    // A folder or another thing that takes no file in its place: a file or
    // a link there is ours to replace; anything else stays as it is.
    std::error_code ignored;
    fs::remove(old, ignored);
    if (::rename(path.c_str(), old.c_str()) == 0) {
        return true;
    }
    const int why = errno;
    if (::ftruncate(file, 0) == 0) {
        const std::string note = "---- the log's older lines could not be kept aside in " +
                                 old.string() + " (" + std::strerror(why) +
                                 "), so they were dropped ----\n";
        WriteAll(file, note.data(), note.size());
    }
    return false;
}

// Opens the file the first time only; with the log's mutex held.
bool OpenLocked(Log& log) {
    if (log.mOpeningTried) {
        return log.mFile >= 0;
    }
    log.mOpeningTried = true;
    std::error_code error;
    const fs::path folder = log.mPath.parent_path();
    if (!fs::exists(folder, error)) {
        fs::create_directories(folder, error);
        if (!error) {
            fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
        }
    }
    const FolderLock lock(folder);
    log.mFile = OpenLogFileQuietly(log.mPath);
    if (log.mFile >= 0 && MoveAsideLocked(log.mPath, log.mFile)) {
        ::close(log.mFile);
        log.mFile = OpenLogFileQuietly(log.mPath);
    }
    if (log.mFile >= 0) {
        WriteHeader(log.mFile, "");
    }
    return log.mFile >= 0;
}

// Before each line: a log that grew past the limit while the program ran is
// moved aside and a new one begins, so that one long run cannot fill the
// disk; and a log that is no longer at its path is followed there, so that
// no line goes into a file nobody can read any more. Another process
// writing the same log (the reminder monitor) may have moved it aside, or a
// person removed it: then this one follows to the new file, or begins one.
// A symbolic link put at the path is never written through: the link is
// taken away and a file of ours begins in its place. When no new file can
// be opened, the lines go on into the open one and the next line tries
// again. With the log's mutex held.
void FollowAndMoveAsideLocked(Log& log) {
    struct stat open {};
    struct stat named {};
    if (::fstat(log.mFile, &open) != 0) {
        return;
    }
    const bool inPlace = ::lstat(log.mPath.c_str(), &named) == 0 && SameFile(open, named);
    if (inPlace && static_cast<std::uintmax_t>(open.st_size) <= kLogSizeLimit) {
        return;
    }
    const FolderLock lock(log.mPath.parent_path());
    if (inPlace && !MoveAsideLocked(log.mPath, log.mFile)) {
        return;
    }
    if (!inPlace && ::lstat(log.mPath.c_str(), &named) == 0 && S_ISLNK(named.st_mode)) {
        ::unlink(log.mPath.c_str());
    }
    const int fresh = OpenLogFile(log.mPath, ", continued");
    if (fresh >= 0) {
        ::close(log.mFile);
        log.mFile = fresh;
    }
}

ssize_t TeeWrite(void* cookie, const char* data, std::size_t size) {
    auto& log = *static_cast<Log*>(cookie);
    WriteAll(STDERR_FILENO, data, size);
    const std::lock_guard lock(log.mMutex);
    if (OpenLocked(log)) {
        FollowAndMoveAsideLocked(log);
        WriteAll(log.mFile, data, size);
    }
    return static_cast<ssize_t>(size);
}

} // namespace

fs::path DefaultProgramLogPath(const char* name) {
    const char* state = std::getenv("XDG_STATE_HOME");
    fs::path base;
    if (state != nullptr && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') {
            return {};
        }
        base = fs::path(home) / ".local/state";
    }
    return base / "Merrow" / name;
}

void StartProgramLog(const fs::path& path) {
    if (sLog != nullptr || path.empty()) {
        return;
    }
    auto* log = new Log;
    log->mPath = path;
    const cookie_io_functions_t functions{nullptr, &TeeWrite, nullptr, nullptr};
    log->mTee = ::fopencookie(log, "w", functions);
    if (log->mTee == nullptr) {
        delete log;
        return;
    }
    // Unbuffered, as stderr is: a line written before a crash is kept.
    std::setvbuf(log->mTee, nullptr, _IONBF, 0);
    std::fflush(stderr);
    log->mOriginal = stderr;
    sLog = log;
    stderr = log->mTee;
}

void StopProgramLog() {
    Log* log = sLog;
    if (log == nullptr) {
        return;
    }
    std::fflush(stderr);
    stderr = log->mOriginal;
    sLog = nullptr;
    std::fclose(log->mTee);
    if (log->mFile >= 0) {
        ::close(log->mFile);
    }
    delete log;
}

fs::path ProgramLogFile() {
    Log* log = sLog;
    if (log == nullptr) {
        return {};
    }
    const std::lock_guard lock(log->mMutex);
    return OpenLocked(*log) ? log->mPath : fs::path();
}

} // namespace VantPlatform
