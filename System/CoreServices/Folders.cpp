// The Folder Manager over the XDG base directories, the XDG user directories
// and $TMPDIR.
#include "FileReferences.h"

#include <CoreServices/Folders.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

using SystemFiles::LastError;

namespace {

// An unset variable and an empty one both fail, so callers fall back to their default.
bool IsAbsolute(const char* value) {
    return value != nullptr && value[0] == '/';
}

std::string Home() {
    const char* home = std::getenv("HOME");
    if (IsAbsolute(home)) {
        return home;
    }
    // Holds the strings that entry points to, so pw_dir is copied into the result before the
    // buffer goes. An entry too large for it makes getpwuid_r fail and gives "/".
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && IsAbsolute(found->pw_dir)) {
        return found->pw_dir;
    }
    return "/";
}

// An XDG base directory: the variable when it holds an absolute path, else
// the default under the home folder.
std::string BaseDirectory(const char* variable, const char* underHome) {
    const char* value = std::getenv(variable);
    return IsAbsolute(value) ? std::string(value) : SystemFiles::JoinPath(Home(), underHome);
}

// The first absolute entry of a colon-separated XDG list, else the default.
std::string FirstOfList(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value != nullptr) {
        std::string list = value;
        std::size_t start = 0;
        // With "rel:/opt/share" the first pass takes "rel" and skips it; the second starts at 4
        // and returns "/opt/share". After the last entry start is one past the size, which ends
        // the loop.
        while (start <= list.size()) {
            std::size_t end = list.find(':', start);
            if (end == std::string::npos) {
                end = list.size();
            }
            std::string entry = list.substr(start, end - start);
            if (!entry.empty() && entry[0] == '/') {
                return entry;
            }
            start = end + 1;
        }
    }
    return fallback;
}

// The last absolute entry of a colon-separated XDG list, else the default.
std::string LastOfList(const char* variable, const char* fallback) {
    // XDG lists name the preferred directory first, so the last entry is the least preferred one:
    // "/a:/b:rel" gives "/b". FSFindFolder uses this for the system domain's sounds.
    std::string last = fallback;
    if (const char* value = std::getenv(variable)) {
        std::string list = value;
        std::size_t start = 0;
        while (start <= list.size()) {
            std::size_t end = list.find(':', start);
            if (end == std::string::npos) {
                end = list.size();
            }
            std::string entry = list.substr(start, end - start);
            if (!entry.empty() && entry[0] == '/') {
                last = entry;
            }
            start = end + 1;
        }
    }
    return last;
}

// An XDG user directory from $XDG_CONFIG_HOME/user-dirs.dirs, where lines
// read KEY="$HOME/Name" or KEY="/absolute/path"; else the home folder's
// folder of the default name.
std::string UserDirectory(const std::string& key, const char* defaultName) {
    std::ifstream in(
        SystemFiles::JoinPath(BaseDirectory("XDG_CONFIG_HOME", ".config"), "user-dirs.dirs"));
    std::string line;
    const std::string prefix = key + "=\"";
    // A missing file ends the loop at once and gives the default name. Otherwise the first usable
    // line for the key wins.
    while (std::getline(in, line)) {
        // A line that is only the prefix also ends in a quote; without the size test the length
        // worked out below would wrap around.
        if (line.compare(0, prefix.size(), prefix) != 0 || line.size() < prefix.size() + 1 ||
            line.back() != '"') {
            continue;
        }
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (value.find('\\') != std::string::npos) {
            continue; // escapes are not expected in these paths
        }
        if (value.compare(0, 6, "$HOME/") == 0) {
            return SystemFiles::JoinPath(Home(), value.substr(6));
        }
        if (!value.empty() && value[0] == '/') {
            return value;
        }
    }
    return SystemFiles::JoinPath(Home(), defaultName);
}

// Creates the folder and its missing parents with mode 0700.
OSErr MakeFolders(const std::string& path) {
    // For "/a/b/c" the prefixes are "/a", "/a/b" and then the whole path, taken when find gives
    // npos. EEXIST is passed over because a parent may exist already or be made by another process
    // meanwhile.
    for (std::size_t slash = 1; slash != std::string::npos;) {
        slash = path.find('/', slash + 1);
        const std::string prefix = path.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            return LastError();
        }
    }
    return noErr;
}

