// The Sync Manager of libHotSyncLib.so over a handheld folder (see
// README.md): databases are Palm database files, read whole when opened,
// changed in memory and written back on close through a temporary file,
// fsync and rename, so a killed process never leaves half a database. The
// records the handheld application stores go to a journal beside the file
// until the database is next written or the HotSync ends.
#include "Container/PalmDatabaseFile.h"
#include "DatabaseJournal.h"

#include <HotSync/SyncMgr.h>

#include <boost/crc.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;
using HotSyncContainer::PalmDatabase;
using HotSyncContainer::PalmRecord;

namespace {

constexpr UInt32 kMaximumUniqueID = 0xFFFFFF;
constexpr std::uint32_t kDara = 'Dara';
constexpr std::uint32_t kAppl = 'appl';

struct OpenDatabase {
    std::string mName;
    fs::path mFile;
    bool mWritable = false;
    bool mChanged = false;
    std::size_t mCategoryCursor = 0;
    PalmDatabase mDatabase;
    // The file's bytes as read at the open (or last written), and the
    // length of its journal, so that an unchanged database can be handed
    // back to the image cache.
    std::string mBytes;
    std::uint64_t mJournalLength = 0;
    // Where each unique ID is in mDatabase.mRecords; built when first
    // needed, dropped when records are removed.
    std::unordered_map<UInt32, std::size_t> mIndex;
    bool mIndexed = false;
};

// A database file as the stand-in last wrote or read it, with its parsed
// image. The conduit closes the date book around every call to the handheld
// application, so without it each new event would parse the whole file
// twice. The image is used only while the file holds exactly these bytes:
// a file changed by anyone else is read afresh. The image holds the
// journal's records too; mJournalLength is the journal's length then.
struct CachedImage {
    std::string mBytes;
    PalmDatabase mDatabase;
    std::uint64_t mJournalLength = 0;
};

struct Handheld {
    Handheld() = default;
    Handheld(const Handheld&) = delete;
    Handheld& operator=(const Handheld&) = delete;
    // A process that ends ends its HotSync.
    ~Handheld();

    std::mutex mLock;
    fs::path mFolder;
    std::map<UInt8, OpenDatabase> mOpen;
    std::map<fs::path, CachedImage> mImages;
    UInt32 mFailAt = 0;
    UInt32 mCrashAt = 0;
    int mCrashStatus = 0;
    UInt32 mCalls = 0;
    UInt32 mYields = 0;
    UInt32 mNextConduit = 1;
    std::size_t mFindCursor = 0;
};

Handheld& TheHandheld() {
    static Handheld sHandheld;
    return sHandheld;
}

// Counts the call; true when the fault hook makes it fail.
bool Counted(Handheld& handheld) {
    ++handheld.mCalls;
    if (handheld.mCrashAt != 0 && handheld.mCalls == handheld.mCrashAt) {
        ::_exit(handheld.mCrashStatus);
    }
    return handheld.mFailAt != 0 && handheld.mCalls == handheld.mFailAt;
}

// Runs a call under the lock, after the fault hook, with a handheld attached.
template <typename Body>
SInt32 Call(Body&& body) {
    Handheld& handheld = TheHandheld();
    const std::scoped_lock lock(handheld.mLock);
    if (Counted(handheld)) {
        return kSyncErrUnknown;
    }
    if (handheld.mFolder.empty()) {
        return kSyncErrNoHandheld;
    }
    return body(handheld);
}

// ---- Files.

// The file's bytes, read in as few calls as its size allows.
std::optional<std::string> ReadFile(const fs::path& file) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor == -1) {
        return std::nullopt;
    }
    std::string bytes;
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && status.st_size > 0) {
        bytes.reserve(static_cast<std::size_t>(status.st_size));
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ::close(descriptor);
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(descriptor);
    return bytes;
}

