// libHotSyncLib.so: the HotSync user library over a folder of HotSync users
// (see README.md). The users file is parsed once per change: a call uses the
// list last read while the file's identity, size and times are as they were
// then, so users added by another program are still seen at once.
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>
#include <CoreServices/Files.h>
#include <HotSync/UserMgr.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One line of the users file. ParseLine refuses ID 0, so 0 marks a User not yet filled in. mFolder
// is a single name below Root(), not a path.
struct User {
    UInt32 mID = 0;
    std::string mName;
    std::string mFolder;
};

// The environment is read anew on each call. An XDG_DATA_HOME of /data gives /data/Merrow/HotSync,
// while a relative one is passed over for HOME.
fs::path Root() {
    if (const char* root = std::getenv("MERROW_HOTSYNC_ROOT"); root != nullptr && *root != '\0') {
        return root;
    }
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/') {
        return fs::path(data) / "Merrow" / "HotSync";
    }
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : "/") / ".local" / "share" / "Merrow" / "HotSync";
}

// Keeps a folder name from the users file inside Root(): "..", "a/b" and the empty name are
// refused. A null byte would cut the path short once it is passed on as a C string.
bool IsSingleName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Uses the conversion that KeptName applies later, so text accepted here can also become a
// CFString there.
bool IsUTF8(const std::string& text) {
    CFStringRef string =
        CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
    if (string == nullptr) {
        return false;
    }
    CFRelease(string);
    return true;
}

// One line: ID, tab, name, tab, folder.
std::optional<User> ParseLine(const std::string& line) {
    const std::size_t first = line.find('\t');
    // Exactly two tabs are required. A missing first tab carries npos into second, and the test
    // below then stops before computing second + 1, which would wrap to 0.
    const std::size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    if (second == std::string::npos || line.find('\t', second + 1) != std::string::npos) {
        return std::nullopt;
    }
    User user;
    const char* begin = line.data();
    // The number must fill the whole field: "12x" stops before the tab, and 4294967296 overflows
    // the 32-bit ID, so both are refused.
    const auto [end, error] = std::from_chars(begin, begin + first, user.mID);
    if (error != std::errc() || end != begin + first || first == 0 || user.mID == 0) {
        return std::nullopt;
    }
    // For 7, tab, Desk, tab, desk1 the tabs are at 1 and 6: the name is the 6 - 1 - 1 = 4
    // characters from 2, the folder the rest from 7.
    user.mName = line.substr(first + 1, second - first - 1);
    user.mFolder = line.substr(second + 1);
    if (user.mName.empty() || !IsSingleName(user.mFolder)) {
        return std::nullopt;
    }
    return user;
}

// Parses the users file, in the file's order.
OSStatus ParseUsers(const fs::path& file, std::vector<User>& users) {
    users.clear();
    std::ifstream in(file, std::ios::binary);
    // ioErr is returned only when the file cannot be opened; ReadUsers relies on that to tell a
    // failed read, which it does not cache, from a damaged file, which it does.
    if (!in) {
        return ioErr;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    // Checking the whole text once covers each field, since tabs and newlines never fall inside a
    // multi-byte UTF-8 character.
    if (!IsUTF8(text)) {
        return kUmUsersFileDamagedErr;
    }
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) {
            continue;
        }
        std::optional<User> user = ParseLine(line);
        // One bad line rejects the whole file, and the list is emptied so that no caller gets part
        // of it.
        if (!user) {
            users.clear();
            return kUmUsersFileDamagedErr;
        }
        // IDs must be unique because FindUser stops at the first match. Equal names are let
        // through.
        for (const User& each : users) {
            if (each.mID == user->mID) {
                users.clear();
                return kUmUsersFileDamagedErr;
            }
        }
        users.push_back(std::move(*user));
    }
    // Counts and indexes are UInt16 in the calls below; 65536 users would be reported as 0.
    if (users.size() > 0xFFFF) {
        users.clear();
        return kUmUsersFileDamagedErr;
    }
    return noErr;
}

// What identifies one state of the users file: a write in place changes the
// size or the modification and change times, a replacement by rename the
// inode.
struct FileStamp {
    dev_t mDevice = 0;
    ino_t mInode = 0;
    off_t mSize = 0;
    timespec mModified{};
    timespec mChanged{};

