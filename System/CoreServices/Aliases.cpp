// Alias records and their resolution. The record's layout is in the
// README; every length read from a record is checked against its size, so
// a damaged or foreign record is simply not found.
#include "FileReferences.h"

#include <CoreFoundation/CFRuntimeICU.h>
#include <CoreServices/AliasSearchHooks.h>
#include <CoreServices/Aliases.h>

#include <CoreFoundation/CFString.h>

#include <unicode/ustring.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

using CFRuntime::ICU;

namespace {

constexpr UInt32 kMagic = 'MWal';
// Version 1 records end with the name; version 2 adds the birth time.
constexpr UInt16 kFirstVersion = 1;
constexpr UInt16 kVersion = 2;
constexpr UInt16 kFolderFlag = 0x0001;
constexpr std::size_t kLongestText = 4095;

// One name in a folder: valid UTF-8, no "/" or NUL, not "." or "..".
bool IsPathComponent(const std::string& name) {
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string("/\0", 2)) != std::string::npos) {
        return false;
    }
    // Strict UTF-8: shortest forms of scalar values only (ICU refuses the rest).
    if (std::all_of(name.begin(), name.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return true;
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t units = 0;
    ICU().u_strFromUTF8(nullptr, 0, &units, name.data(), static_cast<int32_t>(name.size()),
                        &status);
    return status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status);
}

struct Record {
    UInt16 flags = 0;
    UInt64 device = 0;
    UInt64 node = 0;
    std::string path;     // absolute
    std::string relative; // from the fromFile's folder; empty when none
    std::string name;
    UInt64 birth = 0; // nanoseconds since the epoch; 0 when not known
};

// How far a file moved elsewhere on its volume is looked for: below the
// folder around its old folder and below the home folder, so many folder
// levels deep, reading at most so many folder entries in all.
constexpr int kAroundDepth = 3;
constexpr int kHomeDepth = 4;
constexpr std::size_t kSearchBudget = 10000;

// The item's birth time, 0 when its file system keeps none. It tells the
// item from a later one given the same inode after the first was deleted.
UInt64 BirthTime(const std::string& path) {
    struct statx item {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &item) != 0 ||
        (item.stx_mask & STATX_BTIME) == 0) {
        return 0;
    }
    return static_cast<UInt64>(item.stx_btime.tv_sec) * 1000000000U + item.stx_btime.tv_nsec;
}

void PutInteger(std::vector<UInt8>& bytes, UInt64 value, int size) {
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<UInt8>(value >> shift));
    }
}

void PutText(std::vector<UInt8>& bytes, const std::string& text) {
    PutInteger(bytes, text.size(), 2);
    bytes.insert(bytes.end(), text.begin(), text.end());
}

std::vector<UInt8> Encode(const Record& record) {
    std::vector<UInt8> bytes;
    PutInteger(bytes, kMagic, 4);
    PutInteger(bytes, kVersion, 2);
    PutInteger(bytes, record.flags, 2);
    PutInteger(bytes, record.device, 8);
    PutInteger(bytes, record.node, 8);
    PutText(bytes, record.path);
    PutText(bytes, record.relative);
    PutText(bytes, record.name);
    PutInteger(bytes, record.birth, 8);
    return bytes;
}

class Reader {
public:
    Reader(const UInt8* bytes, std::size_t size)
        : mBytes(bytes)
        , mSize(size) {}

    bool Integer(UInt64& value, int size) {
        if (mSize - mPosition < static_cast<std::size_t>(size)) {
            return false;
        }
        value = 0;
        for (int i = 0; i < size; ++i) {
            value = (value << 8) | mBytes[mPosition++];
        }
        return true;
    }

    bool Text(std::string& text) {
        UInt64 length = 0;
        if (!Integer(length, 2) || length > kLongestText || mSize - mPosition < length) {
            return false;
        }
        text.assign(reinterpret_cast<const char*>(mBytes + mPosition), length);
        mPosition += length;
        return text.find('\0') == std::string::npos;
    }

    bool AtEnd() const { return mPosition == mSize; }

private:
    const UInt8* mBytes;
    std::size_t mSize;
    std::size_t mPosition = 0;
};

