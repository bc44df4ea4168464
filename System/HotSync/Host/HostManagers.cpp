/*
 * Answers class lookups by name with two manager objects whose methods pass their arguments on to
 * the calls of one HandheldLibrary. OfferManagerClasses has to run first: it stores the library
 * and the switch that MissingSyncLookUpClass tests before searching its table. A row found there
 * carries a factory, and the factory's first call builds the object over the library stored at
 * that moment. Both objects add to one message counter, which ManagerMessages reports.
 */
#include "HostManagers.h"

#include "HandheldLibrary.h"

#include <MissingSync/ClassLookup.h>
#include <MissingSync/SyncManager.h>

#include <cstring>

namespace {

// Borrowed, and null until OfferManagerClasses runs. The factories dereference it untested,
// relying on the lookup to hand out no class while it is null.
HandheldLibrary* sLibrary = nullptr;
bool sOffered = false;
// A message refused for a null argument is not counted. Nothing resets the number, so repeated
// HotSyncs in one process add up.
unsigned long sMessages = 0;

// The library, counting the message that reaches it.
HandheldLibrary& Counted(HandheldLibrary& library) {
    // Counted before the library call starts, so a call that then fails still counts.
    ++sMessages;
    return library;
}

// Adapts pointer arguments to library calls that take references. Where a pointer is to be
// dereferenced, null is answered with kSyncErrBadArgument here.
class HostSyncManager : public MissingSync::SyncManager {
public:
    explicit HostSyncManager(HandheldLibrary& library)
        : mLibrary(library) {}

    // Only one branch of the conditional is evaluated, so null reaches neither the dereference nor
    // Counted. The other tested methods depend on this too.
    SInt32 readSingleCardInfo(CCardInfo* info) override {
        return info == nullptr ? kSyncErrBadArgument : Counted(mLibrary).mReadSingleCardInfo(*info);
    }
    SInt32 readRecordById(CRawRecordInfo* record) override {
        return record == nullptr ? kSyncErrBadArgument : Counted(mLibrary).mReadRecordById(*record);
    }
    SInt32 readRecordByIndex(CRawRecordInfo* record) override {
        return record == nullptr ? kSyncErrBadArgument
                                 : Counted(mLibrary).mReadRecordByIndex(*record);
    }
    SInt32 deleteRec(CRawRecordInfo* record) override {
        return record == nullptr ? kSyncErrBadArgument : Counted(mLibrary).mDeleteRec(*record);
    }
    SInt32 writeRec(CRawRecordInfo* record) override {
        return record == nullptr ? kSyncErrBadArgument : Counted(mLibrary).mWriteRec(*record);
    }
    SInt32 readDBAppInfoBlock(UInt8 handle, CDbGenInfo* rInfo) override {
        return rInfo == nullptr ? kSyncErrBadArgument
                                : Counted(mLibrary).mReadDBAppInfoBlock(handle, *rInfo);
    }
    SInt32 getDBRecordCount(UInt8 handle, UInt16* rNumRecs) override {
        return rNumRecs == nullptr ? kSyncErrBadArgument
                                   : Counted(mLibrary).mGetDBRecordCount(handle, *rNumRecs);
    }
    // The pointer goes on untested, so the answer to null is left to the library.
    SInt32 callRemoteModule(CCallModuleParams* params) override {
        return Counted(mLibrary).mCallRemoteModule(params);
    }
    SInt32 writeDBAppInfoBlock(UInt8 handle, CDbGenInfo* rInfo) override {
        return rInfo == nullptr ? kSyncErrBadArgument
                                : Counted(mLibrary).mWriteDBAppInfoBlock(handle, *rInfo);
    }
    SInt32 resetRecordIndex(UInt8 handle) override {
        return Counted(mLibrary).mResetRecordIndex(handle);
    }
    SInt32 readNextRecInCategory(CRawRecordInfo* record) override {
        return record == nullptr ? kSyncErrBadArgument
                                 : Counted(mLibrary).mReadNextRecInCategory(*record);
    }
    // The message has no parameter for the library's second argument, so 0 is passed for each
    // open. Only rHandle is tested, not name.
    SInt32 openDB(const char* name, UInt8* rHandle, UInt8 openMode) override {
        return rHandle == nullptr ? kSyncErrBadArgument
                                  : Counted(mLibrary).mOpenDB(name, 0, *rHandle, openMode);
    }
    SInt32 createDB(CDbCreateDB* create) override {
        return create == nullptr ? kSyncErrBadArgument : Counted(mLibrary).mCreateDB(*create);
    }
    SInt32 closeDB(UInt8 handle) override { return Counted(mLibrary).mCloseDB(handle); }
    SInt32 readDBSortInfoBlock(UInt8 handle, CDbGenInfo* rInfo) override {
        return rInfo == nullptr ? kSyncErrBadArgument
                                : Counted(mLibrary).mReadDBSortInfoBlock(handle, *rInfo);
    }
    SInt32 registerConduit(UInt32* conduitHandle) override {
        return conduitHandle == nullptr ? kSyncErrBadArgument
                                        : Counted(mLibrary).mRegisterConduit(*conduitHandle);
    }
    SInt32 unRegisterConduit(UInt32 conduitHandle) override {
        return Counted(mLibrary).mUnRegisterConduit(conduitHandle);
    }
    SInt32 getAPIVersion(UInt32* major, UInt32* pdwMinor) override {
        return Counted(mLibrary).mGetAPIVersion(major, pdwMinor);
    }
    SInt32 readUserID(CUserIDInfo* info) override {
        return info == nullptr ? kSyncErrBadArgument : Counted(mLibrary).mReadUserID(*info);
    }
    SInt32 purgeAllRecs(UInt8 handle) override { return Counted(mLibrary).mPurgeAllRecs(handle); }
    SInt32 yieldCycles(UInt16 maxMilliseconds) override {
        return Counted(mLibrary).mYieldCycles(maxMilliseconds);
    }
    SInt32 writeDBSortInfoBlock(UInt8 handle, CDbGenInfo* rInfo) override {
        return rInfo == nullptr ? kSyncErrBadArgument
                                : Counted(mLibrary).mWriteDBSortInfoBlock(handle, *rInfo);
    }
    SInt32 readAppPreference(CRawPreferenceInfo* preference) override {
        return preference == nullptr ? kSyncErrBadArgument
                                     : Counted(mLibrary).mReadAppPreference(*preference);
    }
    // Only rCnt is dereferenced here and so tested; pList goes on as a pointer, null or not.
    SInt32 readDBList(UInt8 card, UInt16 startIx, UInt16 bRam, CDbList* pList, int* rCnt) override {
        return rCnt == nullptr ? kSyncErrBadArgument
                               : Counted(mLibrary).mReadDBList(card, startIx, bRam, pList, *rCnt);
    }
    SInt32 findDbByTypeCreator(SyncFindDbByTypeCreatorParams* params,
                               SyncDatabaseInfoType* rInfo) override {
        return params == nullptr || rInfo == nullptr
                   ? kSyncErrBadArgument
                   : Counted(mLibrary).mFindDbByTypeCreator(*params, *rInfo);
    }
    SInt32 writeAppPreference(CRawPreferenceInfo* preference) override {
        return preference == nullptr ? kSyncErrBadArgument
                                     : Counted(mLibrary).mWriteAppPreference(*preference);
    }

private:
    // Bound once in the constructor: offering another library later does not redirect an object
    // already built.
    HandheldLibrary& mLibrary;
};

class HostLogManager : public MissingSync::LogManager {
public:
    explicit HostLogManager(HandheldLibrary& library)
        : mLibrary(library) {}

