#include "Engine/MWApplicationPrefs.h"

#include "Platform/ErrorCodeException.h"

#include <CoreFoundation/CFString.h>

#include <cerrno>
#include <cstring>
#include <sys/random.h>

MWApplicationPrefs& MWApplicationPrefs::Get() {
    static MWApplicationPrefs sPrefs;
    return sPrefs;
}

CFStringRef MWApplicationPrefs::GetPreferencesDomain() {
    return CFSTR("com.vantrell.Merrow");
}

MWApplicationPrefs::MWApplicationPrefs()
    : mPreferences(GetPreferencesDomain()) {}

MWApplicationPrefs::~MWApplicationPrefs() {
    mPreferences.Synchronize();
}

bool MWApplicationPrefs::Synchronize() {
    return mPreferences.Synchronize();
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
            ThrowErrorCodeException(ErrorCodeException::kErrno, errno);
        }
        filled += static_cast<std::size_t>(got);
    }
    std::uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}
