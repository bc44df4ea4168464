// Vantrell::HotSync::LibraryProtocol: the HotSync user library as the
// program uses it, whether loaded into this process or reached through
// HotSyncBridge.
#pragma once

#include <CoreFoundation/CFBase.h>

#include <cstdint>

namespace Vantrell::HotSync {

// Every operation but IsAvailable answers 0 or an error status, -2804 when
// the library or the call is not there. Results are meaningful only with
// status 0; strings and URLs from the Copy operations belong to the caller.
class LibraryProtocol {
public:
    virtual ~LibraryProtocol() = default;

    virtual bool IsAvailable() = 0;
    virtual std::int32_t GetUserCount(std::uint16_t& count) = 0;
    virtual std::int32_t GetLibVersion(std::uint16_t& first, std::uint16_t& second) = 0;
    virtual std::int32_t GetUserID(std::uint16_t index, std::uint32_t& userID) = 0;
    virtual std::int32_t CopyUserName(std::uint16_t index, CFStringRef& name) = 0;
    virtual std::int32_t CopyUserNameByID(std::uint32_t userID, CFStringRef& name) = 0;
    virtual std::int32_t CopyFilesToInstallFolder(std::uint32_t userID, CFURLRef& folder) = 0;
    virtual std::int32_t CopyUserDirectory(std::uint32_t userID, CFURLRef& folder) = 0;
    virtual std::int32_t GetIDFromName(CFStringRef name, std::uint32_t& userID) = 0;
    virtual std::int32_t GetUserPermSyncPreferences(std::uint32_t userID, std::uint32_t key,
                                                    std::uint16_t& value) = 0;
    virtual std::int32_t SetUserPermSyncPreferences(std::uint32_t userID, std::uint32_t key,
                                                    std::uint16_t value) = 0;
    virtual std::int32_t GetUserTempSyncPreferences(std::uint32_t userID, std::uint32_t key,
                                                    std::uint16_t& value) = 0;
    virtual std::int32_t SetUserTempSyncPreferences(std::uint32_t userID, std::uint32_t key,
                                                    std::uint16_t value) = 0;

protected:
    LibraryProtocol() = default;
    LibraryProtocol(const LibraryProtocol&) = default;
    LibraryProtocol& operator=(const LibraryProtocol&) = default;
};

// The status of a missing library or call, and of a failed exchange with
// HotSyncBridge.
inline constexpr std::int32_t kNoLibraryStatus = -2804;

} // namespace Vantrell::HotSync
