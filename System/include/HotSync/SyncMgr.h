// The HotSync Sync Manager: the calls through which a conduit reaches the
// handheld's databases, records, blocks and preferences, the HotSync log and
// the handheld application. Exported with C linkage by libHotSyncLib.so
// (the code fragment "HotSyncLib.PPC"), which keeps the handheld as a folder
// of Palm database files (see System/HotSync/README.md). The structures hold
// only the members the conduit uses.
#pragma once

#include <CoreServices/Files.h>
#include <MacTypes.h>

// ---- Results: 0 or one of these.

inline constexpr SInt32 kSyncErrUnknown = 0x4001;     // a failure with no code of its own
inline constexpr SInt32 kSyncErrNotFound = 0x4003;    // no such database, block, record, preference
inline constexpr SInt32 kSyncErrNotOpen = 0x4004;     // the handle names no open database
inline constexpr SInt32 kSyncErrAlreadyOpen = 0x4005; // the database is open already
inline constexpr SInt32 kSyncErrExists = 0x4006;      // a database of that name exists
inline constexpr SInt32 kSyncErrReadOnly = 0x4007;    // a ROM database, or opened for reading
inline constexpr SInt32 kSyncErrBadArgument = 0x4008; // a null pointer, a bad name or value
inline constexpr SInt32 kSyncErrCorruptDatabase = 0x4009; // the database's file is not a database
inline constexpr SInt32 kSyncErrTooManyOpen = 0x400A;     // every handle is in use
inline constexpr SInt32 kSyncErrNoHandheld = 0x400B;      // no handheld folder is attached
inline constexpr SInt32 kSyncErrIO = 0x400C; // the handheld's files could not be written
inline constexpr SInt32 kSyncErrBufferTooSmall = 0x4012; // nothing copied
inline constexpr SInt32 kSyncErrUnknownRequest =
    0x4019; // the handheld application has no such call

// ---- Open modes, database flags and record attributes.

inline constexpr UInt8 kSyncModeRead = 0x80;
inline constexpr UInt8 kSyncModeWrite = 0x40;
inline constexpr UInt8 kSyncModeExclusive = 0x20;

inline constexpr UInt16 kSyncDbFlagResource = 0x0001;
inline constexpr UInt16 kSyncDbFlagReadOnly = 0x0002;
inline constexpr UInt16 kSyncDbFlagBackup = 0x0008;

inline constexpr UInt8 kSyncRecordDeleted = 0x80;
inline constexpr UInt8 kSyncRecordDirty = 0x40;
inline constexpr UInt8 kSyncRecordBusy = 0x20;
inline constexpr UInt8 kSyncRecordSecret = 0x10;
inline constexpr UInt8 kSyncRecordArchived = 0x08;

// ---- Log activities: -1 plain text, 22 a warning the user should read.

using Activity = SInt32;
inline constexpr Activity kActivityText = -1;
inline constexpr Activity kActivityWarning = 22;

// ---- Structures.

inline constexpr int kSyncNameLength = 32; // with the terminating NUL

struct CCardInfo {
    UInt8 m_CardNo;
    UInt16 m_RomDbCount;
    UInt16 m_RamDbCount;
    UInt32 m_FreeRam;
};

// One database of the card's directory. Dates are handheld dates: seconds
// since 1904.
struct CDbList {
    UInt16 m_DbFlags;
    UInt32 m_DbType;
    char m_Name[kSyncNameLength];
    UInt32 m_Creator;
    UInt16 m_Version;
    UInt32 m_ModNumber;
    UInt32 m_CreateDate;
    UInt32 m_ModDate;
    UInt32 m_BackupDate;
};

// An application info or sort info block: m_pBytes holds m_TotalBytes;
// m_BytesRead is the block's size.
struct CDbGenInfo {
    UInt32 m_TotalBytes;
    UInt32 m_BytesRead;
    UInt8* m_pBytes;
};

struct CDbCreateDB {
    UInt8 m_FileHandle; // out
    UInt32 m_Creator;
    UInt32 m_Type;
    UInt16 m_Flags;
    UInt8 m_CardNo;
    char m_Name[kSyncNameLength];
    UInt16 m_Version;
};

// A record: m_pBytes holds m_TotalBytes; m_RecSize is the record's size.
// A record ID is 24 bits; 0 in a write asks for a new one, returned here.
struct CRawRecordInfo {
    UInt8 m_FileHandle;
    UInt32 m_RecId;
    UInt16 m_RecIndex;
    UInt8 m_Attribs;
    SInt16 m_CatId;
    UInt32 m_TotalBytes;
    UInt32 m_RecSize;
    UInt8* m_pBytes;
};

// A preference of an application: m_reqBytes is the buffer's size,
// m_retBytes the bytes copied, m_actSize the preference's size; m_backedUp
// chooses the saved (non-zero) or the unsaved preferences.
struct CRawPreferenceInfo {
    UInt16 m_version;
    UInt32 m_creator;
    UInt16 m_prefId;
    UInt16 m_reqBytes;
    UInt16 m_retBytes;
    UInt16 m_actSize;
    Boolean m_backedUp;
    UInt8* m_pBytes;
};

inline constexpr UInt8 kSyncFindOptionGetAttributes = 0x80;
inline constexpr UInt8 kSyncFindOptionGetSize = 0x40;
inline constexpr UInt8 kSyncFindSearchNew = 0x80;
inline constexpr UInt8 kSyncFindSearchLatest = 0x40;

