/*
 * Looks up the host name and the current user's name, and returns each as a new CFString that the
 * caller must release. Both functions pass their bytes through one helper that picks the decoding,
 * and a lookup that finds nothing yields empty text instead of an error code.
 */
#include <CoreServices/MachineAndUserNames.h>

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
CFStringRef CopyUTF8(const std::string& text) {
    CFStringRef string = CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8);
    // Bytes that are not UTF-8 are read as Latin-1, which decodes anything.
    if (!string) {
        string = CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingISOLatin1);
    }
    return string;
}
} // namespace

CFStringRef CSCopyMachineName() {
    char name[256] = {};
    // The last byte is never offered, so a name cut to 255 bytes still ends in zero.
    if (gethostname(name, sizeof name - 1) != 0) {
        name[0] = '\0';
    }
    return CopyUTF8(name);
}

CFStringRef CSCopyUserName(Boolean useShortName) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    std::string shortName;
    std::string fullName;
    // The strings in entry point into buffer, so they are copied out before it goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        shortName = found->pw_name ? found->pw_name : "";
        // The full name is the first comma-separated field of the comment.
        if (found->pw_gecos) {
            fullName = found->pw_gecos;
            fullName = fullName.substr(0, fullName.find(','));
        }
    }
    if (shortName.empty()) {
        if (const char* user = std::getenv("USER")) {
            shortName = user;
        }
    }
    return CopyUTF8(!useShortName && !fullName.empty() ? fullName : shortName);
}
