#include "network/body_file.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace http::server {

std::shared_ptr<const body_file> body_file::open(const std::filesystem::path& path) {
    // Not blocking on a FIFO or a device that a name may lead to.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return nullptr;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::shared_ptr<const body_file>(
        new body_file(fd, static_cast<std::size_t>(status.st_size)));
}

std::shared_ptr<body_file> body_file::temporary(const std::filesystem::path& folder) {
    // Never named, where the file system allows it; else named at random,
    // made here and now, and its name removed at once.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        std::string pattern = (folder / "mwbody-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) {
            ::unlink(name.data());
        }
    }
    if (fd < 0) {
        return nullptr;
    }
    return std::shared_ptr<body_file>(new body_file(fd, 0));
}

body_file::~body_file() {
    ::close(mFD);
}

bool body_file::append(const char* bytes, std::size_t count) {
    while (count != 0) {
        const ssize_t written = ::pwrite(mFD, bytes, count, static_cast<off_t>(mSize));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        const auto done = static_cast<std::size_t>(written);
        bytes += done;
        count -= done;
        mSize += done;
    }
    return true;
}

std::string body_file::head(std::size_t count) const {
    std::string bytes(std::min(count, mSize), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t read =
            ::pread(mFD, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read <= 0) {
            break;
        }
        done += static_cast<std::size_t>(read);
    }
    bytes.resize(done);
    return bytes;
}

bool body_file::copy_to(int fd) const {
    // Copied by the system, the bytes never passing through this process.
    off_t offset = 0;
    while (static_cast<std::size_t>(offset) < mSize) {
        const ssize_t copied =
            ::sendfile(fd, mFD, &offset, mSize - static_cast<std::size_t>(offset));
        if (copied < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (copied == 0) {
            // The file is shorter than it was written: nothing whole to copy.
            errno = EIO;
            return false;
        }
    }
    return true;
}

} // namespace http::server