bool WriteAll(int descriptor, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Replaces the file whole: a temporary beside it, written and synced, then
// renamed over it, and the folder synced.
bool ReplaceFile(const fs::path& file, const std::string& bytes) {
    std::string pattern = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX"));
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int descriptor = ::mkstemp(name.data());
    if (descriptor == -1) {
        return false;
    }
    const bool written = WriteAll(descriptor, bytes) && ::fsync(descriptor) == 0;
    const bool closed = ::close(descriptor) == 0;
    if (!written || !closed || ::rename(name.data(), file.c_str()) != 0) {
        ::unlink(name.data());
        return false;
    }
    const int folder = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder != -1) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

// Handheld dates: seconds since 1904-01-01.
UInt32 HandheldNow() {
    constexpr std::int64_t kFrom1904To1970 = 2082844800;
    return static_cast<UInt32>(static_cast<std::int64_t>(std::time(nullptr)) + kFrom1904To1970);
}

// A database name that can be a file name: 1 to 31 bytes, no "/" or NUL,
// not "." or "..".
bool IsValidName(const char* name) {
    if (name == nullptr) {
        return false;
    }
    const std::size_t length = ::strnlen(name, kSyncNameLength);
    const std::string_view text(name, length);
    return length > 0 && length < kSyncNameLength && text.find('/') == std::string_view::npos &&
           text != "." && text != "..";
}

// ---- The device file: "key=value" lines.

std::map<std::string, std::string> ReadDevice(const Handheld& handheld) {
    std::map<std::string, std::string> device;
    std::ifstream in(handheld.mFolder / "device");
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
            device[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return device;
}

UInt32 DeviceNumber(const std::map<std::string, std::string>& device, const char* key,
                    UInt32 fallback) {
    const auto found = device.find(key);
    if (found == device.end()) {
        return fallback;
    }
    UInt32 value = fallback;
    const std::string& text = found->second;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* start = text.data() + (hex ? 2 : 0);
    std::from_chars(start, text.data() + text.size(), value, hex ? 16 : 10);
    return value;
}

// ---- The directory.

struct Entry {
    fs::path mFile;
    bool mROM = false;
    PalmDatabase mHeader;
};

// The databases of one kind, by name; files that are no database are left
// out of the listing (opening one by name still reports it corrupt).
std::vector<Entry> Directory(const Handheld& handheld, bool rom) {
    std::vector<Entry> entries;
    const fs::path folder = rom ? handheld.mFolder / "ROM" : handheld.mFolder;
    std::error_code error;
    for (const auto& item : fs::directory_iterator(folder, error)) {
        const fs::path& file = item.path();
        const std::string extension = file.extension().string();
        if ((extension != ".pdb" && extension != ".prc") || file.filename().string()[0] == '.' ||
            !item.is_regular_file(error)) {
            continue;
        }
        char header[HotSyncContainer::kHeaderSize];
        std::ifstream in(file, std::ios::binary);
        in.read(header, sizeof header);
        Entry entry{file, rom, {}};
        if (in.gcount() == sizeof header &&
            HotSyncContainer::ReadPalmDatabaseHeader(std::string_view(header, sizeof header),
                                                     entry.mHeader)) {
            entry.mHeader.mName = file.stem().string();
            entries.push_back(std::move(entry));
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.mFile < b.mFile; });
    return entries;
}

CDbList ListEntry(const PalmDatabase& database) {
    CDbList entry{};
    entry.m_DbFlags = database.mAttributes;
    entry.m_DbType = database.mType;
    std::strncpy(entry.m_Name, database.mName.c_str(), kSyncNameLength - 1);
    entry.m_Creator = database.mCreator;
    entry.m_Version = database.mVersion;
    entry.m_ModNumber = database.mModificationNumber;
    entry.m_CreateDate = database.mCreationDate;
    entry.m_ModDate = database.mModificationDate;
    entry.m_BackupDate = database.mBackupDate;
    return entry;
}

// The file of a database by name: RAM first, then ROM; empty when none.
fs::path FindFile(const Handheld& handheld, const std::string& name, bool& rom) {
    for (const bool inROM : {false, true}) {
        const fs::path folder = inROM ? handheld.mFolder / "ROM" : handheld.mFolder;
        for (const char* extension : {".pdb", ".prc"}) {
            const fs::path file = folder / (name + extension);
            std::error_code error;
            if (fs::is_regular_file(file, error)) {
                rom = inROM;
                return file;
            }
        }
    }
    return {};
}

bool IsOpen(const Handheld& handheld, const std::string& name) {
    return std::any_of(handheld.mOpen.begin(), handheld.mOpen.end(),
                       [&](const auto& each) { return each.second.mName == name; });
}

SInt32 NewHandle(const Handheld& handheld, UInt8& handle) {
    for (unsigned candidate = 1; candidate <= 255; ++candidate) {
        if (handheld.mOpen.count(static_cast<UInt8>(candidate)) == 0) {
            handle = static_cast<UInt8>(candidate);
            return 0;
        }
    }
    return kSyncErrTooManyOpen;
}

SInt32 LoadDatabase(const fs::path& file, PalmDatabase& database) {
    const std::optional<std::string> bytes = ReadFile(file);
    if (!bytes) {
        return kSyncErrIO;
    }
    if (!HotSyncContainer::ReadPalmDatabase(*bytes, database)) {
        return kSyncErrCorruptDatabase;
    }
    database.mName = file.stem().string();
    HotSyncJournal::Replay(file, database);
    return 0;
}

// The length of the database's journal on disk; 0 when there is none.
std::uint64_t JournalLength(const fs::path& file) {
    struct stat status {};
    return ::stat(HotSyncJournal::JournalFile(file).c_str(), &status) == 0
               ? static_cast<std::uint64_t>(status.st_size)
               : 0;
}

// Reads a database to be held (and perhaps changed): the cached image when
// the file and its journal are still as it was made from them, else the
// file parsed and its journal replayed. The image leaves the cache; `bytes`
// receives the file's bytes, `journal` the journal's length.
SInt32 TakeDatabase(Handheld& handheld, const fs::path& file, PalmDatabase& database,
                    std::string& bytes, std::uint64_t& journal) {
    std::optional<std::string> read = ReadFile(file);
    if (!read) {
        return kSyncErrIO;
    }
    const auto cached = handheld.mImages.find(file);
    if (cached != handheld.mImages.end()) {
        const bool current =
            cached->second.mBytes == *read && cached->second.mJournalLength == JournalLength(file);
        if (current) {
            database = std::move(cached->second.mDatabase);
            journal = cached->second.mJournalLength;
        }
        handheld.mImages.erase(cached);
        if (current) {
            bytes = std::move(*read);
            return 0;
        }
    }
    if (!HotSyncContainer::ReadPalmDatabase(*read, database)) {
        return kSyncErrCorruptDatabase;
    }
    database.mName = file.stem().string();
    journal = HotSyncJournal::Replay(file, database);
    bytes = std::move(*read);
    return 0;
}

// Hands a database back to the cache as the file and its journal now hold
// it.
void KeepImage(Handheld& handheld, const fs::path& file, std::string bytes, PalmDatabase database,
               std::uint64_t journal) {
    handheld.mImages.insert_or_assign(file,
                                      CachedImage{std::move(bytes), std::move(database), journal});
}

// Writes the new bytes of a file over the old ones when they differ only
// inside one aligned 512-byte sector: one write, then synced. A sector is
// written whole or not at all, even when the power fails, so the file holds
// the old database or the new one. False, with the file untouched, when
// the change is larger or the file no longer holds the old bytes.
bool WriteSectorInPlace(const fs::path& file, const std::string& old, const std::string& bytes) {
    constexpr std::size_t kSector = 512;
    if (old.size() != bytes.size()) {
        return false;
    }
    const auto first = std::mismatch(old.begin(), old.end(), bytes.begin());
    if (first.first == old.end()) {
        return false;
    }
    const auto last = std::mismatch(old.rbegin(), old.rend(), bytes.rbegin());
    const auto begin = static_cast<std::size_t>(first.first - old.begin());
    const std::size_t end = old.size() - static_cast<std::size_t>(last.first - old.rbegin());
    if (begin / kSector != (end - 1) / kSector || ReadFile(file) != old) {
        return false;
    }
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor == -1) {
        return false;
    }
    const ssize_t written =
        ::pwrite(descriptor, bytes.data() + begin, end - begin, static_cast<off_t>(begin));
    const bool synced =
        written == static_cast<ssize_t>(end - begin) && ::fdatasync(descriptor) == 0;
    return ::close(descriptor) == 0 && synced;
}

// Stamps a changed database and writes its file, which then holds the
// journal's records too: the journal goes. A change inside one sector of
// the file as read (`old`, when given) is written in place; any other
// replaces the file. The image is cached when written, and dropped
// otherwise.
bool StoreDatabase(Handheld& handheld, const fs::path& file, PalmDatabase database,
                   const std::string* old = nullptr) {
    database.mModificationDate = HandheldNow();
    ++database.mModificationNumber;
    std::string bytes = HotSyncContainer::WritePalmDatabase(database);
    if (old != nullptr && WriteSectorInPlace(file, *old, bytes)) {
        KeepImage(handheld, file, std::move(bytes), std::move(database), 0);
        return true;
    }
    if (!ReplaceFile(file, bytes)) {
        handheld.mImages.erase(file);
        return false;
    }
    // Left behind by a kill, it names the file's former state and is
    // ignored.
    HotSyncJournal::Remove(file);
    KeepImage(handheld, file, std::move(bytes), std::move(database), 0);
    return true;
}

// Writes every journal of the handheld into its database file, as the end
// of a HotSync does, so that the files alone hold the handheld's data. A
// database open under a handle is left to its close.
void FoldJournals(Handheld& handheld) {
    std::error_code error;
    std::vector<fs::path> files;
    for (const auto& item : fs::directory_iterator(handheld.mFolder, error)) {
        const std::string name = item.path().filename().string();
        constexpr std::string_view kSuffix = ".journal";
        if (name.size() > kSuffix.size() + 1 && name[0] == '.' && name.ends_with(kSuffix)) {
            files.push_back(handheld.mFolder / name.substr(1, name.size() - kSuffix.size() - 1));
        }
    }
    for (const fs::path& file : files) {
        if (IsOpen(handheld, file.stem().string())) {
            continue;
        }
        handheld.mImages.erase(file);
        PalmDatabase database;
        std::string bytes;
        std::uint64_t journal = 0;
        if (!fs::is_regular_file(file, error)) {
            HotSyncJournal::Remove(file);
        } else if (TakeDatabase(handheld, file, database, bytes, journal) == 0) {
            if (journal != 0) {
                StoreDatabase(handheld, file, std::move(database));
            } else {
                KeepImage(handheld, file, std::move(bytes), std::move(database), 0);
            }
        }
    }
}

Handheld::~Handheld() {
    if (!mFolder.empty()) {
        mOpen.clear();
        FoldJournals(*this);
    }
}

// Writes a changed database back; the handle is released either way.
SInt32 CloseDatabase(Handheld& handheld, UInt8 handle) {
    const auto found = handheld.mOpen.find(handle);
    if (found == handheld.mOpen.end()) {
        return kSyncErrNotOpen;
    }
    OpenDatabase& open = found->second;
    SInt32 result = 0;
    if (open.mChanged) {
        // A database with a journal is written whole, the journal's
        // records with it.
        const std::string* old = open.mJournalLength == 0 ? &open.mBytes : nullptr;
        if (!StoreDatabase(handheld, open.mFile, std::move(open.mDatabase), old)) {
            result = kSyncErrIO;
        }
    } else {
        KeepImage(handheld, open.mFile, std::move(open.mBytes), std::move(open.mDatabase),
                  open.mJournalLength);
    }
    handheld.mOpen.erase(found);
    return result;
}

// The open database of a handle, for reading or (writing) for changes.
SInt32 Database(Handheld& handheld, UInt8 handle, bool writing, OpenDatabase*& open) {
    const auto found = handheld.mOpen.find(handle);
    if (found == handheld.mOpen.end()) {
        return kSyncErrNotOpen;
    }
    if (writing && !found->second.mWritable) {
        return kSyncErrReadOnly;
    }
    if (found->second.mDatabase.IsResourceDatabase()) {
        return kSyncErrBadArgument;
    }
    open = &found->second;
    return 0;
}

// ---- Records: the file keeps flags and category in one byte; an archived
// record is a deleted one that kept its data.

void FillRecord(const PalmRecord& record, std::size_t index, CRawRecordInfo& info) {
    info.m_RecId = record.mUniqueID;
    info.m_RecIndex = static_cast<UInt16>(index);
    info.m_Attribs = static_cast<UInt8>(record.mAttributes & 0xF0);
    if ((record.mAttributes & HotSyncContainer::kEntryDeleted) != 0 && !record.mData.empty()) {
        info.m_Attribs |= kSyncRecordArchived;
    }
    info.m_CatId = static_cast<SInt16>(record.mAttributes & HotSyncContainer::kEntryCategory);
    info.m_RecSize = static_cast<UInt32>(record.mData.size());
    if (!record.mData.empty()) {
        std::memcpy(info.m_pBytes, record.mData.data(), record.mData.size());
    }
}

SInt32 CopyRecord(const PalmRecord& record, std::size_t index, CRawRecordInfo& info) {
    if (record.mData.size() > info.m_TotalBytes) {
        return kSyncErrBufferTooSmall;
    }
    if (info.m_pBytes == nullptr && !record.mData.empty()) {
        return kSyncErrBadArgument;
    }
    FillRecord(record, index, info);
    return 0;
}

UInt32 FreshUniqueID(PalmDatabase& database) {
    for (;;) {
        database.mUniqueIDSeed = (database.mUniqueIDSeed + 1) & kMaximumUniqueID;
        const UInt32 candidate = database.mUniqueIDSeed;
        if (candidate != 0 &&
            std::none_of(database.mRecords.begin(), database.mRecords.end(),
                         [&](const PalmRecord& each) { return each.mUniqueID == candidate; })) {
            return candidate;
        }
    }
}

// The index of the record of the ID in an open database, through the
// handle's map of IDs; none when the database holds no such record.
std::optional<std::size_t> FindRecord(OpenDatabase& open, UInt32 id) {
    if (!open.mIndexed) {
        open.mIndex.clear();
        const std::vector<PalmRecord>& records = open.mDatabase.mRecords;
        for (std::size_t i = 0; i < records.size(); ++i) {
            open.mIndex.emplace(records[i].mUniqueID, i);
        }
        open.mIndexed = true;
    }
    const auto found = open.mIndex.find(id);
    return found == open.mIndex.end() ? std::nullopt : std::optional<std::size_t>(found->second);
}

// After records were removed, the indexes have moved.
void ForgetIndex(OpenDatabase& open) {
    open.mIndex.clear();
    open.mIndexed = false;
}

SInt32 ReadBlock(Handheld& handheld, UInt8 handle, bool sortInfo, CDbGenInfo& info) {
    OpenDatabase* open = nullptr;
    if (SInt32 status = Database(handheld, handle, false, open); status != 0) {
        return status;
    }
    const std::string& block = sortInfo ? open->mDatabase.mSortInfo : open->mDatabase.mAppInfo;
    if (block.empty()) {
        return kSyncErrNotFound;
    }
    if (block.size() > info.m_TotalBytes) {
        return kSyncErrBufferTooSmall;
    }
    if (info.m_pBytes == nullptr) {
        return kSyncErrBadArgument;
    }
    std::memcpy(info.m_pBytes, block.data(), block.size());
    info.m_BytesRead = static_cast<UInt32>(block.size());
    return 0;
}

SInt32 WriteBlock(Handheld& handheld, UInt8 handle, bool sortInfo, const CDbGenInfo& info) {
    OpenDatabase* open = nullptr;
    if (SInt32 status = Database(handheld, handle, true, open); status != 0) {
        return status;
    }
    if (info.m_pBytes == nullptr && info.m_BytesRead != 0) {
        return kSyncErrBadArgument;
    }
    std::string& block = sortInfo ? open->mDatabase.mSortInfo : open->mDatabase.mAppInfo;
    const std::string_view bytes(reinterpret_cast<const char*>(info.m_pBytes), info.m_BytesRead);
    // A block written as it stands changes nothing: the file is rewritten
    // only when something in it changed.
    if (block != bytes) {
        block.assign(bytes);
        open->mChanged = true;
    }
    return 0;
}

// ---- Preferences: one file per creator, ID and saved flag in
// Preferences/: the version (u16, big-endian), then the bytes.

fs::path PreferenceFile(const Handheld& handheld, const CRawPreferenceInfo& preference) {
    char name[64];
    std::snprintf(name, sizeof name, "%08X-%u-%s", static_cast<unsigned>(preference.m_creator),
                  static_cast<unsigned>(preference.m_prefId),
                  preference.m_backedUp != 0 ? "saved" : "unsaved");
    return handheld.mFolder / "Preferences" / name;
}

// ---- The handheld application's calls.

// The date book that the application keeps events in.
std::string DateBookName(const Handheld& handheld) {
    bool rom = false;
    return FindFile(handheld, "CalendarDB-PDat", rom).empty() ? "DatebookDB" : "CalendarDB-PDat";
}

// One change of the handheld application to a closed database: the record
// it stores or changes goes to the database's journal, synced before the
// call answers, and to the image the stand-in keeps. A journal grown past
// the file's own size (and past a floor, so that a small file does not
// need writing every few calls) is written into the file instead, so that
// replaying it costs no more than reading the file.
constexpr std::uint64_t kJournalFloor = 256 * 1024;
constexpr std::size_t kNoRecord = static_cast<std::size_t>(-1);

template <typename Change>
SInt32 WithApplicationDatabase(Handheld& handheld, const std::string& name, Change&& change) {
    if (IsOpen(handheld, name)) {
        return kSyncErrAlreadyOpen;
    }
    bool rom = false;
    const fs::path file = FindFile(handheld, name, rom);
    if (file.empty()) {
        return kSyncErrNotFound;
    }
    if (rom) {
        return kSyncErrReadOnly;
    }
    PalmDatabase database;
    std::string bytes;
    std::uint64_t journal = 0;
    if (SInt32 status = TakeDatabase(handheld, file, database, bytes, journal); status != 0) {
        return status;
    }
    // The record changed; none when the call changed nothing.
    std::size_t changed = kNoRecord;
    if (SInt32 status = change(database, changed); status != 0 || changed == kNoRecord) {
        // A change that fails leaves the database as it was.
        KeepImage(handheld, file, std::move(bytes), std::move(database), journal);
        return status;
    }
    if (journal > std::max<std::uint64_t>(bytes.size(), kJournalFloor)) {
        return StoreDatabase(handheld, file, std::move(database)) ? 0 : kSyncErrIO;
    }
    if (!HotSyncJournal::Append(file, database, database.mRecords[changed], journal)) {
        // Not answered, so not kept: the next open reads the file and
        // journal as they are.
        return kSyncErrIO;
    }
    KeepImage(handheld, file, std::move(bytes), std::move(database), journal);
    return 0;
}

void PutU32(unsigned char* at, UInt32 value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
    }
}

