// The stand-in handheld's library (libHotSyncLib.so) as HotSyncHost loads
// it: the HotSync users, the handheld's attachment and fault hooks, and the
// Sync Manager calls that HotSyncHost forwards in Missing Sync mode.
#pragma once

#include <CoreFoundation/CFBase.h>
#include <HotSync/SyncMgr.h>
#include <HotSync/UserMgr.h>

#include <string>

struct HandheldLibrary {
    // Loads the library the program's conduits load too (see Load); false
    // with the reason in the error when it or one of its calls is missing.
    bool Load(std::string& error);

    // Where the library is: $MERROW_HOTSYNC_LIBRARY, else lib/merrow beside
    // the program's bin folder.
    static std::string DefaultPath();

    std::string mPath;
    void* mHandle = nullptr;

    decltype(&::UmGetIDFromName) mGetIDFromName = nullptr;
    decltype(&::UmCopyUserDirectory) mCopyUserDirectory = nullptr;
    decltype(&::HandheldAttach) mAttach = nullptr;
    decltype(&::HandheldFailNthCall) mFailNthCall = nullptr;
    decltype(&::HandheldCrashAtNthCall) mCrashAtNthCall = nullptr;
    decltype(&::HandheldCountedCalls) mCountedCalls = nullptr;

    decltype(&::SyncReadSingleCardInfo) mReadSingleCardInfo = nullptr;
    decltype(&::SyncReadRecordById) mReadRecordById = nullptr;
    decltype(&::SyncReadRecordByIndex) mReadRecordByIndex = nullptr;
    decltype(&::SyncDeleteRec) mDeleteRec = nullptr;
    decltype(&::SyncWriteRec) mWriteRec = nullptr;
    decltype(&::SyncReadDBAppInfoBlock) mReadDBAppInfoBlock = nullptr;
    decltype(&::SyncGetDBRecordCount) mGetDBRecordCount = nullptr;
    decltype(&::SyncCallRemoteModule) mCallRemoteModule = nullptr;
    decltype(&::SyncWriteDBAppInfoBlock) mWriteDBAppInfoBlock = nullptr;
    decltype(&::SyncResetRecordIndex) mResetRecordIndex = nullptr;
    decltype(&::SyncReadNextRecInCategory) mReadNextRecInCategory = nullptr;
    decltype(&::SyncOpenDB) mOpenDB = nullptr;
    decltype(&::SyncCreateDB) mCreateDB = nullptr;
    decltype(&::SyncCloseDB) mCloseDB = nullptr;
    decltype(&::SyncReadDBSortInfoBlock) mReadDBSortInfoBlock = nullptr;
    decltype(&::SyncRegisterConduit) mRegisterConduit = nullptr;
    decltype(&::SyncUnRegisterConduit) mUnRegisterConduit = nullptr;
    decltype(&::SyncGetAPIVersion) mGetAPIVersion = nullptr;
    decltype(&::SyncReadUserID) mReadUserID = nullptr;
    decltype(&::SyncPurgeAllRecs) mPurgeAllRecs = nullptr;
    decltype(&::SyncYieldCycles) mYieldCycles = nullptr;
    decltype(&::SyncWriteDBSortInfoBlock) mWriteDBSortInfoBlock = nullptr;
    decltype(&::SyncReadAppPreference) mReadAppPreference = nullptr;
    decltype(&::SyncReadDBList) mReadDBList = nullptr;
    decltype(&::SyncFindDbByTypeCreator) mFindDbByTypeCreator = nullptr;
    decltype(&::SyncWriteAppPreference) mWriteAppPreference = nullptr;
    decltype(&::LogAddEntry) mLogAddEntry = nullptr;
};
