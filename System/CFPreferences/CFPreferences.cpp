// Preference domains as property-list files, written through the File
// Manager's safe save under a lock on their folder.
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFPreferences.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFString.h>
#include <CoreServices/Files.h>
#include <CoreServices/TextCommon.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr off_t kMaximumFileSize = 16 * 1024 * 1024;

std::string UTF8(CFStringRef text) {
    const CFIndex length = CFStringGetLength(text);
    std::string bytes(static_cast<std::size_t>(length) * 3 + 1, '\0');
    CFIndex used = 0;
    CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false,
                     reinterpret_cast<UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size()),
                     &used);
    bytes.resize(static_cast<std::size_t>(used));
    return bytes;
}

std::u16string UTF16(const std::string& text) {
    CFStringRef string =
        CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
    std::u16string units(static_cast<std::size_t>(CFStringGetLength(string)), u'\0');
    CFStringGetCharacters(string, CFRangeMake(0, CFStringGetLength(string)),
                          reinterpret_cast<UniChar*>(units.data()));
    CFRelease(string);
    return units;
}

std::string UserFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') {
        return std::string(config) + "/Merrow";
    }
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config/Merrow";
}

// The first folder of $XDG_CONFIG_DIRS that holds the file, else the first
// folder.
std::string AnyUserPath(const std::string& fileName) {
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    std::string list = dirs && dirs[0] ? dirs : "/etc/xdg";
    std::string first;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos) {
            end = list.size();
        }
        const std::string dir = list.substr(start, end - start);
        start = end + 1;
        if (dir.empty() || dir[0] != '/') {
            continue;
        }
        const std::string path = dir + "/Merrow/" + fileName;
        if (first.empty()) {
            first = path;
        }
        if (::access(path.c_str(), R_OK) == 0) {
            return path;
        }
    }
    return first;
}

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !name[0]) {
        return "localhost";
    }
    std::string host = name;
    for (char& c : host) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') {
            c = '_';
        }
    }
    return host;
}

bool Is(CFStringRef a, CFStringRef b) {
    return a && CFEqual(a, b);
}

struct Domain {
    std::string path;
    bool writable = false;
    bool loaded = false;
    // The file's values as last read, and this process's changed keys
    // (kCFNull for a removed key) not yet written.
    CFMutableDictionaryRef values = nullptr;
    CFMutableDictionaryRef changes = nullptr;

    Domain() = default;
    Domain(const Domain&) = delete;
    Domain& operator=(const Domain&) = delete;
    ~Domain() {
        if (values) {
            CFRelease(values);
        }
        if (changes) {
            CFRelease(changes);
        }
    }
};

std::mutex sMutex;
std::map<std::string, Domain> sDomains;

CFMutableDictionaryRef NewDictionary() {
    return CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                     &kCFTypeDictionaryValueCallBacks);
}

// Reads the file as a dictionary; null when it is missing (missing = true)
// or is not a readable property-list dictionary.
CFMutableDictionaryRef ReadFile(const std::string& path, bool& missing) {
    missing = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        return nullptr;
    }
    struct stat status {};
    std::vector<UInt8> bytes;
    bool ok =
        ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= kMaximumFileSize;
    while (ok) {
        UInt8 buffer[65536];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
        ok = bytes.size() <= static_cast<std::size_t>(kMaximumFileSize);
    }
    ::close(fd);
    if (!ok) {
        return nullptr;
    }
    CFDataRef data = CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()));
    CFPropertyListRef list =
        CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListMutableContainers, nullptr);
    CFRelease(data);
    if (list && CFGetTypeID(list) != CFDictionaryGetTypeID()) {
        CFRelease(list);
        list = nullptr;
    }
    return const_cast<CFMutableDictionaryRef>(static_cast<CFDictionaryRef>(list));
}

// The file's values; an unreadable file of ours is renamed aside (the
// caller holds the folder's lock).
CFMutableDictionaryRef Load(const Domain& domain, bool renameAside) {
    bool missing = false;
    CFMutableDictionaryRef values = ReadFile(domain.path, missing);
    if (values) {
        return values;
    }
    if (!missing && renameAside) {
        const std::string aside =
            domain.path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
        ::rename(domain.path.c_str(), aside.c_str());
    }
    return NewDictionary();
}