SInt32 MarkDateBookRecordDirty(Handheld& handheld, const CCallModuleParams& params) {
    if (params.m_dwParamSize < 4 || params.m_pParam == nullptr) {
        return kSyncErrBadArgument;
    }
    const auto* bytes = static_cast<const unsigned char*>(params.m_pParam);
    const UInt32 id = (UInt32{bytes[0]} << 24) | (UInt32{bytes[1]} << 16) |
                      (UInt32{bytes[2]} << 8) | UInt32{bytes[3]};
    return WithApplicationDatabase(
        handheld, DateBookName(handheld), [&](PalmDatabase& database, std::size_t& changed) {
            for (std::size_t i = 0; i < database.mRecords.size(); ++i) {
                if (database.mRecords[i].mUniqueID == id) {
                    // A record marked already (as every event the
                    // application stored is) changes nothing.
                    if ((database.mRecords[i].mAttributes & HotSyncContainer::kEntryDirty) == 0) {
                        database.mRecords[i].mAttributes |= HotSyncContainer::kEntryDirty;
                        changed = i;
                    }
                    return SInt32{0};
                }
            }
            return kSyncErrNotFound;
        });
}

// Stores the packed event as a new record and answers its ID and CRC-32.
SInt32 StoreDateBookEvent(Handheld& handheld, CCallModuleParams& params) {
    constexpr UInt32 kAnswerSize = 8;
    if (params.m_dwResultBufSize < kAnswerSize || params.m_pResultBuf == nullptr) {
        return kSyncErrBufferTooSmall;
    }
    if (params.m_pParam == nullptr && params.m_dwParamSize != 0) {
        return kSyncErrBadArgument;
    }
    const std::string bytes(static_cast<const char*>(params.m_pParam), params.m_dwParamSize);
    UInt32 id = 0;
    const SInt32 status = WithApplicationDatabase(
        handheld, DateBookName(handheld), [&](PalmDatabase& database, std::size_t& changed) {
            if (database.mRecords.size() >= 0xFFFF) {
                return kSyncErrBadArgument;
            }
            id = FreshUniqueID(database);
            changed = database.mRecords.size();
            database.mRecords.push_back({HotSyncContainer::kEntryDirty, id, bytes});
            return SInt32{0};
        });
    if (status != 0) {
        return status;
    }
    boost::crc_32_type crc;
    crc.process_bytes(bytes.data(), bytes.size());
    auto* answer = static_cast<unsigned char*>(params.m_pResultBuf);
    std::memset(answer, 0, params.m_dwResultBufSize);
    PutU32(answer, id);
    PutU32(answer + 4, crc.checksum());
    params.m_dwActResultSize = std::min<UInt32>(params.m_dwResultBufSize, 12);
    return 0;
}