std::optional<Record> Decode(AliasHandle alias) {
    const auto handle = reinterpret_cast<Handle>(alias);
    const Size size = GetHandleSize(handle);
    if (MemError() != noErr || size <= 0) {
        return std::nullopt;
    }
    Reader reader(reinterpret_cast<const UInt8*>(*handle), static_cast<std::size_t>(size));
    UInt64 magic = 0;
    UInt64 version = 0;
    UInt64 flags = 0;
    Record record;
    if (!reader.Integer(magic, 4) || magic != kMagic || !reader.Integer(version, 2) ||
        version < kFirstVersion || version > kVersion || !reader.Integer(flags, 2) ||
        !reader.Integer(record.device, 8) || !reader.Integer(record.node, 8) ||
        !reader.Text(record.path) || !reader.Text(record.relative) || !reader.Text(record.name) ||
        (version >= 2 && !reader.Integer(record.birth, 8)) || !reader.AtEnd()) {
        return std::nullopt;
    }
    if (record.path.empty() || record.path[0] != '/' || !IsPathComponent(record.name)) {
        return std::nullopt;
    }
    record.flags = static_cast<UInt16>(flags);
    return record;
}

// What an alias names must be what the alias says: a regular file, or a
// folder for a folder's alias. A FIFO, a device, a socket or a link that
// leads nowhere (a loop) is not the item, so it is not found.
bool IsTargetKind(const Record& record, const std::string& path, const struct stat& item) {
    struct stat status = item;
    if (S_ISLNK(item.st_mode) && ::stat(path.c_str(), &status) != 0) {
        return false;
    }
    return (record.flags & kFolderFlag) != 0 ? S_ISDIR(status.st_mode) : S_ISREG(status.st_mode);
}

// Whether the item found by its device and inode is the one recorded: of
// its kind and, where both birth times are known, born when it was.
bool IsRecordedItem(const Record& record, const std::string& path, const struct stat& item) {
    if (!IsTargetKind(record, path, item)) {
        return false;
    }
    const UInt64 birth = record.birth != 0 ? BirthTime(path) : 0;
    return birth == 0 || birth == record.birth;
}

// Looks for an item moved elsewhere on its volume without reading the whole
// volume: breadth first below a few folders, never into hidden folders,
// through links or onto other volumes, each folder read once, and at most
// kSearchBudget entries read in all.
class MovedItemSearch {
public:
    explicit MovedItemSearch(const Record& record)
        : mRecord(record) {}

    // The item at most depth folder levels below the folder.
    std::optional<std::string> Below(const std::string& root, int depth, struct stat& status) {
        struct stat folder {};
        if (::lstat(root.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) ||
            static_cast<UInt64>(folder.st_dev) != mRecord.device || !FirstVisit(folder)) {
            return std::nullopt;
        }
        std::deque<std::pair<std::string, int>> pending = {{root, 0}};
        while (!pending.empty() && mBudget > 0) {
            const auto [current, level] = std::move(pending.front());
            pending.pop_front();
            DIR* directory = ::opendir(current.c_str());
            if (directory == nullptr) {
                continue; // unreadable: nothing found there
            }
            const dirent* entry = nullptr;
            while (mBudget > 0 && (entry = ::readdir(directory)) != nullptr) {
                if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
                    continue;
                }
                --mBudget;
                std::string candidate = SystemFiles::JoinPath(current, entry->d_name);
                struct stat item {};
                if (static_cast<UInt64>(entry->d_ino) == mRecord.node &&
                    ::lstat(candidate.c_str(), &item) == 0 && IsMatch(candidate, item)) {
                    ::closedir(directory);
                    status = item;
                    return candidate;
                }
                if (level < depth && entry->d_name[0] != '.' &&
                    (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN) &&
                    ::lstat(candidate.c_str(), &item) == 0 && S_ISDIR(item.st_mode) &&
                    static_cast<UInt64>(item.st_dev) == mRecord.device && FirstVisit(item)) {
                    pending.emplace_back(std::move(candidate), level + 1);
                }
            }
            ::closedir(directory);
        }
        return std::nullopt;
    }

private:
    bool FirstVisit(const struct stat& folder) {
        return mVisited.emplace(folder.st_dev, folder.st_ino).second;
    }

    // Far from its old place an inode alone is too weak a sign: the item
    // must also be born when the recorded one was or, where no birth time is
    // known, still bear the recorded name.
    bool IsMatch(const std::string& path, const struct stat& item) const {
        if (static_cast<UInt64>(item.st_dev) != mRecord.device ||
            static_cast<UInt64>(item.st_ino) != mRecord.node ||
            !IsRecordedItem(mRecord, path, item)) {
            return false;
        }
        return (mRecord.birth != 0 && BirthTime(path) != 0) ||
               SystemFiles::LastComponent(path) == mRecord.name;
    }

    const Record& mRecord;
    std::set<std::pair<dev_t, ino_t>> mVisited;
    std::size_t mBudget = kSearchBudget;
};

