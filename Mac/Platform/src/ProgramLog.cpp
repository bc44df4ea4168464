#include "Platform/ProgramLog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <string>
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
// this one starts. Writes the line where this process's lines begin.
int OpenLogFile(const fs::path& path, const char* how) {
    const int file =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0) {
        return -1;
    }
    char stamp[64] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr) {
        std::strftime(stamp, sizeof stamp, "%F %T", &local);
    }
    const std::string header = "---- " + std::string(stamp) + ", process " +
                               std::to_string(static_cast<long>(::getpid())) + how + " ----\n";
    WriteAll(file, header.data(), header.size());
    return file;
}

void MoveAside(const fs::path& path) {
    fs::path old = path;
    old += ".old";
    std::error_code error;
    fs::rename(path, old, error);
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
    if (fs::file_size(log.mPath, error) > kLogSizeLimit && !error) {
        MoveAside(log.mPath);
    }
    log.mFile = OpenLogFile(log.mPath, "");
    return log.mFile >= 0;
}

// A log that grew past the limit while the program ran is moved aside and a
// new one begins, so that one long run cannot fill the disk. Another
// process writing the same log (the reminder monitor) may have moved it
// aside already: then this one only follows it to the new file. When the
// new file cannot be opened, the lines go on into the old one and the next
// line tries again. With the log's mutex held.
void MoveAsideWhenLongLocked(Log& log) {
    struct stat open {};
    if (::fstat(log.mFile, &open) != 0 ||
        static_cast<std::uintmax_t>(open.st_size) <= kLogSizeLimit) {
        return;
    }
    struct stat named {};
    if (::lstat(log.mPath.c_str(), &named) == 0 && named.st_dev == open.st_dev &&
        named.st_ino == open.st_ino) {
        MoveAside(log.mPath);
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
        MoveAsideWhenLongLocked(log);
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
