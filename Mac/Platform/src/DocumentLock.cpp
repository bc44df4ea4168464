#include "Platform/DocumentLock.h"

#include "Platform/ErrorMessages.h"
#include "Platform/FileLock.h"

#include <CoreServices/MachineAndUserNames.h>
#include <MacErrors.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VantPlatform {

namespace {

namespace fs = std::filesystem;

constexpr const char* kFirstLine = "Merrow document lock";
constexpr const char* kLockSuffix = ".lock";
// A lock file is a few short lines: more is not ours, and is not read.
constexpr std::size_t kMostRecordBytes = 4096;
// A value of a record kept for showing: the rest is cut.
constexpr std::size_t kMostValueBytes = 200;
// The longest name a folder takes, in bytes.
constexpr std::size_t kMostNameBytes = 255;
// How often the lock is looked at again when it changed while it was
// looked at (another program took it or let it go meanwhile).
constexpr int kAttempts = 10;

std::mutex sMutex;
std::string sProgramName;
// One hold is taken at a time in a process, so that two threads never take
// each other for another program.
std::mutex sAcquiring;

// The locks this process holds, by lock file.
std::map<std::string, std::weak_ptr<DocumentLock>>& Held() {
    static std::map<std::string, std::weak_ptr<DocumentLock>> held;
    return held;
}

std::string CopiedText(CFStringRef text) {
    return MacFramework::String::AlreadyRetained(text).to_utf8();
}

std::string ThisComputer() {
    return CopiedText(CSCopyMachineName());
}

std::string ProgramName() {
    const std::lock_guard lock(sMutex);
    return sProgramName.empty() ? std::string(program_invocation_short_name) : sProgramName;
}

// What a lock file of this process says.
std::string Record() {
    std::ostringstream record;
    record << kFirstLine << "\ncomputer=" << ThisComputer() << "\nprocess=" << ::getpid()
           << "\nuser=" << CopiedText(CSCopyUserName(true)) << "\nprogram=" << ProgramName()
           << "\n";
    return record.str();
}

// A value as it may be shown: no control characters, kept short, and cut
// only between whole UTF-8 sequences.
std::string Shown(const std::string& value) {
    std::string shown;
    for (const char c : value) {
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
            shown += c;
        }
    }
    if (shown.size() > kMostValueBytes) {
        std::size_t end = kMostValueBytes;
        while (end > 0 && (static_cast<unsigned char>(shown[end]) & 0xC0) == 0x80) {
            --end;
        }
        shown.resize(end);
    }
    return shown;
}

// Who a lock file names; nobody (no computer) when it is not a record of
// ours.
DocumentHolder ReadHolder(int descriptor) {
    std::string text(kMostRecordBytes, '\0');
    std::size_t length = 0;
    while (length < text.size()) {
        const ssize_t got = ::pread(descriptor, text.data() + length, text.size() - length,
                                    static_cast<off_t>(length));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        length += static_cast<std::size_t>(got);
    }
    text.resize(length);
    DocumentHolder holder;
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kFirstLine) {
        return holder;
    }
    while (std::getline(lines, line)) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "computer") {
            holder.mComputer = Shown(value);
        } else if (key == "user") {
            holder.mUser = Shown(value);
        } else if (key == "program") {
            holder.mProgram = Shown(value);
        } else if (key == "process") {
            holder.mProcess = std::strtoll(value.c_str(), nullptr, 10);
        }
    }
    holder.mOnThisComputer = !holder.mComputer.empty() && holder.mComputer == ThisComputer();
    return holder;
}

bool ProcessIsGone(std::int64_t process) {
    return process > 0 && process <= 0x7FFFFFFF && ::kill(static_cast<pid_t>(process), 0) != 0 &&
           errno == ESRCH;
}