// A folder's identity and last changes; all zero when it is missing.
using FolderStamp =
    std::tuple<UInt64, UInt64, std::int64_t, std::int64_t, std::int64_t, std::int64_t>;

// Searches that found nothing, so that the same alias resolved again soon
// (a document's file is checked at each activation) does not read the same
// folders again: a miss holds while the item's old folder is unchanged, for
// at most a minute.
class MissedSearches {
public:
    static MissedSearches& Shared() {
        static MissedSearches shared;
        return shared;
    }

    bool Holds(const Record& record) {
        const std::lock_guard lock(mMutex);
        const auto found = mMisses.find(KeyOf(record));
        if (found == mMisses.end()) {
            return false;
        }
        if (Now() - found->second.when >= kLifetime ||
            found->second.folder != FolderState(record)) {
            mMisses.erase(found);
            return false;
        }
        return true;
    }

    // Called before the search starts, so that a change of the folder
    // during the search makes the miss stale.
    FolderStamp Stamp(const Record& record) const { return FolderState(record); }

    void Remember(const Record& record, const FolderStamp& folder) {
        const std::lock_guard lock(mMutex);
        if (mMisses.size() >= kMostMisses) {
            mMisses.clear(); // a bound, not a policy: misses are cheap to redo
        }
        mMisses[KeyOf(record)] = {Now(), folder};
    }

    void Advance(std::chrono::seconds seconds) {
        const std::lock_guard lock(mMutex);
        mOffset += seconds;
    }

private:
    static constexpr std::chrono::seconds kLifetime{60};
    static constexpr std::size_t kMostMisses = 256;

    using Key = std::tuple<UInt64, UInt64, UInt64, std::string>;
    struct Miss {
        std::chrono::steady_clock::time_point when;
        FolderStamp folder;
    };

    static Key KeyOf(const Record& record) {
        return {record.device, record.node, record.birth, record.path};
    }

    // What tells that a folder changed: its identity and its last change.
    static FolderStamp FolderState(const Record& record) {
        struct stat folder {};
        if (::stat(SystemFiles::ParentPath(record.path).c_str(), &folder) != 0) {
            return {};
        }
        return {static_cast<UInt64>(folder.st_dev),
                static_cast<UInt64>(folder.st_ino),
                static_cast<std::int64_t>(folder.st_mtim.tv_sec),
                static_cast<std::int64_t>(folder.st_mtim.tv_nsec),
                static_cast<std::int64_t>(folder.st_ctim.tv_sec),
                static_cast<std::int64_t>(folder.st_ctim.tv_nsec)};
    }

    std::chrono::steady_clock::time_point Now() const {
        return std::chrono::steady_clock::now() + mOffset;
    }

    std::mutex mMutex;
    std::map<Key, Miss> mMisses;
    std::chrono::seconds mOffset{0};
};

std::atomic<UInt32> sMovedItemSearches{0};

// The recorded item where it went when nothing is at its path: renamed in
// its folder; moved into the user's trash of its volume, where a desktop
// puts what the user throws away; or moved elsewhere near its old folder or
// under the home folder.
std::optional<std::string> SearchMovedItem(const Record& record, struct stat& status) {
    const std::string folder = SystemFiles::ParentPath(record.path);
    std::string found;
    if (SystemFiles::FindInFolder(folder, record.device, record.node, found, status) == noErr &&
        IsRecordedItem(record, found, status)) {
        return found;
    }
    std::string trash;
    if (SystemFiles::TrashFolderOfDevice(static_cast<dev_t>(record.device), trash) == noErr &&
        SystemFiles::FindInTree(trash, record.device, record.node, found, status) == noErr &&
        IsRecordedItem(record, found, status)) {
        return found;
    }
    MovedItemSearch search(record);
    const std::string around = SystemFiles::ParentPath(folder);
    if (around != "/") {
        if (auto moved = search.Below(around, kAroundDepth, status)) {
            return moved;
        }
    }
    return search.Below(SystemFiles::HomeFolder(), kHomeDepth, status);
}

std::optional<std::string> FindMovedItem(const Record& record, struct stat& status) {
    MissedSearches& misses = MissedSearches::Shared();
    if (misses.Holds(record)) {
        return std::nullopt;
    }
    const FolderStamp folder = misses.Stamp(record);
    ++sMovedItemSearches;
    std::optional<std::string> found = SearchMovedItem(record, status);
    if (!found) {
        misses.Remember(record, folder);
    }
    return found;
}

// Replaces the handle's bytes.
OSErr Store(AliasHandle alias, const std::vector<UInt8>& bytes) {
    const auto handle = reinterpret_cast<Handle>(alias);
    SetHandleSize(handle, static_cast<Size>(bytes.size()));
    if (OSErr error = MemError(); error != noErr) {
        return error;
    }
    std::memcpy(*handle, bytes.data(), bytes.size());
    return noErr;
}

