/*
 * Calls the library's functions directly through addresses found by name. The constructor opens
 * the connection; each operation asks Bind for its function and calls it, and Bind looks the name
 * up on first use and remembers the result. Export is the common index into the names, the once
 * flags and the addresses. The addresses are good only while the connection is open, so no call
 * may run during or after destruction.
 */
#include "Vantrell/HotSync/CFMLibrary.h"

#include "Vantrell/CFMFunction.h"

#include <CoreFoundation/CFString.h>
#include <CoreServices/CodeFragments.h>
#include <CoreServices/Files.h>

#include <array>
#include <mutex>

namespace Vantrell::HotSync {

namespace {

// The library's calls, in the order of the table below.
enum Export {
    // Each value is an index into kExportNames, so a new call needs a value and a name at the same
    // position; a mismatch would call a function through the wrong signature.
    kUserCount,
    kLibVersion,
    kUserID,
    kUserName,
    kUserNameByID,
    kFilesToInstall,
    kUserDirectory,
    kIDFromName,
    kGetPermanent,
    kSetPermanent,
    kGetTemporary,
    kSetTemporary,
    // Twelve, the number of calls above; it sizes the three arrays and so must stay last.
    kExportCount
};

// Pascal strings: a length byte, then the name.
constexpr std::array<const char*, kExportCount> kExportNames = {
    "\016UmGetUserCount",
    "\017UmGetLibVersion",
    "\013UmGetUserID",
    "\015UmGetUserName",
    "\021UmGetUserNameByID",
    "\035UmGetFilesToInstallFolderSpec",
    "\023UmCopyUserDirectory",
    "\017UmGetIDFromName",
    "\034UmGetUserPermSyncPreferences",
    "\034UmSetUserPermSyncPreferences",
    "\034UmGetUserTempSyncPreferences",
    "\034UmSetUserTempSyncPreferences",
};

using GetCountFunction = OSStatus(UInt16*);
using GetVersionFunction = OSStatus(UInt16*, UInt16*);
using GetIDFunction = OSStatus(UInt16, UInt32*);
using GetNameFunction = OSStatus(UInt16, CFStringRef*);
using GetNameByIDFunction = OSStatus(UInt32, CFStringRef*);
using GetSpecFunction = OSStatus(UInt32, FSSpec*);
using CopyFolderFunction = OSStatus(UInt32, CFURLRef*);
using IDFromNameFunction = OSStatus(CFStringRef, UInt32*);
using GetPreferenceFunction = OSStatus(UInt32, UInt32, UInt16*);
using SetPreferenceFunction = OSStatus(UInt32, UInt32, UInt16);

} // namespace

struct CFMLibrary::Exports {
    // Each flag guards the address at the same index. Once the lookup has run, a null address
    // means that the library lacks the export.
    std::array<std::once_flag, kExportCount> mBound;
    std::array<void*, kExportCount> mAddresses{};
};

CFMLibrary::CFMLibrary()
    : mExports(std::make_unique<Exports>()) {
    CFragConnectionID connection = nullptr;
    Ptr main = nullptr;
    Str255 errorName;
    // The length byte is written in octal: \016 is 14, the length of HotSyncLib.PPC. It has to
    // change with the name.
    if (GetSharedLibrary(reinterpret_cast<ConstStr255Param>("\016HotSyncLib.PPC"),
                         kPowerPCCFragArch, kReferenceCFrag, &connection, &main,
                         errorName) == noErr) {
        // Stored only on success, so a null mConnection is the sign of a failed load that the
        // other methods test.
        mConnection = connection;
    }
}

CFMLibrary::~CFMLibrary() {
    if (mConnection != nullptr) {
        CloseConnection(&mConnection);
    }
}

// Function has to be the signature of the export that which selects; the cast checks nothing.
template <typename Function>
Function* CFMLibrary::Bind(int which) {
    if (mConnection == nullptr) {
        return nullptr;
    }
    // Concurrent first callers wait here for a single lookup. A null result is kept too, so a
    // missing export is not searched for again.
    std::call_once(mExports->mBound[which], [&] {
        mExports->mAddresses[which] =
            CFMFunction(mConnection, reinterpret_cast<ConstStr255Param>(kExportNames[which]))
                .GetFunction();
    });
    return reinterpret_cast<Function*>(mExports->mAddresses[which]);
}

bool CFMLibrary::IsAvailable() {
    // Tells only that the fragment loaded; a single operation can still answer -2804 when its
    // export is missing.
    return mConnection != nullptr;
}

std::int32_t CFMLibrary::GetUserCount(std::uint16_t& count) {
    auto* function = Bind<GetCountFunction>(kUserCount);
    return function != nullptr ? function(&count) : kNoLibraryStatus;
}

std::int32_t CFMLibrary::GetLibVersion(std::uint16_t& first, std::uint16_t& second) {
    auto* function = Bind<GetVersionFunction>(kLibVersion);
    return function != nullptr ? function(&first, &second) : kNoLibraryStatus;
}

std::int32_t CFMLibrary::GetUserID(std::uint16_t index, std::uint32_t& userID) {
    auto* function = Bind<GetIDFunction>(kUserID);
    return function != nullptr ? function(index, &userID) : kNoLibraryStatus;
}

std::int32_t CFMLibrary::CopyUserName(std::uint16_t index, CFStringRef& name) {
    auto* function = Bind<GetNameFunction>(kUserName);
    if (function == nullptr) {
        return kNoLibraryStatus;
    }
    // The library keeps its own string; the caller gets a copy of it.
    CFStringRef kept = nullptr;
    const OSStatus status = function(index, &kept);
    if (status == noErr && kept != nullptr) {
        // The caller releases this copy, which leaves the library's own reference alone. With
        // status 0 but no string, name stays as it was.
        name = CFStringCreateCopy(nullptr, kept);
    }
    return status;
}

std::int32_t CFMLibrary::CopyUserNameByID(std::uint32_t userID, CFStringRef& name) {
    auto* function = Bind<GetNameByIDFunction>(kUserNameByID);
    if (function == nullptr) {
        return kNoLibraryStatus;
    }
    CFStringRef kept = nullptr;
    const OSStatus status = function(userID, &kept);
    if (status == noErr && kept != nullptr) {
        name = CFStringCreateCopy(nullptr, kept);
    }
    return status;
}

std::int32_t CFMLibrary::CopyFilesToInstallFolder(std::uint32_t userID, CFURLRef& folder) {
    auto* function = Bind<GetSpecFunction>(kFilesToInstall);
    if (function == nullptr) {
        return kNoLibraryStatus;
    }
    // The library answers with an FSSpec, which is converted first to an FSRef and then to a URL;
    // folder is assigned only after both steps succeed.
    FSSpec spec{};
    OSStatus status = function(userID, &spec);
    if (status != noErr) {
        return status;
    }
    FSRef ref;
    // An FSRef can be made only for an item that exists, so a folder not yet created ends here
    // with an error.
    status = FSpMakeFSRef(&spec, &ref);
    if (status != noErr) {
        return status;
    }
    CFURLRef url = CFURLCreateFromFSRef(nullptr, &ref);
    if (url == nullptr) {
        // CFURLCreateFromFSRef gives no status of its own, so a null URL is reported as fnfErr,
        // -43.
        return fnfErr;
    }
    folder = url;
    return noErr;
}

std::int32_t CFMLibrary::CopyUserDirectory(std::uint32_t userID, CFURLRef& folder) {
    auto* function = Bind<CopyFolderFunction>(kUserDirectory);
    // Unlike the names, this URL is passed on without a further copy.
    return function != nullptr ? function(userID, &folder) : kNoLibraryStatus;
}

std::int32_t CFMLibrary::GetIDFromName(CFStringRef name, std::uint32_t& userID) {
    auto* function = Bind<IDFromNameFunction>(kIDFromName);
    return function != nullptr ? function(name, &userID) : kNoLibraryStatus;
}

std::int32_t CFMLibrary::GetUserPermSyncPreferences(std::uint32_t userID, std::uint32_t key,
                                                    std::uint16_t& value) {
    auto* function = Bind<GetPreferenceFunction>(kGetPermanent);
    return function != nullptr ? function(userID, key, &value) : kNoLibraryStatus;
}

std::int32_t CFMLibrary::SetUserPermSyncPreferences(std::uint32_t userID, std::uint32_t key,
                                                    std::uint16_t value) {
    auto* function = Bind<SetPreferenceFunction>(kSetPermanent);
    return function != nullptr ? function(userID, key, value) : kNoLibraryStatus;
}

std::int32_t CFMLibrary::GetUserTempSyncPreferences(std::uint32_t userID, std::uint32_t key,
                                                    std::uint16_t& value) {
    // The signature is the same as the permanent getter's, so kGetTemporary alone selects the
    // temporary values and the compiler would not notice a wrong index.
    auto* function = Bind<GetPreferenceFunction>(kGetTemporary);
    return function != nullptr ? function(userID, key, &value) : kNoLibraryStatus;
}

std::int32_t CFMLibrary::SetUserTempSyncPreferences(std::uint32_t userID, std::uint32_t key,
                                                    std::uint16_t value) {
    auto* function = Bind<SetPreferenceFunction>(kSetTemporary);
    return function != nullptr ? function(userID, key, value) : kNoLibraryStatus;
}

} // namespace Vantrell::HotSync
