/*
 * Hands out random 64-bit numbers from a pool that is refilled from getrandom when it runs empty,
 * and writes the preferences domain out on request and at destruction.
 */
#include "Engine/MWApplicationPrefs.h"

#include "Platform/ErrorCodeException.h"

#include <CoreFoundation/CFString.h>

#include <cerrno>
#include <pthread.h>
#include <sys/random.h>

MWApplicationPrefs& MWApplicationPrefs::Get() {
    static MWApplicationPrefs sPrefs;
    return sPrefs;
}

CFStringRef MWApplicationPrefs::GetPreferencesDomain() {
    return CFSTR("com.vantrell.Merrow");
}

MWApplicationPrefs::MWApplicationPrefs()
    : mPreferences(GetPreferencesDomain()) {
    // The child of a fork has a copy of the pool: it draws fresh numbers.
    pthread_atfork(nullptr, nullptr, [] { Get().mRandomAvailable = 0; });
}

MWApplicationPrefs::~MWApplicationPrefs() {
    mPreferences.Synchronize();
}

bool MWApplicationPrefs::Synchronize() {
    return mPreferences.Synchronize();
}

// Runs with mRandomMutex held by GetRandomUInt64. The count is set only once all 512 bytes are in,
// so a throw midway leaves it at 0 and the next draw fills the pool afresh.
void MWApplicationPrefs::FillRandomPool() {
    auto* bytes = reinterpret_cast<unsigned char*>(mRandomPool);
    std::size_t filled = 0;
    while (filled < sizeof mRandomPool) {
        const ssize_t got = getrandom(bytes + filled, sizeof mRandomPool - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowErrorCodeException(ErrorCodeException::kErrno, errno);
        }
        filled += static_cast<std::size_t>(got);
    }
    mRandomAvailable = kRandomPoolSize;
}

std::uint64_t MWApplicationPrefs::GetRandomUInt64() {
    std::lock_guard<std::mutex> lock(mRandomMutex);
    if (mRandomAvailable == 0) {
        FillRandomPool();
    }
    // A full pool has 64 numbers, so the first draw takes index 63 and the last one index 0.
    --mRandomAvailable;
    const std::uint64_t value = mRandomPool[mRandomAvailable];
    // A number handed out is not kept in the process's memory.
    mRandomPool[mRandomAvailable] = 0;
    return value;
}