// The folder a relative path counts from: fromFile's folder for a file,
// fromFile itself for a folder.
OSErr BaseFolder(const FSRef* fromFile, std::string& folder) {
    struct stat status {};
    if (OSErr error = SystemFiles::Locate(fromFile, folder, status); error != noErr) {
        return error;
    }
    if (!S_ISDIR(status.st_mode)) {
        folder = SystemFiles::ParentPath(folder);
    }
    return noErr;
}

} // namespace

OSErr FSNewAlias(const FSRef* fromFile, const FSRef* target, AliasHandle* inAlias) {
    if (target == nullptr || inAlias == nullptr) {
        return paramErr;
    }
    *inAlias = nullptr;
    Record record;
    struct stat status {};
    if (OSErr error = SystemFiles::Locate(target, record.path, status); error != noErr) {
        return error;
    }
    if (record.path.size() > kLongestText) {
        return errFSNameTooLong;
    }
    record.flags = S_ISDIR(status.st_mode) ? kFolderFlag : 0;
    record.device = status.st_dev;
    record.node = status.st_ino;
    record.birth = BirthTime(record.path);
    record.name = SystemFiles::LastComponent(record.path);
    if (fromFile != nullptr) {
        std::string folder;
        if (OSErr error = BaseFolder(fromFile, folder); error != noErr) {
            return error;
        }
        record.relative =
            std::filesystem::path(record.path).lexically_relative(folder).generic_string();
        if (record.relative.size() > kLongestText) {
            record.relative.clear();
        }
    }
    const std::vector<UInt8> bytes = Encode(record);
    Handle handle = nullptr;
    if (OSErr error = PtrToHand(bytes.data(), &handle, static_cast<SInt32>(bytes.size()));
        error != noErr) {
        return error;
    }
    *inAlias = reinterpret_cast<AliasHandle>(handle);
    return noErr;
}

OSErr FSNewAliasMinimalUnicode(const FSRef* targetParentRef, UniCharCount targetNameLength,
                               const UniChar* targetName, AliasHandle* inAlias,
                               Boolean* isDirectory) {
    if (targetParentRef == nullptr || targetName == nullptr || inAlias == nullptr) {
        return paramErr;
    }
    *inAlias = nullptr;
    Record record;
    std::string folder;
    struct stat status {};
    if (OSErr error = SystemFiles::Locate(targetParentRef, folder, status); error != noErr) {
        return error;
    }
    if (!S_ISDIR(status.st_mode)) {
        return errFSNotAFolder;
    }
    if (OSErr error = SystemFiles::NameToUTF8(targetNameLength, targetName, record.name);
        error != noErr) {
        return error;
    }
    record.path = SystemFiles::JoinPath(folder, record.name);
    if (record.path.size() > kLongestText) {
        return errFSNameTooLong;
    }
    // An item that is there already is recorded as it is; one that is not
    // yet has no device or inode, so only its path can find it.
    struct stat item {};
    if (::lstat(record.path.c_str(), &item) == 0) {
        record.flags = S_ISDIR(item.st_mode) ? kFolderFlag : 0;
        record.device = item.st_dev;
        record.node = item.st_ino;
        record.birth = BirthTime(record.path);
    }
    if (isDirectory != nullptr) {
        *isDirectory = (record.flags & kFolderFlag) != 0;
    }
    const std::vector<UInt8> bytes = Encode(record);
    Handle handle = nullptr;
    if (OSErr error = PtrToHand(bytes.data(), &handle, static_cast<SInt32>(bytes.size()));
        error != noErr) {
        return error;
    }
    *inAlias = reinterpret_cast<AliasHandle>(handle);
    return noErr;
}