// The private temporary folder: a folder of this user's that nobody else
// may enter, never a link.
OSErr TemporaryFolder(bool create, std::string& path) {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string base = IsAbsolute(tmpdir) ? std::string(tmpdir) : std::string("/tmp");
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    path = SystemFiles::JoinPath(base, "merrow-" + std::to_string(::getuid()));
    struct stat status {};
    // lstat looks at the entry itself, so a link of this name is seen as a link and refused below,
    // even when it points to a folder.
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno != ENOENT || !create) {
            return LastError();
        }
        // Another process may create the entry between the two calls, so EEXIST is accepted and
        // the second lstat reads what is there now.
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
            return LastError();
        }
        if (::lstat(path.c_str(), &status) != 0) {
            return LastError();
        }
    }
    // In a shared folder such as /tmp another user can own an entry of this name, so the owner is
    // checked as well as the type.
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::getuid()) {
        return afpAccessDenied;
    }
    // Permission bits for group or others are taken away: 0755 & 077 is 055, not 0, so the mode is
    // set to 0700.
    if ((status.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) {
        return afpAccessDenied;
    }
    return noErr;
}

bool IsSharedDomain(SInt16 vRefNum) {
    return vRefNum == kLocalDomain || vRefNum == kSystemDomain || vRefNum == kNetworkDomain;
}

// The device of the path, or of its nearest existing folder.
bool DeviceOfPath(std::string path, dev_t& device) {
    // Climbs to the parent until stat succeeds, since a folder not yet made will land on the file
    // system of its nearest existing parent. Gives up at "/" or an empty path.
    for (;;) {
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0) {
            device = status.st_dev;
            return true;
        }
        if (path == "/" || path.empty()) {
            return false;
        }
        path = SystemFiles::ParentPath(path);
    }
}

// A mount point as /proc/self/mountinfo writes it: blanks, tabs, newlines
// and backslashes as three octal digits after a backslash.
std::string Unescape(const std::string& field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // "/mnt/My\040Disk" becomes "/mnt/My Disk", as octal 040 is 32, a blank. When only octal
        // digits follow, the search gives npos, which also passes the >= test. A backslash without
        // three octal digits after it is copied as it is.
        if (field[i] == '\\' && i + 3 < field.size() &&
            field.find_first_not_of("01234567", i + 1) >= i + 4) {
            text += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

// Where the device is mounted: the mount of its whole file system when
// there is one, else the first bind mount of a part of it.
bool MountPointOf(dev_t device, std::string& mountPoint) {
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    bool found = false;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id;
        std::string parent;
        std::string numbers;
        std::string root;
        std::string point;
        // The first five fields are two ids, major:minor, the root within the file system and the
        // mount point. In "40 28 8:17 / /mnt/disk" the device is 8:17, and root "/" means that the
        // whole file system is mounted there.
        if (!(fields >> id >> parent >> numbers >> root >> point)) {
            continue;
        }
        unsigned major = 0;
        unsigned minor = 0;
        if (std::sscanf(numbers.c_str(), "%u:%u", &major, &minor) != 2 ||
            makedev(major, minor) != device) {
            continue;
        }
        if (root == "/") {
            mountPoint = Unescape(point);
            return true;
        }
        if (!found) {
            mountPoint = Unescape(point);
            found = true;
        }
    }
    return found;
}

} // namespace