// The lock file's name for a document's name: ".Plan.mwd.lock"; for a name
// too long for that, its start and a digest of the whole, so that each
// document keeps one name of its own.
std::string LockNameOf(const std::string& name) {
    const std::string whole = "." + name + kLockSuffix;
    if (whole.size() <= kMostNameBytes) {
        return whole;
    }
    std::uint64_t digest = 1469598103934665603ull;
    for (const char c : name) {
        digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    std::size_t kept = 200;
    while (kept > 0 && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) {
        --kept;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
    return "." + name.substr(0, kept) + "." + hex + kLockSuffix;
}

using Reason = DocumentLockUnavailable::Reason;

[[noreturn]] void Unavailable(const fs::path& document, const fs::path& lock, Reason reason,
                              int error) {
    throw DocumentLockUnavailable(document, lock, reason, error);
}

// Why a new file cannot be made in the folder.
Reason ReasonOfCreating(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return Reason::kNoPermission;
    case EROFS:
        return Reason::kReadOnlyDisk;
    default:
        return Reason::kFailed;
    }
}

void WriteAll(int descriptor, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(descriptor, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throw std::system_error(errno, std::generic_category());
        }
        done += static_cast<std::size_t>(written);
    }
}

// A new lock file of this process, complete and held, under a name of its
// own in the folder, to be put in place by a link or a rename: no program
// ever finds a lock file at the lock's name that is not yet held or not yet
// written. The descriptor in descriptor; its path.
fs::path NewLockFile(const fs::path& document, const fs::path& lock, int& descriptor) {
    std::string name = (lock.parent_path() / ".merrow-lock-XXXXXX").string();
    descriptor = ::mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        Unavailable(document, lock, ReasonOfCreating(error), error);
    }
    try {
        // Readable by all, so that another user's program can tell who
        // holds a document in a folder they share.
        if (::fchmod(descriptor, 0644) != 0) {
            throw std::system_error(errno, std::generic_category());
        }
        WriteAll(descriptor, Record());
        // Another computer reads what reached the server.
        if (::fsync(descriptor) != 0) {
            throw std::system_error(errno, std::generic_category());
        }
    } catch (const std::system_error& error) {
        ::close(descriptor);
        ::unlink(name.c_str());
        Unavailable(document, lock, ReasonOfCreating(error.code().value()), error.code().value());
    }
    // Where the file system has no locks, the record alone says who holds
    // the document.
    LockFile(descriptor, LOCK_EX | LOCK_NB);
    return name;
}

enum class Found { kNothing, kHeld, kStale, kChanged };

// Looks at what stands at the lock's name. kStale leaves the old file open
// on staleDescriptor, with its lock held, so that no other program takes
// it over at the same time.
Found LookAt(const fs::path& document, const fs::path& lock, DocumentHolder& holder,
             int& staleDescriptor) {
    const int descriptor = ::open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        const int error = errno;
        if (error == ENOENT) {
            return Found::kNothing;
        }
        struct stat status {};
        if (::lstat(lock.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
            Unavailable(document, lock,
                        S_ISLNK(status.st_mode)   ? Reason::kLink
                        : S_ISDIR(status.st_mode) ? Reason::kFolder
                                                  : Reason::kNotAFile,
                        error);
        }
        if (error == EACCES) {
            // Someone's lock file that this user may not read: held, by
            // whoever it is.
            holder = DocumentHolder();
            return Found::kHeld;
        }
        Unavailable(document, lock, Reason::kFailed, error);
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        const bool folder = S_ISDIR(status.st_mode);
        ::close(descriptor);
        Unavailable(document, lock, folder ? Reason::kFolder : Reason::kNotAFile, 0);
    }
    holder = ReadHolder(descriptor);
    // Whether a live program holds the file's lock. On a file system that
    // carries locks between computers (NFS) a read-only descriptor takes a
    // shared lock only.
    bool locked = !LockFile(descriptor, LOCK_EX | LOCK_NB);
    int error = locked ? errno : 0;
    if (locked && error == EBADF) {
        locked = !LockFile(descriptor, LOCK_SH | LOCK_NB);
        error = locked ? errno : 0;
    }
    const bool held = locked && (error == EWOULDBLOCK || error == EAGAIN);
    const bool noLocks = locked && !held;
    bool stale = false;
    if (!held) {
        // A record nobody holds: on this computer, a program that ended
        // without removing it; a file that is no record of ours, a left
        // over. Another computer's: its program may run still there.
        stale = holder.mComputer.empty() ||
                (holder.mOnThisComputer && (!noLocks || ProcessIsGone(holder.mProcess)));
    }
    if (!stale) {
        ::close(descriptor);
        return Found::kHeld;
    }
    if (!PathStillNames(descriptor, lock)) {
        ::close(descriptor);
        return Found::kChanged;
    }
    staleDescriptor = descriptor;
    return Found::kStale;
}

bool LinksUnsupported(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EXDEV;
}

} // namespace

