// Vantrell::HotSync::CFMSyncManager: the Sync Manager exported by the code
// fragment "HotSyncLib.PPC", each call bound by name on its first use.
#pragma once

#include "Vantrell/HotSync/SyncManagerProtocol.h"

#include <memory>

// Declared here so that users of this header need not include the CodeFragments header;
// CFragConnectionID is a pointer to this type.
struct OpaqueCFragConnectionID;

namespace Vantrell::HotSync {

// A fragment that could not be loaded, or a call it does not export,
// answers -2804; the other calls work. Binding is thread-safe.
class CFMSyncManager : public SyncManagerProtocol {
public:
    // Connects to the fragment at once, but looks up no export yet.
    CFMSyncManager();
    // Defined in the source file, where Exports is complete, as deleting it through the unique_ptr
    // requires.
    ~CFMSyncManager() override;
    // A copy would hold the same connection, and both destructors would close it.
    CFMSyncManager(const CFMSyncManager&) = delete;
    CFMSyncManager& operator=(const CFMSyncManager&) = delete;

    // Tells only that the fragment was loaded. A single operation may still answer -2804 when its
    // export is not found.
    bool IsAvailable() override { return mConnection != nullptr; }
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
    // The handle is left as it was when the call answers -2804 for a missing export, so check the
    // status before using it.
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
    // Holds the flags and addresses of the slots. It is defined beside the table of names, which
    // sets its size.
    struct Exports;
    // Calls the export of the given slot with the arguments; -2804 when it
    // is missing.
    template <typename Function, typename... Arguments>
    std::int32_t Forward(int which, Arguments&&... arguments);

    // Null when the fragment could not be loaded. It is set only in the constructor and cleared up
    // only in the destructor, so operations read it without a lock.
    OpaqueCFragConnectionID* mConnection = nullptr;
    // Created in the constructor whether or not the fragment loads.
    std::unique_ptr<Exports> mExports;
};

} // namespace Vantrell::HotSync
