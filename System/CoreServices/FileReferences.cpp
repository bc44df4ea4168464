// Finding the items references name, file names, volumes and the fault hook.
#include "FileReferences.h"

#include "PosixErrors.h"

#include <CoreFoundation/CFRuntimeICU.h>
#include <CoreFoundation/CFRuntimeUTF8.h>
#include <CoreServices/FilesFaultInjection.h>

#include <unicode/ustring.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <vector>

using CFRuntime::ICU;

namespace SystemFiles {

namespace {

// Turns paths into FSRefs and FSRefs back into paths, converts names between UTF-16 and UTF-8, and
// derives the volume and node numbers put in catalog records and specs. A reference keeps a path,
// a device and an inode: MakeRefFromPath resolves the path and has MakeRef store all three, and
// Locate later tries the path first and the inode second. FillCatalogInfo and FillSpec take their
// numbers from VolumeOf and NodeIDOf, so the two agree for one item. Separately, CountChange
// numbers file changes, and three setters choose the number at which an action, an exit or an
// error happens.
constexpr std::size_t kMaximumNameBytes = 255;

std::atomic<UInt32> sFailAt{0};
std::atomic<UInt32> sChanges{0};
// Only FailNthFileChange replaces this, so a failure armed through the environment returns ioErr.
std::atomic<OSErr> sInjectedError{ioErr};
std::atomic<UInt32> sCrashAt{0};
std::atomic<int> sCrashStatus{0};
std::atomic<UInt32> sRunAt{0};
// Set and run on the test's thread only.
std::function<void()> sAction;
// Spent by whichever comes first, a setter or CountChange, so the environment is read at most
// once.
std::once_flag sArmedFromEnvironment;

// A positive decimal count from the variable; 0 when unset or not one.
UInt32 CountFromEnvironment(const char* variable) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') {
        return 0;
    }
    char* end = nullptr;
    const unsigned long count = std::strtoul(value, &end, 10);
    // Text after the digits gives 0, as in "12x". The range test stops a large count from being
    // cut to 32 bits, where 4294967297 would become 1.
    return *end == '\0' && count <= UINT32_MAX ? static_cast<UInt32>(count) : 0;
}

// A child process of a test is armed by its environment, in every copy of
// this layer it holds (a plug-in's own copy too).
void ArmFromEnvironment() {
    if (const UInt32 n = CountFromEnvironment(kFailVariable); n != 0) {
        sFailAt = n;
    }
    if (const UInt32 n = CountFromEnvironment(kCrashVariable); n != 0) {
        // The status is stored before the count, so a change that sees the count also sees its
        // status.
        sCrashStatus = kCrashStatus;
        sCrashAt = n;
    }
}

} // namespace

void CrashAtNthFileChange(UInt32 n, int status) {
    // The empty call uses up the flag, so a later CountChange cannot put the environment's
    // settings over the test's own.
    std::call_once(sArmedFromEnvironment, [] {});
    sCrashStatus = status;
    // Zeroed before the new number is armed: with 2 changes already counted and n = 3, the very
    // next change would otherwise match. The other hooks stay armed and now count from zero too.
    sChanges = 0;
    sCrashAt = n;
}

void FailNthFileChange(UInt32 n, OSErr error) {
    std::call_once(sArmedFromEnvironment, [] {});
    sInjectedError = error;
    sChanges = 0;
    sFailAt = n;
}

void RunBeforeNthFileChange(UInt32 n, std::function<void()> action) {
    std::call_once(sArmedFromEnvironment, [] {});
    sAction = std::move(action);
    sChanges = 0;
    // An empty action disarms the hook, since calling an empty std::function throws.
    sRunAt = sAction ? n : 0;
}

UInt32 CountedFileChanges() {
    return sChanges;
}

OSErr CountChange() {
    std::call_once(sArmedFromEnvironment, ArmFromEnvironment);
    // This change keeps its number in a local, so changes counted inside the action do not alter
    // the tests below. The order is action, exit, error, and a target of 0 means not armed.
    const UInt32 count = ++sChanges;
    if (const UInt32 runAt = sRunAt; runAt != 0 && count == runAt) {
        sAction();
    }
    // _exit ends the process without running destructors or atexit handlers or flushing stdio,
    // much as a crash would.
    if (const UInt32 crashAt = sCrashAt; crashAt != 0 && count == crashAt) {
        ::_exit(sCrashStatus);
    }
    const UInt32 failAt = sFailAt;
    return failAt != 0 && count == failAt ? sInjectedError.load() : OSErr{noErr};
}

