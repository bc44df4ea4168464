/*
 * Reaches a Sync Manager exported by a shared code fragment, looking up an export by name the
 * first time its operation is called. The constructor opens the connection, and each operation
 * then hands Forward its slot number, the exact function type and its arguments. Forward binds the
 * slot once, keeps the address in Exports and calls through it. The slot number is the only tie
 * between an operation and its name in kExportNames, so the table and the numbers must change
 * together. Without a connection or an address, the operation answers kNoSyncManagerStatus and
 * leaves its arguments untouched.
 */
#include "Vantrell/HotSync/CFMSyncManager.h"

#include "Vantrell/CFMFunction.h"

#include <CoreServices/CodeFragments.h>

#include <array>
#include <mutex>
#include <string_view>
#include <utility>

namespace Vantrell::HotSync {

namespace {

// The exports, named exactly as the operations, in the order of the slots.
constexpr std::array<std::string_view, 27> kExportNames = {"SyncReadSingleCardInfo",
                                                           "SyncReadRecordById",
                                                           "SyncReadRecordByIndex",
                                                           "SyncDeleteRec",
                                                           "SyncWriteRec",
                                                           "SyncReadDBAppInfoBlock",
                                                           "SyncGetDBRecordCount",
                                                           "SyncCallRemoteModule",
                                                           "SyncWriteDBAppInfoBlock",
                                                           "SyncResetRecordIndex",
                                                           "SyncReadNextRecInCategory",
                                                           "SyncOpenDB",
                                                           "SyncCreateDB",
                                                           "SyncCloseDB",
                                                           "SyncReadDBSortInfoBlock",
                                                           "SyncRegisterConduit",
                                                           "SyncUnRegisterConduit",
                                                           "SyncGetAPIVersion",
                                                           "SyncReadUserID",
                                                           "SyncPurgeAllRecs",
                                                           "SyncYieldCycles",
                                                           "SyncWriteDBSortInfoBlock",
                                                           "SyncReadAppPreference",
                                                           "SyncReadDBList",
                                                           "SyncFindDbByTypeCreator",
                                                           "SyncWriteAppPreference",
                                                           "LogAddEntry"};

} // namespace

// The binding state of the slots, indexed like kExportNames. Both arrays take their size from that
// table, so a new name at its end gets its flag and address without further change.
struct CFMSyncManager::Exports {
    // One flag for each slot, so binding one export neither blocks nor marks another.
    std::array<std::once_flag, kExportNames.size()> mBound;
    // Null stands both for a slot not yet bound and for one whose lookup found nothing; only the
    // flag tells them apart.
    std::array<void*, kExportNames.size()> mAddresses{};
};

// A failed load is not reported here: the object is still built, with mConnection null, and every
// operation then answers the missing status.
CFMSyncManager::CFMSyncManager()
    : mExports(std::make_unique<Exports>()) {
    CFragConnectionID connection = nullptr;
    Ptr main = nullptr;
    Str255 errorName;
    // The library name is a Pascal string, whose first byte is its length: octal 016 is 14, the
    // number of characters in "HotSyncLib.PPC". Both must change together.
    if (GetSharedLibrary(reinterpret_cast<ConstStr255Param>("\016HotSyncLib.PPC"),
                         kPowerPCCFragArch, kReferenceCFrag, &connection, &main,
                         errorName) == noErr) {
        // The connection is stored only on noErr, so a non-null mConnection means the fragment is
        // loaded and must be closed later.
        mConnection = connection;
    }
}

// The bound addresses point into the fragment, so no operation may still be running when the
// connection closes.
CFMSyncManager::~CFMSyncManager() {
    if (mConnection != nullptr) {
        CloseConnection(&mConnection);
    }
}

// Function has to be written out by each caller, because the address is kept as void* and carries
// no type. The compiler cannot check it against the export; a wrong parameter type or slot would
// still compile.
template <typename Function, typename... Arguments>
std::int32_t CFMSyncManager::Forward(int which, Arguments&&... arguments) {
    if (mConnection == nullptr) {
        return kNoSyncManagerStatus;
    }
    // The first caller of a slot does the lookup while others for the same slot wait, and they
    // then see the stored address. A lookup that finds nothing also counts as done and is not
    // repeated; one that throws leaves the flag unset, so the next call tries again.
    std::call_once(mExports->mBound[which], [&] {
        // The binder takes the name as a Pascal string.
        const std::string_view name = kExportNames[which];
        Str255 pascal;
        // For "SyncOpenDB" this byte is 10 and the characters fill pascal[1] to pascal[10]. No
        // terminating zero is written, since the length byte ends the string.
        pascal[0] = static_cast<unsigned char>(name.size());
        name.copy(reinterpret_cast<char*>(pascal + 1), name.size());
        // Only the address outlives this statement; the CFMFunction object is a temporary.
        mExports->mAddresses[which] = CFMFunction(mConnection, pascal).GetFunction();
    });
    void* address = mExports->mAddresses[which];
    if (address == nullptr) {
        return kNoSyncManagerStatus;
    }
    // Forwarding keeps references as references, so an export that fills in a record or a count
    // writes to the caller's own variable.
    return reinterpret_cast<Function*>(address)(std::forward<Arguments>(arguments)...);
}

std::int32_t CFMSyncManager::SyncReadSingleCardInfo(CCardInfo& info) {
    return Forward<std::int32_t(CCardInfo&)>(0, info);
}

std::int32_t CFMSyncManager::SyncReadRecordById(CRawRecordInfo& record) {
    return Forward<std::int32_t(CRawRecordInfo&)>(1, record);
}

// The slots 1 to 4 and 10 share one function type, so a swapped number among them would compile
// and quietly call another export.
std::int32_t CFMSyncManager::SyncReadRecordByIndex(CRawRecordInfo& record) {
    return Forward<std::int32_t(CRawRecordInfo&)>(2, record);
}

std::int32_t CFMSyncManager::SyncDeleteRec(CRawRecordInfo& record) {
    return Forward<std::int32_t(CRawRecordInfo&)>(3, record);
}

std::int32_t CFMSyncManager::SyncWriteRec(CRawRecordInfo& record) {
    return Forward<std::int32_t(CRawRecordInfo&)>(4, record);
}

// Same function type as the slots 8, 14 and 21: only the number selects reading or writing, and
// the application or the sort block.
std::int32_t CFMSyncManager::SyncReadDBAppInfoBlock(unsigned char handle, CDbGenInfo& info) {
    return Forward<std::int32_t(unsigned char, CDbGenInfo&)>(5, handle, info);
}

std::int32_t CFMSyncManager::SyncGetDBRecordCount(unsigned char handle, unsigned short& count) {
    return Forward<std::int32_t(unsigned char, unsigned short&)>(6, handle, count);
}

std::int32_t CFMSyncManager::SyncCallRemoteModule(CCallModuleParams* params) {
    return Forward<std::int32_t(CCallModuleParams*)>(7, params);
}

std::int32_t CFMSyncManager::SyncWriteDBAppInfoBlock(unsigned char handle, CDbGenInfo& info) {
    return Forward<std::int32_t(unsigned char, CDbGenInfo&)>(8, handle, info);
}

std::int32_t CFMSyncManager::SyncResetRecordIndex(unsigned char handle) {
    return Forward<std::int32_t(unsigned char)>(9, handle);
}

std::int32_t CFMSyncManager::SyncReadNextRecInCategory(CRawRecordInfo& record) {
    return Forward<std::int32_t(CRawRecordInfo&)>(10, record);
}

// All four arguments reach the export, card included; handle is passed by reference for the export
// to fill in.
std::int32_t CFMSyncManager::SyncOpenDB(const char* name, int card, unsigned char& handle,
                                        unsigned char mode) {
    return Forward<std::int32_t(const char*, int, unsigned char&, unsigned char)>(11, name, card,
                                                                                  handle, mode);
}

std::int32_t CFMSyncManager::SyncCreateDB(CDbCreateDB& create) {
    return Forward<std::int32_t(CDbCreateDB&)>(12, create);
}

std::int32_t CFMSyncManager::SyncCloseDB(unsigned char handle) {
    return Forward<std::int32_t(unsigned char)>(13, handle);
}

std::int32_t CFMSyncManager::SyncReadDBSortInfoBlock(unsigned char handle, CDbGenInfo& info) {
    return Forward<std::int32_t(unsigned char, CDbGenInfo&)>(14, handle, info);
}

std::int32_t CFMSyncManager::SyncRegisterConduit(std::uint32_t& conduitHandle) {
    return Forward<std::int32_t(std::uint32_t&)>(15, conduitHandle);
}

// Takes the handle by value, where SyncRegisterConduit takes it by reference to receive it.
std::int32_t CFMSyncManager::SyncUnRegisterConduit(std::uint32_t conduitHandle) {
    return Forward<std::int32_t(std::uint32_t)>(16, conduitHandle);
}

// The pointers go to the export as given, without a null check here.
std::int32_t CFMSyncManager::SyncGetAPIVersion(std::uint32_t* major, std::uint32_t* minor) {
    return Forward<std::int32_t(std::uint32_t*, std::uint32_t*)>(17, major, minor);
}

std::int32_t CFMSyncManager::SyncReadUserID(CUserIDInfo& info) {
    return Forward<std::int32_t(CUserIDInfo&)>(18, info);
}

std::int32_t CFMSyncManager::SyncPurgeAllRecs(unsigned char handle) {
    return Forward<std::int32_t(unsigned char)>(19, handle);
}

std::int32_t CFMSyncManager::SyncYieldCycles(unsigned short maxMilliseconds) {
    return Forward<std::int32_t(unsigned short)>(20, maxMilliseconds);
}

std::int32_t CFMSyncManager::SyncWriteDBSortInfoBlock(unsigned char handle, CDbGenInfo& info) {
    return Forward<std::int32_t(unsigned char, CDbGenInfo&)>(21, handle, info);
}

std::int32_t CFMSyncManager::SyncReadAppPreference(CRawPreferenceInfo& preference) {
    return Forward<std::int32_t(CRawPreferenceInfo&)>(22, preference);
}

// The arguments keep their declared widths: an 8-bit card, two 16-bit values, then the list
// pointer and the count by reference. The function type given to Forward must repeat them exactly.
std::int32_t CFMSyncManager::SyncReadDBList(unsigned char card, unsigned short startIndex,
                                            unsigned short ram, CDbList* list, int& count) {
    return Forward<std::int32_t(unsigned char, unsigned short, unsigned short, CDbList*, int&)>(
        23, card, startIndex, ram, list, count);
}

std::int32_t CFMSyncManager::SyncFindDbByTypeCreator(SyncFindDbByTypeCreatorParams& params,
                                                     SyncDatabaseInfoType& info) {
    return Forward<std::int32_t(SyncFindDbByTypeCreatorParams&, SyncDatabaseInfoType&)>(24, params,
                                                                                        info);
}

std::int32_t CFMSyncManager::SyncWriteAppPreference(CRawPreferenceInfo& preference) {
    return Forward<std::int32_t(CRawPreferenceInfo&)>(25, preference);
}

// Logging goes through the same fragment and uses the last slot, 26 of the 27 counted from 0. A
// null text is passed on as it is.
std::int32_t CFMSyncManager::LogAddEntry(const char* text, Activity activity,
                                         unsigned short timestamp) {
    return Forward<std::int32_t(const char*, Activity, unsigned short)>(26, text, activity,
                                                                        timestamp);
}

} // namespace Vantrell::HotSync
