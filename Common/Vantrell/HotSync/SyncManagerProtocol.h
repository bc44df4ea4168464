// Vantrell::HotSync::SyncManagerProtocol: the handheld's Sync Manager as the
// conduit uses it, one operation per Sync Manager call, whichever sync
// software hosts the conduit.
#pragma once

#include <HotSync/SyncMgr.h>

#include <cstdint>

namespace Vantrell::HotSync {

// Every operation but IsAvailable answers 0 or a Sync Manager code (0x4000
// range; 0x4003 for what does not exist), or -2804 when the back end cannot
// reach the host. Back ends never throw.
class SyncManagerProtocol {
public:
    virtual ~SyncManagerProtocol() = default;

    virtual bool IsAvailable() = 0;
    virtual std::int32_t SyncReadSingleCardInfo(CCardInfo& info) = 0;
    virtual std::int32_t SyncReadRecordById(CRawRecordInfo& record) = 0;
    virtual std::int32_t SyncReadRecordByIndex(CRawRecordInfo& record) = 0;
    virtual std::int32_t SyncDeleteRec(CRawRecordInfo& record) = 0;
    virtual std::int32_t SyncWriteRec(CRawRecordInfo& record) = 0;
    virtual std::int32_t SyncReadDBAppInfoBlock(unsigned char handle, CDbGenInfo& info) = 0;
    virtual std::int32_t SyncGetDBRecordCount(unsigned char handle, unsigned short& count) = 0;
    virtual std::int32_t SyncCallRemoteModule(CCallModuleParams* params) = 0;
    virtual std::int32_t SyncWriteDBAppInfoBlock(unsigned char handle, CDbGenInfo& info) = 0;
    virtual std::int32_t SyncResetRecordIndex(unsigned char handle) = 0;
    virtual std::int32_t SyncReadNextRecInCategory(CRawRecordInfo& record) = 0;
    virtual std::int32_t SyncOpenDB(const char* name, int card, unsigned char& handle,
                                    unsigned char mode) = 0;
    virtual std::int32_t SyncCreateDB(CDbCreateDB& create) = 0;
    virtual std::int32_t SyncCloseDB(unsigned char handle) = 0;
    virtual std::int32_t SyncReadDBSortInfoBlock(unsigned char handle, CDbGenInfo& info) = 0;
    virtual std::int32_t SyncRegisterConduit(std::uint32_t& conduitHandle) = 0;
    virtual std::int32_t SyncUnRegisterConduit(std::uint32_t conduitHandle) = 0;
    virtual std::int32_t SyncGetAPIVersion(std::uint32_t* major, std::uint32_t* minor) = 0;
    virtual std::int32_t SyncReadUserID(CUserIDInfo& info) = 0;
    virtual std::int32_t SyncPurgeAllRecs(unsigned char handle) = 0;
    virtual std::int32_t SyncYieldCycles(unsigned short maxMilliseconds) = 0;
    virtual std::int32_t SyncWriteDBSortInfoBlock(unsigned char handle, CDbGenInfo& info) = 0;
    virtual std::int32_t SyncReadAppPreference(CRawPreferenceInfo& preference) = 0;
    virtual std::int32_t SyncReadDBList(unsigned char card, unsigned short startIndex,
                                        unsigned short ram, CDbList* list, int& count) = 0;
    virtual std::int32_t SyncFindDbByTypeCreator(SyncFindDbByTypeCreatorParams& params,
                                                 SyncDatabaseInfoType& info) = 0;
    virtual std::int32_t SyncWriteAppPreference(CRawPreferenceInfo& preference) = 0;
    virtual std::int32_t LogAddEntry(const char* text, Activity activity,
                                     unsigned short timestamp) = 0;

protected:
    SyncManagerProtocol() = default;
    SyncManagerProtocol(const SyncManagerProtocol&) = default;
    SyncManagerProtocol& operator=(const SyncManagerProtocol&) = default;
};

// The status of a back end that cannot reach the host, or lacks the call.
inline constexpr std::int32_t kNoSyncManagerStatus = -2804;

} // namespace Vantrell::HotSync