// The folder of our files, made 0700 when missing, opened and locked; -1
// when it cannot be made or locked.
int LockFolder(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    std::error_code error;
    fs::create_directories(folder.parent_path(), error);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return -1;
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

void Unlock(int fd) {
    if (fd >= 0) {
        ::close(fd); // closing drops the flock
    }
}

void EnsureLoaded(Domain& domain) {
    if (domain.loaded) {
        return;
    }
    domain.loaded = true;
    domain.changes = NewDictionary();
    if (!domain.writable || domain.path.empty()) {
        domain.values = domain.path.empty() ? NewDictionary() : Load(domain, false);
        return;
    }
    bool missing = false;
    if (CFMutableDictionaryRef values = ReadFile(domain.path, missing)) {
        domain.values = values;
        return;
    }
    // Put an unreadable file aside only under the lock, so that a file
    // another program is replacing at this moment is never moved.
    const int lock = missing ? -1 : LockFolder(domain.path);
    domain.values = Load(domain, lock >= 0);
    Unlock(lock);
}

// The domain of the application, user and host, its file read unless load
// is false; null for a user other than the current one or any, or a host
// other than this one or any.
Domain* Find(CFStringRef applicationID, CFStringRef userName, CFStringRef hostName,
             bool load = true) {
    if (!applicationID || !userName || !hostName) {
        return nullptr;
    }
    const bool anyUser = Is(userName, kCFPreferencesAnyUser);
    if (!anyUser && !Is(userName, kCFPreferencesCurrentUser)) {
        const char* login = std::getenv("USER");
        if (!login || UTF8(userName) != login) {
            return nullptr;
        }
    }
    const bool anyHost = Is(hostName, kCFPreferencesAnyHost);
    if (!anyHost && !Is(hostName, kCFPreferencesCurrentHost) && UTF8(hostName) != HostName()) {
        return nullptr;
    }
    // The current application is the main bundle's identifier, so each
    // program keeps its own file; without one the name stays as given.
    CFStringRef application = applicationID;
    if (Is(applicationID, kCFPreferencesCurrentApplication)) {
        if (CFStringRef identifier = CFBundleGetIdentifier(CFBundleGetMainBundle())) {
            application = identifier;
        }
    }
    const std::string name = UTF8(application);
    const bool nameOK = !name.empty() && name[0] != '.' && name.size() <= 200 &&
                        name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
    const std::string fileName = name + (anyHost ? "" : "." + HostName()) + ".plist";
    const std::string path = !nameOK   ? std::string()
                             : anyUser ? AnyUserPath(fileName)
                                       : UserFolder() + "/" + fileName;
    // Keyed by path (and by name for a domain without a file).
    const std::string key = path.empty() ? "\n" + name + (anyUser ? "\nany" : "") : path;
    Domain& domain = sDomains[key];
    domain.path = path;
    domain.writable = !anyUser && !path.empty();
    if (load) {
        EnsureLoaded(domain);
    }
    return &domain;
}

CFTypeRef CopyFrom(Domain& domain, CFStringRef key) {
    const void* value = nullptr;
    if (!CFDictionaryGetValueIfPresent(domain.changes, key, &value)) {
        value = CFDictionaryGetValue(domain.values, key);
    }
    if (!value || value == kCFNull) {
        return nullptr;
    }
    return CFRetain(value);
}

bool WriteAll(FSIORefNum fork, const std::string& bytes) {
    return FSWriteFork(fork, fsFromStart, 0, bytes.size(), bytes.data(), nullptr) == noErr &&
           FSFlushFork(fork) == noErr;
}

// Writes the dictionary to a temporary file beside the domain's file and
// puts it in the file's place in one step. The old file stays whole on any
// failure.
bool WriteFile(const std::string& path, CFDictionaryRef values) {
    CFDataRef data = CFPropertyListCreateXMLData(nullptr, values);
    if (!data) {
        return false;
    }
    const std::string bytes(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                            static_cast<std::size_t>(CFDataGetLength(data)));
    CFRelease(data);

    const fs::path file(path);
    FSRef folder;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(file.parent_path().c_str()), &folder,
                      nullptr) != noErr) {
        return false;
    }
    const std::u16string tempName =
        UTF16("." + file.filename().string() + ".saving-" + std::to_string(::getpid()));
    const auto* tempUnits = reinterpret_cast<const UniChar*>(tempName.data());
    FSRef temp;
    if (FSMakeFSRefUnicode(&folder, tempName.size(), tempUnits, kTextEncodingUnicodeDefault,
                           &temp) == noErr) {
        FSDeleteObject(&temp); // left by a program that died while saving
    }
    if (FSCreateFileUnicode(&folder, tempName.size(), tempUnits, 0, nullptr, &temp, nullptr) !=
        noErr) {
        return false;
    }
    FSCatalogInfo info{};
    info.permissions.mode = 0600;
    bool ok = FSSetCatalogInfo(&temp, kFSCatInfoPermissions, &info) == noErr;
    if (ok) {
        FSIORefNum fork = 0;
        ok = FSOpenFork(&temp, 0, nullptr, fsWrPerm, &fork) == noErr;
        if (ok) {
            ok = WriteAll(fork, bytes);
            ok = FSCloseFork(fork) == noErr && ok;
        }
    }
    if (ok) {
        FSRef original;
        if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &original, nullptr) ==
            noErr) {
            ok = FSReplaceObject(&original, &temp, nullptr, nullptr, nullptr,
                                 kFSReplaceObjectDefaultOptions, nullptr) == noErr;
        } else {
            const std::u16string name = UTF16(file.filename().string());
            ok = FSRenameUnicode(&temp, name.size(), reinterpret_cast<const UniChar*>(name.data()),
                                 kTextEncodingUnicodeDefault, nullptr) == noErr;
        }
    }
    // By its path: after a rename the reference would follow the file to
    // its new name, and deleting it there would lose the preferences.
    if (!ok) {
        ::unlink((file.parent_path() /
                  ("." + file.filename().string() + ".saving-" + std::to_string(::getpid())))
                     .c_str());
    }
    return ok;
}

