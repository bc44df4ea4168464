#include "storage/PrivateTemporaryFile.h"

#include "Platform/ErrorCodeException.h"
#include "Platform/FileSpecification.h"

#include <CoreServices/Folders.h>
#include <MacErrors.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace Vantrell::Merrow {

PrivateTemporaryFile::PrivateTemporaryFile(const char* prefix) {
    if (prefix == nullptr || std::strchr(prefix, '/') != nullptr) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, paramErr);
    }
    // The folder is made private (0700, owned by the user, never a link)
    // when it is looked up.
    const std::filesystem::path folder =
        VantPlatform::FileSpecification::TemporaryItemsFolder(kUserDomain).AsPath();
    const std::string pattern = (folder / (std::string(prefix) + "XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    mDescriptor = ::mkostemp(name.data(), O_CLOEXEC);
    if (mDescriptor < 0) {
        ThrowErrorCodeException(ErrorCodeException::kErrno, errno);
    }
    mPath = name.data();
}

PrivateTemporaryFile::~PrivateTemporaryFile() {
    if (mDescriptor >= 0) {
        ::close(mDescriptor);
    }
    if (!mKept) {
        ::unlink(mPath.c_str());
    }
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