void PutU16(unsigned char* at, UInt32 value) {
    at[0] = static_cast<unsigned char>(value >> 8);
    at[1] = static_cast<unsigned char>(value);
}

UInt16 GetU16(const unsigned char* at) {
    return static_cast<UInt16>((at[0] << 8) | at[1]);
}

// The application's own value in its Date Book synchronization state,
// which the conduit must send back unchanged.
constexpr UInt16 kDateBookCookie = 0x5A5A;
constexpr UInt16 kDateBookComplete = 3;
constexpr UInt16 kDateBookStarted = 1;
constexpr UInt16 kDateBookGoingOn = 2;

// The RAM database of that creator and type, read whole; false when none
// can be read.
bool LoadByTypeCreator(const Handheld& handheld, UInt32 creator, UInt32 type,
                       PalmDatabase& database) {
    for (const Entry& entry : Directory(handheld, false)) {
        if (entry.mHeader.mCreator == creator && entry.mHeader.mType == type) {
            return LoadDatabase(entry.mFile, database) == 0;
        }
    }
    return false;
}

// The application's state at a HotSync's start (0x8000): the protocol
// version, the data set's ContextID and the in-progress flag from the sync
// database's application info block, whether the outline database exists,
// and its Date Book synchronization, which takes ResumeSteps steps of
// 0x8001 to complete.
SInt32 AnswerInitialCallback(Handheld& handheld, CCallModuleParams& params) {
    constexpr UInt32 kAnswerSize = 28;
    const auto device = ReadDevice(handheld);
    if (const UInt32 result = DeviceNumber(device, "InitialCallbackResult", 0); result != 0) {
        return static_cast<SInt32>(result);
    }
    if (params.m_dwResultBufSize < kAnswerSize || params.m_pResultBuf == nullptr) {
        return kSyncErrBufferTooSmall;
    }
    auto* answer = static_cast<unsigned char*>(params.m_pResultBuf);
    std::memset(answer, 0, params.m_dwResultBufSize);
    PutU16(answer, DeviceNumber(device, "AppVersion", 4));
    PalmDatabase sync;
    if (LoadByTypeCreator(handheld, kDara, 'Snc3', sync) && sync.mAppInfo.size() >= 16) {
        std::memcpy(answer + 2, sync.mAppInfo.data() + 8, 8);
        const auto* info = reinterpret_cast<const unsigned char*>(sync.mAppInfo.data());
        answer[11] = GetU16(info) >= 2 && sync.mAppInfo.size() > 16 && info[16] != 0 ? 1 : 0;
    }
    PalmDatabase outline;
    answer[10] = LoadByTypeCreator(handheld, kDara, 'Wsh3', outline) ? 1 : 0;
    answer[20] = DeviceNumber(device, "NeedsUpgrade", 0) != 0 ? 1 : 0;
    const auto steps = device.find("ResumeSteps");
    const bool never = steps != device.end() && steps->second == "never";
    const UInt32 count = std::min<UInt32>(DeviceNumber(device, "ResumeSteps", 0), 0xFFFF);
    if (never || count > 0) {
        PutU16(answer + 22, kDateBookStarted);
        PutU16(answer + 24, never ? 0xFFFF : count);
        PutU16(answer + 26, kDateBookCookie);
    } else {
        PutU16(answer + 22, kDateBookComplete);
    }
    params.m_dwActResultSize = kAnswerSize;
    return 0;
}

