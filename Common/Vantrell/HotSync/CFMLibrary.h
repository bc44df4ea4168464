// Vantrell::HotSync::CFMLibrary: the HotSync user library loaded into this
// process as the code fragment "HotSyncLib.PPC".
#pragma once

#include "Vantrell/HotSync/LibraryProtocol.h"

#include <memory>

struct OpaqueCFragConnectionID;

namespace Vantrell::HotSync {

// Each call is looked up in the library once per object, the first time it
// runs, thread-safely. A library that could not be loaded, or a call it does
// not export, answers -2804 and leaves the results untouched.
class CFMLibrary : public LibraryProtocol {
public:
    CFMLibrary();
    ~CFMLibrary() override;
    CFMLibrary(const CFMLibrary&) = delete;
    CFMLibrary& operator=(const CFMLibrary&) = delete;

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
    struct Exports;
    template <typename Function>
    Function* Bind(int which);

    OpaqueCFragConnectionID* mConnection = nullptr;
    std::unique_ptr<Exports> mExports;
};

} // namespace Vantrell::HotSync