void ApplyChange(const void* key, const void* value, void* context) {
    auto values = static_cast<CFMutableDictionaryRef>(context);
    if (value == kCFNull) {
        CFDictionaryRemoveValue(values, key);
    } else {
        CFDictionarySetValue(values, key, value);
    }
}

bool Synchronize(Domain& domain) {
    if (!domain.loaded) {
        // Nothing of the domain was read or set in this process: there is
        // nothing to write and nothing held to refresh, and the next read
        // loads the file. Only the folder is made and locked, as a write
        // would, so that the answer is the same.
        if (!domain.writable) {
            return !domain.path.empty();
        }
        const int lock = LockFolder(domain.path);
        Unlock(lock);
        return lock >= 0;
    }
    if (!domain.writable) {
        const bool hadChanges = CFDictionaryGetCount(domain.changes) > 0;
        CFDictionaryRemoveAllValues(domain.changes);
        if (domain.path.empty()) {
            return false;
        }
        CFRelease(domain.values);
        domain.values = Load(domain, false);
        return !hadChanges;
    }
    const int lock = LockFolder(domain.path);
    if (lock < 0) {
        return false;
    }
    CFMutableDictionaryRef fresh = Load(domain, true);
    bool ok = true;
    if (CFDictionaryGetCount(domain.changes) > 0) {
        CFDictionaryApplyFunction(domain.changes, ApplyChange, fresh);
        ok = WriteFile(domain.path, fresh);
    }
    Unlock(lock);
    if (!ok) {
        CFRelease(fresh);
        return false;
    }
    CFRelease(domain.values);
    domain.values = fresh;
    CFDictionaryRemoveAllValues(domain.changes);
    return true;
}

} // namespace

CFPropertyListRef CFPreferencesCopyValue(CFStringRef key, CFStringRef applicationID,
                                         CFStringRef userName, CFStringRef hostName) {
    std::lock_guard<std::mutex> lock(sMutex);
    Domain* domain = Find(applicationID, userName, hostName);
    return domain && key ? CopyFrom(*domain, key) : nullptr;
}

void CFPreferencesSetValue(CFStringRef key, CFPropertyListRef value, CFStringRef applicationID,
                           CFStringRef userName, CFStringRef hostName) {
    if (!key || (value && !CFPropertyListIsValid(value, kCFPropertyListXMLFormat_v1_0))) {
        return;
    }
    std::lock_guard<std::mutex> lock(sMutex);
    if (Domain* domain = Find(applicationID, userName, hostName)) {
        CFDictionarySetValue(domain->changes, key, value ? value : kCFNull);
    }
}

Boolean CFPreferencesSynchronize(CFStringRef applicationID, CFStringRef userName,
                                 CFStringRef hostName) {
    std::lock_guard<std::mutex> lock(sMutex);
    Domain* domain = Find(applicationID, userName, hostName, false);
    return domain && Synchronize(*domain);
}

CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID) {
    for (CFStringRef user : {kCFPreferencesCurrentUser, kCFPreferencesAnyUser}) {
        for (CFStringRef host : {kCFPreferencesCurrentHost, kCFPreferencesAnyHost}) {
            if (CFPropertyListRef value = CFPreferencesCopyValue(key, applicationID, user, host)) {
                return value;
            }
        }
    }
    return nullptr;
}

void CFPreferencesSetAppValue(CFStringRef key, CFPropertyListRef value, CFStringRef applicationID) {
    CFPreferencesSetValue(key, value, applicationID, kCFPreferencesCurrentUser,
                          kCFPreferencesAnyHost);
}

Boolean CFPreferencesAppSynchronize(CFStringRef applicationID) {
    const bool anyHost =
        CFPreferencesSynchronize(applicationID, kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
    const bool thisHost = CFPreferencesSynchronize(applicationID, kCFPreferencesCurrentUser,
                                                   kCFPreferencesCurrentHost);
    return anyHost && thisHost;
}
