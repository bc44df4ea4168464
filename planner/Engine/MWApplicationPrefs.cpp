#include "Engine/MWApplicationPrefs.h"

#include "Platform/ErrorCodeException.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

MWApplicationPrefs& MWApplicationPrefs::Get() {
    static MWApplicationPrefs sPrefs;
    return sPrefs;
}

std::uint64_t MWApplicationPrefs::GetRandomUInt64() {
    std::lock_guard<std::mutex> lock(mRandomMutex);
    unsigned char bytes[8];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowErrorCodeException(ErrorCodeException::kErrno, errno, __FILE__, __LINE__);
        }
        filled += static_cast<std::size_t>(got);
    }
    std::uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}
