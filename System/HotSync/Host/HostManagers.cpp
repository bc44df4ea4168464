#include "HostManagers.h"

#include "HandheldLibrary.h"

#include <MissingSync/ClassLookup.h>
#include <MissingSync/SyncManager.h>

#include <cstring>

namespace {

HandheldLibrary* sLibrary = nullptr;
bool sOffered = false;

class HostSyncManager : public MissingSync::SyncManager {
public:
    explicit HostSyncManager(HandheldLibrary& library)
        : mLibrary(library) {}

    SInt32 readSingleCardInfo(CCardInfo* info) override {
        return info == nullptr ? kSyncErrBadArgument : mLibrary.mReadSingleCardInfo(*info);
    }
    SInt32 readRecordById(CRawRecordInfo* record) override {
        return record == nullptr ? kSyncErrBadArgument : mLibrary.mReadRecordById(*record);
    }
    SInt32 readRecordByIndex(CRawRecordInfo* record) override {
        return record == nullptr ? kSyncErrBadArgument : mLibrary.mReadRecordByIndex(*record);
    }
    SInt32 deleteRec(CRawRecordInfo* record) override {
        return record == nullptr ? kSyncErrBadArgument : mLibrary.mDeleteRec(*record);
    }
    SInt32 writeRec(CRawRecordInfo* record) override {
        return record == nullptr ? kSyncErrBadArgument : mLibrary.mWriteRec(*record);
    }
    SInt32 readDBAppInfoBlock(UInt8 handle, CDbGenInfo* rInfo) override {
        return rInfo == nullptr ? kSyncErrBadArgument
                                : mLibrary.mReadDBAppInfoBlock(handle, *rInfo);
    }
    SInt32 getDBRecordCount(UInt8 handle, UInt16* rNumRecs) override {
        return rNumRecs == nullptr ? kSyncErrBadArgument
                                   : mLibrary.mGetDBRecordCount(handle, *rNumRecs);
    }
    SInt32 callRemoteModule(CCallModuleParams* params) override {
        return mLibrary.mCallRemoteModule(params);
    }
    SInt32 writeDBAppInfoBlock(UInt8 handle, CDbGenInfo* rInfo) override {
        return rInfo == nullptr ? kSyncErrBadArgument
                                : mLibrary.mWriteDBAppInfoBlock(handle, *rInfo);
    }
    SInt32 resetRecordIndex(UInt8 handle) override { return mLibrary.mResetRecordIndex(handle); }
    SInt32 readNextRecInCategory(CRawRecordInfo* record) override {
        return record == nullptr ? kSyncErrBadArgument : mLibrary.mReadNextRecInCategory(*record);
    }
    SInt32 openDB(const char* name, UInt8* rHandle, UInt8 openMode) override {
        return rHandle == nullptr ? kSyncErrBadArgument
                                  : mLibrary.mOpenDB(name, 0, *rHandle, openMode);
    }
    SInt32 createDB(CDbCreateDB* create) override {
        return create == nullptr ? kSyncErrBadArgument : mLibrary.mCreateDB(*create);
    }
    SInt32 closeDB(UInt8 handle) override { return mLibrary.mCloseDB(handle); }
    SInt32 readDBSortInfoBlock(UInt8 handle, CDbGenInfo* rInfo) override {
        return rInfo == nullptr ? kSyncErrBadArgument
                                : mLibrary.mReadDBSortInfoBlock(handle, *rInfo);
    }
    SInt32 registerConduit(UInt32* conduitHandle) override {
        return conduitHandle == nullptr ? kSyncErrBadArgument
                                        : mLibrary.mRegisterConduit(*conduitHandle);
    }
    SInt32 unRegisterConduit(UInt32 conduitHandle) override {
        return mLibrary.mUnRegisterConduit(conduitHandle);
    }
    SInt32 getAPIVersion(UInt32* major, UInt32* pdwMinor) override {
        return mLibrary.mGetAPIVersion(major, pdwMinor);
    }
    SInt32 readUserID(CUserIDInfo* info) override {
        return info == nullptr ? kSyncErrBadArgument : mLibrary.mReadUserID(*info);
    }
    SInt32 purgeAllRecs(UInt8 handle) override { return mLibrary.mPurgeAllRecs(handle); }
    SInt32 yieldCycles(UInt16 maxMilliseconds) override {
        return mLibrary.mYieldCycles(maxMilliseconds);
    }
    SInt32 writeDBSortInfoBlock(UInt8 handle, CDbGenInfo* rInfo) override {
        return rInfo == nullptr ? kSyncErrBadArgument
                                : mLibrary.mWriteDBSortInfoBlock(handle, *rInfo);
    }
    SInt32 readAppPreference(CRawPreferenceInfo* preference) override {
        return preference == nullptr ? kSyncErrBadArgument
                                     : mLibrary.mReadAppPreference(*preference);
    }
    SInt32 readDBList(UInt8 card, UInt16 startIx, UInt16 bRam, CDbList* pList, int* rCnt) override {
        return rCnt == nullptr ? kSyncErrBadArgument
                               : mLibrary.mReadDBList(card, startIx, bRam, pList, *rCnt);
    }
    SInt32 findDbByTypeCreator(SyncFindDbByTypeCreatorParams* params,
                               SyncDatabaseInfoType* rInfo) override {
        return params == nullptr || rInfo == nullptr
                   ? kSyncErrBadArgument
                   : mLibrary.mFindDbByTypeCreator(*params, *rInfo);
    }
    SInt32 writeAppPreference(CRawPreferenceInfo* preference) override {
        return preference == nullptr ? kSyncErrBadArgument
                                     : mLibrary.mWriteAppPreference(*preference);
    }

private:
    HandheldLibrary& mLibrary;
};

class HostLogManager : public MissingSync::LogManager {
public:
    explicit HostLogManager(HandheldLibrary& library)
        : mLibrary(library) {}

    SInt32 addEntryToCurrentUser(const char* text, Activity act, UInt16 bTimeStamp) override {
        return mLibrary.mLogAddEntry(text, act, bTimeStamp);
    }

private:
    HandheldLibrary& mLibrary;
};

MissingSync::Object* SharedSyncManager() {
    static HostSyncManager sManager(*sLibrary);
    return &sManager;
}

MissingSync::Object* SharedLogManager() {
    static HostLogManager sManager(*sLibrary);
    return &sManager;
}

constexpr MissingSync::Class kClasses[] = {
    {"SyncManager", &SharedSyncManager},
    {"LogManager", &SharedLogManager},
};

} // namespace

void OfferManagerClasses(HandheldLibrary& library, bool offer) {
    sLibrary = &library;
    sOffered = offer;
}

// Exported from the program (its dynamic list) for the plug-ins to find.
extern "C" const MissingSync::Class* MissingSyncLookUpClass(const char* name) {
    if (!sOffered || name == nullptr || sLibrary == nullptr) {
        return nullptr;
    }
    for (const MissingSync::Class& each : kClasses) {
        if (std::strcmp(each.mName, name) == 0) {
            return &each;
        }
    }
    return nullptr;
}