// Reads errno, so it has to come straight after the failed call, before anything else can
// overwrite it.
OSErr LastError() {
    return OSErrFromErrno(errno);
}

std::string ParentPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // "/a" gives "/" and "/a/b" gives "/a". A name without a slash also gives "/", so a caller
    // with a relative path must handle that case itself.
    if (slash == std::string::npos || slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

std::string LastComponent(const std::string& path) {
    if (path == "/") {
        return "/";
    }
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

OSErr Locate(const FSRef* ref, std::string& path, struct stat& status) {
    // Only absolute paths are accepted, so a zeroed reference is refused here.
    if (ref == nullptr || ref->path[0] != '/') {
        return errFSBadFSRef;
    }
    path = ref->path;
    if (::lstat(path.c_str(), &status) == 0) {
        return noErr;
    }
    // Only a missing item starts the search by inode; other failures, such as a denied folder, are
    // returned as they are.
    if (errno != ENOENT) {
        return LastError();
    }
    // Nothing at the path: the item may have been renamed within its folder.
    return FindInFolder(ParentPath(ref->path), ref->device, ref->node, path, status);
}

OSErr FindInFolder(const std::string& folder, UInt64 device, UInt64 node, std::string& path,
                   struct stat& status) {
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        return fnfErr;
    }
    OSErr result = fnfErr;
    while (const dirent* entry = ::readdir(directory)) {
        // The inode in the listing rules out most entries without an lstat. "." and ".." are
        // skipped because they could match the folder itself or its parent.
        if (static_cast<UInt64>(entry->d_ino) != node || std::strcmp(entry->d_name, ".") == 0 ||
            std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        std::string candidate = JoinPath(folder, entry->d_name);
        // Inode numbers are unique only within one device, so both are compared. An entry that
        // vanished since it was listed fails lstat and the loop goes on.
        if (::lstat(candidate.c_str(), &status) == 0 &&
            static_cast<UInt64>(status.st_dev) == device &&
            static_cast<UInt64>(status.st_ino) == node) {
            path = std::move(candidate);
            result = noErr;
            break;
        }
    }
    ::closedir(directory);
    return result;
}

OSErr MakeRef(const std::string& path, const struct stat& status, FSRef* ref) {
    // A path that exactly fills the field is refused too, which leaves room for the final NUL that
    // the memset supplies.
    if (path.size() >= sizeof ref->path) {
        return errFSNameTooLong;
    }
    std::memset(ref, 0, sizeof *ref);
    std::memcpy(ref->path, path.data(), path.size());
    ref->device = status.st_dev;
    ref->node = status.st_ino;
    return noErr;
}

OSErr MakeRefFromPath(const char* path, bool followLeaf, FSRef* ref, struct stat* status) {
    if (path == nullptr || ref == nullptr || *path == '\0') {
        return paramErr;
    }
    std::string resolved;
    if (followLeaf) {
        char* real = ::realpath(path, nullptr);
        if (real == nullptr) {
            return LastError();
        }
        resolved = real;
        std::free(real);
    } else {
        std::string text = path;
        // Trailing slashes go first, since lstat on "link/" would follow the link. "/" itself is
        // kept.
        while (text.size() > 1 && text.back() == '/') {
            text.pop_back();
        }
        const std::string leaf = LastComponent(text);
        // Only the folder is resolved, so a link in the last place survives: from /home/u,
        // "docs/link/" becomes folder "/home/u/docs" and then "/home/u/docs/link".
        std::string folder = text.find('/') == std::string::npos ? "." : ParentPath(text);
        char* real = ::realpath(folder.c_str(), nullptr);
        if (real == nullptr) {
            return LastError();
        }
        folder = real;
        std::free(real);
        if (leaf == "/" || leaf == "." || leaf == "..") {
            // Nothing to keep unfollowed: the path names a folder.
            char* whole = ::realpath(text.c_str(), nullptr);
            if (whole == nullptr) {
                return LastError();
            }
            resolved = whole;
            std::free(whole);
        } else {
            resolved = JoinPath(folder, leaf);
        }
    }
    struct stat local {};
    struct stat& info = status != nullptr ? *status : local;
    if (::lstat(resolved.c_str(), &info) != 0) {
        return LastError();
    }
    return MakeRef(resolved, info, ref);
}

// Checks the units before converting. On failure utf8 may be left unchanged, partly filled or
// holding the overlong name, so use it only after noErr.
OSErr NameToUTF8(UniCharCount length, const UniChar* name, std::string& utf8) {
    if (length == 0 || name == nullptr) {
        return bdNamErr;
    }
    for (UniCharCount i = 0; i < length; ++i) {
        if (name[i] == 0 || name[i] == '/') {
            return bdNamErr;
        }
    }
    utf8.clear();
    utf8.reserve(length);
    for (UniCharCount i = 0; i < length; ++i) {
        char32_t c = name[i];
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c >= 0xDC00 || i + 1 == length || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF) {
                return bdNamErr; // an unpaired surrogate
            }
            // Joins a surrogate pair and steps past its second half: D83D DE00 gives 0x10000 +
            // 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (name[++i] - 0xDC00);
        }
        CFRuntime::AppendUTF8(utf8, c);
    }
    if (utf8 == "." || utf8 == "..") {
        return bdNamErr;
    }
    // The limit counts bytes, not units: 128 two-byte characters make 256 bytes and are too long.
    return utf8.size() > kMaximumNameBytes ? OSErr{errFSNameTooLong} : OSErr{noErr};
}