    bool operator==(const FileStamp& other) const {
        return mDevice == other.mDevice && mInode == other.mInode && mSize == other.mSize &&
               Same(mModified, other.mModified) && Same(mChanged, other.mChanged);
    }
    static bool Same(const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    }
};

// Widened to 64 bits before multiplying, as a present-day time in nanoseconds does not fit in 32.
std::int64_t Nanoseconds(const timespec& time) {
    return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
}

// File times come from a coarse clock: a write made within a few
// milliseconds of the last one can leave the times as they were. A list read
// that soon after the file was modified is therefore not trusted, and the
// next call reads the file again; once the modification time has settled,
// any later write changes it.
constexpr std::int64_t kSettledNanoseconds = 50'000'000;

// mMutex guards all the other fields. An empty mFile means that nothing kept may be reused, since
// it cannot equal a path ending in "Users".
struct UsersCache {
    std::mutex mMutex;
    fs::path mFile;
    FileStamp mStamp;
    bool mSettled = false;
    OSStatus mStatus = noErr;
    std::vector<User> mUsers;
};

UsersCache& Cache() {
    static UsersCache cache;
    return cache;
}

// The users in the file's order. No file: no users.
OSStatus ReadUsers(std::vector<User>& users) {
    users.clear();
    const fs::path file = Root() / "Users";
    UsersCache& cache = Cache();
    // Held through the stat, the parse and the update, so threads never see a stamp paired with
    // another state's list.
    const std::lock_guard lock(cache.mMutex);
    // The clock is read before the file, so the age worked out below can only come out too small,
    // which costs another read at worst.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        // ENOENT and ENOTDIR also cover a missing root folder, which counts as having no users
        // rather than as an error.
        cache.mFile.clear();
        return errno == ENOENT || errno == ENOTDIR ? OSStatus{noErr} : OSStatus{ioErr};
    }
    // Taken before parsing: if the file changes in between, the next call's stamp differs and the
    // list is read again.
    const FileStamp stamp{status.st_dev, status.st_ino, status.st_size, status.st_mtim,
                          status.st_ctim};
    // The path is compared as well because Root() follows the environment. A damaged file's status
    // is reused too, leaving users empty.
    if (cache.mSettled && cache.mFile == file && cache.mStamp == stamp) {
        if (cache.mStatus == noErr) {
            users = cache.mUsers;
        }
        return cache.mStatus;
    }
    const OSStatus result = ParseUsers(file, users);
    if (result == ioErr) {
        cache.mFile.clear();
        return result;
    }
    cache.mFile = file;
    cache.mStamp = stamp;
    // A file modified at 10.000 s and read at 10.030 s is 30,000,000 ns old and not settled; read
    // at 10.060 s it is. A modification time in the future gives a negative age, so the file is
    // read on each call.
    cache.mSettled = Nanoseconds(now) - Nanoseconds(status.st_mtim) > kSettledNanoseconds;
    cache.mStatus = result;
    cache.mUsers = users;
    return result;
}

OSStatus FindUser(UInt32 userID, User& found) {
    std::vector<User> users;
    if (OSStatus status = ReadUsers(users); status != noErr) {
        return status;
    }
    // The list is this call's own copy, so moving an entry out of it leaves the cache intact.
    for (User& each : users) {
        if (each.mID == userID) {
            found = std::move(each);
            return noErr;
        }
    }
    return fnfErr;
}

// index counts from 0 in file order. The list is fetched anew for each call, so an index may mean
// another user once the file has changed.
OSStatus UserAt(UInt16 index, User& found) {
    std::vector<User> users;
    if (OSStatus status = ReadUsers(users); status != noErr) {
        return status;
    }
    if (index >= users.size()) {
        return paramErr;
    }
    found = std::move(users[index]);
    return noErr;
}

// Makes missing parents too, and a folder that already exists is no error.
OSStatus MakeFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (!error) {
        return noErr;
    }
    return error.value() == EACCES ? permErr : ioErr;
}

// The names handed out by UmGetUserName: one string per text, kept until
// the library is unloaded.
class KeptNames {
public:
    KeptNames() = default;
    // Drops the table's reference to each string. Entries can be null where creating the string
    // failed.
    ~KeptNames() {
        for (const auto& [text, name] : mNames) {
            if (name != nullptr) {
                CFRelease(name);
            }
        }
    }
    KeptNames(const KeptNames&) = delete;
    KeptNames& operator=(const KeptNames&) = delete;