OSErr FSResolveAliasWithMountFlags(const FSRef* fromFile, AliasHandle inAlias, FSRef* target,
                                   Boolean* wasChanged, UInt32) {
    if (inAlias == nullptr || target == nullptr) {
        return paramErr;
    }
    if (wasChanged != nullptr) {
        *wasChanged = false;
    }
    std::optional<Record> record = Decode(inAlias);
    if (!record) {
        return fnfErr;
    }
    std::string base;
    if (fromFile != nullptr && BaseFolder(fromFile, base) != noErr) {
        base.clear();
    }
    std::vector<std::string> candidates = {record->path};
    if (!base.empty() && !record->relative.empty()) {
        candidates.push_back(
            (std::filesystem::path(base) / record->relative).lexically_normal().string());
    }
    std::optional<std::string> found;
    struct stat status {};
    for (const std::string& candidate : candidates) {
        if (::lstat(candidate.c_str(), &status) == 0 && IsTargetKind(*record, candidate, status)) {
            found = candidate;
            break;
        }
    }
    if (!found) {
        found = FindMovedItem(*record, status);
        if (!found) {
            return fnfErr;
        }
    }
    if (OSErr error = SystemFiles::MakeRef(*found, status, target); error != noErr) {
        return error;
    }
    const UInt64 birth = BirthTime(*found);
    if (*found != record->path || static_cast<UInt64>(status.st_dev) != record->device ||
        static_cast<UInt64>(status.st_ino) != record->node ||
        (record->birth != 0 && birth != 0 && birth != record->birth)) {
        Record updated = *record;
        updated.path = *found;
        updated.device = status.st_dev;
        updated.node = status.st_ino;
        updated.birth = birth;
        updated.name = SystemFiles::LastComponent(*found);
        updated.flags = S_ISDIR(status.st_mode) ? kFolderFlag : 0;
        if (!base.empty() && !updated.relative.empty()) {
            updated.relative =
                std::filesystem::path(*found).lexically_relative(base).generic_string();
        }
        if (updated.path.size() <= kLongestText && updated.relative.size() <= kLongestText &&
            Store(inAlias, Encode(updated)) == noErr && wasChanged != nullptr) {
            *wasChanged = true;
        }
    }
    return noErr;
}

OSStatus FSCopyAliasInfo(AliasHandle inAlias, HFSUniStr255* targetName, HFSUniStr255* volumeName,
                         CFStringRef* pathString, FSAliasInfoBitmap* whichInfo, FSAliasInfo*) {
    if (inAlias == nullptr) {
        return paramErr;
    }
    std::optional<Record> record = Decode(inAlias);
    if (!record) {
        return fnfErr;
    }
    if (targetName != nullptr) {
        SystemFiles::NameFromUTF8(record->name, targetName);
    }
    if (volumeName != nullptr) {
        volumeName->length = 0;
    }
    if (pathString != nullptr) {
        const std::string folder = SystemFiles::ParentPath(record->path);
        *pathString = CFStringCreateWithBytes(
            nullptr, reinterpret_cast<const UInt8*>(folder.data()),
            static_cast<CFIndex>(folder.size()), kCFStringEncodingUTF8, false);
        if (*pathString == nullptr) {
            return fnfErr; // a path this system cannot show
        }
    }
    if (whichInfo != nullptr) {
        *whichInfo = 0;
    }
    return noErr;
}

OSErr FSResolveAliasFileWithMountFlags(FSRef* theRef, Boolean resolveAliasChains,
                                       Boolean* targetIsFolder, Boolean* wasAliased, UInt32) {
    if (theRef == nullptr) {
        return paramErr;
    }
    if (wasAliased != nullptr) {
        *wasAliased = false;
    }
    std::string path;
    struct stat status {};
    if (OSErr error = SystemFiles::Locate(theRef, path, status); error != noErr) {
        return error;
    }
    const bool aliased = S_ISLNK(status.st_mode);
    if (aliased) {
        if (resolveAliasChains) {
            FSRef followed{};
            if (OSErr error = SystemFiles::MakeRefFromPath(path.c_str(), true, &followed, &status);
                error != noErr) {
                return error == fnfErr || error == dirNFErr ? OSErr{fnfErr} : error;
            }
            *theRef = followed;
        } else {
            std::vector<char> link(4096);
            const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
            if (length < 0 || static_cast<std::size_t>(length) >= link.size()) {
                return fnfErr;
            }
            std::string text(link.data(), static_cast<std::size_t>(length));
            if (text.empty() || text[0] != '/') {
                text = SystemFiles::JoinPath(SystemFiles::ParentPath(path), text);
            }
            FSRef followed{};
            if (OSErr error = SystemFiles::MakeRefFromPath(text.c_str(), false, &followed, &status);
                error != noErr) {
                return error == fnfErr || error == dirNFErr ? OSErr{fnfErr} : error;
            }
            *theRef = followed;
        }
    }
    if (targetIsFolder != nullptr) {
        *targetIsFolder = S_ISDIR(status.st_mode);
    }
    if (wasAliased != nullptr) {
        *wasAliased = aliased;
    }
    return noErr;
}

UInt32 SystemFiles::CountedMovedItemSearches() {
    return sMovedItemSearches.load();
}

void SystemFiles::AdvanceMovedItemSearchClock(UInt32 seconds) {
    MissedSearches::Shared().Advance(std::chrono::seconds(seconds));
}
