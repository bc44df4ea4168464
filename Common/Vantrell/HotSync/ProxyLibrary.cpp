/*
 * Runs the HotSync library in a child process and answers the library's operations by exchanging
 * messages with it over two pipes. The constructor wires streams to the pipes and starts the
 * bridge; each operation then goes through mClient and Checked, which ends the bridge once the
 * exchange has broken. EndBridge is the single way down, shared by Shutdown, the destructor and
 * Checked. Once it has run, mEnded keeps every operation away from the closed pipes, and they
 * answer false or kNoLibraryStatus.
 */
#include "Vantrell/HotSync/ProxyLibrary.h"

#include "Vantrell/HotSync/BridgeClient.h"
#include "Vantrell/HotSync/DescriptorBuffer.h"
#include "Vantrell/HotSync/Wire.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Vantrell::HotSync {

namespace {

// How long a bridge that was asked to quit may take before it is killed.
constexpr int kQuitMilliseconds = 2000;

// The variables that tell the bridge where the user's HotSync users are.
constexpr const char* kPassedVariables[] = {
    "HOME",           "XDG_DATA_HOME",   "XDG_CONFIG_HOME",     "XDG_CACHE_HOME",
    "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "MERROW_HOTSYNC_ROOT",
};

// Whether the child ended within the time, without collecting it.
bool EndsWithin(int processID, int milliseconds) {
    // A process descriptor becomes readable when the process ends, so poll can wait for it with a
    // time limit. It does not collect the child, which leaves the exit status for mBridge.Wait.
    const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, processID, 0));
    if (descriptor == -1) {
        // Without a descriptor the end cannot be observed, so the answer is false and EndBridge
        // kills the child.
        return false;
    }
    pollfd ended{descriptor, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&ended, 1, milliseconds);
    } while (ready == -1 && errno == EINTR);
    ::close(descriptor);
    return ready > 0;
}

} // namespace

// The streams refer to the buffers and the client to the streams, so they are built in that order.
// The reply deadline applies to reading only.
ProxyLibrary::ProxyLibrary(const char* path, std::chrono::milliseconds replyDeadline)
    : mBridge(path) {
    mRequestBuffer = std::make_unique<DescriptorBuffer>(mToBridge.GetWriteEnd(),
                                                        DescriptorBuffer::Direction::kWrite);
    mReplyBuffer = std::make_unique<DescriptorBuffer>(
        mFromBridge.GetReadEnd(), DescriptorBuffer::Direction::kRead, replyDeadline);
    mRequests = std::make_unique<std::ostream>(mRequestBuffer.get());
    mReplies = std::make_unique<std::istream>(mReplyBuffer.get());
    mClient = std::make_unique<BridgeClient>(*mRequests, *mReplies);
    for (const char* name : kPassedVariables) {
        mBridge.AddEnvironment(name, std::getenv(name));
    }
    // The environment and both pipes must be set before Execute starts the child.
    mBridge.SetInput(mToBridge);
    mBridge.SetOutput(mFromBridge);
    mBridge.Execute();
    // This process gives up the pipe ends that the bridge uses. If it kept the reply pipe's write
    // end open, the end of the bridge would not show as end of input.
    mToBridge.CloseOutput();
    mFromBridge.CloseInput();
}

ProxyLibrary::~ProxyLibrary() {
    Shutdown();
}

// May be called more than once: later calls do nothing and return the status already kept.
int ProxyLibrary::Shutdown() {
    EndBridge(true);
    return mStatus;
}

void ProxyLibrary::EndBridge(bool askFirst) {
    if (mEnded) {
        return;
    }
    // Set before anything else, so a later call, such as the destructor's after Shutdown, does not
    // close or wait again.
    mEnded = true;
    // A broken exchange may have stopped in the middle of a message, so no quit request is sent
    // over it.
    if (askFirst && !mClient->IsBroken()) {
        try {
            Wire::PutByte(*mRequests, Wire::kQuit);
            // Without the flush the single byte would stay in the stream's buffer.
            mRequests->flush();
        } catch (...) {
            // The bridge is ended below either way.
        }
    }
    mToBridge.Close();
    mFromBridge.Close();
    const int processID = mBridge.GetProcessID();
    if (processID <= 0) {
        return;
    }
    // After a broken exchange the bridge is killed at once; otherwise it has 2000 ms to leave by
    // itself. The child is not yet collected, so its process ID cannot have passed to another
    // process.
    if (!askFirst || !EndsWithin(processID, kQuitMilliseconds)) {
        ::kill(processID, SIGKILL);
    }
    try {
        mStatus = mBridge.Wait();
    } catch (...) {
        // Nothing is left to wait for.
    }
}