// One step of the Date Book synchronization (0x8001): the request 1 and the
// state last answered; the steps left count down to the complete state 3,
// unless ResumeSteps is "never".
SInt32 AnswerResumeStep(Handheld& handheld, CCallModuleParams& params) {
    constexpr UInt32 kSize = 8;
    if (params.m_dwParamSize < kSize || params.m_pParam == nullptr) {
        return kSyncErrBadArgument;
    }
    if (params.m_dwResultBufSize < kSize || params.m_pResultBuf == nullptr) {
        return kSyncErrBufferTooSmall;
    }
    unsigned char request[kSize];
    std::memcpy(request, params.m_pParam, kSize);
    const UInt16 state = GetU16(request + 2);
    const UInt16 left = GetU16(request + 4);
    if (GetU16(request) != 1 || GetU16(request + 6) != kDateBookCookie ||
        (state != kDateBookStarted && state != kDateBookGoingOn) || left == 0) {
        return kSyncErrBadArgument;
    }
    const auto device = ReadDevice(handheld);
    const auto steps = device.find("ResumeSteps");
    const bool never = steps != device.end() && steps->second == "never";
    auto* answer = static_cast<unsigned char*>(params.m_pResultBuf);
    std::memset(answer, 0, params.m_dwResultBufSize);
    PutU16(answer, 1);
    PutU16(answer + 2, never || left > 1 ? kDateBookGoingOn : kDateBookComplete);
    PutU16(answer + 4, never ? left : left - 1);
    PutU16(answer + 6, kDateBookCookie);
    params.m_dwActResultSize = kSize;
    return 0;
}

// The handheld's text encoding (0x8002): valid when the device file names
// one (Encoding, a Palm character-encoding number).
SInt32 AnswerTextEncoding(Handheld& handheld, CCallModuleParams& params) {
    constexpr UInt32 kSize = 4;
    if (params.m_dwResultBufSize < kSize || params.m_pResultBuf == nullptr) {
        return kSyncErrBufferTooSmall;
    }
    const auto device = ReadDevice(handheld);
    auto* answer = static_cast<unsigned char*>(params.m_pResultBuf);
    std::memset(answer, 0, params.m_dwResultBufSize);
    if (device.count("Encoding") != 0) {
        PutU16(answer, 1);
        answer[2] = static_cast<unsigned char>(DeviceNumber(device, "Encoding", 0));
    }
    params.m_dwActResultSize = kSize;
    return 0;
}

// One line per completed task: the time, a tab and the text (up to its NUL),
// with backslashes and line breaks escaped.
SInt32 AppendJournal(Handheld& handheld, const CCallModuleParams& params) {
    if (params.m_dwParamSize < 4 || params.m_pParam == nullptr) {
        return kSyncErrBadArgument;
    }
    const auto* bytes = static_cast<const unsigned char*>(params.m_pParam);
    const auto time = static_cast<SInt32>((UInt32{bytes[0]} << 24) | (UInt32{bytes[1]} << 16) |
                                          (UInt32{bytes[2]} << 8) | UInt32{bytes[3]});
    std::string line = std::to_string(time) + "\t";
    for (UInt32 i = 4; i < params.m_dwParamSize && bytes[i] != 0; ++i) {
        const char c = static_cast<char>(bytes[i]);
        if (c == '\\') {
            line += "\\\\";
        } else if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else {
            line += c;
        }
    }
    std::ofstream out(handheld.mFolder / "Journal", std::ios::binary | std::ios::app);
    out << line << '\n';
    out.flush();
    return out ? 0 : kSyncErrIO;
}

} // namespace

// ---- The stand-in's own calls.

SInt32 HandheldAttach(const char* folder) {
    Handheld& handheld = TheHandheld();
    const std::scoped_lock lock(handheld.mLock);
    handheld.mOpen.clear();
    // The HotSync with the handheld attached before has ended.
    if (!handheld.mFolder.empty()) {
        FoldJournals(handheld);
    }
    handheld.mImages.clear();
    handheld.mFindCursor = 0;
    handheld.mFolder.clear();
    if (folder != nullptr && *folder != '\0') {
        handheld.mFolder = fs::path(folder).lexically_normal();
        if (handheld.mFolder.filename().empty()) {
            handheld.mFolder = handheld.mFolder.parent_path();
        }
    }
    return 0;
}

