// File references and forks over POSIX paths and file descriptors. Open
// forks live in a process-wide table from fork reference number to
// descriptor; a call holds its fork while it runs, so closing a fork on
// another thread never leaves it with a reused descriptor.
#include <CoreServices/Files.h>

#include "FileReferences.h"
#include "PosixErrors.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr FSIORefNum kLastForkRefNum = 0x7FFF;

// Owns one open descriptor and closes it in the destructor. Copying is barred because two copies
// would close the same number twice, the second time perhaps another file's.
struct Fork {
    explicit Fork(int descriptor)
        : fd(descriptor) {}
    ~Fork() { ::close(fd); }
    Fork(const Fork&) = delete;
    Fork& operator=(const Fork&) = delete;
    int fd;
};

// Holds one reference to each open fork. The mutex guards the map, not the reads and writes on the
// descriptors.
struct ForkTable {
    std::mutex mutex;
    std::map<FSIORefNum, std::shared_ptr<Fork>> forks;
};

ForkTable& Forks() {
    static ForkTable* table = new ForkTable; // outlives every static destructor
    return *table;
}

// Copies the shared pointer while the lock is held, so the use count rises before FSCloseFork can
// drop the table's own reference. A number that is not open gives null, which callers turn into
// rfNumErr.
std::shared_ptr<Fork> FindFork(FSIORefNum forkRefNum) {
    ForkTable& table = Forks();
    std::lock_guard lock(table.mutex);
    auto found = table.forks.find(forkRefNum);
    return found == table.forks.end() ? nullptr : found->second;
}

// Must run right after the failed call, before another call can change errno.
OSErr LastError() {
    return SystemFiles::OSErrFromErrno(errno);
}

// Moves the fork's mark as a position mode and offset say.
OSErr Position(int fd, UInt16 positionMode, SInt64 positionOffset) {
    int whence;
    // Only the low two bits choose the base; higher bits are ignored. The default takes the one
    // value left, an offset from the current mark.
    switch (positionMode & 0x3) {
    case fsAtMark:
        return noErr;
    case fsFromStart:
        whence = SEEK_SET;
        break;
    case fsFromLEOF:
        whence = SEEK_END;
        break;
    default:
        whence = SEEK_CUR;
        break;
    }
    if (::lseek(fd, positionOffset, whence) < 0) {
        // lseek gives EINVAL when the new mark would lie before the start of the file, for example
        // offset -10 from the start.
        return errno == EINVAL ? OSErr{posErr} : LastError();
    }
    return noErr;
}

} // namespace

OSStatus FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory) {
    return FSPathMakeRefWithOptions(path, kFSPathMakeRefDefaultOptions, ref, isDirectory);
}

OSStatus FSPathMakeRefWithOptions(const UInt8* path, OptionBits options, FSRef* ref,
                                  Boolean* isDirectory) {
    struct stat status {};
    const OSErr result = SystemFiles::MakeRefFromPath(
        reinterpret_cast<const char*>(path), (options & kFSPathMakeRefDoNotFollowLeafSymlink) == 0,
        ref, &status);
    // The caller's flag is written only on success and keeps its old value otherwise.
    if (result == noErr && isDirectory != nullptr) {
        *isDirectory = S_ISDIR(status.st_mode);
    }
    return result;
}

OSErr FSGetDataForkName(HFSUniStr255* dataForkName) {
    if (dataForkName == nullptr) {
        return paramErr;
    }
    // The data fork's name is the empty string, which is why FSOpenFork accepts only a name length
    // of 0.
    dataForkName->length = 0;
    return noErr;
}