    std::mutex mLock;
    std::map<std::string, CFStringRef> mNames;
};

// kept refers to the map's own slot, so the new string is stored there and the table owns it;
// callers get it unretained. A slot left null by a failed creation is tried again next time.
CFStringRef KeptName(const std::string& name) {
    static KeptNames sKept;
    const std::scoped_lock lock(sKept.mLock);
    CFStringRef& kept = sKept.mNames[name];
    if (kept == nullptr) {
        kept = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(name.data()),
                                       static_cast<CFIndex>(name.size()), kCFStringEncodingUTF8,
                                       false);
    }
    return kept;
}

// ---- Sync preferences: "key value" lines in a file of the user's folder.

using Preferences = std::map<UInt32, UInt16>;

const char* const kPermanentFile = "Sync Preferences";
const char* const kTemporaryFile = "Temporary Sync Preferences";

// A missing file gives no preferences. Reading ends at the first text that is not a number, and of
// two lines with the same key the later one wins.
Preferences ReadPreferences(const fs::path& file) {
    Preferences preferences;
    std::ifstream in(file);
    unsigned long key = 0;
    unsigned long value = 0;
    while (in >> key >> value) {
        // Checked before the casts, which would otherwise turn a value of 65537 into 1.
        if (key <= 0xFFFFFFFFul && value <= 0xFFFFul) {
            preferences[static_cast<UInt32>(key)] = static_cast<UInt16>(value);
        }
    }
    return preferences;
}

// Writes a whole new file and renames it over the old one, so a reader in
// another process sees the old or the new preferences, never a part.
OSStatus WritePreferences(const fs::path& file, const Preferences& preferences) {
    // Placed beside the target, since a rename cannot cross file systems.
    const fs::path temporary = file.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (const auto& [key, value] : preferences) {
            out << key << ' ' << value << '\n';
        }
        // Flushing first brings buffered write errors into the stream's state, so a short file is
        // removed here and the old preferences stay.
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return ioErr;
        }
    }
    std::error_code error;
    fs::rename(temporary, file, error);
    return error ? OSStatus{ioErr} : OSStatus{noErr};
}

// Holds an exclusive lock on the user's folder while a preference is read
// and written back, so that two processes setting preferences lose neither.
class FolderLock {
public:
    explicit FolderLock(const fs::path& folder)
        : mDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (mDescriptor != -1) {
            // A signal can interrupt the wait for the lock, so it is taken up again on EINTR.
            while (::flock(mDescriptor, LOCK_EX) == -1 && errno == EINTR) {
            }
        }
    }
    ~FolderLock() {
        // Closing the descriptor also gives up the lock.
        if (mDescriptor != -1) {
            ::close(mDescriptor);
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int mDescriptor;
};

OSStatus GetPreference(UInt32 userID, const char* fileName, UInt32 key, UInt16* value) {
    if (value == nullptr) {
        return paramErr;
    }
    User user;
    if (OSStatus status = FindUser(userID, user); status != noErr) {
        return status;
    }
    const Preferences preferences = ReadPreferences(Root() / user.mFolder / fileName);
    // A key never set reads as 0 with noErr, so the caller cannot tell it from a stored 0.
    const auto found = preferences.find(key);
    *value = found == preferences.end() ? 0 : found->second;
    return noErr;
}

OSStatus SetPreference(UInt32 userID, const char* fileName, UInt32 key, UInt16 value) {
    User user;
    if (OSStatus status = FindUser(userID, user); status != noErr) {
        return status;
    }
    const fs::path folder = Root() / user.mFolder;
    // The folder must exist before FolderLock can open it.
    if (OSStatus status = MakeFolder(folder); status != noErr) {
        return status;
    }
    // Taken before the read and held until the new file has been renamed into place. Locking only
    // the write would let another process's change be overwritten.
    const FolderLock lock(folder);
    Preferences preferences = ReadPreferences(folder / fileName);
    preferences[key] = value;
    return WritePreferences(folder / fileName, preferences);
}

} // namespace