namespace SystemFiles {

std::string HomeFolder() {
    return Home();
}

// Only works out the path and creates nothing. The home trash serves its own file system; others
// get a folder at their mount point, so that an item can be renamed into the trash instead of
// copied.
OSErr TrashFolderOfDevice(dev_t device, std::string& path) {
    const std::string dataHome = BaseDirectory("XDG_DATA_HOME", ".local/share");
    dev_t homeDevice = 0;
    if (DeviceOfPath(dataHome, homeDevice) && homeDevice == device) {
        path = JoinPath(dataHome, "Trash/files");
        return noErr;
    }
    std::string top;
    if (!MountPointOf(device, top)) {
        return fnfErr;
    }
    const std::string uid = std::to_string(::getuid());
    const std::string shared = JoinPath(top, ".Trash");
    struct stat status {};
    // A shared .Trash counts only when it is a real folder with the sticky bit. For user 1000 on
    // /mnt/usb the path is then /mnt/usb/.Trash/1000/files, else /mnt/usb/.Trash-1000/files.
    if (::lstat(shared.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
        (status.st_mode & S_ISVTX) != 0) {
        path = JoinPath(JoinPath(shared, uid), "files");
    } else {
        path = JoinPath(JoinPath(top, ".Trash-" + uid), "files");
    }
    return noErr;
}

} // namespace SystemFiles

// The switch picks a path from the folder type and, for some types, the domain. The common end
// then checks that it is a folder, creates it if asked and makes the reference. Unknown types give
// fnfErr.
OSErr FSFindFolder(SInt16 vRefNum, OSType folderType, Boolean createFolder, FSRef* foundRef) {
    if (foundRef == nullptr) {
        return paramErr;
    }
    std::string path;
    switch (folderType) {
    case kApplicationSupportFolderType:
        path = IsSharedDomain(vRefNum) ? FirstOfList("XDG_DATA_DIRS", "/usr/local/share")
                                       : BaseDirectory("XDG_DATA_HOME", ".local/share");
        break;
    case kCachedDataFolderType:
        path = BaseDirectory("XDG_CACHE_HOME", ".cache");
        break;
    case kPreferencesFolderType:
        path = IsSharedDomain(vRefNum)
                   ? FirstOfList("XDG_CONFIG_DIRS", "/etc/xdg")
                   : SystemFiles::JoinPath(BaseDirectory("XDG_CONFIG_HOME", ".config"), "Merrow");
        break;
    case kSystemPreferencesFolderType:
        path = FirstOfList("XDG_CONFIG_DIRS", "/etc/xdg");
        break;
    case kSharedUserDataFolderType:
        path = BaseDirectory("XDG_DATA_HOME", ".local/share");
        break;
    case kDesktopFolderType:
        path = UserDirectory("XDG_DESKTOP_DIR", "Desktop");
        break;
    case kDocumentsFolderType:
        path = UserDirectory("XDG_DOCUMENTS_DIR", "Documents");
        break;
    case kTrashFolderType:
        // Negative numbers above kClassicDomain are taken as volumes; all other numbers lead to
        // the home trash.
        if (vRefNum < 0 && vRefNum > kClassicDomain) {
            // A volume: the trash of the file system it stands for.
            dev_t device = 0;
            if (!SystemFiles::DeviceOfVolume(vRefNum, device)) {
                return nsvErr;
            }
            if (OSErr error = SystemFiles::TrashFolderOfDevice(device, path); error != noErr) {
                return error;
            }
        } else {
            path = SystemFiles::JoinPath(BaseDirectory("XDG_DATA_HOME", ".local/share"),
                                         "Trash/files");
        }
        break;
    case kSoundFolderType:
        // The system domain takes the far end of the list and the local domain the near end, in
        // line with the defaults /usr/share and /usr/local/share.
        if (vRefNum == kSystemDomain) {
            path = LastOfList("XDG_DATA_DIRS", "/usr/share");
        } else if (vRefNum == kLocalDomain) {
            path = FirstOfList("XDG_DATA_DIRS", "/usr/local/share");
        } else if (vRefNum == kNetworkDomain || vRefNum == kClassicDomain) {
            return fnfErr;
        } else {
            path = BaseDirectory("XDG_DATA_HOME", ".local/share");
        }
        path = SystemFiles::JoinPath(path, "sounds");
        break;
    case kVolumeRootFolderType:
        path = "/";
        break;
    case kTemporaryFolderType:
        if (OSErr error = TemporaryFolder(createFolder, path); error != noErr) {
            return error;
        }
        break;
    default:
        return fnfErr;
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        // Only a missing path is created; refused access or a plain file among the parents is
        // reported even when createFolder is set.
        if (errno != ENOENT || !createFolder) {
            return LastError();
        }
        if (OSErr error = MakeFolders(path); error != noErr) {
            return error;
        }
    } else if (!S_ISDIR(status.st_mode)) {
        return dirNFErr;
    }
    return SystemFiles::MakeRefFromPath(path.c_str(), true, foundRef, nullptr);
}