void NameFromUTF8(const std::string& utf8, HFSUniStr255* name) {
    // An ASCII name (most are) is the same units; ICU reads the rest.
    if (utf8.size() <= 255 && std::all_of(utf8.begin(), utf8.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x80;
        })) {
        std::copy(utf8.begin(), utf8.end(), name->unicode);
        name->length = static_cast<UInt16>(utf8.size());
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    ICU().u_strFromUTF8WithSub(reinterpret_cast<UChar*>(name->unicode), 255, &length, utf8.data(),
                               static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
    // On overflow ICU reports the full length needed, so 300 units are stored as the 255 that fit.
    // Any other error gives an empty name.
    name->length = static_cast<UInt16>(U_SUCCESS(status) || status == U_BUFFER_OVERFLOW_ERROR
                                           ? std::min<int32_t>(length, 255)
                                           : 0);
}

namespace {

// The volume numbers given so far, by device.
struct VolumeTable {
    std::mutex mutex;
    std::map<dev_t, FSVolumeRefNum> volumes;
};

VolumeTable& Volumes() {
    static auto* table = new VolumeTable; // outlives static destructors
    return *table;
}

} // namespace

FSVolumeRefNum VolumeOf(dev_t device) {
    VolumeTable& table = Volumes();
    // One lock covers both lookup and insertion, so two threads cannot give the same device
    // different numbers.
    std::lock_guard lock(table.mutex);
    auto found = table.volumes.find(device);
    if (found != table.volumes.end()) {
        return found->second;
    }
    // Entries are never removed, so the size yields the next unused number: with two devices
    // known, the third gets -1 - 2 = -3.
    const auto number = static_cast<FSVolumeRefNum>(-1 - static_cast<int>(table.volumes.size()));
    table.volumes.emplace(device, number);
    return number;
}

bool DeviceOfVolume(FSVolumeRefNum volume, dev_t& device) {
    VolumeTable& table = Volumes();
    std::lock_guard lock(table.mutex);
    for (const auto& [candidate, number] : table.volumes) {
        if (number == volume) {
            device = candidate;
            return true;
        }
    }
    return false;
}

OSErr FindInTree(const std::string& folder, UInt64 device, UInt64 node, std::string& path,
                 struct stat& status) {
    // A list of folders still to visit replaces recursion, and each folder is closed before the
    // next is opened, so one directory is open at a time. The starting folder itself is not
    // compared, only what is inside it.
    std::vector<std::string> pending = {folder};
    while (!pending.empty()) {
        const std::string current = std::move(pending.back());
        pending.pop_back();
        DIR* directory = ::opendir(current.c_str());
        if (directory == nullptr) {
            continue; // unreadable: nothing found there
        }
        while (const dirent* entry = ::readdir(directory)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
                continue;
            }
            std::string candidate = JoinPath(current, entry->d_name);
            struct stat item {};
            // Skipping other devices keeps the walk out of mounted volumes and lets the test below
            // compare the inode alone.
            if (::lstat(candidate.c_str(), &item) != 0 ||
                static_cast<UInt64>(item.st_dev) != device) {
                continue;
            }
            if (static_cast<UInt64>(item.st_ino) == node) {
                ::closedir(directory);
                path = std::move(candidate);
                status = item;
                return noErr;
            }
            // lstat reports a link as a link, so a link to a folder is not queued and cannot lead
            // the walk in a circle.
            if (S_ISDIR(item.st_mode)) {
                pending.push_back(std::move(candidate));
            }
        }
        ::closedir(directory);
    }
    return fnfErr;
}