// The argument is evaluated first, so IsBroken already reflects the call just made. The result is
// returned unchanged even when the bridge is ended; later operations then stop at mEnded.
template <typename Result>
Result ProxyLibrary::Checked(Result result) {
    if (mClient->IsBroken()) {
        EndBridge(false);
    }
    return result;
}

// The test of mEnded comes first and skips the exchange, as in the operations below.
bool ProxyLibrary::IsAvailable() {
    return !mEnded && Checked(mClient->IsAvailable());
}

std::int32_t ProxyLibrary::GetUserCount(std::uint16_t& count) {
    return mEnded ? kNoLibraryStatus : Checked(mClient->GetUserCount(count));
}

std::int32_t ProxyLibrary::GetLibVersion(std::uint16_t& first, std::uint16_t& second) {
    return mEnded ? kNoLibraryStatus : Checked(mClient->GetLibVersion(first, second));
}

std::int32_t ProxyLibrary::GetUserID(std::uint16_t index, std::uint32_t& userID) {
    return mEnded ? kNoLibraryStatus : Checked(mClient->GetUserID(index, userID));
}

std::int32_t ProxyLibrary::CopyUserName(std::uint16_t index, CFStringRef& name) {
    return mEnded ? kNoLibraryStatus : Checked(mClient->CopyUserName(index, name));
}

std::int32_t ProxyLibrary::CopyUserNameByID(std::uint32_t userID, CFStringRef& name) {
    return mEnded ? kNoLibraryStatus : Checked(mClient->CopyUserNameByID(userID, name));
}

std::int32_t ProxyLibrary::CopyFilesToInstallFolder(std::uint32_t userID, CFURLRef& folder) {
    return mEnded ? kNoLibraryStatus : Checked(mClient->CopyFilesToInstallFolder(userID, folder));
}

std::int32_t ProxyLibrary::CopyUserDirectory(std::uint32_t userID, CFURLRef& folder) {
    return mEnded ? kNoLibraryStatus : Checked(mClient->CopyUserDirectory(userID, folder));
}

std::int32_t ProxyLibrary::GetIDFromName(CFStringRef name, std::uint32_t& userID) {
    return mEnded ? kNoLibraryStatus : Checked(mClient->GetIDFromName(name, userID));
}

std::int32_t ProxyLibrary::GetUserPermSyncPreferences(std::uint32_t userID, std::uint32_t key,
                                                      std::uint16_t& value) {
    return mEnded ? kNoLibraryStatus
                  : Checked(mClient->GetUserPermSyncPreferences(userID, key, value));
}

std::int32_t ProxyLibrary::SetUserPermSyncPreferences(std::uint32_t userID, std::uint32_t key,
                                                      std::uint16_t value) {
    return mEnded ? kNoLibraryStatus
                  : Checked(mClient->SetUserPermSyncPreferences(userID, key, value));
}

std::int32_t ProxyLibrary::GetUserTempSyncPreferences(std::uint32_t userID, std::uint32_t key,
                                                      std::uint16_t& value) {
    return mEnded ? kNoLibraryStatus
                  : Checked(mClient->GetUserTempSyncPreferences(userID, key, value));
}

std::int32_t ProxyLibrary::SetUserTempSyncPreferences(std::uint32_t userID, std::uint32_t key,
                                                      std::uint16_t value) {
    return mEnded ? kNoLibraryStatus
                  : Checked(mClient->SetUserTempSyncPreferences(userID, key, value));
}

} // namespace Vantrell::HotSync