struct SyncFindDbByTypeCreatorParams {
    UInt8 m_bOptFlags;
    UInt8 m_bSrchFlags;
    UInt32 m_dwType;
    UInt32 m_dwCreator;
};

struct SyncDatabaseInfoType {
    CDbList m_BaseInfo;
    UInt32 m_dwNumRecords;
    UInt32 m_dwTotalBytes;
    UInt32 m_dwDataBytes;
    UInt32 m_dwAppBlkSize;
    UInt32 m_dwSortBlkSize;
};

// A call of the handheld application: its creator and type, the action,
// the parameter block, and a result buffer for its answer.
struct CCallModuleParams {
    UInt32 m_dwCreatorID;
    UInt32 m_dwTypeID;
    UInt16 m_wActionCode;
    UInt32 m_dwParamSize;
    const void* m_pParam;
    UInt32 m_dwResultBufSize;
    void* m_pResultBuf;
    UInt32 m_dwResultCode;    // out: the application's own result
    UInt32 m_dwActResultSize; // out: the bytes answered
};

struct CUserIDInfo {
    char m_pName[64];
    UInt32 m_dwUserID;
};

// What the sync software tells a conduit about the HotSync it runs.
struct CSyncProperties {
    SInt32 m_SyncType;
    FSSpec m_UserDirFSSpec; // the HotSync user's folder
};

// What the sync software tells a conduit about a HotSync user when it asks
// for the conduit's action or settings outside a HotSync.
struct CSyncPreference {
    FSSpec m_UserDirFSSpec; // the HotSync user's folder
    SInt32 m_SyncType;
};

// What a HotSync does with a conduit's data.
enum eSyncTypes : SInt32 {
    eSynchronize = 0,
    eSynchronizeSlow = 1,
    eHandheldOverwritesDesktop = 2,
    eDesktopOverwritesHandheld = 3,
    eInstall = 4,
    eBackup = 5,
    eDoNothing = 6,
    eProfileInstall = 7,
};

extern "C" {

SInt32 SyncReadSingleCardInfo(CCardInfo& info);
SInt32 SyncReadRecordById(CRawRecordInfo& record);
SInt32 SyncReadRecordByIndex(CRawRecordInfo& record);
SInt32 SyncDeleteRec(CRawRecordInfo& record);
SInt32 SyncWriteRec(CRawRecordInfo& record);
SInt32 SyncReadDBAppInfoBlock(UInt8 handle, CDbGenInfo& info);
SInt32 SyncGetDBRecordCount(UInt8 handle, UInt16& count);
SInt32 SyncCallRemoteModule(CCallModuleParams* params);
SInt32 SyncWriteDBAppInfoBlock(UInt8 handle, CDbGenInfo& info);
SInt32 SyncResetRecordIndex(UInt8 handle);
SInt32 SyncReadNextRecInCategory(CRawRecordInfo& record);
SInt32 SyncOpenDB(const char* name, int card, UInt8& handle, UInt8 mode);
SInt32 SyncCreateDB(CDbCreateDB& create);
SInt32 SyncCloseDB(UInt8 handle);
SInt32 SyncReadDBSortInfoBlock(UInt8 handle, CDbGenInfo& info);
SInt32 SyncRegisterConduit(UInt32& conduitHandle);
SInt32 SyncUnRegisterConduit(UInt32 conduitHandle);
SInt32 SyncGetAPIVersion(UInt32* major, UInt32* minor);
SInt32 SyncReadUserID(CUserIDInfo& info);
SInt32 SyncPurgeAllRecs(UInt8 handle);
SInt32 SyncYieldCycles(UInt16 maxMilliseconds);
SInt32 SyncWriteDBSortInfoBlock(UInt8 handle, CDbGenInfo& info);
SInt32 SyncReadAppPreference(CRawPreferenceInfo& preference);
SInt32 SyncReadDBList(UInt8 card, UInt16 startIndex, UInt16 ram, CDbList* list, int& count);
SInt32 SyncFindDbByTypeCreator(SyncFindDbByTypeCreatorParams& params, SyncDatabaseInfoType& info);
SInt32 SyncWriteAppPreference(CRawPreferenceInfo& preference);
SInt32 LogAddEntry(const char* text, Activity activity, UInt16 timestamp);

// ---- The stand-in's own calls, outside the Sync Manager.

// Makes the folder the handheld of the calls that follow (its parent is the
// HotSync user's folder, which holds the HotSync log). Closes every open
// database first, without writing it. Null or empty detaches.
SInt32 HandheldAttach(const char* folder);
// From now on, the nth call of the Sync Manager (1 = the next one; every
// call above counts, LogAddEntry too, but SyncYieldCycles, whose number
// depends on how long the HotSync takes) answers kSyncErrUnknown and does
// nothing; 0 turns the hook off. Resets the count.
void HandheldFailNthCall(UInt32 n);
// From now on, the nth call of the Sync Manager ends the process at once
// with the status (_exit: nothing is written or closed), as a lost
// connection that kills the sync software there would; 0 turns it off.
// Resets the count, which both hooks share.
void HandheldCrashAtNthCall(UInt32 n, int status);
// The Sync Manager calls since the last HandheldFailNthCall or
// HandheldCrashAtNthCall.
UInt32 HandheldCountedCalls();
// The SyncYieldCycles calls since the last HandheldFailNthCall or
// HandheldCrashAtNthCall.
UInt32 HandheldYields();

} // extern "C"