UInt32 NodeIDOf(const std::string& path, const struct stat& status) {
    if (S_ISDIR(status.st_mode)) {
        struct stat parent {};
        // A folder is a volume's root when its parent is on another device or is the folder
        // itself.
        if (path == "/" || (::stat(ParentPath(path).c_str(), &parent) == 0 &&
                            (parent.st_dev != status.st_dev || parent.st_ino == status.st_ino))) {
            return fsRtDirID; // a volume's root
        }
    }
    // Folds the 64-bit inode into 32 bits by XOR of its halves: 0x100000002 gives 2 ^ 1 = 3, which
    // the next step lifts to 19.
    const auto folded =
        static_cast<UInt32>(status.st_ino ^ (static_cast<UInt64>(status.st_ino) >> 32));
    return folded < 16 ? folded + 16 : folded; // the IDs below 16 are reserved
}

// Writes only the fields whose bits are set in whichInfo; the rest of info keeps what it held.
void FillCatalogInfo(const std::string& path, const struct stat& status,
                     FSCatalogInfoBitmap whichInfo, FSCatalogInfo* info) {
    if (info == nullptr) {
        return;
    }
    if (whichInfo & kFSCatInfoNodeFlags) {
        info->nodeFlags = S_ISDIR(status.st_mode) ? kFSNodeIsDirectoryMask : 0;
        // access follows links, so a link whose target is missing gives ENOENT and is not marked
        // locked.
        if (::access(path.c_str(), W_OK) != 0 && errno != ENOENT) {
            info->nodeFlags |= kFSNodeLockedMask;
        }
    }
    if (whichInfo & kFSCatInfoVolume) {
        info->volume = VolumeOf(status.st_dev);
    }
    if (whichInfo & kFSCatInfoParentDirID) {
        struct stat parent {};
        // The parent gets its ID from NodeIDOf, so it equals the nodeID reported for that folder.
        // 1 also stands in when the parent cannot be read.
        info->parentDirID = path != "/" && ::stat(ParentPath(path).c_str(), &parent) == 0
                                ? NodeIDOf(ParentPath(path), parent)
                                : 1; // the root's parent
    }
    if (whichInfo & kFSCatInfoNodeID) {
        info->nodeID = NodeIDOf(path, status);
    }
    if (whichInfo & kFSCatInfoPermissions) {
        info->permissions = FSPermissionInfo{};
        info->permissions.userID = status.st_uid;
        info->permissions.groupID = status.st_gid;
        info->permissions.mode = static_cast<UInt16>(status.st_mode);
    }
    if (whichInfo & kFSCatInfoFinderInfo) {
        std::memset(info->finderInfo, 0, sizeof info->finderInfo);
        if (S_ISLNK(status.st_mode)) {
            FInfo finder{};
            finder.fdFlags = kIsAlias;
            std::memcpy(info->finderInfo, &finder, sizeof finder);
        }
    }
    if (whichInfo & kFSCatInfoDataSizes) {
        info->dataLogicalSize = S_ISREG(status.st_mode) ? static_cast<UInt64>(status.st_size) : 0;
    }
}

void FillSpec(const std::string& path, const struct stat& status, FSSpec* spec) {
    if (spec == nullptr) {
        return;
    }
    std::memset(spec, 0, sizeof *spec);
    spec->vRefNum = VolumeOf(status.st_dev);
    struct stat parent {};
    const std::string folder = ParentPath(path);
    spec->parID = path != "/" && ::stat(folder.c_str(), &parent) == 0
                      ? static_cast<SInt32>(NodeIDOf(folder, parent))
                      : 1;
    // The name, cut to whole UTF-8 characters.
    const std::string name = LastComponent(path);
    std::size_t length = std::min<std::size_t>(name.size(), sizeof spec->name - 1);
    // A byte of the form 10xxxxxx continues a character, so the cut moves back to that character's
    // first byte and drops it whole. If the limit falls between C3 and A9, both are left out.
    while (length > 0 && length < name.size() && (name[length] & 0xC0) == 0x80) {
        --length;
    }
    // A Pascal string: the first byte holds the length, and the text follows without needing a
    // NUL.
    spec->name[0] = static_cast<unsigned char>(length);
    std::memcpy(spec->name + 1, name.data(), length);
    // Copies at most one byte less than the field, so the zero left by the memset always ends the
    // path.
    std::strncpy(spec->path, path.c_str(), sizeof spec->path - 1);
}

} // namespace SystemFiles