// ---- Errors ----

DocumentInUse::DocumentInUse(fs::path document, fs::path lock, DocumentHolder holder)
    : ErrorCodeException(fBsyErr,
                         document.string() + " is held by " +
                             (holder.mComputer.empty() ? std::string("an unknown program")
                                                       : holder.mProgram + ", process " +
                                                             std::to_string(holder.mProcess) +
                                                             " on " + holder.mComputer) +
                             " (" + lock.string() + ")",
                         __FILE__, __LINE__)
    , mDocument(std::move(document))
    , mLockFile(std::move(lock))
    , mHolder(std::move(holder)) {}

MacFramework::String DocumentInUse::DescribeHolder() const {
    using MacFramework::String;
    if (mHolder.mComputer.empty()) {
        return String::Localized("marked as in use by another program",
                                 "who holds a document: unknown");
    }
    const String program = String::UTF8(mHolder.mProgram);
    const auto process = static_cast<std::int32_t>(mHolder.mProcess);
    const bool sameUser = mHolder.mUser == CopiedText(CSCopyUserName(true));
    if (mHolder.mOnThisComputer) {
        if (sameUser) {
            return String::Format(String::Localized("open in %@ on this computer (process %d)",
                                                    "who holds a document: here"),
                                  program, process);
        }
        return String::Format(
            String::Localized("open in %@ on this computer, by the user \u201C%@\u201D "
                              "(process %d)",
                              "who holds a document: another user here"),
            program, String::UTF8(mHolder.mUser), process);
    }
    return String::Format(String::Localized("open in %@ on the computer \u201C%@\u201D, by "
                                            "the user \u201C%@\u201D (process %d)",
                                            "who holds a document: another computer"),
                          program, String::UTF8(mHolder.mComputer), String::UTF8(mHolder.mUser),
                          process);
}

DocumentLockUnavailable::DocumentLockUnavailable(fs::path document, fs::path lock, Reason reason,
                                                 int systemError)
    : ErrorCodeException(
          reason == Reason::kNoPermission || reason == Reason::kReadOnlyDisk ? permErr : ioErr,
          "cannot hold " + document.string() + ": " + lock.string() +
              (systemError != 0 ? std::string(": ") + std::strerror(systemError) : std::string()),
          __FILE__, __LINE__)
    , mDocument(std::move(document))
    , mLockFile(std::move(lock))
    , mReason(reason) {}

MacFramework::String DocumentLockUnavailable::DescribeCause() const {
    using MacFramework::String;
    const String name = String::UTF8(mLockFile.filename().string());
    switch (mReason) {
    case Reason::kFolder:
        return String::Format(
            String::Localized("a folder named \u201C%@\u201D stands beside it, where Merrow keeps "
                              "the mark that tells other programs the document is open",
                              "why a document cannot be marked as open: a folder"),
            name);
    case Reason::kLink:
        return String::Format(
            String::Localized("a symbolic link named \u201C%@\u201D stands beside it, where "
                              "Merrow keeps the mark that tells other programs the document is "
                              "open",
                              "why a document cannot be marked as open: a link"),
            name);
    case Reason::kNotAFile:
        return String::Format(
            String::Localized("something that is not a file, named \u201C%@\u201D, stands beside "
                              "it, where Merrow keeps the mark that tells other programs the "
                              "document is open",
                              "why a document cannot be marked as open: no file"),
            name);
    case Reason::kNoPermission:
        return String::Localized("you may not make files in the folder it is in, so Merrow cannot "
                                 "mark it as open",
                                 "why a document cannot be marked as open: permissions");
    case Reason::kReadOnlyDisk:
        return String::Localized("the disk it is on cannot be written to, so Merrow cannot mark "
                                 "it as open",
                                 "why a document cannot be marked as open: read-only disk");
    case Reason::kFailed:
        break;
    }
    return String::Format(String::Localized("Merrow could not mark it as open. If it happens "
                                            "again, read the details in %@",
                                            "why a document cannot be marked as open: other"),
                          Vantrell::WhereTheDetailsAre());
}

DocumentIsReadOnly::DocumentIsReadOnly()
    : ErrorCodeException(wrPermErr, "the document is open read-only", __FILE__, __LINE__) {}

// ---- The lock ----

