#include "storage/HeldFiles.h"

#include "Platform/ErrorCodeException.h"
#include "Platform/FileLock.h"

#include <MacErrors.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <set>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vantrell::Merrow::HeldFiles {

namespace {

std::mutex sMutex;
// The lock's descriptor of each file held, by path.
std::map<std::string, int> sHeld;

// Whether the path names a regular file of the user's (a link is not
// followed).
bool IsOwnRegularFile(const std::filesystem::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           status.st_uid == ::getuid();
}

void RemoveOwnRegularFile(const std::filesystem::path& path) {
    if (IsOwnRegularFile(path)) {
        ::unlink(path.c_str());
    }
}

// Removes the file unless a live process holds it; true when it went. Held
// meanwhile, so that no one takes it up between the test and the removal.
bool RemoveUnlessHeld(const std::filesystem::path& path) {
    if (!IsOwnRegularFile(path)) {
        return false;
    }
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0) {
        return false;
    }
    const bool removed = VantPlatform::LockFile(descriptor, LOCK_EX | LOCK_NB) &&
                         VantPlatform::PathStillNames(descriptor, path) &&
                         ::unlink(path.c_str()) == 0;
    ::close(descriptor);
    return removed;
}

} // namespace

std::filesystem::path Create(const std::filesystem::path& folder, const char* prefix) {
    const std::string pattern = (folder / (std::string(prefix) + "XXXXXX")).string();
    // Another copy tidying up may take a new file for a left one between
    // its making and its locking: it is made again.
    constexpr int kAttempts = 10;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string name = pattern;
        const int descriptor = ::mkostemp(name.data(), O_CLOEXEC);
        if (descriptor < 0) {
            ThrowErrorCodeException(ErrorCodeException::kErrno, errno);
        }
        if (!VantPlatform::LockFile(descriptor, LOCK_EX) ||
            VantPlatform::PathStillNames(descriptor, name)) {
            // Without locks (a file system that has none) it is kept all
            // the same; tidying up, which needs them too, leaves it alone.
            Keep(name, descriptor);
            return name;
        }
        ::close(descriptor);
    }
    ThrowErrorCodeException(ErrorCodeException::kUnknown, ioErr);
}

bool IsMadeName(std::string_view name, std::string_view prefix) {
    constexpr std::size_t kUniqueLetters = 6;
    return name.size() == prefix.size() + kUniqueLetters && name.starts_with(prefix) &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                  (c >= '0' && c <= '9');
                       });
}

void Keep(const std::filesystem::path& path, int lockedDescriptor) {
    const std::lock_guard lock(sMutex);
    const auto [entry, added] = sHeld.emplace(path.string(), lockedDescriptor);
    if (!added) {
        ::close(entry->second);
        entry->second = lockedDescriptor;
    }
}

bool IsHeld(const std::filesystem::path& path) {
    const std::lock_guard lock(sMutex);
    return sHeld.contains(path.string());
}

int HoldReplacement(const std::filesystem::path& path, const std::filesystem::path& replacement) {
    if (!IsHeld(path)) {
        return -1;
    }
    const int descriptor = ::open(replacement.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) {
        return -1;
    }
    if (!VantPlatform::LockFile(descriptor, LOCK_EX | LOCK_NB)) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

void Replaced(const std::filesystem::path& path, int replacementDescriptor) {
    if (replacementDescriptor >= 0) {
        Keep(path, replacementDescriptor);
    }
}

void LetGo(const std::filesystem::path& path) {
    const std::lock_guard lock(sMutex);
    if (const auto entry = sHeld.find(path.string()); entry != sHeld.end()) {
        ::close(entry->second);
        sHeld.erase(entry);
    }
}

void RemoveLeftBehind(const std::filesystem::path& folder,
                      const std::function<bool(std::string_view)>& isOwnName,
                      const std::vector<std::string>& endings) {
    std::set<std::string> owners;
    // Each file beside an owner, with the owner's name.
    std::vector<std::pair<std::filesystem::path, std::string>> beside;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        if (isOwnName(name)) {
            owners.insert(name);
            continue;
        }
        for (const std::string& ending : endings) {
            const std::size_t at = name.find(ending);
            if (at != std::string::npos && at > 0 &&
                isOwnName(std::string_view(name).substr(0, at))) {
                beside.emplace_back(entries->path(), name.substr(0, at));
                break;
            }
        }
    }
    std::set<std::string> removed;
    for (const std::string& owner : owners) {
        if (RemoveUnlessHeld(folder / owner)) {
            removed.insert(owner);
        }
    }
    // What stands beside a file removed, or beside one that is gone: a file
    // is made before what goes beside it and removed after it.
    for (const auto& [path, owner] : beside) {
        std::error_code ignored;
        if (removed.contains(owner) ||
            (!owners.contains(owner) &&
             !std::filesystem::exists(std::filesystem::symlink_status(folder / owner, ignored)))) {
            RemoveOwnRegularFile(path);
        }
    }
}

} // namespace Vantrell::Merrow::HeldFiles
