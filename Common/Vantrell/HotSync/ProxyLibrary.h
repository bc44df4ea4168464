// Vantrell::HotSync::ProxyLibrary: the HotSync user library reached through
// the helper program HotSyncBridge, a child process spoken to over two pipes.
#pragma once

#include "Vantrell/HotSync/LibraryProtocol.h"
#include "Vantrell/Pipe.h"
#include "Vantrell/Process.h"

#include <chrono>
#include <iosfwd>
#include <memory>

namespace Vantrell::HotSync {

class BridgeClient;
class DescriptorBuffer;

// Forwards every operation to HotSyncBridge (see BridgeClient). A bridge
// that did not start, died, or answers out of step makes every operation
// answer -2804 (IsAvailable false) from then on; one that does not answer
// within the reply deadline is ended. No bridge outlives the object, and
// every one is waited for.
class ProxyLibrary : public LibraryProtocol {
public:
    // Starts the program at the path with its standard input and output on
    // the pipes, and of this process's environment only HOME, the XDG
    // folders and MERROW_HOTSYNC_ROOT.
    explicit ProxyLibrary(const char* path,
                          std::chrono::milliseconds replyDeadline = std::chrono::seconds(5));
    ~ProxyLibrary() override;
    ProxyLibrary(const ProxyLibrary&) = delete;
    ProxyLibrary& operator=(const ProxyLibrary&) = delete;

    // The bridge's process ID (-1 when it did not start).
    int GetBridgeProcessID() const { return mBridge.GetProcessID(); }
    // Sends the quit command, closes the pipes and waits up to two seconds
    // for the bridge to end, then kills it; answers its wait status (-1 when
    // none started). Afterwards every operation answers -2804. The
    // destructor does this when it has not been done.
    int Shutdown();

    bool IsAvailable() override;
    std::int32_t GetUserCount(std::uint16_t& count) override;
    std::int32_t GetLibVersion(std::uint16_t& first, std::uint16_t& second) override;
    std::int32_t GetUserID(std::uint16_t index, std::uint32_t& userID) override;
    std::int32_t CopyUserName(std::uint16_t index, CFStringRef& name) override;
    std::int32_t CopyUserNameByID(std::uint32_t userID, CFStringRef& name) override;
    std::int32_t CopyFilesToInstallFolder(std::uint32_t userID, CFURLRef& folder) override;
    std::int32_t CopyUserDirectory(std::uint32_t userID, CFURLRef& folder) override;
    std::int32_t GetIDFromName(CFStringRef name, std::uint32_t& userID) override;
    std::int32_t GetUserPermSyncPreferences(std::uint32_t userID, std::uint32_t key,
                                            std::uint16_t& value) override;
    std::int32_t SetUserPermSyncPreferences(std::uint32_t userID, std::uint32_t key,
                                            std::uint16_t value) override;
    std::int32_t GetUserTempSyncPreferences(std::uint32_t userID, std::uint32_t key,
                                            std::uint16_t& value) override;
    std::int32_t SetUserTempSyncPreferences(std::uint32_t userID, std::uint32_t key,
                                            std::uint16_t value) override;

private:
    // Ends a bridge that failed an exchange: it is killed and waited for.
    template <typename Result>
    Result Checked(Result result);
    void EndBridge(bool askFirst);

    Pipe mToBridge;
    Pipe mFromBridge;
    Process mBridge;
    std::unique_ptr<DescriptorBuffer> mRequestBuffer;
    std::unique_ptr<DescriptorBuffer> mReplyBuffer;
    std::unique_ptr<std::ostream> mRequests;
    std::unique_ptr<std::istream> mReplies;
    std::unique_ptr<BridgeClient> mClient;
    bool mEnded = false;
    int mStatus = -1;
};

} // namespace Vantrell::HotSync
