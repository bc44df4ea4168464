/*
 * Both readers use pread with offsets of their own, so the descriptor's file position stays put
 * and each call starts again at byte 0.
 */
#include "storage/RegularFile.h"

#include "storage/PrivateTemporaryFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Vantrell::Merrow {

RegularFile::RegularFile(const std::filesystem::path& path) {
    // O_NOCTTY keeps a terminal at the path from becoming the process's controlling one, and
    // O_CLOEXEC keeps the descriptor out of programs the process starts.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        return;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return;
    }
    mDescriptor = descriptor;
}

RegularFile::~RegularFile() {
    if (mDescriptor >= 0) {
        ::close(mDescriptor);
    }
}

std::size_t RegularFile::ReadStart(unsigned char* buffer, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
        // A read may give less than asked: with a size of 16 and 10 bytes got, the next round asks
        // for 6 at offset 10.
        const ssize_t count =
            ::pread(mDescriptor, buffer + done, size - done, static_cast<off_t>(done));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // End of file and a failed read both stop here, keeping the bytes already read.
        if (count <= 0) {
            break;
        }
        done += static_cast<std::size_t>(count);
    }
    return done;
}

bool RegularFile::CopyTo(PrivateTemporaryFile& file) const {
    std::vector<char> buffer(1 << 16);
    for (off_t offset = 0;;) {
        const ssize_t count = ::pread(mDescriptor, buffer.data(), buffer.size(), offset);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return false;
        }
        if (count == 0) {
            return true;
        }
        if (!file.Write(buffer.data(), static_cast<std::size_t>(count))) {
            return false;
        }
        offset += count;
    }
}

} // namespace Vantrell::Merrow
