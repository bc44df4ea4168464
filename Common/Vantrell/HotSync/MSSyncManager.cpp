/*
 * Passes the Sync Manager operations on to two objects owned by the host, one for synchronizing
 * and one for logging. The default constructor finds them by class name through SharedInstance,
 * while the other takes them as given. Each operation checks only the object it needs, so logging
 * can work without the sync manager and the other way round, though IsAvailable then answers
 * false. References become pointers on the way, and the host's result is returned as it is.
 */
#include "Vantrell/HotSync/MSSyncManager.h"

#include "Platform/DebugBlock.h"

#include <MissingSync/ClassLookup.h>
#include <MissingSync/SyncManager.h>

namespace Vantrell::HotSync {

namespace {

// The shared instance of the host's class of that name, or null.
MissingSync::Object* SharedInstance(const char* className, const char* missingMessage) {
    // The lookup yields a description of the class, not an instance; the instance comes from its
    // mManager function.
    const MissingSync::Class* found = MissingSync::LookUpClass(className);
    // A class without an mManager function counts as missing too, since there is no way to get its
    // instance. Both cases print the same message.
    if (found == nullptr || found->mManager == nullptr) {
        DebugBlock::Print(missingMessage);
        return nullptr;
    }
    // The object remains the host's, so the caller must not delete it.
    return found->mManager();
}

} // namespace

// The casts are not checked at run time; they rely on the class name matching the type it is cast
// to. The two lookups are independent, so a missing class does not keep the other from being
// found.
MSSyncManager::MSSyncManager()
    // The host's class of each name is that class; its instance is of it.
    : mSyncManager(static_cast<MissingSync::SyncManager*>(
          SharedInstance("SyncManager", "Unable to find Missing Sync SyncManager class")))
    , mLogManager(static_cast<MissingSync::LogManager*>(
          SharedInstance("LogManager", "Unable to find Missing Sync LogManager class"))) {}

// Nothing is looked up or printed here, and the objects must outlive this one, which keeps only
// the pointers.
MSSyncManager::MSSyncManager(MissingSync::SyncManager* syncManager,
                             MissingSync::LogManager* logManager)
    : mSyncManager(syncManager)
    , mLogManager(logManager) {}

// Releases nothing, as both objects belong to the host.
MSSyncManager::~MSSyncManager() = default;

// Stricter than the single operations, which need just one of the two objects.
bool MSSyncManager::IsAvailable() {
    return mSyncManager != nullptr && mLogManager != nullptr;
}

// The pattern of the operations below: the null check comes first, so a missing object gives the
// status without touching the argument, and the address of a reference parameter is passed as the
// pointer the host expects.
std::int32_t MSSyncManager::SyncReadSingleCardInfo(CCardInfo& info) {
    return mSyncManager == nullptr ? kNoSyncManagerStatus : mSyncManager->readSingleCardInfo(&info);
}

std::int32_t MSSyncManager::SyncReadRecordById(CRawRecordInfo& record) {
    return mSyncManager == nullptr ? kNoSyncManagerStatus : mSyncManager->readRecordById(&record);
}

std::int32_t MSSyncManager::SyncReadRecordByIndex(CRawRecordInfo& record) {
    return mSyncManager == nullptr ? kNoSyncManagerStatus
                                   : mSyncManager->readRecordByIndex(&record);
}

std::int32_t MSSyncManager::SyncDeleteRec(CRawRecordInfo& record) {
    return mSyncManager == nullptr ? kNoSyncManagerStatus : mSyncManager->deleteRec(&record);
}

std::int32_t MSSyncManager::SyncWriteRec(CRawRecordInfo& record) {
    return mSyncManager == nullptr ? kNoSyncManagerStatus : mSyncManager->writeRec(&record);
}

std::int32_t MSSyncManager::SyncReadDBAppInfoBlock(unsigned char handle, CDbGenInfo& info) {
    return mSyncManager == nullptr ? kNoSyncManagerStatus
                                   : mSyncManager->readDBAppInfoBlock(handle, &info);
}

// The host writes the count through the pointer. With the missing status it keeps its old value,
// so it means nothing unless the status is checked.
std::int32_t MSSyncManager::SyncGetDBRecordCount(unsigned char handle, unsigned short& count) {
    return mSyncManager == nullptr ? kNoSyncManagerStatus
                                   : mSyncManager->getDBRecordCount(handle, &count);
}

// The parameter is already a pointer and is passed on without a null check.
std::int32_t MSSyncManager::SyncCallRemoteModule(CCallModuleParams* params) {
    return mSyncManager == nullptr ? kNoSyncManagerStatus : mSyncManager->callRemoteModule(params);
}

std::int32_t MSSyncManager::SyncWriteDBAppInfoBlock(unsigned char handle, CDbGenInfo& info) {
    return mSyncManager == nullptr ? kNoSyncManagerStatus
                                   : mSyncManager->writeDBAppInfoBlock(handle, &info);
}

std::int32_t MSSyncManager::SyncResetRecordIndex(unsigned char handle) {
    return mSyncManager == nullptr ? kNoSyncManagerStatus : mSyncManager->resetRecordIndex(handle);
}

std::int32_t MSSyncManager::SyncReadNextRecInCategory(CRawRecordInfo& record) {
    return mSyncManager == nullptr ? kNoSyncManagerStatus
                                   : mSyncManager->readNextRecInCategory(&record);
}

// The host's openDB has no card parameter, so the card is dropped and any value gives the same
// call. The handle also moves ahead of the mode as a pointer.
std::int32_t MSSyncManager::SyncOpenDB(const char* name, int /*card*/, unsigned char& handle,
                                       unsigned char mode) {
    return mSyncManager == nullptr ? kNoSyncManagerStatus
                                   : mSyncManager->openDB(name, &handle, mode);
}

std::int32_t MSSyncManager::SyncCreateDB(CDbCreateDB& create) {
    return mSyncManager == nullptr ? kNoSyncManagerStatus : mSyncManager->createDB(&create);
}

std::int32_t MSSyncManager::SyncCloseDB(unsigned char handle) {
    return mSyncManager == nullptr ? kNoSyncManagerStatus : mSyncManager->closeDB(handle);
}

std::int32_t MSSyncManager::SyncReadDBSortInfoBlock(unsigned char handle, CDbGenInfo& info) {
    return mSyncManager == nullptr ? kNoSyncManagerStatus
                                   : mSyncManager->readDBSortInfoBlock(handle, &info);
}

// The host stores the new handle through the pointer; the caller keeps it for
// SyncUnRegisterConduit, which takes it by value.
std::int32_t MSSyncManager::SyncRegisterConduit(std::uint32_t& conduitHandle) {
    return mSyncManager == nullptr ? kNoSyncManagerStatus
                                   : mSyncManager->registerConduit(&conduitHandle);
}

std::int32_t MSSyncManager::SyncUnRegisterConduit(std::uint32_t conduitHandle) {
    return mSyncManager == nullptr ? kNoSyncManagerStatus
                                   : mSyncManager->unRegisterConduit(conduitHandle);
}

// Both pointers are the caller's and go to the host unchecked.
std::int32_t MSSyncManager::SyncGetAPIVersion(std::uint32_t* major, std::uint32_t* minor) {
    return mSyncManager == nullptr ? kNoSyncManagerStatus
                                   : mSyncManager->getAPIVersion(major, minor);
}

std::int32_t MSSyncManager::SyncReadUserID(CUserIDInfo& info) {
    return mSyncManager == nullptr ? kNoSyncManagerStatus : mSyncManager->readUserID(&info);
}

std::int32_t MSSyncManager::SyncPurgeAllRecs(unsigned char handle) {
    return mSyncManager == nullptr ? kNoSyncManagerStatus : mSyncManager->purgeAllRecs(handle);
}

std::int32_t MSSyncManager::SyncYieldCycles(unsigned short maxMilliseconds) {
    return mSyncManager == nullptr ? kNoSyncManagerStatus
                                   : mSyncManager->yieldCycles(maxMilliseconds);
}

std::int32_t MSSyncManager::SyncWriteDBSortInfoBlock(unsigned char handle, CDbGenInfo& info) {
    return mSyncManager == nullptr ? kNoSyncManagerStatus
                                   : mSyncManager->writeDBSortInfoBlock(handle, &info);
}

std::int32_t MSSyncManager::SyncReadAppPreference(CRawPreferenceInfo& preference) {
    return mSyncManager == nullptr ? kNoSyncManagerStatus
                                   : mSyncManager->readAppPreference(&preference);
}

// Unlike SyncOpenDB, this call does pass the card on. The list is the caller's storage, and the
// count is handed over by address.
std::int32_t MSSyncManager::SyncReadDBList(unsigned char card, unsigned short startIndex,
                                           unsigned short ram, CDbList* list, int& count) {
    return mSyncManager == nullptr ? kNoSyncManagerStatus
                                   : mSyncManager->readDBList(card, startIndex, ram, list, &count);
}

// Both structures are passed by address, the search parameters first and the result second.
std::int32_t MSSyncManager::SyncFindDbByTypeCreator(SyncFindDbByTypeCreatorParams& params,
                                                    SyncDatabaseInfoType& info) {
    return mSyncManager == nullptr ? kNoSyncManagerStatus
                                   : mSyncManager->findDbByTypeCreator(&params, &info);
}

std::int32_t MSSyncManager::SyncWriteAppPreference(CRawPreferenceInfo& preference) {
    return mSyncManager == nullptr ? kNoSyncManagerStatus
                                   : mSyncManager->writeAppPreference(&preference);
}

// The only operation that uses mLogManager; it does not depend on mSyncManager.
std::int32_t MSSyncManager::LogAddEntry(const char* text, Activity activity,
                                        unsigned short timestamp) {
    // Checked before the text, so without a log manager the entry is dropped and the caller learns
    // it from the status.
    if (mLogManager == nullptr) {
        return kNoSyncManagerStatus;
    }
    // A null text is logged as an empty line.
    return mLogManager->addEntryToCurrentUser(text == nullptr ? "" : text, activity, timestamp);
}

} // namespace Vantrell::HotSync