OSStatus UmGetUserCount(UInt16* count) {
    if (count == nullptr) {
        return paramErr;
    }
    std::vector<User> users;
    if (OSStatus status = ReadUsers(users); status != noErr) {
        return status;
    }
    *count = static_cast<UInt16>(users.size());
    return noErr;
}

OSStatus UmGetLibVersion(UInt16* major, UInt16* minor) {
    if (major == nullptr || minor == nullptr) {
        return paramErr;
    }
    *major = kUmLibMajorVersion;
    *minor = kUmLibMinorVersion;
    return noErr;
}

OSStatus UmGetUserID(UInt16 index, UInt32* userID) {
    if (userID == nullptr) {
        return paramErr;
    }
    User user;
    if (OSStatus status = UserAt(index, user); status != noErr) {
        return status;
    }
    *userID = user.mID;
    return noErr;
}

// The string belongs to the library and stays valid until it is unloaded; the caller must not
// release it without retaining it first.
OSStatus UmGetUserName(UInt16 index, CFStringRef* name) {
    if (name == nullptr) {
        return paramErr;
    }
    User user;
    if (OSStatus status = UserAt(index, user); status != noErr) {
        return status;
    }
    *name = KeptName(user.mName);
    return noErr;
}

OSStatus UmGetUserNameByID(UInt32 userID, CFStringRef* name) {
    if (name == nullptr) {
        return paramErr;
    }
    User user;
    if (OSStatus status = FindUser(userID, user); status != noErr) {
        return status;
    }
    *name = KeptName(user.mName);
    return noErr;
}

OSStatus UmGetFilesToInstallFolderSpec(UInt32 userID, FSSpec* folder) {
    if (folder == nullptr) {
        return paramErr;
    }
    User user;
    if (OSStatus status = FindUser(userID, user); status != noErr) {
        return status;
    }
    const fs::path path = Root() / user.mFolder / "Files to Install";
    // Asking for the folder creates it, as FSPathMakeRef needs a path that exists.
    if (OSStatus status = MakeFolder(path); status != noErr) {
        return status;
    }
    FSRef ref;
    if (OSStatus status =
            FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr);
        status != noErr) {
        return status;
    }
    // An empty information mask and null outputs: only the FSSpec is wanted.
    return FSGetCatalogInfo(&ref, 0, nullptr, nullptr, folder, nullptr);
}

// The caller owns the URL and releases it. The folder is not created here, so the URL may name one
// that does not exist yet.
OSStatus UmCopyUserDirectory(UInt32 userID, CFURLRef* folder) {
    if (folder == nullptr) {
        return paramErr;
    }
    User user;
    if (OSStatus status = FindUser(userID, user); status != noErr) {
        return status;
    }
    const std::string path = (Root() / user.mFolder).string();
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(path.data()), static_cast<CFIndex>(path.size()),
        true);
    if (url == nullptr) {
        return paramErr;
    }
    *folder = url;
    return noErr;
}

OSStatus UmGetIDFromName(CFStringRef name, UInt32* userID) {
    if (name == nullptr || userID == nullptr) {
        return paramErr;
    }
    std::vector<User> users;
    if (OSStatus status = ReadUsers(users); status != noErr) {
        return status;
    }
    // Compared without options, so case matters. When two users share a name, the one earlier in
    // the file is found.
    for (const User& each : users) {
        CFStringRef candidate = KeptName(each.mName);
        if (candidate != nullptr && CFStringCompare(candidate, name, 0) == kCFCompareEqualTo) {
            *userID = each.mID;
            return noErr;
        }
    }
    return fnfErr;
}

OSStatus UmGetUserPermSyncPreferences(UInt32 userID, UInt32 key, UInt16* value) {
    return GetPreference(userID, kPermanentFile, key, value);
}

OSStatus UmSetUserPermSyncPreferences(UInt32 userID, UInt32 key, UInt16 value) {
    return SetPreference(userID, kPermanentFile, key, value);
}

// Temporary preferences differ from permanent ones only in the file that holds them; nothing here
// clears them.
OSStatus UmGetUserTempSyncPreferences(UInt32 userID, UInt32 key, UInt16* value) {
    return GetPreference(userID, kTemporaryFile, key, value);
}

OSStatus UmSetUserTempSyncPreferences(UInt32 userID, UInt32 key, UInt16 value) {
    return SetPreference(userID, kTemporaryFile, key, value);
}