void HandheldFailNthCall(UInt32 n) {
    Handheld& handheld = TheHandheld();
    const std::scoped_lock lock(handheld.mLock);
    handheld.mFailAt = n;
    handheld.mCalls = 0;
    handheld.mYields = 0;
}

void HandheldCrashAtNthCall(UInt32 n, int status) {
    Handheld& handheld = TheHandheld();
    const std::scoped_lock lock(handheld.mLock);
    handheld.mCrashAt = n;
    handheld.mCrashStatus = status;
    handheld.mCalls = 0;
    handheld.mYields = 0;
}

UInt32 HandheldCountedCalls() {
    Handheld& handheld = TheHandheld();
    const std::scoped_lock lock(handheld.mLock);
    return handheld.mCalls;
}

UInt32 HandheldYields() {
    Handheld& handheld = TheHandheld();
    const std::scoped_lock lock(handheld.mLock);
    return handheld.mYields;
}

// ---- The Sync Manager.

SInt32 SyncReadSingleCardInfo(CCardInfo& info) {
    return Call([&](Handheld& handheld) {
        const auto device = ReadDevice(handheld);
        info.m_CardNo = 0;
        info.m_RamDbCount = static_cast<UInt16>(Directory(handheld, false).size());
        info.m_RomDbCount = static_cast<UInt16>(Directory(handheld, true).size());
        info.m_FreeRam = DeviceNumber(device, "FreeRAM", 8u << 20);
        return SInt32{0};
    });
}

SInt32 SyncReadDBList(UInt8 card, UInt16 startIndex, UInt16 ram, CDbList* list, int& count) {
    return Call([&](Handheld& handheld) {
        if (list == nullptr || count < 0) {
            return kSyncErrBadArgument;
        }
        const std::vector<Entry> entries =
            card == 0 ? Directory(handheld, ram == 0) : std::vector<Entry>();
        if (startIndex >= entries.size()) {
            count = 0;
            return kSyncErrNotFound;
        }
        const std::size_t filled =
            std::min<std::size_t>(static_cast<std::size_t>(count), entries.size() - startIndex);
        for (std::size_t i = 0; i < filled; ++i) {
            list[i] = ListEntry(entries[startIndex + i].mHeader);
        }
        count = static_cast<int>(filled);
        return SInt32{0};
    });
}

SInt32 SyncFindDbByTypeCreator(SyncFindDbByTypeCreatorParams& params, SyncDatabaseInfoType& info) {
    return Call([&](Handheld& handheld) {
        std::vector<Entry> entries = Directory(handheld, false);
        std::vector<Entry> rom = Directory(handheld, true);
        entries.insert(entries.end(), rom.begin(), rom.end());
        if ((params.m_bSrchFlags & kSyncFindSearchNew) != 0) {
            handheld.mFindCursor = 0;
        }
        std::optional<std::size_t> match;
        for (std::size_t i = handheld.mFindCursor; i < entries.size(); ++i) {
            const PalmDatabase& header = entries[i].mHeader;
            if ((params.m_dwType != 0 && header.mType != params.m_dwType) ||
                (params.m_dwCreator != 0 && header.mCreator != params.m_dwCreator)) {
                continue;
            }
            if (!match || ((params.m_bSrchFlags & kSyncFindSearchLatest) != 0 &&
                           header.mVersion > entries[*match].mHeader.mVersion)) {
                match = i;
            }
            if ((params.m_bSrchFlags & kSyncFindSearchLatest) == 0) {
                break;
            }
        }
        if (!match) {
            return kSyncErrNotFound;
        }
        handheld.mFindCursor = *match + 1;
        const Entry& entry = entries[*match];
        info = SyncDatabaseInfoType{};
        info.m_BaseInfo = ListEntry(entry.mHeader);
        if ((params.m_bOptFlags & kSyncFindOptionGetSize) != 0) {
            PalmDatabase database;
            const std::string name = entry.mHeader.mName;
            const auto open =
                std::find_if(handheld.mOpen.begin(), handheld.mOpen.end(),
                             [&](const auto& each) { return each.second.mName == name; });
            if (open != handheld.mOpen.end()) {
                database = open->second.mDatabase;
            } else if (SInt32 status = LoadDatabase(entry.mFile, database); status != 0) {
                return status;
            }
            const std::string bytes = HotSyncContainer::WritePalmDatabase(database);
            info.m_dwNumRecords =
                static_cast<UInt32>(database.IsResourceDatabase() ? database.mResources.size()
                                                                  : database.mRecords.size());
            info.m_dwTotalBytes = static_cast<UInt32>(bytes.size());
            info.m_dwAppBlkSize = static_cast<UInt32>(database.mAppInfo.size());
            info.m_dwSortBlkSize = static_cast<UInt32>(database.mSortInfo.size());
            info.m_dwDataBytes = info.m_dwTotalBytes - info.m_dwAppBlkSize - info.m_dwSortBlkSize;
        }
        return SInt32{0};
    });
}

SInt32 SyncOpenDB(const char* name, int card, UInt8& handle, UInt8 mode) {
    return Call([&](Handheld& handheld) {
        if (!IsValidName(name)) {
            return kSyncErrBadArgument;
        }
        if (IsOpen(handheld, name)) {
            return kSyncErrAlreadyOpen;
        }
        bool rom = false;
        const fs::path file = card == 0 ? FindFile(handheld, name, rom) : fs::path();
        if (file.empty()) {
            return kSyncErrNotFound;
        }
        OpenDatabase open;
        open.mName = name;
        open.mFile = file;
        open.mWritable = !rom && (mode & kSyncModeWrite) != 0;
        if (SInt32 status =
                TakeDatabase(handheld, file, open.mDatabase, open.mBytes, open.mJournalLength);
            status != 0) {
            return status;
        }
        UInt8 newHandle = 0;
        if (SInt32 status = NewHandle(handheld, newHandle); status != 0) {
            return status;
        }
        handheld.mOpen.emplace(newHandle, std::move(open));
        handle = newHandle;
        return SInt32{0};
    });
}

SInt32 SyncCreateDB(CDbCreateDB& create) {
    return Call([&](Handheld& handheld) {
        char name[kSyncNameLength + 1] = {};
        std::memcpy(name, create.m_Name, kSyncNameLength);
        if (!IsValidName(name) || create.m_CardNo != 0) {
            return kSyncErrBadArgument;
        }
        bool rom = false;
        if (!FindFile(handheld, name, rom).empty() || IsOpen(handheld, name)) {
            return kSyncErrExists;
        }
        UInt8 handle = 0;
        if (SInt32 status = NewHandle(handheld, handle); status != 0) {
            return status;
        }
        OpenDatabase open;
        open.mName = name;
        const bool resources = (create.m_Flags & kSyncDbFlagResource) != 0;
        open.mFile = handheld.mFolder / (open.mName + (resources ? ".prc" : ".pdb"));
        open.mWritable = true;
        open.mChanged = true;
        PalmDatabase& database = open.mDatabase;
        database.mName = name;
        database.mAttributes = create.m_Flags;
        database.mVersion = create.m_Version;
        database.mType = create.m_Type;
        database.mCreator = create.m_Creator;
        database.mCreationDate = HandheldNow();
        database.mModificationDate = database.mCreationDate;
        handheld.mOpen.emplace(handle, std::move(open));
        create.m_FileHandle = handle;
        return SInt32{0};
    });
}