// Locates the item, opens it, checks the descriptor and enters it in the table under the lowest
// free number. *forkRefNum is written only on success.
OSErr FSOpenFork(const FSRef* ref, UniCharCount forkNameLength, const UniChar* /*forkName*/,
                 SInt8 permissions, FSIORefNum* forkRefNum) {
    if (ref == nullptr || forkRefNum == nullptr) {
        return paramErr;
    }
    if (forkNameLength != 0) {
        return errFSForkNotFound; // only the data fork exists
    }
    std::string path;
    struct stat item {};
    if (OSErr error = SystemFiles::Locate(ref, path, item); error != noErr) {
        return error;
    }
    int flags;
    switch (permissions & 0x7) {
    case fsCurPerm:
    case fsRdWrPerm:
    case fsRdWrShPerm:
        flags = O_RDWR;
        break;
    case fsRdPerm:
        flags = O_RDONLY;
        break;
    case fsWrPerm:
        flags = O_WRONLY;
        break;
    default:
        return paramErr;
    }
    // A FIFO, a device or a socket is refused at once: the open does not
    // block (O_NONBLOCK) and fstat must find a regular file before the
    // descriptor goes back to blocking. An item that is not a link is opened
    // without following one, so that nothing put in its place is followed.
    if (S_ISFIFO(item.st_mode) || S_ISCHR(item.st_mode) || S_ISBLK(item.st_mode) ||
        S_ISSOCK(item.st_mode) || S_ISDIR(item.st_mode)) {
        return notAFileErr;
    }
    // O_CLOEXEC keeps the descriptor out of programs that this process starts.
    flags |= O_CLOEXEC | O_NONBLOCK | (S_ISLNK(item.st_mode) ? 0 : O_NOFOLLOW);
    int fd = ::open(path.c_str(), flags);
    // fsCurPerm asks for whatever access is allowed, so a refused read-write open is tried again
    // read-only, with the other flags kept. An explicit fsRdWrPerm gets the error instead.
    if (fd < 0 && (permissions & 0x7) == fsCurPerm &&
        (errno == EACCES || errno == EPERM || errno == EROFS)) {
        fd = ::open(path.c_str(), (flags & ~(O_RDWR | O_WRONLY)) | O_RDONLY);
    }
    if (fd < 0) {
        // ELOOP can come from O_NOFOLLOW meeting a link, ENXIO from a socket or from a FIFO
        // without a reader.
        return errno == ELOOP || errno == ENXIO ? OSErr{notAFileErr} : LastError();
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return notAFileErr;
    }
    // Until the Fork exists nothing owns the descriptor, so a failed allocation has to close it by
    // hand.
    std::shared_ptr<Fork> fork;
    try {
        fork = std::make_shared<Fork>(fd);
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return memFullErr;
    }
    ForkTable& table = Forks();
    std::lock_guard lock(table.mutex);
    // The map is sorted, so the first key that differs from the counter marks a gap. With 1, 2 and
    // 4 open the counter reaches 3, meets 4 and stops, and the new fork gets 3.
    FSIORefNum number = 1;
    for (const auto& [used, unused] : table.forks) {
        if (used != number) {
            break;
        }
        ++number;
    }
    // Reached when 1 to 32767 are all in use. The second test catches a counter that wrapped to a
    // negative number where FSIORefNum has only 16 bits. The lock is declared after the fork, so
    // it is released before the descriptor closes.
    if (number > kLastForkRefNum || number <= 0) {
        return tmfoErr; // the fork closes its descriptor
    }
    table.forks.emplace(number, std::move(fork));
    *forkRefNum = number;
    return noErr;
}

// Reads until the request is filled, the file ends or an error comes. With 100 bytes left and 150
// requested, one read may give 100, the next gives 0, and the caller gets eofErr with an actual
// count of 100.
OSErr FSReadFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset,
                 ByteCount requestCount, void* buffer, ByteCount* actualCount) {
    if (actualCount != nullptr) {
        *actualCount = 0;
    }
    if (buffer == nullptr && requestCount > 0) {
        return paramErr;
    }
    std::shared_ptr<Fork> fork = FindFork(forkRefNum);
    if (!fork) {
        return rfNumErr;
    }
    if (OSErr error = Position(fork->fd, positionMode, positionOffset); error != noErr) {
        return error;
    }
    ByteCount done = 0;
    while (done < requestCount) {
        const ssize_t count =
            ::read(fork->fd, static_cast<char*>(buffer) + done, requestCount - done);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (actualCount != nullptr) {
                *actualCount = done;
            }
            return LastError();
        }
        if (count == 0) {
            break;
        }
        done += static_cast<ByteCount>(count);
    }
    if (actualCount != nullptr) {
        *actualCount = done;
    }
    return done < requestCount ? OSErr{eofErr} : OSErr{noErr};
}

