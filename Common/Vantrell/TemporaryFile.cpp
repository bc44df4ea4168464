/*
 * Finds the Desktop and scratch folders and makes uniquely named empty files in the latter.
 * WithTemporaryFile creates its file on construction and deletes it by path on destruction, so a
 * copy of the path outlives the file.
 */
#include "Vantrell/TemporaryFile.h"

#include "Platform/ErrorCodeException.h"
#include "Platform/FileSpecification.h"

#include <CoreServices/Folders.h>
#include <MacErrors.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace Vantrell {

std::filesystem::path UserDesktopDirectory() {
    VantPlatform::FileSpecification desktop = VantPlatform::FileSpecification::SystemDisk();
    desktop.FindFolder(kOnAppropriateDisk, kDesktopFolderType, true);
    return desktop.AsPath();
}

std::filesystem::path TemporaryFilesDirectory() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && folder[0] == '/' ? std::filesystem::path(folder)
                                                 : std::filesystem::path("/tmp");
}

std::filesystem::path CreateTemporaryFile(const char* prefix) {
    // Null is tested first because strchr must not receive it; an empty prefix passes and gives a
    // six-character name.
    if (prefix == nullptr || std::strchr(prefix, '/') != nullptr) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, paramErr);
    }
    const std::string pattern =
        (TemporaryFilesDirectory() / (std::string(prefix) + "XXXXXX")).string();
    // mkstemp overwrites the six X's in place, so it needs a writable, null-terminated copy; the
    // result is read from that copy, not from pattern.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data()); // mode 0600, made here and now
    if (fd < 0) {
        ThrowErrorCodeException(ErrorCodeException::kErrno, errno);
    }
    ::close(fd);
    return std::filesystem::path(name.data());
}

WithTemporaryFile::WithTemporaryFile(const char* prefix)
    : mPath(CreateTemporaryFile(prefix)) {}

WithTemporaryFile::~WithTemporaryFile() {
    // With an error_code, a failed removal is dropped instead of throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove(mPath, ignored);
}

} // namespace Vantrell
