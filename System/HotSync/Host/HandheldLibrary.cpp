/*
 * Finds the handheld library, loads it with dlopen and fills a table of function pointers from it
 * by name. The path comes from an environment variable or, failing that, from where the running
 * program lies. Load writes the chosen path back to that variable, so code in this process that
 * looks there later reaches the same library and its state. The pointers are ready for use only
 * after Load has returned true.
 */
#include "HandheldLibrary.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

namespace {

// The pointer type is deduced from the field passed in, so each call casts to the type declared
// for that function. dlsym checks the name alone, which means the library must match those
// declarations. A failed lookup leaves the field null and names the function in the error.
template <typename Function>
bool Bind(void* handle, const char* name, Function& function, std::string& error) {
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    if (function == nullptr) {
        error = std::string("the library has no ") + name;
        return false;
    }
    return true;
}

} // namespace

std::string HandheldLibrary::DefaultPath() {
    // A variable that is set but empty counts as unset.
    if (const char* chosen = std::getenv("MERROW_HOTSYNC_LIBRARY");
        chosen != nullptr && *chosen != '\0') {
        return chosen;
    }
    std::error_code failure;
    // On Linux this link names the running executable. A program at /opt/app/bin/host gives
    // /opt/app/lib/merrow/libHotSyncLib.so: the first parent_path drops the file name, the second
    // the bin folder. The error_code overload reports a failure instead of throwing, and the path
    // is then empty.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failure);
    if (failure) {
        return {};
    }
    return (program.parent_path().parent_path() / "lib" / "merrow" / "libHotSyncLib.so").string();
}

bool HandheldLibrary::Load(std::string& error) {
    mPath = DefaultPath();
    // An empty path skips dlopen and counts as a failed load. RTLD_NOW makes unresolved functions
    // fail here rather than at a first call in the middle of a sync. RTLD_LOCAL keeps the
    // library's symbols out of the lookup for libraries loaded later, so calls go through the
    // pointers bound below.
    mHandle = mPath.empty() ? nullptr : ::dlopen(mPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (mHandle == nullptr) {
        // dlerror answers null when no dl call has failed, as when the path was empty, and a null
        // pointer must not be added to a string.
        const char* reason = ::dlerror();
        error = "cannot load the handheld library " + mPath + ": " + (reason ? reason : "");
        return false;
    }
    // The conduit's own loads of the fragment must reach this very library,
    // which holds the attached handheld.
    ::setenv("MERROW_HOTSYNC_LIBRARY", mPath.c_str(), 1);
    // The chain stops at the first missing function, so the error names that one and the pointers
    // after it are not set. A newly forwarded call needs its line here as well as its field.
    return Bind(mHandle, "UmGetIDFromName", mGetIDFromName, error) &&
           Bind(mHandle, "UmCopyUserDirectory", mCopyUserDirectory, error) &&
           Bind(mHandle, "HandheldAttach", mAttach, error) &&
           Bind(mHandle, "HandheldFailNthCall", mFailNthCall, error) &&
           Bind(mHandle, "HandheldCrashAtNthCall", mCrashAtNthCall, error) &&
           Bind(mHandle, "HandheldCountedCalls", mCountedCalls, error) &&
           Bind(mHandle, "SyncReadSingleCardInfo", mReadSingleCardInfo, error) &&
           Bind(mHandle, "SyncReadRecordById", mReadRecordById, error) &&
           Bind(mHandle, "SyncReadRecordByIndex", mReadRecordByIndex, error) &&
           Bind(mHandle, "SyncDeleteRec", mDeleteRec, error) &&
           Bind(mHandle, "SyncWriteRec", mWriteRec, error) &&
           Bind(mHandle, "SyncReadDBAppInfoBlock", mReadDBAppInfoBlock, error) &&
           Bind(mHandle, "SyncGetDBRecordCount", mGetDBRecordCount, error) &&
           Bind(mHandle, "SyncCallRemoteModule", mCallRemoteModule, error) &&
           Bind(mHandle, "SyncWriteDBAppInfoBlock", mWriteDBAppInfoBlock, error) &&
           Bind(mHandle, "SyncResetRecordIndex", mResetRecordIndex, error) &&
           Bind(mHandle, "SyncReadNextRecInCategory", mReadNextRecInCategory, error) &&
           Bind(mHandle, "SyncOpenDB", mOpenDB, error) &&
           Bind(mHandle, "SyncCreateDB", mCreateDB, error) &&
           Bind(mHandle, "SyncCloseDB", mCloseDB, error) &&
           Bind(mHandle, "SyncReadDBSortInfoBlock", mReadDBSortInfoBlock, error) &&
           Bind(mHandle, "SyncRegisterConduit", mRegisterConduit, error) &&
           Bind(mHandle, "SyncUnRegisterConduit", mUnRegisterConduit, error) &&
           Bind(mHandle, "SyncGetAPIVersion", mGetAPIVersion, error) &&
           Bind(mHandle, "SyncReadUserID", mReadUserID, error) &&
           Bind(mHandle, "SyncPurgeAllRecs", mPurgeAllRecs, error) &&
           Bind(mHandle, "SyncYieldCycles", mYieldCycles, error) &&
           Bind(mHandle, "SyncWriteDBSortInfoBlock", mWriteDBSortInfoBlock, error) &&
           Bind(mHandle, "SyncReadAppPreference", mReadAppPreference, error) &&
           Bind(mHandle, "SyncReadDBList", mReadDBList, error) &&
           Bind(mHandle, "SyncFindDbByTypeCreator", mFindDbByTypeCreator, error) &&
           Bind(mHandle, "SyncWriteAppPreference", mWriteAppPreference, error) &&
           Bind(mHandle, "LogAddEntry", mLogAddEntry, error);
}
