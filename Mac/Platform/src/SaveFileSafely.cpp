#include "Platform/SaveFileSafely.h"

#include "Platform/DebugBlock.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/FileLock.h"
#include "Platform/OpenFileHandle.h"
#include "Platform/ScopeExit.h"

#include <CoreServices/Files.h>
#include <CoreServices/NavigationReply.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace VantPlatform {

namespace {

// Where files cannot be locked, a temporary not changed for this long
// belongs to no save still running.
constexpr auto kStaleTemporaryAge = std::chrono::minutes(10);
// A save holds its temporary from a moment after making it, and a save
// nested in another's temporary hands that save a new file there, which the
// outer save holds again only as it ends: a temporary changed this recently
// may be such a one, whether or not a lock holds it, and stays.
constexpr auto kFreshTemporaryAge = std::chrono::minutes(1);
// The files SQLite keeps beside a database it writes, as it does beside a
// temporary that a SQLite document is saved into.
constexpr const char* kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};
constexpr const char* kTemporarySuffix = ".saving";
// The hex digits between the name and the suffix: 8 of the tag, 16 random.
constexpr std::size_t kTagDigits = 8;
constexpr std::size_t kRandomDigits = 16;
// The document's name is kept this short in a temporary's name, so that the
// temporary's name is never too long where the document's is not.
constexpr std::int32_t kNameUnitsKept = 40;

FileSpecification ParentOf(const FileSpecification& item) {
    FileSpecification folder(item);
    folder.Parent();
    return folder;
}

// Ties a temporary to the document's whole name, however short the name in
// the temporary is kept.
std::string TagOf(const MacFramework::String& name) {
    std::uint32_t hash = 2166136261u;
    for (std::int32_t i = 0; i < name.size(); ++i) {
        hash = (hash ^ name[i]) * 16777619u;
    }
    char text[kTagDigits + 1];
    std::snprintf(text, sizeof text, "%08x", hash);
    return text;
}

MacFramework::String TemporaryName(const MacFramework::String& name) {
    std::int32_t kept = name.size() < kNameUnitsKept ? name.size() : kNameUnitsKept;
    if (kept > 0 && kept < name.size() && name[kept - 1] >= 0xD800 && name[kept - 1] <= 0xDBFF) {
        --kept; // half a surrogate pair is no name
    }
    // Drawn from the system each time, so that no two processes (a forked
    // one included) draw the same names.
    std::random_device device;
    const unsigned long long bits = (static_cast<unsigned long long>(device()) << 32) | device();
    char random[kRandomDigits + 1];
    std::snprintf(random, sizeof random, "%016llx", bits);
    return MacFramework::String::Format(CFSTR(".%@.%s%s%s"), MacFramework::String(name, 0, kept),
                                        TagOf(name).c_str(), random, kTemporarySuffix);
}

bool IsHex(const std::string& text, std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

// Whether a file name is one of our temporaries for the document whose tag
// is given (any document's, for an empty tag): ".", the name kept, ".", the
// tag, 16 random digits, the suffix.
bool IsTemporaryOf(const std::string& fileName, const std::string& tag) {
    const std::size_t suffix = std::char_traits<char>::length(kTemporarySuffix);
    const std::size_t digits = kTagDigits + kRandomDigits;
    if (fileName.size() < 2 + digits + suffix || fileName[0] != '.' ||
        fileName.compare(fileName.size() - suffix, suffix, kTemporarySuffix) != 0) {
        return false;
    }
    const std::size_t start = fileName.size() - suffix - digits;
    return fileName[start - 1] == '.' &&
           (tag.empty() || fileName.compare(start, kTagDigits, tag) == 0) &&
           IsHex(fileName, start, digits);
}

enum class Hold { kHeld, kUnheld, kGone };

// Locks the temporary for the save's lifetime: the lock is the kernel's
// (flock), so it ends with the process however that ends, and a sweep tells
// a temporary a running save writes from one a killed save left. kGone when
// a sweep took the file before it was held; kUnheld, with the save going
// on, where the file system has no locks.
Hold HoldTemporary(const FileSpecification& file, int& descriptor) {
    descriptor = -1;
    std::filesystem::path path;
    try {
        path = file.AsPath();
    } catch (const ErrorCodeException& error) {
        if (error.GetErrorCode() == fnfErr) {
            return Hold::kGone;
        }
        throw;
    }
    descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0) {
        return errno == ENOENT ? Hold::kGone : Hold::kUnheld;
    }
    if (!LockFile(descriptor, LOCK_EX)) {
        ::close(descriptor);
        descriptor = -1;
        return Hold::kUnheld;
    }
    if (!PathStillNames(descriptor, path)) {
        ::close(descriptor);
        descriptor = -1;
        return Hold::kGone;
    }
    return Hold::kHeld;
}