fs::path DocumentLock::LockFileOf(const fs::path& document) {
    std::error_code error;
    fs::path file = fs::absolute(document, error);
    if (error) {
        file = document;
    }
    if (fs::is_symlink(file, error)) {
        const fs::path target = fs::canonical(file, error);
        if (!error) {
            file = target;
        }
    }
    fs::path folder = fs::canonical(file.parent_path(), error);
    if (error) {
        folder = file.parent_path();
    }
    return folder / LockNameOf(file.filename().string());
}

std::shared_ptr<DocumentLock> DocumentLock::HeldHere(const fs::path& document) {
    const std::string lock = LockFileOf(document).string();
    const std::lock_guard guard(sMutex);
    const auto found = Held().find(lock);
    std::shared_ptr<DocumentLock> held = found != Held().end() ? found->second.lock() : nullptr;
    // A process forked from the holder is another program.
    return held != nullptr && held->mProcess == ::getpid() ? held : nullptr;
}

std::shared_ptr<DocumentLock> DocumentLock::Acquire(const fs::path& document) {
    const std::lock_guard acquiring(sAcquiring);
    const fs::path lock = LockFileOf(document);
    if (std::shared_ptr<DocumentLock> held = HeldHere(document)) {
        return held;
    }
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        DocumentHolder holder;
        int stale = -1;
        const Found found = LookAt(document, lock, holder, stale);
        if (found == Found::kHeld) {
            throw DocumentInUse(document, lock, holder);
        }
        if (found == Found::kChanged) {
            continue;
        }
        int descriptor = -1;
        const fs::path made = NewLockFile(document, lock, descriptor);
        int error = 0;
        if (found == Found::kStale) {
            // The old file's lock, held meanwhile, keeps any other program
            // from taking it over at the same time.
            error = ::rename(made.c_str(), lock.c_str()) == 0 ? 0 : errno;
            ::close(stale);
        } else if (::link(made.c_str(), lock.c_str()) == 0) {
            ::unlink(made.c_str());
        } else {
            error = errno;
            if (LinksUnsupported(error)) {
                // A file system without links: the lock file is made in
                // place, exclusively.
                ::unlink(made.c_str());
                ::close(descriptor);
                descriptor =
                    ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
                error = descriptor < 0 ? errno : 0;
                if (descriptor >= 0) {
                    LockFile(descriptor, LOCK_EX | LOCK_NB);
                    try {
                        WriteAll(descriptor, Record());
                    } catch (const std::system_error&) {
                        // A record cut short reads as a left over: taken
                        // over by the next program, as it should be.
                    }
                }
            }
        }
        if (error != 0) {
            ::unlink(made.c_str());
            if (descriptor >= 0) {
                ::close(descriptor);
            }
            if (error == EEXIST) {
                continue; // another program was first: look again
            }
            Unavailable(document, lock, ReasonOfCreating(error), error);
        }
        std::shared_ptr<DocumentLock> taken(new DocumentLock(lock, descriptor));
        const std::lock_guard guard(sMutex);
        Held()[lock.string()] = taken;
        return taken;
    }
    Unavailable(document, lock, Reason::kFailed, EAGAIN);
}

void DocumentLock::SetProgramName(const std::string& name) {
    const std::lock_guard lock(sMutex);
    sProgramName = name;
}

void DocumentLock::RemoveAllForEnding() {
    const std::lock_guard guard(sMutex);
    for (const auto& [path, held] : Held()) {
        if (const std::shared_ptr<DocumentLock> lock = held.lock()) {
            if (lock->mProcess == ::getpid() &&
                PathStillNames(lock->mDescriptor, lock->mLockFile)) {
                ::unlink(lock->mLockFile.c_str());
            }
        }
    }
}

DocumentLock::DocumentLock(fs::path lockFile, int descriptor)
    : mLockFile(std::move(lockFile))
    , mDescriptor(descriptor)
    , mProcess(::getpid()) {}

DocumentLock::~DocumentLock() {
    {
        const std::lock_guard guard(sMutex);
        const auto found = Held().find(mLockFile.string());
        if (found != Held().end() && found->second.expired()) {
            Held().erase(found);
        }
    }
    // The lock is held until the file is gone: no other program can take
    // the file over in between and lose it here.
    if (mProcess == ::getpid() && PathStillNames(mDescriptor, mLockFile)) {
        ::unlink(mLockFile.c_str());
    }
    ::close(mDescriptor);
}

} // namespace VantPlatform