    SInt32 addEntryToCurrentUser(const char* text, Activity act, UInt16 bTimeStamp) override {
        return Counted(mLibrary).mLogAddEntry(text, act, bTimeStamp);
    }

private:
    HandheldLibrary& mLibrary;
};

// Built on the first call and shared by later ones, so sLibrary must be set before that call.
MissingSync::Object* SharedSyncManager() {
    static HostSyncManager sManager(*sLibrary);
    return &sManager;
}

MissingSync::Object* SharedLogManager() {
    static HostLogManager sManager(*sLibrary);
    return &sManager;
}

// Rows hold factory addresses, so a lookup alone builds no manager.
constexpr MissingSync::Class kClasses[] = {
    {"SyncManager", &SharedSyncManager},
    {"LogManager", &SharedLogManager},
};

} // namespace

unsigned long ManagerMessages() {
    return sMessages;
}

// The library is stored even when offer is false; sOffered alone then closes the lookup.
void OfferManagerClasses(HandheldLibrary& library, bool offer) {
    sLibrary = &library;
    sOffered = offer;
}

// Exported from the program (its dynamic list) for the plug-ins to find.
extern "C" const MissingSync::Class* MissingSyncLookUpClass(const char* name) {
    if (!sOffered || name == nullptr || sLibrary == nullptr) {
        return nullptr;
    }
    // Iterating by reference matters: the address returned is that of the table's own row, which
    // lasts as long as the program, not of a loop copy.
    for (const MissingSync::Class& each : kClasses) {
        if (std::strcmp(each.mName, name) == 0) {
            return &each;
        }
    }
    return nullptr;
}