// A close that the fault hook fails still releases the handle, as a lost
// connection would, and stores nothing.
SInt32 SyncCloseDB(UInt8 handle) {
    Handheld& handheld = TheHandheld();
    const std::scoped_lock lock(handheld.mLock);
    if (Counted(handheld)) {
        handheld.mOpen.erase(handle);
        return kSyncErrUnknown;
    }
    if (handheld.mFolder.empty()) {
        return kSyncErrNoHandheld;
    }
    return CloseDatabase(handheld, handle);
}

SInt32 SyncGetDBRecordCount(UInt8 handle, UInt16& count) {
    return Call([&](Handheld& handheld) {
        OpenDatabase* open = nullptr;
        if (SInt32 status = Database(handheld, handle, false, open); status != 0) {
            return status;
        }
        count = static_cast<UInt16>(open->mDatabase.mRecords.size());
        return SInt32{0};
    });
}

SInt32 SyncReadRecordById(CRawRecordInfo& record) {
    return Call([&](Handheld& handheld) {
        OpenDatabase* open = nullptr;
        if (SInt32 status = Database(handheld, record.m_FileHandle, false, open); status != 0) {
            return status;
        }
        const std::optional<std::size_t> found = FindRecord(*open, record.m_RecId);
        if (!found) {
            return kSyncErrNotFound;
        }
        return CopyRecord(open->mDatabase.mRecords[*found], *found, record);
    });
}

SInt32 SyncReadRecordByIndex(CRawRecordInfo& record) {
    return Call([&](Handheld& handheld) {
        OpenDatabase* open = nullptr;
        if (SInt32 status = Database(handheld, record.m_FileHandle, false, open); status != 0) {
            return status;
        }
        const std::vector<PalmRecord>& records = open->mDatabase.mRecords;
        if (record.m_RecIndex >= records.size()) {
            return kSyncErrNotFound;
        }
        return CopyRecord(records[record.m_RecIndex], record.m_RecIndex, record);
    });
}

SInt32 SyncResetRecordIndex(UInt8 handle) {
    return Call([&](Handheld& handheld) {
        OpenDatabase* open = nullptr;
        if (SInt32 status = Database(handheld, handle, false, open); status != 0) {
            return status;
        }
        open->mCategoryCursor = 0;
        return SInt32{0};
    });
}

SInt32 SyncReadNextRecInCategory(CRawRecordInfo& record) {
    return Call([&](Handheld& handheld) {
        OpenDatabase* open = nullptr;
        if (SInt32 status = Database(handheld, record.m_FileHandle, false, open); status != 0) {
            return status;
        }
        const std::vector<PalmRecord>& records = open->mDatabase.mRecords;
        for (std::size_t i = open->mCategoryCursor; i < records.size(); ++i) {
            if ((records[i].mAttributes & HotSyncContainer::kEntryCategory) == record.m_CatId) {
                const SInt32 status = CopyRecord(records[i], i, record);
                if (status == 0) {
                    open->mCategoryCursor = i + 1;
                }
                return status;
            }
        }
        open->mCategoryCursor = records.size();
        return kSyncErrNotFound;
    });
}

SInt32 SyncDeleteRec(CRawRecordInfo& record) {
    return Call([&](Handheld& handheld) {
        OpenDatabase* open = nullptr;
        if (SInt32 status = Database(handheld, record.m_FileHandle, true, open); status != 0) {
            return status;
        }
        const std::optional<std::size_t> found = FindRecord(*open, record.m_RecId);
        if (!found) {
            return kSyncErrNotFound;
        }
        std::vector<PalmRecord>& records = open->mDatabase.mRecords;
        records.erase(records.begin() + static_cast<std::ptrdiff_t>(*found));
        ForgetIndex(*open);
        open->mChanged = true;
        return SInt32{0};
    });
}

SInt32 SyncWriteRec(CRawRecordInfo& record) {
    return Call([&](Handheld& handheld) {
        OpenDatabase* open = nullptr;
        if (SInt32 status = Database(handheld, record.m_FileHandle, true, open); status != 0) {
            return status;
        }
        if (record.m_RecId > kMaximumUniqueID || record.m_CatId < 0 || record.m_CatId > 15 ||
            (record.m_pBytes == nullptr && record.m_RecSize != 0)) {
            return kSyncErrBadArgument;
        }
        PalmDatabase& database = open->mDatabase;
        PalmRecord stored;
        const bool archived = (record.m_Attribs & kSyncRecordArchived) != 0;
        const bool deleted = (record.m_Attribs & kSyncRecordDeleted) != 0;
        stored.mAttributes =
            static_cast<UInt8>((record.m_Attribs & 0xF0) | (archived ? kSyncRecordDeleted : 0) |
                               (record.m_CatId & 0x0F));
        if (!deleted || archived) {
            stored.mData.assign(reinterpret_cast<const char*>(record.m_pBytes), record.m_RecSize);
        }
        const std::optional<std::size_t> found =
            record.m_RecId != 0 ? FindRecord(*open, record.m_RecId) : std::nullopt;
        if (found) {
            PalmRecord& held = database.mRecords[*found];
            // A record written as it stands changes nothing.
            if (held.mAttributes == stored.mAttributes && held.mData == stored.mData) {
                return SInt32{0};
            }
            stored.mUniqueID = record.m_RecId;
            held = std::move(stored);
        } else {
            if (database.mRecords.size() >= 0xFFFF) {
                return kSyncErrBadArgument;
            }
            if (record.m_RecId == 0) {
                // The seed's next value not held, as FreshUniqueID finds it.
                do {
                    database.mUniqueIDSeed = (database.mUniqueIDSeed + 1) & kMaximumUniqueID;
                } while (database.mUniqueIDSeed == 0 || FindRecord(*open, database.mUniqueIDSeed));
                record.m_RecId = database.mUniqueIDSeed;
            }
            stored.mUniqueID = record.m_RecId;
            open->mIndex.emplace(stored.mUniqueID, database.mRecords.size());
            database.mRecords.push_back(std::move(stored));
        }
        open->mChanged = true;
        return SInt32{0};
    });
}