// Whether the lock's descriptor still holds the file at the path: a save
// nested in this one's temporary puts a new file there.
bool StillHolds(int descriptor, const FileSpecification& file) {
    try {
        return PathStillNames(descriptor, file.AsPath());
    } catch (const ErrorCodeException&) {
        return false;
    }
}

// A new, hidden temporary in the folder, created exclusively under a random
// name and held (the descriptor of its lock, -1 where there are no locks):
// a name in use is never reused, and another one is drawn, as it is when
// the new file went before it was held (a sweep of an older program took
// it, or another program removed it).
FileSpecification NewTemporaryBeside(const FileSpecification& folder,
                                     const MacFramework::String& name, const FileType& type,
                                     int& lockDescriptor) {
    for (int attempt = 0;; ++attempt) {
        FileSpecification file(folder);
        try {
            file.CreateFile(TemporaryName(name), type.GetCreator(), type.GetType());
        } catch (const ErrorCodeException& error) {
            // fnfErr: made, and gone before it could be looked at.
            const bool again = error.GetErrorCode() == dupFNErr || error.GetErrorCode() == fnfErr;
            if (!again || attempt == 8) {
                throw;
            }
            continue;
        }
        if (HoldTemporary(file, lockDescriptor) != Hold::kGone) {
            return file;
        }
        if (attempt == 8) {
            ThrowErrorCodeException(ErrorCodeException::kUnknown, ioErr);
        }
    }
}

std::uint32_t OwnerOf(const FileSpecification& file) {
    FSCatalogInfo info{};
    if (FSGetCatalogInfo(&file.GetFSRef(), kFSCatInfoPermissions, &info, nullptr, nullptr,
                         nullptr) != noErr) {
        return static_cast<std::uint32_t>(-1);
    }
    return info.permissions.userID;
}

// The folder a save dialog chose.
FileSpecification FolderOf(const NavReplyRecord& reply) {
    if (!reply.validRecord) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, paramErr);
    }
    AEKeyword keyword = 0;
    AEDesc item{typeNull, nullptr};
    const OSErr status = AEGetNthDesc(&reply.selection, 1, typeFSRef, &keyword, &item);
    if (status != noErr) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, paramErr);
    }
    FSRef folder{};
    const bool whole = AEGetDescDataSize(&item) == static_cast<Size>(sizeof folder) &&
                       AEGetDescData(&item, &folder, sizeof folder) == noErr;
    AEDisposeDesc(&item);
    if (!whole) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, paramErr);
    }
    return FileSpecification(folder);
}

// The name typed into a save dialog.
MacFramework::String NameOf(const NavReplyRecord& reply) {
    if (reply.saveFileName == nullptr) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, paramErr);
    }
    return MacFramework::String::Retain(reply.saveFileName);
}

} // namespace

SaveFileSafely::SaveFileSafely(const NavReplyRecord& reply, const FileType& type)
    : SaveFileSafely(FolderOf(reply), NameOf(reply), type) {
    if (mReplacing && !reply.replacing) {
        // Taken since the dialog was answered: the user agreed to no
        // replacement. The destructor removes the new file.
        ThrowErrorCodeException(ErrorCodeException::kUnknown, dupFNErr);
    }
}

SaveFileSafely::SaveFileSafely(const FileSpecification& target, const FileType& type)
    : mFileType(type)
    , mTarget(target)
    , mNewFile(target)
    , mFolder(ParentOf(target)) {
    DebugBlock block('SFSf', "SaveFileSafely::SaveFileSafely");
    mTargetName = target.GetName();
    mNewFile = NewTemporaryBeside(mFolder, mTargetName, type, mLockDescriptor);
    mNewFileName = mNewFile.GetName();
    mOwner = OwnerOf(mNewFile);
}

SaveFileSafely::SaveFileSafely(const FileSpecification& folder, const MacFramework::String& name,
                               const FileType& type)
    : mFileType(type)
    , mTarget(folder)
    , mNewFile(folder)
    , mFolder(folder) {
    DebugBlock block('SFSf', "SaveFileSafely::SaveFileSafely");
    mTargetName = name;
    // A first save goes through a temporary too: a crash must not leave the
    // document's name holding part of a document.
    try {
        mTarget.Child(name);
    } catch (const ErrorCodeException& error) {
        if (error.GetErrorCode() != fnfErr) {
            throw;
        }
        mReplacing = false;
        mTarget = folder;
    }
    mNewFile = NewTemporaryBeside(mFolder, name, type, mLockDescriptor);
    mNewFileName = mNewFile.GetName();
    mOwner = OwnerOf(mNewFile);
}

SaveFileSafely::~SaveFileSafely() {
    try {
        Close();
    } catch (...) {
        // A destructor may run while another exception unwinds; the new
        // file then stays where it is, and the target is untouched.
    }
    ReleaseTemporary();
}

std::filesystem::path SaveFileSafely::GetTargetPath() const {
    return mFolder.AsPath() / mTargetName.to_utf8();
}