OSErr FSWriteFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset,
                  ByteCount requestCount, const void* buffer, ByteCount* actualCount) {
    if (actualCount != nullptr) {
        *actualCount = 0;
    }
    if (buffer == nullptr && requestCount > 0) {
        return paramErr;
    }
    std::shared_ptr<Fork> fork = FindFork(forkRefNum);
    if (!fork) {
        return rfNumErr;
    }
    // The mark moves before CountChange is called, so a failure there writes nothing but leaves
    // the fork at its new mark.
    if (OSErr error = Position(fork->fd, positionMode, positionOffset); error != noErr) {
        return error;
    }
    if (OSErr error = SystemFiles::CountChange(); error != noErr) {
        return error;
    }
    ByteCount done = 0;
    while (done < requestCount) {
        const ssize_t count =
            ::write(fork->fd, static_cast<const char*>(buffer) + done, requestCount - done);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (actualCount != nullptr) {
                *actualCount = done;
            }
            // The held fork keeps the descriptor open, so EBADF here means that it was opened for
            // reading only.
            return errno == EBADF ? OSErr{wrPermErr} : LastError();
        }
        done += static_cast<ByteCount>(count);
    }
    if (actualCount != nullptr) {
        *actualCount = done;
    }
    return noErr;
}

OSErr FSGetForkPosition(FSIORefNum forkRefNum, SInt64* position) {
    if (position == nullptr) {
        return paramErr;
    }
    std::shared_ptr<Fork> fork = FindFork(forkRefNum);
    if (!fork) {
        return rfNumErr;
    }
    const off_t mark = ::lseek(fork->fd, 0, SEEK_CUR);
    if (mark < 0) {
        return LastError();
    }
    *position = mark;
    return noErr;
}

OSErr FSSetForkPosition(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset) {
    std::shared_ptr<Fork> fork = FindFork(forkRefNum);
    if (!fork) {
        return rfNumErr;
    }
    return Position(fork->fd, positionMode, positionOffset);
}

OSErr FSGetForkSize(FSIORefNum forkRefNum, SInt64* forkSize) {
    if (forkSize == nullptr) {
        return paramErr;
    }
    std::shared_ptr<Fork> fork = FindFork(forkRefNum);
    if (!fork) {
        return rfNumErr;
    }
    struct stat status {};
    if (::fstat(fork->fd, &status) != 0) {
        return LastError();
    }
    *forkSize = status.st_size;
    return noErr;
}

// Works out the size from the same modes as Position, then cuts or extends the file. With 100
// bytes, the mark at 80 and fsFromLEOF with -50, the size becomes 50 and the mark is pulled back
// from 80 to 50.
OSErr FSSetForkSize(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset) {
    std::shared_ptr<Fork> fork = FindFork(forkRefNum);
    if (!fork) {
        return rfNumErr;
    }
    struct stat status {};
    const off_t mark = ::lseek(fork->fd, 0, SEEK_CUR);
    if (mark < 0 || ::fstat(fork->fd, &status) != 0) {
        return LastError();
    }
    SInt64 size;
    switch (positionMode & 0x3) {
    case fsAtMark:
        size = mark;
        break;
    case fsFromStart:
        size = positionOffset;
        break;
    case fsFromLEOF:
        size = status.st_size + positionOffset;
        break;
    default:
        size = mark + positionOffset;
        break;
    }
    if (size < 0) {
        return posErr;
    }
    if (OSErr error = SystemFiles::CountChange(); error != noErr) {
        return error;
    }
    if (::ftruncate(fork->fd, size) != 0) {
        // Linux may also report EINVAL for a descriptor not open for writing; negative sizes were
        // refused above.
        return errno == EBADF || errno == EINVAL ? OSErr{wrPermErr} : LastError();
    }
    if (mark > size && ::lseek(fork->fd, size, SEEK_SET) < 0) {
        return LastError();
    }
    return noErr;
}

OSErr FSFlushFork(FSIORefNum forkRefNum) {
    std::shared_ptr<Fork> fork = FindFork(forkRefNum);
    if (!fork) {
        return rfNumErr;
    }
    if (OSErr error = SystemFiles::CountChange(); error != noErr) {
        return error;
    }
    return ::fsync(fork->fd) == 0 ? OSErr{noErr} : LastError();
}

OSErr FSCloseFork(FSIORefNum forkRefNum) {
    // Declared outside the block so that the table's reference is dropped after the mutex is
    // released; a slow close then holds up no other fork call. The number is free for reuse at
    // once, even while another call still holds the fork.
    std::shared_ptr<Fork> fork;
    {
        ForkTable& table = Forks();
        std::lock_guard lock(table.mutex);
        auto found = table.forks.find(forkRefNum);
        if (found == table.forks.end()) {
            return rfNumErr;
        }
        fork = std::move(found->second);
        table.forks.erase(found);
    }
    return noErr; // the descriptor closes with the last holder of the fork
}
