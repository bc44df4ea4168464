// Vantrell::HotSync::MSSyncManager: the Sync Manager reached through Missing
// Sync's sync manager and log manager objects, the host's shared instances
// of its classes "SyncManager" and "LogManager".
#pragma once

#include "Vantrell/HotSync/SyncManagerProtocol.h"

namespace MissingSync {
class SyncManager;
class LogManager;
} // namespace MissingSync

namespace Vantrell::HotSync {

// Each operation is sent to the host's object unchanged and answers its
// result; an operation whose object the host lacks answers -2804. The
// objects belong to the host.
class MSSyncManager : public SyncManagerProtocol {
public:
    // Looks both classes up by name; a missing one is written to the debug
    // output and leaves its object null.
    MSSyncManager();
    // Over given objects (either may be null).
    MSSyncManager(MissingSync::SyncManager* syncManager, MissingSync::LogManager* logManager);
    ~MSSyncManager() override;
    MSSyncManager(const MSSyncManager&) = delete;
    MSSyncManager& operator=(const MSSyncManager&) = delete;

    // True only when the host offers both objects.
    bool IsAvailable() override;
    std::int32_t SyncReadSingleCardInfo(CCardInfo& info) override;
    std::int32_t SyncReadRecordById(CRawRecordInfo& record) override;
    std::int32_t SyncReadRecordByIndex(CRawRecordInfo& record) override;
    std::int32_t SyncDeleteRec(CRawRecordInfo& record) override;
    std::int32_t SyncWriteRec(CRawRecordInfo& record) override;
    std::int32_t SyncReadDBAppInfoBlock(unsigned char handle, CDbGenInfo& info) override;
    std::int32_t SyncGetDBRecordCount(unsigned char handle, unsigned short& count) override;
    std::int32_t SyncCallRemoteModule(CCallModuleParams* params) override;
    std::int32_t SyncWriteDBAppInfoBlock(unsigned char handle, CDbGenInfo& info) override;
    std::int32_t SyncResetRecordIndex(unsigned char handle) override;
    std::int32_t SyncReadNextRecInCategory(CRawRecordInfo& record) override;
    std::int32_t SyncOpenDB(const char* name, int card, unsigned char& handle,
                            unsigned char mode) override;
    std::int32_t SyncCreateDB(CDbCreateDB& create) override;
    std::int32_t SyncCloseDB(unsigned char handle) override;
    std::int32_t SyncReadDBSortInfoBlock(unsigned char handle, CDbGenInfo& info) override;
    std::int32_t SyncRegisterConduit(std::uint32_t& conduitHandle) override;
    std::int32_t SyncUnRegisterConduit(std::uint32_t conduitHandle) override;
    std::int32_t SyncGetAPIVersion(std::uint32_t* major, std::uint32_t* minor) override;
    std::int32_t SyncReadUserID(CUserIDInfo& info) override;
    std::int32_t SyncPurgeAllRecs(unsigned char handle) override;
    std::int32_t SyncYieldCycles(unsigned short maxMilliseconds) override;
    std::int32_t SyncWriteDBSortInfoBlock(unsigned char handle, CDbGenInfo& info) override;
    std::int32_t SyncReadAppPreference(CRawPreferenceInfo& preference) override;
    std::int32_t SyncReadDBList(unsigned char card, unsigned short startIndex, unsigned short ram,
                                CDbList* list, int& count) override;
    std::int32_t SyncFindDbByTypeCreator(SyncFindDbByTypeCreatorParams& params,
                                         SyncDatabaseInfoType& info) override;
    std::int32_t SyncWriteAppPreference(CRawPreferenceInfo& preference) override;
    std::int32_t LogAddEntry(const char* text, Activity activity,
                             unsigned short timestamp) override;

private:
    MissingSync::SyncManager* mSyncManager;
    MissingSync::LogManager* mLogManager;
};

} // namespace Vantrell::HotSync
