// Missing Sync's sync manager and log manager, as a conduit plug-in reaches
// them: one method per message of the host's framework, with the same names
// and argument orders, the Palm structures passed by pointer. The host
// implements them; a plug-in finds them by class name (ClassLookup.h) and
// asks each class for its shared instance.
#pragma once

#include <HotSync/SyncMgr.h>

namespace MissingSync {

// The root of the host's objects that cross into a plug-in.
class Object {
public:
    virtual ~Object() = default;

protected:
    Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;
};

// Every method answers 0 or a Sync Manager code (SyncMgr.h).
class SyncManager : public Object {
public:
    virtual SInt32 readSingleCardInfo(CCardInfo* info) = 0;
    virtual SInt32 readRecordById(CRawRecordInfo* record) = 0;
    virtual SInt32 readRecordByIndex(CRawRecordInfo* record) = 0;
    virtual SInt32 deleteRec(CRawRecordInfo* record) = 0;
    virtual SInt32 writeRec(CRawRecordInfo* record) = 0;
    virtual SInt32 readDBAppInfoBlock(UInt8 handle, CDbGenInfo* rInfo) = 0;
    virtual SInt32 getDBRecordCount(UInt8 handle, UInt16* rNumRecs) = 0;
    virtual SInt32 callRemoteModule(CCallModuleParams* params) = 0;
    virtual SInt32 writeDBAppInfoBlock(UInt8 handle, CDbGenInfo* rInfo) = 0;
    virtual SInt32 resetRecordIndex(UInt8 handle) = 0;
    virtual SInt32 readNextRecInCategory(CRawRecordInfo* record) = 0;
    // No card number: the host's handheld has one card.
    virtual SInt32 openDB(const char* name, UInt8* rHandle, UInt8 openMode) = 0;
    virtual SInt32 createDB(CDbCreateDB* create) = 0;
    virtual SInt32 closeDB(UInt8 handle) = 0;
    virtual SInt32 readDBSortInfoBlock(UInt8 handle, CDbGenInfo* rInfo) = 0;
    virtual SInt32 registerConduit(UInt32* conduitHandle) = 0;
    virtual SInt32 unRegisterConduit(UInt32 conduitHandle) = 0;
    virtual SInt32 getAPIVersion(UInt32* major, UInt32* pdwMinor) = 0;
    virtual SInt32 readUserID(CUserIDInfo* info) = 0;
    virtual SInt32 purgeAllRecs(UInt8 handle) = 0;
    virtual SInt32 yieldCycles(UInt16 maxMilliseconds) = 0;
    virtual SInt32 writeDBSortInfoBlock(UInt8 handle, CDbGenInfo* rInfo) = 0;
    virtual SInt32 readAppPreference(CRawPreferenceInfo* preference) = 0;
    virtual SInt32 readDBList(UInt8 card, UInt16 startIx, UInt16 bRam, CDbList* pList,
                              int* rCnt) = 0;
    virtual SInt32 findDbByTypeCreator(SyncFindDbByTypeCreatorParams* params,
                                       SyncDatabaseInfoType* rInfo) = 0;
    virtual SInt32 writeAppPreference(CRawPreferenceInfo* preference) = 0;
};

class LogManager : public Object {
public:
    // Adds the UTF-8 text to the current HotSync user's log.
    virtual SInt32 addEntryToCurrentUser(const char* text, Activity act, UInt16 bTimeStamp) = 0;
};

} // namespace MissingSync
