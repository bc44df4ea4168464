// Authorization Services over pkexec: polkit asks the user to authenticate
// as an administrator and runs the tool as root.
#include <Security/Authorization.h>
#include <Security/PrivilegeHelper.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

struct AuthorizationOpaqueRef {};

namespace {

constexpr char kDefaultHelper[] = "/usr/bin/pkexec";
// pkexec's own exit statuses: the user dismissed the dialog, or was not
// authorized (or could not authenticate).
constexpr int kHelperDismissed = 126;
constexpr int kHelperNotAuthorized = 127;

std::mutex sHelperLock;
std::string sHelperPath = kDefaultHelper;

// Only root can change the item: it belongs to root, and no group other
// than root's and not everyone may write to it.
bool OnlyRootCanChange(const std::filesystem::path& path, bool mustBeFile) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return false;
    }
    if (mustBeFile ? !S_ISREG(info.st_mode) : !S_ISDIR(info.st_mode)) {
        return false;
    }
    const bool othersWrite = (info.st_mode & S_IWOTH) != 0;
    const bool groupWrites = (info.st_mode & S_IWGRP) != 0 && info.st_gid != 0;
    return info.st_uid == 0 && !othersWrite && !groupWrites;
}

// The tool's absolute path with every link resolved, when root alone can
// change the tool and each folder that leads to it; nothing otherwise, so
// that no other program of the user can swap what runs as root.
std::optional<std::filesystem::path> TrustedTool(const char* tool) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::canonical(tool, error);
    if (error || !OnlyRootCanChange(path, true)) {
        return std::nullopt;
    }
    for (std::filesystem::path folder = path.parent_path();; folder = folder.parent_path()) {
        if (!OnlyRootCanChange(folder, false)) {
            return std::nullopt;
        }
        if (folder == folder.root_path()) {
            break;
        }
    }
    return path;
}

OSStatus StatusOfHelper(int status) {
    if (!WIFEXITED(status)) {
        return errAuthorizationToolExecuteFailure;
    }
    switch (WEXITSTATUS(status)) {
    case 0:
        return errAuthorizationSuccess;
    case kHelperDismissed:
        return errAuthorizationCanceled;
    case kHelperNotAuthorized:
        return errAuthorizationDenied;
    default:
        return errAuthorizationToolExecuteFailure;
    }
}

// Starts the helper with the arguments (the vector ends in null) and waits
// for it; -1 when it could not be started.
int RunHelper(const std::string& helper, std::vector<char*>& arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return -1;
    }
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    // The helper inherits standard input, output and error only, and
    // SIGPIPE's default action, which this process ignores.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    pid_t child = 0;
    int error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (error == 0) {
        error = posix_spawnattr_setsigdefault(&attributes, &defaults);
    }
    if (error == 0) {
        error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    }
    if (error == 0) {
        error =
            posix_spawn(&child, helper.c_str(), &actions, &attributes, arguments.data(), environ);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        return -1;
    }
    int status = 0;
    pid_t waited = 0;
    do {
        waited = ::waitpid(child, &status, 0);
    } while (waited == -1 && errno == EINTR);
    return waited == child ? status : -1;
}

} // namespace

namespace SystemSecurity {

std::string PrivilegeHelperPath() {
    const std::scoped_lock lock(sHelperLock);
    return sHelperPath;
}

void SetPrivilegeHelperPath(const char* path) {
    const std::scoped_lock lock(sHelperLock);
    sHelperPath = path != nullptr ? path : kDefaultHelper;
}

} // namespace SystemSecurity

OSStatus AuthorizationCreate(const AuthorizationRights*, const AuthorizationEnvironment*,
                             AuthorizationFlags, AuthorizationRef* authorization) {
    if (authorization == nullptr) {
        return errAuthorizationInvalidPointer;
    }
    *authorization = new AuthorizationOpaqueRef;
    return errAuthorizationSuccess;
}

OSStatus AuthorizationFree(AuthorizationRef authorization, AuthorizationFlags) {
    if (authorization == nullptr) {
        return errAuthorizationInvalidRef;
    }
    delete authorization;
    return errAuthorizationSuccess;
}

OSStatus AuthorizationCopyRights(AuthorizationRef authorization, const AuthorizationRights* rights,
                                 const AuthorizationEnvironment*, AuthorizationFlags,
                                 AuthorizationRights** authorizedRights) {
    if (authorization == nullptr) {
        return errAuthorizationInvalidRef;
    }
    if (rights == nullptr || (rights->count != 0 && rights->items == nullptr) ||
        authorizedRights != nullptr) {
        return errAuthorizationInvalidPointer;
    }
    for (UInt32 i = 0; i < rights->count; ++i) {
        const char* name = rights->items[i].name;
        if (name == nullptr || std::strcmp(name, kAuthorizationRightExecute) != 0) {
            return errAuthorizationDenied;
        }
    }
    return errAuthorizationSuccess;
}

OSStatus AuthorizationExecuteWithPrivileges(AuthorizationRef authorization, const char* pathToTool,
                                            AuthorizationFlags, const char* const* arguments,
                                            std::FILE** communicationsPipe) {
    if (communicationsPipe != nullptr) {
        *communicationsPipe = nullptr;
    }
    if (authorization == nullptr) {
        return errAuthorizationInvalidRef;
    }
    if (pathToTool == nullptr) {
        return errAuthorizationInvalidPointer;
    }
    const std::optional<std::filesystem::path> tool = TrustedTool(pathToTool);
    if (!tool) {
        return errAuthorizationToolExecuteFailure;
    }
    // Every string the helper gets is made before it starts.
    const std::string helper = SystemSecurity::PrivilegeHelperPath();
    std::vector<std::string> words{helper, tool->string()};
    for (const char* const* argument = arguments; argument != nullptr && *argument != nullptr;
         ++argument) {
        words.emplace_back(*argument);
    }
    std::vector<char*> vector;
    vector.reserve(words.size() + 1);
    for (std::string& word : words) {
        vector.push_back(word.data());
    }
    vector.push_back(nullptr);
    const int status = RunHelper(helper, vector);
    return status == -1 ? errAuthorizationToolExecuteFailure : StatusOfHelper(status);
}
