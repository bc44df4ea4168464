// Vantrell::HotSync::BridgeClient: the client side of the pipe protocol, over
// any pair of streams (HotSyncBridge's pipes, or bytes in memory).
#pragma once

#include "Vantrell/HotSync/LibraryProtocol.h"

#include <functional>
#include <iosfwd>

namespace Vantrell::HotSync {

// Sends each operation as a request and reads its whole reply. A failed
// exchange (a write or flush fails, the replies end or stall, a field is
// longer than the protocol allows) leaves the streams out of step: the
// client is broken from then on and every operation answers -2804 without
// touching the streams. Results are set only with status 0; an empty name
// or URL with status 0 means none and leaves the result as it was.
class BridgeClient : public LibraryProtocol {
public:
    BridgeClient(std::ostream& requests, std::istream& replies);
    ~BridgeClient() override;
    BridgeClient(const BridgeClient&) = delete;
    BridgeClient& operator=(const BridgeClient&) = delete;

    bool IsBroken() const { return mBroken; }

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
    // Writes the request, flushes, reads the status and then the results;
    // -2804 (and broken) when any step fails.
    std::int32_t Exchange(const std::function<void(std::ostream&)>& request,
                          const std::function<bool(std::istream&)>& results);
    std::int32_t GetPreference(std::uint8_t command, std::uint32_t userID, std::uint32_t key,
                               std::uint16_t& value);
    std::int32_t SetPreference(std::uint8_t command, std::uint32_t userID, std::uint32_t key,
                               std::uint16_t value);
    std::int32_t CopyName(std::uint8_t command, std::uint32_t argument, bool argumentIsIndex,
                          CFStringRef& name);
    std::int32_t CopyFolder(std::uint8_t command, std::uint32_t userID, CFURLRef& folder);

    std::ostream& mRequests;
    std::istream& mReplies;
    bool mBroken = false;
};

} // namespace Vantrell::HotSync