FileSpecification SaveFileSafely::SaveWasSuccessful() {
    mSuccess = true;
    Close();
    return mTarget;
}

void SaveFileSafely::Close() {
    if (mClosed) {
        return;
    }
    mClosed = true;
    DebugBlock block('SFSf', "SaveFileSafely::Close");
    // Held to the end, past this save's own sweep, which must not take
    // the new file for a left one.
    const ScopeExit release([this] { ReleaseTemporary(); });
    if (!mNewFile.IsFile()) {
        // The writer may have put another file at the new file's path.
        FileSpecification again(mFolder);
        try {
            again.Child(mNewFileName);
        } catch (const ErrorCodeException&) {
            if (mSuccess) {
                throw;
            }
            return; // nothing left to remove
        }
        mNewFile = again;
    }
    if (mLockDescriptor >= 0 && !StillHolds(mLockDescriptor, mNewFile)) {
        // The lock was the replaced file's.
        int descriptor = -1;
        HoldTemporary(mNewFile, descriptor);
        ReleaseTemporary();
        mLockDescriptor = descriptor;
    }
    if (!mSuccess) {
        RemoveNewFile();
        return;
    }
    try {
        if (!mReplacing) {
            // The data reaches the disk before the name does.
            OpenFileHandle(mNewFile, fsRdWrPerm).Flush();
            try {
                FileSpecification renamed(mNewFile);
                renamed.Rename(mTargetName);
                mTarget = renamed;
            } catch (const ErrorCodeException& error) {
                // The name was taken meanwhile: replace what took it.
                if (error.GetErrorCode() != dupFNErr) {
                    throw;
                }
                mTarget = mFolder;
                mTarget.Child(mTargetName);
                mReplacing = true;
            }
        }
        if (mReplacing) {
            mTarget.ReplaceWith(mNewFile);
        }
    } catch (...) {
        try {
            RemoveNewFile();
        } catch (...) {
        }
        throw;
    }
    mTarget.SetMacFileType(mFileType.GetCreator(), mFileType.GetType());
    RemoveStaleTemporaries(mFolder, mOwner);
}

void SaveFileSafely::ReleaseTemporary() {
    if (mLockDescriptor >= 0) {
        ::close(mLockDescriptor);
        mLockDescriptor = -1;
    }
}

void SaveFileSafely::RemoveStaleTemporariesIn(const FileSpecification& folder) {
    // Tidying up never fails the opening that asked for it.
    try {
        RemoveStaleTemporaries(folder, static_cast<std::uint32_t>(geteuid()));
    } catch (const std::exception&) {
    }
}

// Every document's left temporaries in the folder, not only this one's: a
// first save that crashed leaves a temporary of a document that is never
// saved again under its name.
void SaveFileSafely::RemoveStaleTemporaries(const FileSpecification& folder, std::uint32_t owner) {
    const std::string tag;
    const auto now = std::chrono::system_clock::now();
    std::error_code error;
    std::filesystem::directory_iterator entries(folder.AsPath(), error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::filesystem::path& path = entries->path();
        if (!IsTemporaryOf(path.filename().string(), tag)) {
            continue;
        }
        std::error_code ignored;
        if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ignored))) {
            continue;
        }
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (descriptor < 0) {
            continue;
        }
        const ScopeExit closing([descriptor] { ::close(descriptor); });
        // Held by a save that is still running (of any process, this one's
        // included), it stays, and so does one changed a moment ago. Taken
        // here, it is removed while this lock keeps a new save from taking
        // it up. Where files cannot be locked, only its age tells.
        const bool locked = LockFile(descriptor, LOCK_EX | LOCK_NB);
        if (!locked && errno == EWOULDBLOCK) {
            continue;
        }
        struct stat status {};
        if (!PathStillNames(descriptor, path) || ::fstat(descriptor, &status) != 0 ||
            status.st_uid != owner) {
            continue;
        }
        const auto changed = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(status.st_mtim.tv_sec) +
                std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
        if (changed > now - (locked ? kFreshTemporaryAge : kStaleTemporaryAge)) {
            continue;
        }
        try {
            FileSpecification(path).Delete();
        } catch (const ErrorCodeException&) {
            // Gone meanwhile or not ours to remove: the save or the opening
            // itself succeeded.
            continue;
        }
        // What SQLite kept beside it, when a SQLite document was being
        // saved into it.
        for (const char* suffix : kCompanionSuffixes) {
            const std::filesystem::path companion = path.string() + suffix;
            if (std::filesystem::is_regular_file(
                    std::filesystem::symlink_status(companion, ignored))) {
                std::filesystem::remove(companion, ignored);
            }
        }
    }
}

void SaveFileSafely::RemoveNewFile() {
    // By name, never by identity: after a rename over the target the new
    // file's identity is the target's.
    FileSpecification file(mFolder);
    try {
        file.Child(mNewFileName);
    } catch (const ErrorCodeException&) {
        return;
    }
    file.Delete();
}

} // namespace VantPlatform