SInt32 SyncPurgeAllRecs(UInt8 handle) {
    return Call([&](Handheld& handheld) {
        OpenDatabase* open = nullptr;
        if (SInt32 status = Database(handheld, handle, true, open); status != 0) {
            return status;
        }
        open->mDatabase.mRecords.clear();
        ForgetIndex(*open);
        open->mChanged = true;
        return SInt32{0};
    });
}

SInt32 SyncReadDBAppInfoBlock(UInt8 handle, CDbGenInfo& info) {
    return Call([&](Handheld& handheld) { return ReadBlock(handheld, handle, false, info); });
}

SInt32 SyncReadDBSortInfoBlock(UInt8 handle, CDbGenInfo& info) {
    return Call([&](Handheld& handheld) { return ReadBlock(handheld, handle, true, info); });
}

SInt32 SyncWriteDBAppInfoBlock(UInt8 handle, CDbGenInfo& info) {
    return Call([&](Handheld& handheld) { return WriteBlock(handheld, handle, false, info); });
}

SInt32 SyncWriteDBSortInfoBlock(UInt8 handle, CDbGenInfo& info) {
    return Call([&](Handheld& handheld) { return WriteBlock(handheld, handle, true, info); });
}

SInt32 SyncReadAppPreference(CRawPreferenceInfo& preference) {
    return Call([&](Handheld& handheld) {
        const fs::path file = PreferenceFile(handheld, preference);
        std::error_code error;
        if (!fs::exists(file, error)) {
            return error ? kSyncErrIO : kSyncErrNotFound;
        }
        const std::optional<std::string> bytes = ReadFile(file);
        if (!bytes) {
            return kSyncErrIO;
        }
        if (bytes->size() < 2 || bytes->size() - 2 > 0xFFFF) {
            return kSyncErrCorruptDatabase;
        }
        if (preference.m_pBytes == nullptr && preference.m_reqBytes != 0) {
            return kSyncErrBadArgument;
        }
        const auto size = static_cast<UInt16>(bytes->size() - 2);
        const UInt16 copied = std::min(size, preference.m_reqBytes);
        if (copied != 0) {
            std::memcpy(preference.m_pBytes, bytes->data() + 2, copied);
        }
        preference.m_version = static_cast<UInt16>((static_cast<unsigned char>((*bytes)[0]) << 8) |
                                                   static_cast<unsigned char>((*bytes)[1]));
        preference.m_retBytes = copied;
        preference.m_actSize = size;
        return SInt32{0};
    });
}

SInt32 SyncWriteAppPreference(CRawPreferenceInfo& preference) {
    return Call([&](Handheld& handheld) {
        if (preference.m_pBytes == nullptr && preference.m_reqBytes != 0) {
            return kSyncErrBadArgument;
        }
        const fs::path file = PreferenceFile(handheld, preference);
        std::error_code error;
        fs::create_directories(file.parent_path(), error);
        std::string bytes;
        bytes.push_back(static_cast<char>(preference.m_version >> 8));
        bytes.push_back(static_cast<char>(preference.m_version & 0xFF));
        bytes.append(reinterpret_cast<const char*>(preference.m_pBytes), preference.m_reqBytes);
        // A preference written as it stands changes nothing.
        if (ReadFile(file) == bytes) {
            return SInt32{0};
        }
        return !error && ReplaceFile(file, bytes) ? SInt32{0} : kSyncErrIO;
    });
}

SInt32 SyncCallRemoteModule(CCallModuleParams* params) {
    return Call([&](Handheld& handheld) {
        if (params == nullptr) {
            return kSyncErrBadArgument;
        }
        params->m_dwActResultSize = 0;
        params->m_dwResultCode = 0;
        if (params->m_dwCreatorID != kDara || params->m_dwTypeID != kAppl) {
            return kSyncErrUnknownRequest;
        }
        switch (params->m_wActionCode) {
        case 0x8000:
            return AnswerInitialCallback(handheld, *params);
        case 0x8001:
            return AnswerResumeStep(handheld, *params);
        case 0x8002:
            return AnswerTextEncoding(handheld, *params);
        case 0x8003:
            return MarkDateBookRecordDirty(handheld, *params);
        case 0x8004:
            return StoreDateBookEvent(handheld, *params);
        case 0x8005:
            return AppendJournal(handheld, *params);
        default:
            return kSyncErrUnknownRequest;
        }
    });
}

SInt32 SyncRegisterConduit(UInt32& conduitHandle) {
    return Call([&](Handheld& handheld) {
        conduitHandle = handheld.mNextConduit++;
        return SInt32{0};
    });
}

SInt32 SyncUnRegisterConduit(UInt32 conduitHandle) {
    return Call([&](Handheld& handheld) {
        if (conduitHandle == 0 || conduitHandle >= handheld.mNextConduit) {
            return kSyncErrBadArgument;
        }
        // The conduit is done with the handheld.
        FoldJournals(handheld);
        return SInt32{0};
    });
}

SInt32 SyncGetAPIVersion(UInt32* major, UInt32* minor) {
    return Call([&](Handheld& handheld) {
        if (major == nullptr || minor == nullptr) {
            return kSyncErrBadArgument;
        }
        const auto device = ReadDevice(handheld);
        *major = DeviceNumber(device, "APIMajor", 2);
        *minor = DeviceNumber(device, "APIMinor", 1);
        return SInt32{0};
    });
}

SInt32 SyncReadUserID(CUserIDInfo& info) {
    return Call([&](Handheld& handheld) {
        const auto device = ReadDevice(handheld);
        info = CUserIDInfo{};
        const auto name = device.find("UserName");
        if (name != device.end()) {
            std::strncpy(info.m_pName, name->second.c_str(), sizeof info.m_pName - 1);
        }
        info.m_dwUserID = DeviceNumber(device, "UserID", 0);
        return SInt32{0};
    });
}

// Not counted by the fault hooks: a conduit yields by the clock (at most
// every quarter second), so the number of yields in a HotSync depends on
// how fast the machine runs it, and a count of calls that held them would
// not name the same call twice. A yield changes nothing on the handheld; a
// cut at the call after it leaves the same state.
SInt32 SyncYieldCycles(UInt16) {
    Handheld& handheld = TheHandheld();
    const std::scoped_lock lock(handheld.mLock);
    ++handheld.mYields;
    return 0;
}

SInt32 LogAddEntry(const char* text, Activity activity, UInt16) {
    return Call([&](Handheld& handheld) {
        if (text == nullptr) {
            return kSyncErrBadArgument;
        }
        std::ofstream out(handheld.mFolder.parent_path() / "HotSync Log",
                          std::ios::binary | std::ios::app);
        out << activity << '\t' << text << '\n';
        out.flush();
        return out ? SInt32{0} : kSyncErrIO;
    });
}
