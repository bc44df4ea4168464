#include "storage/PrivateTemporaryFile.h"

#include "Platform/ErrorCodeException.h"
#include "Platform/FileLock.h"
#include "Platform/FileSpecification.h"

#include <CoreServices/Folders.h>
#include <MacErrors.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace Vantrell::Merrow {

PrivateTemporaryFile::PrivateTemporaryFile(const char* prefix, bool held) {
    if (prefix == nullptr || std::strchr(prefix, '/') != nullptr) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, paramErr);
    }
    const std::string pattern = (Folder() / (std::string(prefix) + "XXXXXX")).string();
    // Another copy of the program tidying up may take a new file for a left
    // one between its making and its locking: it is made again.
    constexpr int kAttempts = 10;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        mDescriptor = ::mkostemp(name.data(), O_CLOEXEC);
        if (mDescriptor < 0) {
            ThrowErrorCodeException(ErrorCodeException::kErrno, errno);
        }
        mPath = name.data();
        if (!held) {
            return;
        }
        // On a file system without locks the file cannot be held; the
        // tidying up, which needs the lock as well, leaves it alone there.
        if (!VantPlatform::LockFile(mDescriptor, LOCK_EX)) {
            return;
        }
        // The lock lives as long as a descriptor of this opening does: the
        // duplicate keeps it when the file is closed for writing.
        if (VantPlatform::PathStillNames(mDescriptor, mPath)) {
            mLockDescriptor = ::fcntl(mDescriptor, F_DUPFD_CLOEXEC, 0);
            if (mLockDescriptor < 0) {
                const int error = errno;
                ::close(mDescriptor);
                ::unlink(mPath.c_str());
                ThrowErrorCodeException(ErrorCodeException::kErrno, error);
            }
            return;
        }
        ::close(mDescriptor);
        mDescriptor = -1;
    }
    ThrowErrorCodeException(ErrorCodeException::kUnknown, ioErr);
}

PrivateTemporaryFile::~PrivateTemporaryFile() {
    if (mDescriptor >= 0) {
        ::close(mDescriptor);
    }
    if (!mKept) {
        ::unlink(mPath.c_str());
    }
    // Last, so that no one takes the file for a left one before it goes.
    if (mLockDescriptor >= 0) {
        ::close(mLockDescriptor);
    }
}

std::filesystem::path PrivateTemporaryFile::Folder() {
    // The folder is made private (0700, owned by the user, never a link)
    // when it is looked up.
    return VantPlatform::FileSpecification::TemporaryItemsFolder(kUserDomain).AsPath();
}

bool PrivateTemporaryFile::Write(const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(mDescriptor, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool PrivateTemporaryFile::Close() {
    const int descriptor = mDescriptor;
    mDescriptor = -1;
    return descriptor >= 0 && ::close(descriptor) == 0;
}

std::filesystem::path PrivateTemporaryFile::Keep() {
    mKept = true;
    return mPath;
}

} // namespace Vantrell::Merrow
