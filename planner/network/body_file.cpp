#include "network/body_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

body_file::~body_file() {
    ::close(mFD);
}

} // namespace http::server
